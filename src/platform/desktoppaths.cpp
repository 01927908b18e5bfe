#include "platform/desktoppaths.h"

#include <QFile>
#include <QUrl>

namespace platform {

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

QString containingFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace platform
