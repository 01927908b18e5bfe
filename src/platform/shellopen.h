#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

namespace platform {
// Hands a web address, file or folder to the desktop's default application. Never a command line.
bool openUrl(const QUrl &url);
bool openLocalPath(const QString &path);
// A path as the file system's bytes: a name that is not valid UTF-8 keeps its bytes in the URL
// (see desktoppaths.h).
bool openLocalPath(const QByteArray &path);
} // namespace platform
