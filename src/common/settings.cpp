/*
 * Chooses where the settings file lives and reads values from it. The executable's folder wins
 * when a probe file can be created there, else a per-user folder is made; a missing key falls back
 * to its own default.
 */
#include "common/settings.h"
#include "common/appstate.h"
#include "common/inifile.h"
#include "platform/userfolders.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace settings {

bool IsFolderWritable(const QString &Folder)
{
    const QByteArray probe = QFile::encodeName(platform::withTrailingSlash(Folder) + QStringLiteral("chk.tmp"));
    // O_EXCL: a leftover "chk.tmp" makes the test fail, as a file created by someone else must stay.
    const int fd = ::open(probe.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::unlink(probe.constData());
    ::close(fd);
    return true;
}

QString chooseSettingsFolder(const QString &executableFolder, const QString &appDataFolder, const QString &company,
                             const QString &product)
{
    QString exe = executableFolder;
    // Extra trailing slashes are chopped, keeping a lone "/" as the root, so "/opt/app//" is
    // probed as "/opt/app".
    while (exe.size() > 1 && exe.endsWith(QLatin1Char('/')))
        exe.chop(1);
    if (IsFolderWritable(exe))
        return platform::withTrailingSlash(exe);
    const QString base = platform::withTrailingSlash(appDataFolder);
    // ~/.config itself may be missing on a fresh account, so the whole path is created.
    QDir().mkpath(base + company + QLatin1Char('/') + product);
    return base + company + QLatin1Char('/') + product + QLatin1Char('/');
}

QString keys::desktopFolder()
{
    return platform::desktopFolder();
}

QString readValue(const IniFile &ini, const Key &key)
{
    return ini.valueExists(SettingsSection, key.name) ? ini.readString(SettingsSection, key.name, QString())
                                                      : key.fallback();
}

bool readOption(const IniFile &ini, const Key &key)
{
    const QString value = ini.readString(SettingsSection, key.name, QString());
    // An option that defaults to on stays on for any text but the off text, a missing key
    // included; one that defaults to off needs the on text exactly.
    if (key.defaultValue == OptionOn)
        return value != OptionOff;
    return value == OptionOn;
}

QString listSeparator(const QLocale &locale)
{
    // Where a comma is the decimal point it cannot also separate list items, so a semicolon does.
    return locale.decimalPoint() == QLatin1String(",") ? QStringLiteral(";") : QStringLiteral(",");
}

QString thousandsSeparator(const QLocale &locale)
{
    const QString separator = locale.groupSeparator();
    return separator.isEmpty() ? QStringLiteral(",") : separator;
}

} // namespace settings
