// LanguageCodes.csv on arbitrary bytes: the file name for a language identifier taken from the
// input, and the choice of the language file by the user interface language when no language is set
// (LoadLanguage with an empty name), which must pick the file the table names for it.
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

    const QString name = languageFileForCode(csv, QString::number(code));
    FUZZ_CHECK(name == name.trimmed());

    // Through the file, as the program reads it. (Each read reserves the reader's 16 MiB limit, which
    // is slow under AddressSanitizer: one read per input.)
    writeScratchFile(QStringLiteral("Codes/LanguageCodes.csv"), csv);
    Catalogue catalogue;
    catalogue.LoadLanguage(QString(), folder, code);
    const bool german = name.compare(QStringLiteral("German.lang.txt"), Qt::CaseInsensitive) == 0;
    FUZZ_CHECK(catalogue.CurrentLanguageName == (german ? QStringLiteral("German") : QString()));
    return 0;
}
