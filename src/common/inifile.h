#pragma once
#include <QString>
#include <QList>
#include <QStringList>
#include <utility>
#include <stdexcept>

// A write to the settings file that the system refused.
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const QString &path);
};

// INI file with the rules of the classic profile functions: sections and key names match without
// regard to case, the first of repeated keys counts, values are read up to 2047 characters, integers
// are decimal or "0x" hexadecimal. Stored as UTF-8 with CR LF line ends.
//
// There is no cache of values: every read looks at the file as it is now, and every write re-reads
// the file under a lock, changes one key and replaces the file atomically. Two running instances
// that write different keys therefore never lose each other's changes, and a crash never leaves
// half a file behind.
class IniFile {
public:
    static constexpr int MaxValueLength = 2047;

    explicit IniFile(QString fileName);
    const QString &fileName() const { return m_fileName; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool valueExists(const QString &section, const QString &key) const;

    // Raise IniWriteError when the file cannot be written.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    // Several keys of one section in one locked write: all of them change, or none.
    void writeValues(const QString &section, const QList<std::pair<QString, QString>> &values);

    // A value is one line: line breaks become blanks and NUL characters are dropped, so that a value
    // can never add a line or a key of its own.
    static QString sanitizeValue(const QString &value);
    // The profile functions' integer rule: decimal, or hexadecimal after "0x"; anything else fails.
    static bool parseInteger(const QString &text, int *result);

private:
    bool isReadOnly() const;
    QStringList readLines() const;
    bool lookup(const QStringList &lines, const QString &section, const QString &key, QString *value) const;

    QString m_fileName;
};
