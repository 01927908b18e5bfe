/*
 * Hands URLs and local paths to QDesktopServices. Both path overloads go through openUrl, which
 * refuses an invalid URL before the desktop is asked.
 */
#include "platform/shellopen.h"
#include "platform/desktoppaths.h"

#include <QDesktopServices>

namespace platform {

bool openUrl(const QUrl &url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool openLocalPath(const QString &path)
{
    return openUrl(QUrl::fromLocalFile(path));
}

bool openLocalPath(const QByteArray &path)
{
    return openUrl(QUrl::fromEncoded(fileUrl(path)));
}

} // namespace platform
