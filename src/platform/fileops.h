#pragma once
#include <QString>

// Plain file-system steps of the file actions: existence tests, a rename that never replaces and a
// delete that never reaches a folder. Paths are full paths; nothing is resolved against the working
// folder on purpose.
namespace platform {

// The path names a folder (following a symbolic link).
bool isExistingFolder(const QString &path);
// The path names something that is not a folder: a file, or a link (which is then acted on itself).
bool isExistingFile(const QString &path);

// Gives a file a new path. Fails when the new path is taken (nothing is ever replaced), when the
// old file is gone or is a folder, or when the file system refuses. Only success counts.
bool renameNoReplace(const QString &oldPath, const QString &newPath);

// Removes exactly this one file (or link). A folder is never removed, not even an empty one.
bool deleteFileOnly(const QString &path);

// The text of the system error number, as the system phrases it.
QString systemErrorText(int error);

} // namespace platform
