/*
 * Produces the two installation facts an update check sends: a machine identifier derived from the
 * freedesktop machine id with HMAC-SHA-256, and an operating-system text built from os-release and
 * uname. The public functions read their files themselves and turn failures into an empty or
 * default value; the parsing and layout helpers take their input as arguments so they can be fed
 * fixed text.
 */
#include "online/identity.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <sys/utsname.h>

namespace {

// This program's application id for the machine-specific identifier. Not a secret: it only makes the
// identifier differ from the ones other programs derive from the same machine id.
constexpr unsigned char ApplicationId[16] = {0x3a, 0xf8, 0x78, 0xf5, 0x27, 0xc4, 0x41, 0xcd,
                                             0x89, 0x55, 0xa2, 0xeb, 0x94, 0x09, 0xb1, 0x4b};

// Reads at most 4096 bytes; a missing or unreadable file gives empty, which callers treat as no
// data.
QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(4096);
}

// The 16 bytes of a machine id written as 32 hex digits, or empty.
QByteArray machineIdBytes(const QByteArray &text)
{
    // Trimming first lets the file's trailing newline pass the exact 32-digit pattern.
    const QByteArray hex = text.trimmed();
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{32}$"));
    if (!pattern.match(QString::fromLatin1(hex)).hasMatch())
        return QByteArray();
    const QByteArray bytes = QByteArray::fromHex(hex);
    // An all-zero id is systemd's "no id".
    return bytes.count('\0') == bytes.size() ? QByteArray() : bytes;
}

// Example: the 32 hex digits are split 8-4-4-4-12, so 16 bytes give a 36-character lower-case
// text.
QString guidText(const QByteArray &id)
{
    const QString hex = QString::fromLatin1(id.toHex());
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-')
           + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

// The value of an os-release assignment: shell-style quotes and backslash escapes removed.
QString unquoteOsReleaseValue(const QString &raw)
{
    QString value = raw.trimmed();
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front()) {
        const bool doubleQuoted = value.front() == QLatin1Char('"');
        value = value.mid(1, value.size() - 2);
        if (doubleQuoted) {
            QString plain;
            for (qsizetype i = 0; i < value.size(); ++i) {
                if (value[i] == QLatin1Char('\\') && i + 1 < value.size())
                    ++i;
                plain += value[i];
            }
            value = plain;
        }
    }
    return value;
}

QString kernelNumber(const QStringList &numbers, int index)
{
    return index < numbers.size() ? numbers[index] : QStringLiteral("0");
}

} // namespace

QString AppSpecificMachineGuid(const QByteArray &machineIdText)
{
    const QByteArray key = machineIdBytes(machineIdText);
    if (key.isEmpty())
        return QString();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The machine id bytes are the HMAC key and the application id is the message; only the first
    // 16 of the 32 digest bytes are used.
    if (!HMAC(EVP_sha256(), key.constData(), int(key.size()), ApplicationId, sizeof ApplicationId, digest, &length)
        || length < 16)
        return QString();
    QByteArray id(reinterpret_cast<const char *>(digest), 16);
    // Marked as a random (version 4, variant 1) UUID, as systemd does.
    id[6] = char((id[6] & 0x0F) | 0x40);
    id[8] = char((id[8] & 0x3F) | 0x80);
    return guidText(id);
}

QString GetMachineGuid()
{
    // A file that is missing or holds no valid id falls through to the next; the first valid one
    // wins.
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        const QString guid = AppSpecificMachineGuid(readSmallFile(QString::fromLatin1(path)));
        if (!guid.isEmpty())
            return guid;
    }
    return QString();
}

QString osReleasePrettyName(const QByteArray &osRelease)
{
    QString name;
    for (const QString &line : QString::fromUtf8(osRelease).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // PRETTY_NAME returns at its first occurrence; NAME is only remembered, a later NAME
        // overwriting an earlier one.
        if (trimmed.startsWith(QLatin1String("PRETTY_NAME=")))
            return unquoteOsReleaseValue(trimmed.mid(12));
        if (trimmed.startsWith(QLatin1String("NAME=")))
            name = unquoteOsReleaseValue(trimmed.mid(5));
    }
    return name.isEmpty() ? QStringLiteral("Linux") : name;
}

QString osVersionText(const QString &name, const QString &kernelRelease, const QString &machine)
{
    // "6.1.0-18-amd64": major 6, minor 1, build 0. Missing parts count as 0.
    static const QRegularExpression leadingNumbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch m = leadingNumbers.match(kernelRelease);
    QStringList numbers;
    for (int i = 1; i <= 3; ++i)
        numbers << (m.hasMatch() && !m.captured(i).isEmpty() ? QString::number(m.captured(i).toULongLong())
                                                             : QStringLiteral("0"));
    // Any "64" in the machine counts: "x86_64" and "aarch64" give 64-bit, "i686" or an empty
    // machine 32-bit.
    const QString edition = machine.contains(QLatin1String("64")) ? QStringLiteral("64-bit Edition")
                                                                  : QStringLiteral("32-bit Edition");
    return name + QStringLiteral(" (Version ") + kernelNumber(numbers, 0) + QLatin1Char('.') + kernelNumber(numbers, 1)
           + QStringLiteral(", Build ") + kernelNumber(numbers, 2) + QStringLiteral(", ") + edition + QLatin1Char(')');
}

QString GetOSVersionString()
{
    // The /usr/lib copy is read only when /etc/os-release is missing, unreadable or empty.
    QByteArray osRelease = readSmallFile(QStringLiteral("/etc/os-release"));
    if (osRelease.isEmpty())
        osRelease = readSmallFile(QStringLiteral("/usr/lib/os-release"));
    utsname uts{};
    QString release, machine;
    // If uname fails, release and machine stay empty, which osVersionText turns into version 0.0,
    // build 0, 32-bit.
    if (uname(&uts) == 0) {
        release = QString::fromUtf8(uts.release);
        machine = QString::fromUtf8(uts.machine);
    }
    return osVersionText(osReleasePrettyName(osRelease), release, machine);
}
