/*
 * Keeps the run-wide service host and certificate-file overrides and builds the service addresses
 * from them. An empty host override falls back to the build setting; an empty certificate file
 * means the system's store.
 */
#include "online/onlineconfig.h"
#include "common/website.h"

namespace online {

namespace {
QString &hostOverride()
{
    // A function-local static: created on first use and shared by every thread, so it must be set
    // before any worker reads it.
    static QString host;
    return host;
}
QString &caFileOverride()
{
    static QString path;
    return path;
}
} // namespace

QString caFile()
{
    return caFileOverride();
}

void setCaFile(const QString &path)
{
    caFileOverride() = path;
}

QString serviceHost()
{
    const QString &host = hostOverride();
    return host.isEmpty() ? QStringLiteral(ORVENDALE_SERVICE_HOST) : host;
}

void setServiceHost(const QString &host)
{
    hostOverride() = host;
}

QString checkAddress()
{
    // The service host followed by the path, with no scheme.
    return serviceHost() + QStringLiteral("/php/check2.php");
}

QString feedbackAddress()
{
    return serviceHost() + QStringLiteral("/php/feedback.php");
}

QString homePageUrl()
{
    return website::url(QStringLiteral("http"), QStringLiteral("/"));
}

} // namespace online
