#include "platform/shellopen.h"

#include <QDesktopServices>
#include <QFile>

namespace platform {

bool openUrl(const QUrl &url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool openLocalPath(const QString &path)
{
    return openUrl(QUrl::fromLocalFile(path));
}

QByteArray fileUrl(const QByteArray &path)
{
    const QString text = QFile::decodeName(path);
    if (QFile::encodeName(text) == path)
        return QUrl::fromLocalFile(text).toEncoded();
    // Not valid UTF-8: every byte outside the unreserved characters is percent-encoded as it is.
    return "file://" + path.toPercentEncoding("/");
}

bool openLocalPath(const QByteArray &path)
{
    return openUrl(QUrl::fromEncoded(fileUrl(path)));
}

} // namespace platform
