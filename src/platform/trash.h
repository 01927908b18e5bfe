#pragma once
#include <QByteArray>
#include <QString>

// The desktop's trash, after the freedesktop trash specification: the file moves into files/ of a
// trash folder and a .trashinfo beside it in info/ records where it came from and when, so a file
// manager can list and restore it.
namespace platform {

// The home trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when that variable is unset.
QString homeTrashFolder();

// Moves one file (never a folder) to the trash. A file on the home trash's file system goes to the
// home trash; a file on another file system goes to that file system's own trash ($topdir/.Trash/$uid
// or $topdir/.Trash-$uid), because a trash never copies across file systems. Returns false and
// changes nothing when the file cannot be trashed. `trashedAs` receives the file's path inside the
// trash.
// The path is the file system's bytes; a path longer than the system takes whole is reached from its
// opened folder. `error` receives the system error number of a failure.
bool moveToTrash(const QByteArray &path, QByteArray *trashedAs = nullptr, int *error = nullptr);
// The same for a path given as text.
bool moveToTrash(const QString &path, QString *trashedAs = nullptr);

} // namespace platform
