#pragma once
#include <QLocale>
#include <QString>

class IniFile;

// Where the settings file lives and how its values are read.
namespace settings {

// The texts an option box is stored as.
inline const QString OptionOn = QStringLiteral("ON");
inline const QString OptionOff = QStringLiteral("OFF");
// The texts the window's state is stored as.
inline const QString StateNormal = QStringLiteral("Normal");
inline const QString StateMaximized = QStringLiteral("Maximized");

// A key of the settings file's one section and what it means while the file says nothing. Where
// that depends on the machine (the desktop folder), `defaultOf` finds it.
struct Key {
    QString name;
    QString defaultValue;
    QString (*defaultOf)() = nullptr;

    operator const QString &() const { return name; } // NOLINT: a key is used where its name is
    QString fallback() const { return defaultOf ? defaultOf() : defaultValue; }
};

// Every key of the settings file's one section, named once, with its default.
namespace keys {
QString desktopFolder();
inline const Key LastFolder{QStringLiteral("LastFolder"), QString(), &desktopFolder};
inline const Key Custom{QStringLiteral("Custom"), QStringLiteral("txt;csv;rtf")};
// The folders a search leaves out (see search/leaveout.h); none: every folder is searched.
inline const Key LeaveOut{QStringLiteral("LeaveOut"), QString()};
inline const Key LanguageFile{QStringLiteral("LanguageFile"), QString()}; // none: the texts as written
// The window's outer position and size; none stored: centred, with a size taken from the screen.
inline const Key Left{QStringLiteral("Left"), QString()};
inline const Key Top{QStringLiteral("Top"), QString()};
inline const Key Width{QStringLiteral("Width"), QString()};
inline const Key Height{QStringLiteral("Height"), QString()};
inline const Key WindowState{QStringLiteral("WindowState"), StateNormal};
// The option boxes.
inline const Key IncludeSubfolders{QStringLiteral("IncludeSubfolders"), OptionOn};
inline const Key CalculateFilesize{QStringLiteral("CalculateFilesize"), OptionOn};
inline const Key ShowIcons{QStringLiteral("ShowIcons"), OptionOff};
inline const Key HideInitialPath{QStringLiteral("HideInitialPath"), OptionOff};
inline const Key HideFileExtension{QStringLiteral("HideFileExtension"), OptionOff};
// Settings > Remember Document Text: content searches keep the text they read in the cache folder.
inline const Key RememberText{QStringLiteral("RememberText"), OptionOn};
} // namespace keys

// True when a file can be created in Folder: "chk.tmp" is created exclusively and removed at once.
bool IsFolderWritable(const QString &Folder);
// The executable's folder when writable, otherwise <appData>/<company>/<product>/ (created as
// needed, failures ignored). Always ends in "/".
QString chooseSettingsFolder(const QString &executableFolder, const QString &appDataFolder, const QString &company,
                             const QString &product);

// The key's value, or its default when the file does not have the key.
QString readValue(const IniFile &ini, const Key &key);
// Options on by default are turned off only by the exact text "OFF"; those off by default are
// turned on only by the exact text "ON".
bool readOption(const IniFile &ini, const Key &key);
// The regional separators captured at start.
QString listSeparator(const QLocale &locale);
QString thousandsSeparator(const QLocale &locale);

} // namespace settings
