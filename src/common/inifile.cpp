#include "common/inifile.h"
#include "platform/linktarget.h"
#include "platform/regularfile.h"
#include "common/textlines.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// The section name of a "[name]" line, or a null view for any other line.
QStringView sectionName(QStringView line)
{
    const QStringView t = trimmed(line);
    if (!t.startsWith(QLatin1Char('[')))
        return {};
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return {};
    return trimmed(t.mid(1, close - 1));
}

bool keyOfLine(QStringView line, QStringView *key, QStringView *value)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = trimmed(line.left(eq));
    *value = trimmed(line.mid(eq + 1));
    return true;
}

// Only a regular file is replaced: a FIFO or a device under the name is someone else's business.
bool isRegularOrMissing(const QByteArray &path)
{
    struct stat info { };
    if (::stat(path.constData(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

} // namespace

IniWriteError::IniWriteError(const QString &path)
    : std::runtime_error(QStringLiteral("Unable to write to %1").arg(path).toStdString())
{
}

IniFile::IniFile(QString fileName)
    : m_fileName(std::move(fileName))
{
}

QStringList IniFile::readLines() const
{
    QByteArray bytes;
    if (!platform::readRegularFile(m_fileName, &bytes))
        return {};
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return splitTextLines(QString::fromUtf8(bytes));
}

bool IniFile::lookup(const QStringList &lines, const QString &section, const QString &key, QString *value) const
{
    bool inSection = false;
    for (const QString &line : lines) {
        const QStringView name = sectionName(line);
        if (!name.isNull()) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QStringView k, v;
        if (inSection && keyOfLine(line, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            // The profile functions drop one pair of quotes around a value.
            if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''))
                && v.back() == v.front())
                v = v.mid(1, v.size() - 2);
            *value = v.left(MaxValueLength).toString();
            return true;
        }
    }
    return false;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    QString value;
    return lookup(readLines(), section, key, &value) ? value : defaultValue;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    QString value;
    return lookup(readLines(), section, key, &value);
}

bool IniFile::parseInteger(const QString &text, int *result)
{
    QStringView t = trimmed(text);
    bool ok = false;
    qlonglong number = 0;
    if (t.size() > 2 && t[0] == QLatin1Char('0') && (t[1] == QLatin1Char('x') || t[1] == QLatin1Char('X'))) {
        // Hexadecimal texts cover the full 32 bits, as "0xFFFFFFFF" gives -1.
        const qulonglong hex = t.mid(2).toULongLong(&ok, 16);
        ok = ok && hex <= 0xFFFFFFFFull;
        number = qint32(quint32(hex));
    } else {
        number = t.toLongLong(&ok, 10);
        ok = ok && number >= INT32_MIN && number <= INT32_MAX;
    }
    if (ok)
        *result = int(number);
    return ok;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    int value = defaultValue;
    return parseInteger(readString(section, key, QString()), &value) ? value : defaultValue;
}

QString IniFile::sanitizeValue(const QString &value)
{
    QString clean;
    clean.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < value.size() && value[i + 1] == QLatin1Char('\n'))
                ++i;
            clean.append(QLatin1Char(' '));
        } else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            clean.append(QLatin1Char(' '));
        } else if (!c.isNull()) {
            clean.append(c);
        }
    }
    return clean;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    writeValues(section, {{key, value}});
}

namespace {

// Sets key=value in the section of `lines`: replaces the key's first line, or adds it at the end of
// the section (before its trailing blank lines), or adds the section at the end of the file.
void setValueLine(QStringList &lines, const QString &section, const QString &key, const QString &value)
{
    // A key name is sanitized too: it must not carry "=" or a bracket that starts a section.
    const QString cleanKey = IniFile::sanitizeValue(key).remove(QLatin1Char('='));
    const QString line = cleanKey + QLatin1Char('=') + IniFile::sanitizeValue(value);
    qsizetype sectionAt = -1, keyAt = -1, sectionEnd = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView name = sectionName(lines[i]);
        if (!name.isNull()) {
            if (sectionAt >= 0 && sectionEnd < 0)
                sectionEnd = i;
            if (sectionAt < 0 && name.compare(section, Qt::CaseInsensitive) == 0)
                sectionAt = i;
            continue;
        }
        QStringView k, v;
        if (sectionAt >= 0 && sectionEnd < 0 && keyAt < 0 && keyOfLine(lines[i], &k, &v)
            && k.compare(cleanKey, Qt::CaseInsensitive) == 0)
            keyAt = i;
    }
    if (keyAt >= 0) {
        lines[keyAt] = line;
    } else if (sectionAt >= 0) {
        qsizetype insertAt = sectionEnd < 0 ? lines.size() : sectionEnd;
        while (insertAt > sectionAt + 1 && trimmed(lines[insertAt - 1]).isEmpty())
            --insertAt;
        lines.insert(insertAt, line);
    } else {
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(line);
    }
}

} // namespace

void IniFile::writeValues(const QString &section, const QList<std::pair<QString, QString>> &values)
{
    QLockFile lock(m_fileName + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(5000))
        throw IniWriteError(m_fileName);

    if (isReadOnly())
        throw IniWriteError(m_fileName);

    QStringList lines = readLines();
    for (const auto &[key, value] : values)
        setValueLine(lines, section, key, value);

    // A settings file that is a link stays a link: the file it leads to is the one replaced.
    const QByteArray finalPath = platform::finalLinkTarget(QFile::encodeName(m_fileName));
    if (finalPath.isEmpty() || !isRegularOrMissing(finalPath))
        throw IniWriteError(m_fileName);
    QSaveFile out(QFile::decodeName(finalPath));
    if (!out.open(QIODevice::WriteOnly))
        throw IniWriteError(m_fileName);
    out.write(lines.join(QStringLiteral("\r\n")).toUtf8());
    out.write("\r\n");
    if (!out.commit())
        throw IniWriteError(m_fileName);
}

bool IniFile::isReadOnly() const
{
    // Replacing through rename would succeed on a read-only file, so the file's own rights are
    // checked. A file without any write permission bit counts as read-only even for root, who
    // passes every access test.
    const QByteArray name = QFile::encodeName(m_fileName);
    struct stat info;
    if (::stat(name.constData(), &info) != 0)
        return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(name.constData(), W_OK) != 0;
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}
