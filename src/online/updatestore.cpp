/*
 * Keeps the update check's last answer date, daily answer count and notice choice in an INI file.
 * The constructor is private, so open() is the only way to build a store, and it decides once
 * whether the store is usable. An unusable store answers every read with its default and drops
 * every write, so callers need not branch on it.
 */
#include "online/updatestore.h"
#include "platform/userfolders.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString orDefault(const QString &name, const char *fallback)
{
    return name.isEmpty() ? QString::fromLatin1(fallback) : name;
}
} // namespace

UpdateStore::UpdateStore(const QString &path, bool usable)
    : m_ini(path)
    , m_usable(usable)
{
}

QString UpdateStore::defaultPath(const QString &companyName, const QString &productName)
{
    // An empty company or product name falls back to a fixed name, so the path always has both
    // folder levels.
    return platform::withTrailingSlash(platform::appDataFolder()) + orDefault(companyName, "ZELMORA") + QLatin1Char('/')
           + orDefault(productName, "Orvendale") + QStringLiteral("/update.ini");
}

std::unique_ptr<UpdateStore> UpdateStore::open(const QString &path, bool *openFailed)
{
    // An empty path is unusable without touching the disk; mkpath also succeeds when the folder
    // already exists.
    const bool usable = !path.isEmpty() && QDir().mkpath(QFileInfo(path).absolutePath());
    *openFailed = !usable;
    // The store is returned even when unusable; openFailed is written unconditionally, so it must
    // not be null.
    return std::unique_ptr<UpdateStore>(new UpdateStore(path, usable));
}

QString UpdateStore::lastUpdateCheck() const
{
    return m_usable ? m_ini.readString(Section, LastUpdateCheckKey, QString()) : QString();
}

int UpdateStore::lastUpdateCheckCount() const
{
    return m_usable ? m_ini.readInteger(Section, LastUpdateCheckCountKey, 0) : 0;
}

int UpdateStore::showUpdate() const
{
    return m_usable ? m_ini.readInteger(Section, ShowUpdateKey, 1) : 1;
}

void UpdateStore::writeLastUpdateCheck(const QString &date)
{
    if (m_usable)
        m_ini.writeString(Section, LastUpdateCheckKey, date);
}

void UpdateStore::writeLastUpdateCheckCount(int count)
{
    if (m_usable)
        m_ini.writeInteger(Section, LastUpdateCheckCountKey, count);
}

void UpdateStore::writeShowUpdate(int value)
{
    if (m_usable)
        m_ini.writeInteger(Section, ShowUpdateKey, value);
}
