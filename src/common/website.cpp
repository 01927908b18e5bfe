/*
 * Builds web-site addresses from the host name that is set at build time.
 */
#include "common/website.h"

namespace website {

QString host()
{
    return QStringLiteral(ORVENDALE_WEBSITE_HOST);
}

QString url(const QString &scheme, const QString &path)
{
    return scheme + QStringLiteral("://") + host() + path;
}

} // namespace website
