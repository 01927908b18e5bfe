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
    // "//srv/x" is the file /srv/x, but "file://srv/x" names the host "srv": one leading slash only.
    QByteArray local = path;
    while (local.startsWith("//"))
        local.remove(0, 1);
    const QString text = QFile::decodeName(local);
    if (QFile::encodeName(text) == local)
        return QUrl::fromLocalFile(text).toEncoded();
    // Not valid UTF-8: every byte outside the unreserved characters is percent-encoded as it is.
    return "file://" + local.toPercentEncoding("/");
}

bool openLocalPath(const QByteArray &path)
{
    return openUrl(QUrl::fromEncoded(fileUrl(path)));
}

} // namespace platform
