#pragma once
#include "common/inifile.h"

#include <QString>
#include <memory>
#include <stdexcept>

// The per-user store of the update check: an INI file in the per-user settings folder with the
// section "Settings" and the values "LastUpdateCheck", "LastUpdateCheckCount" and "ShowUpdate".
// It is kept apart from settings.ini, so "Reset to Defaults" leaves it alone and it stays per user
// even where settings.ini lives beside the executable.
class UpdateStore {
public:
    static inline const QString Section = QStringLiteral("Settings");
    static inline const QString LastUpdateCheckKey = QStringLiteral("LastUpdateCheck");
    static inline const QString LastUpdateCheckCountKey = QStringLiteral("LastUpdateCheckCount");
    static inline const QString ShowUpdateKey = QStringLiteral("ShowUpdate");

    // The store file of this user: <config>/<company>/<product>/update.ini; "ZELMORA" and "Orvendale"
    // stand for names not (yet) known.
    static QString defaultPath(const QString &companyName, const QString &productName);

    // Opens the store, creating its folder when missing. When the folder can be neither found nor
    // created the store is still returned, unusable: reads give their defaults and writes are
    // dropped; *openFailed tells the caller.
    static std::unique_ptr<UpdateStore> open(const QString &path, bool *openFailed);

    bool isUsable() const { return m_usable; }
    const QString &fileName() const { return m_ini.fileName(); }

    // Reads with the defaults of absent or unreadable values: "", 0 and 1.
    QString lastUpdateCheck() const;
    int lastUpdateCheckCount() const;
    int showUpdate() const;

    // Raise IniWriteError when the file cannot be written; do nothing on an unusable store.
    void writeLastUpdateCheck(const QString &date);
    void writeLastUpdateCheckCount(int count);
    void writeShowUpdate(int value);

private:
    UpdateStore(const QString &path, bool usable);
    IniFile m_ini;
    bool m_usable;
};
