/*
 * Turns locale names into 16-bit language identifiers and into short language-country codes.
 * langIdFromName normalises a name, looks its language up in one table and its language-country
 * pair in another, then packs the sub-language number above the primary number.
 * userDefaultUILanguage tries the system's interface languages in order, then the locale name,
 * then a fixed default. Both tables are built once, on first use, as function statics.
 */
#include "platform/localeids.h"

#include <QHash>

namespace platform {
namespace {

// Primary language identifiers.
const QHash<QString, uint16_t> &primaryLanguages()
{
    static const QHash<QString, uint16_t> table{
        {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07}, {"el", 0x08},
        {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F}, {"it", 0x10},
        {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14}, {"nn", 0x14}, {"pl", 0x15}, {"pt", 0x16},
        {"rm", 0x17}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sr", 0x1A}, {"bs", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C},
        {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"ur", 0x20}, {"id", 0x21}, {"uk", 0x22}, {"be", 0x23}, {"sl", 0x24},
        {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A}, {"hy", 0x2B}, {"az", 0x2C}, {"eu", 0x2D},
        {"mk", 0x2F}, {"af", 0x36}, {"ka", 0x37}, {"fo", 0x38}, {"hi", 0x39}, {"ms", 0x3E}, {"kk", 0x3F}, {"sw", 0x41},
        {"uz", 0x43}, {"bn", 0x45}, {"ta", 0x49}, {"te", 0x4A}, {"mn", 0x50}, {"gl", 0x56}, {"cy", 0x52}, {"ga", 0x3C},
        {"mt", 0x3A},
    };
    return table;
}

// Sub-language numbers where a country differs from the language's default (sub-language 1).
const QHash<QString, uint16_t> &subLanguages()
{
    static const QHash<QString, uint16_t> table{
        {"ar-IQ", 2},  {"ar-EG", 3},  {"ar-LY", 4},  {"ar-DZ", 5},  {"ar-MA", 6},  {"ar-TN", 7},  {"zh-TW", 1},
        {"zh-CN", 2},  {"zh-HK", 3},  {"zh-SG", 4},  {"zh-MO", 5},  {"de-CH", 2},  {"de-AT", 3},  {"de-LU", 4},
        {"de-LI", 5},  {"en-GB", 2},  {"en-AU", 3},  {"en-CA", 4},  {"en-NZ", 5},  {"en-IE", 6},  {"en-ZA", 7},
        {"en-IN", 16}, {"en-SG", 18}, {"es-MX", 2},  {"es-ES", 3},  {"es-GT", 4},  {"es-CR", 5},  {"es-PA", 6},
        {"es-DO", 7},  {"es-VE", 8},  {"es-CO", 9},  {"es-PE", 10}, {"es-AR", 11}, {"es-EC", 12}, {"es-CL", 13},
        {"es-UY", 14}, {"es-PY", 15}, {"es-BO", 16}, {"es-SV", 17}, {"es-HN", 18}, {"es-NI", 19}, {"es-PR", 20},
        {"es-US", 21}, {"fr-BE", 2},  {"fr-CA", 3},  {"fr-CH", 4},  {"fr-LU", 5},  {"fr-MC", 6},  {"it-CH", 2},
        {"nl-BE", 2},  {"nn-NO", 2},  {"no-NO", 1},  {"nb-NO", 1},  {"pt-BR", 1},  {"pt-PT", 2},  {"ro-MD", 2},
        {"ru-MD", 2},  {"sr-RS", 9},  {"sr-BA", 7},  {"bs-BA", 5},  {"hr-BA", 4},  {"sv-FI", 2},  {"ko-KR", 1},
        {"ms-BN", 2},  {"az-AZ", 1},  {"uz-UZ", 1},
    };
    return table;
}

} // namespace

uint16_t langIdFromName(const QString &name)
{
    QString normalized = name;
    // "de_CH.UTF-8" becomes "de-CH" and "sr_RS@latin" becomes "sr-RS": underscores turn into
    // hyphens and any encoding or modifier suffix is cut off.
    normalized.replace(QLatin1Char('_'), QLatin1Char('-'));
    normalized = normalized.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    const QStringList parts = normalized.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    // An empty name, or one made only of separators, gives 0, the value callers treat as unknown.
    if (parts.isEmpty())
        return 0;
    const QString language = parts.first().toLower();
    const auto primary = primaryLanguages().constFind(language);
    if (primary == primaryLanguages().constEnd())
        return 0;
    // The country is the last two-letter part ("sr-Latn-RS" -> RS).
    QString country;
    // The loop stops before index 0, so the language part is never taken as the country; with no
    // two-letter part the key ends in "-" and finds nothing.
    for (qsizetype i = parts.size() - 1; i > 0; --i) {
        if (parts[i].size() == 2) {
            country = parts[i].toUpper();
            break;
        }
    }
    // A pair missing from the table gets sub-language 1.
    const uint16_t sub = subLanguages().value(language + QLatin1Char('-') + country, 1);
    // "de_CH" gives (2 << 10) | 0x07 = 2055 and "fr" gives (1 << 10) | 0x0C = 1036; the largest
    // sub-language, 21, still fits in 16 bits.
    return uint16_t((sub << 10) | *primary);
}

uint16_t userDefaultUILanguage()
{
    const QLocale system = QLocale::system();
    for (const QString &name : system.uiLanguages()) {
        // The first name with a known language wins, and names giving 0 are skipped.
        if (const uint16_t id = langIdFromName(name))
            return id;
    }
    if (const uint16_t id = langIdFromName(system.name()))
        return id;
    // 1033 is (1 << 10) | 0x09, the same value langIdFromName gives for "en-US".
    return 1033;
}

QString localeCode(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return QStringLiteral("xx");
    const QString name = locale.name(); // "de_DE"
    const qsizetype cut = name.indexOf(QLatin1Char('_'));
    // A name with no underscore, a leading one, or nothing after it yields "xx"; "pt_BR" becomes
    // "pt-BR".
    if (cut <= 0 || cut + 1 >= name.size())
        return QStringLiteral("xx");
    return name.left(cut) + QLatin1Char('-') + name.mid(cut + 1);
}

} // namespace platform
