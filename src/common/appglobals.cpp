/*
 * Defines the shared module variables: default title, comma separators, no settings file yet,
 * placement not loaded.
 */
#include "common/appglobals.h"
#include "common/inifile.h"

QString AppCompanyName;
QString AppProductName;
QString AppTitle = QStringLiteral("Orvendale");
QString AppVersion;
QString CsvSeparator = QStringLiteral(",");
QString ThousandsSeparator = QStringLiteral(",");
QString SettingsFolder;
IniFile *SettingsIni = nullptr;
bool PlacementLoaded = false;
