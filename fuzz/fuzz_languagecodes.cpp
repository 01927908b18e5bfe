// LanguageCodes.csv on arbitrary bytes: the file name for a language identifier taken from the
// input, over the bytes and over the file, and the choice of the language file by the user
// interface language when no language is set (LoadLanguage with an empty name).
#include "fuzzfiles.h"
#include "localization/catalogue.h"
#include "localization/languagecodes.h"

#include <QDir>

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString folder = [] {
        const QString path = scratchFolder() + QStringLiteral("/Codes");
        QDir().mkpath(path);
        // Language files the table may name.
        QFile::remove(path + QStringLiteral("/German.lang.txt"));
        QFile german(path + QStringLiteral("/German.lang.txt"));
        if (!german.open(QIODevice::WriteOnly) || german.write("{Open}Öffnen\r\n") < 0)
            std::abort();
        return path;
    }();
    FuzzedDataProvider input(data, size);
    const uint16_t code = input.ConsumeIntegral<uint16_t>();
    const QByteArray csv = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());

    const QString fromBytes = languageFileForCode(csv, QString::number(code));
    const QString path = writeScratchFile(QStringLiteral("Codes/LanguageCodes.csv"), csv);
    FUZZ_CHECK(languageFileForCode(path, QString::number(code)) == fromBytes);

    LoadLanguage(QString(), folder, code);
    FUZZ_CHECK(CurrentLanguageName.isEmpty() || CurrentLanguageName == QStringLiteral("German"));
    return 0;
}
