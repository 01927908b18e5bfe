#pragma once
#include <QString>

class IniFile;

// Module variables set once by the main window's creation handler and only read elsewhere,
// except SearchFolder (changed by the folder choice) and CustomFileTypes (changed by the editor).
extern QString AppCompanyName;
extern QString AppProductName;
extern QString AppTitle;
extern QString AppVersion;
extern QString CsvSeparator;
extern QString ThousandsSeparator;
extern QString SettingsFolder;
extern IniFile *SettingsIni;
extern QString SearchFolder;
extern QString CustomFileTypes;
extern bool PlacementLoaded;

// The settings file's one section.
inline const QString SettingsSection = QStringLiteral("Settings");
