// The INI store on an arbitrary settings file: reads of a section and key taken from the input, the
// integer rule, then a write into that file and a read of what was written. A value written under a
// plain section and key name must read back as written, whatever else the file holds.
#include "common/inifile.h"
#include "fuzzfiles.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

bool isPlainName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return false;
    return true;
}

// A value that the file keeps as it is: one line, no blanks around it, no quotes around it.
bool keepsAsWritten(const QString &value)
{
    return !value.isEmpty() && IniFile::sanitizeValue(value) == value && value.trimmed() == value
           && !value.startsWith(QLatin1Char('"')) && !value.startsWith(QLatin1Char('\''));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const QString section = QString::fromStdString(input.ConsumeRandomLengthString(16));
    const QString key = QString::fromStdString(input.ConsumeRandomLengthString(16));
    const QString value = QString::fromStdString(input.ConsumeRandomLengthString(64));
    const int number = input.ConsumeIntegral<int>();
    const std::string file = input.ConsumeRemainingBytesAsString();

    IniFile ini(writeScratchFile(QStringLiteral("settings.ini"), QByteArray::fromStdString(file)));
    const QString read = ini.readString(section, key, QStringLiteral("default"));
    FUZZ_CHECK(read.size() <= IniFile::MaxValueLength);
    FUZZ_CHECK(ini.valueExists(section, key) || read == QStringLiteral("default"));
    int parsed = 0;
    IniFile::parseInteger(read, &parsed);
    ini.readInteger(QStringLiteral("Settings"), QStringLiteral("Language"), 0);

    ini.writeString(section, key, value);
    if (isPlainName(section) && isPlainName(key) && keepsAsWritten(value))
        FUZZ_CHECK(ini.readString(section, key, QString()) == value.left(IniFile::MaxValueLength));
    if (isPlainName(section) && isPlainName(key)) {
        ini.writeInteger(section, key, number);
        FUZZ_CHECK(ini.readInteger(section, key, number == 0 ? 1 : 0) == number);
    }
    return 0;
}
