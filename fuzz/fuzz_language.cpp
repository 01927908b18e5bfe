// The language file reader on an arbitrary language file: the file is loaded into a catalogue
// (LoadLanguage) and texts are translated through it (TranslateString), among them every key the file
// names and texts holding "}". A text never translates to nothing.
#include "fuzzfiles.h"
#include "localization/catalogue.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString folder = [] {
        const QString path = scratchFolder() + QStringLiteral("/Languages");
        QDir().mkpath(path);
        return path;
    }();
    const QByteArray bytes = inputBytes(data, size);
    writeScratchFile(QStringLiteral("Languages/Fuzz.lang.txt"), bytes);
    Catalogue catalogue;
    catalogue.LoadLanguage(QStringLiteral("Fuzz.lang.txt"), folder, 1033);
    FUZZ_CHECK(catalogue.CurrentLanguageName == QStringLiteral("Fuzz"));

    QStringList texts{QStringLiteral("Open"), QStringLiteral("Include Subfolders"),
                      QStringLiteral("a}b"),  QStringLiteral("}"),
                      QStringLiteral("{"),    QStringLiteral(" ")};
    for (const QString &line : std::as_const(catalogue.TranslationLines).mid(0, 64)) {
        const qsizetype close = line.indexOf(QLatin1Char('}'));
        if (line.startsWith(QLatin1Char('{')) && close > 0) {
            texts.append(line.mid(1, close - 1));
            texts.append(line.mid(1)); // a text that itself holds "}"
        }
    }
    for (const QString &text : std::as_const(texts))
        FUZZ_CHECK(!catalogue.TranslateString(text).isEmpty() || text.isEmpty());
    return 0;
}
