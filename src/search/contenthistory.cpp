/*
 * Keeps past search texts most recent first with no duplicates, and turns them into one escaped
 * settings string and back. Decoding replays the entries through add, so trimming, duplicate
 * removal and the size limit apply to stored data too.
 */
#include "search/contenthistory.h"

#include "common/inifile.h"

void ContentHistory::add(const QString &text)
{
    const QString entry = text.trimmed();
    if (entry.isEmpty())
        return;
    // Removing before prepending moves a repeated text to the front instead of listing it twice:
    // [b, a] plus "a" gives [a, b].
    m_entries.removeAll(entry);
    m_entries.prepend(entry);
    // Trimming from the end drops the oldest entries first.
    while (m_entries.size() > MaxEntries)
        m_entries.removeLast();
}

namespace {

QString escaped(const QString &entry)
{
    QString out;
    out.reserve(entry.size());
    for (const QChar c : entry) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('|'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

} // namespace

QString ContentHistory::encoded() const
{
    QString value;
    for (const QString &entry : m_entries) {
        const QString next = value.isEmpty() ? escaped(entry) : value + QLatin1Char('|') + escaped(entry);
        // Stops at the first entry that would pass the limit, so every older entry is dropped,
        // even short ones.
        if (next.size() > IniFile::MaxValueLength)
            break;
        value = next;
    }
    return value;
}

ContentHistory ContentHistory::decoded(const QString &value)
{
    ContentHistory history;
    QStringList entries;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // An escaped character is taken literally. A backslash that is the last character falls
        // through to the final branch and is kept as itself.
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            current += value[++i];
        } else if (value[i] == QLatin1Char('|')) {
            entries << current;
            current.clear();
        } else {
            current += value[i];
        }
    }
    // The last piece has no '|' after it. An empty value gives one empty entry, which add
    // discards.
    entries << current;
    // Added oldest first, so that the order stays and repeats count once.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        history.add(*it);
    return history;
}
