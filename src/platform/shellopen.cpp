#include "platform/shellopen.h"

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

} // namespace platform
