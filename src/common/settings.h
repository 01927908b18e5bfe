#pragma once
#include <QLocale>
#include <QString>

class IniFile;

// Where the settings file lives and how its values are read.
namespace settings {

// The keys of the settings file's one section, named once.
namespace keys {
inline const QString LastFolder = QStringLiteral("LastFolder");
inline const QString Custom = QStringLiteral("Custom");
inline const QString LanguageFile = QStringLiteral("LanguageFile");
inline const QString Left = QStringLiteral("Left");
inline const QString Top = QStringLiteral("Top");
inline const QString Width = QStringLiteral("Width");
inline const QString Height = QStringLiteral("Height");
inline const QString WindowState = QStringLiteral("WindowState");
inline const QString IncludeSubfolders = QStringLiteral("IncludeSubfolders");
inline const QString CalculateFilesize = QStringLiteral("CalculateFilesize");
inline const QString ShowIcons = QStringLiteral("ShowIcons");
inline const QString HideInitialPath = QStringLiteral("HideInitialPath");
inline const QString HideFileExtension = QStringLiteral("HideFileExtension");
} // namespace keys

// The texts an option box is stored as.
inline const QString OptionOn = QStringLiteral("ON");
inline const QString OptionOff = QStringLiteral("OFF");

// True when a file can be created in Folder: "chk.tmp" is created exclusively and removed at once.
bool IsFolderWritable(const QString &Folder);
// The executable's folder when writable, otherwise <appData>/<company>/<product>/ (created as
// needed, failures ignored). Always ends in "/".
QString chooseSettingsFolder(const QString &executableFolder, const QString &appDataFolder, const QString &company,
                             const QString &product);

// Options on by default are turned off only by the exact text "OFF"; those off by default are
// turned on only by the exact text "ON".
bool readOption(const IniFile &ini, const QString &key, bool designedState);
// The regional separators captured at start.
QString listSeparator(const QLocale &locale);
QString thousandsSeparator(const QLocale &locale);

} // namespace settings
