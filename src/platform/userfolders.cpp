#include "platform/userfolders.h"
#include "platform/fileops.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace platform {

QString executablePath()
{
    return QCoreApplication::applicationFilePath();
}

QString executableFolder()
{
    return withTrailingSlash(QCoreApplication::applicationDirPath());
}

QString desktopFolder()
{
    // The desktop's name is known even where no desktop folder was ever made (a server, a bare
    // session); a search there would find nothing, the home folder is the useful start then.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return !desktop.isEmpty() && isExistingFolder(desktop) ? desktop : QDir::homePath();
}

QString appDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString withTrailingSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace platform
