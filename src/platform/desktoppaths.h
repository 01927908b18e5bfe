#pragma once
#include <QByteArray>
#include <QString>

// How a local path is named to the desktop (file manager, clipboard, default application): its file
// URL and its folder. No window is needed for either.
namespace platform {

// The encoded file URL of a path's bytes (the usual form where the path is valid UTF-8); a name that
// is not valid UTF-8 keeps its bytes in the URL.
QByteArray fileUrl(const QByteArray &path);

// The folder part of a full path ("/" for a file in the root folder).
QString containingFolder(const QString &path);

} // namespace platform
