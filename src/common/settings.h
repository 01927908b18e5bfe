#pragma once
#include <QLocale>
#include <QString>

class IniFile;

// Where the settings file lives and how its values are read.
namespace settings {

// True when a file can be created in Folder: "chk.tmp" is created exclusively and removed at once.
bool IsFolderWritable(const QString &Folder);
// The executable's folder when writable, otherwise <appData>/<company>/<product>/ (created as
// needed, failures ignored). Always ends in "/".
QString chooseSettingsFolder(const QString &executableFolder, const QString &appDataFolder,
                             const QString &company, const QString &product);

// Options on by default are turned off only by the exact text "OFF"; those off by default are
// turned on only by the exact text "ON".
bool readOption(const IniFile &ini, const QString &key, bool designedState);
// The regional separators captured at start.
QString listSeparator(const QLocale &locale);
QString thousandsSeparator(const QLocale &locale);

} // namespace settings
