#pragma once
#include <QString>

class IniFile;

// Module variables set once by the main window's creation handler and only read elsewhere.
extern QString AppCompanyName;
extern QString AppProductName;
extern QString AppTitle;
// The application's own title, set by the entry point: the caption of its error box and of its
// simple messages (the main window's caption is AppTitle, which also names the maker).
inline const QString ApplicationTitle = QStringLiteral("Orvendale");
extern QString AppVersion;
extern QString CsvSeparator;
extern QString ThousandsSeparator;
extern QString SettingsFolder;
extern IniFile *SettingsIni;
extern bool PlacementLoaded;

// The settings file's one section.
inline const QString SettingsSection = QStringLiteral("Settings");
