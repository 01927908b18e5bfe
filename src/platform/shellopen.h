#pragma once
#include <QString>
#include <QUrl>

namespace platform {
// Hands a web address, file or folder to the desktop's default application. Never a command line.
bool openUrl(const QUrl &url);
bool openLocalPath(const QString &path);
} // namespace platform
