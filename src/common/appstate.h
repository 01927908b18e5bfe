#pragma once
#include <QString>
#include <memory>

class IniFile;

// The program's identity and its settings file: made by the main window's start-up routine and
// handed to the parts and windows that need them (read only, except by that routine).
struct AppState {
    AppState();
    ~AppState();
    AppState(const AppState &) = delete;
    AppState &operator=(const AppState &) = delete;

    QString AppCompanyName;
    QString AppProductName;
    // The main window's caption, which also names the maker.
    QString AppTitle = QStringLiteral("Orvendale");
    QString AppVersion;
    // The regional list separator of CSV export and the thousands separator of the list's numbers.
    QString CsvSeparator = QStringLiteral(",");
    QString ThousandsSeparator = QStringLiteral(",");
    QString SettingsFolder;
    // settings.ini in SettingsFolder; none until the start-up routine has chosen that folder.
    std::unique_ptr<IniFile> SettingsIni;
    // The saved placement has been applied: from then on, moves and sizes are stored.
    bool PlacementLoaded = false;
};

// The application's own title, set by the entry point: the caption of its error box and of its
// simple messages (the main window's caption is AppTitle, which also names the maker).
inline const QString ApplicationTitle = QStringLiteral("Orvendale");

// The settings file's one section.
inline const QString SettingsSection = QStringLiteral("Settings");
