#pragma once
// The content box's history: the last texts searched, most recent first, each once. It is kept in
// the settings as one value and is as private as the text cache: forgetting the one forgets the other.
#include <QString>
#include <QStringList>

class ContentHistory {
public:
    static constexpr int MaxEntries = 20;

    // Puts text first (blanks at its ends dropped; nothing but blanks is not kept), removing an
    // earlier copy; the oldest goes beyond MaxEntries.
    void add(const QString &text);
    void clear() { m_entries.clear(); }
    const QStringList &entries() const { return m_entries; }

    // One settings value: the entries separated by '|', with '\' and '|' inside them escaped by '\'.
    // The oldest entries are left out where the whole would pass what the settings file reads back.
    QString encoded() const;
    static ContentHistory decoded(const QString &value);

private:
    QStringList m_entries;
};
