#pragma once
#include <QLocale>
#include <QString>
#include <cstdint>

// Windows language identifiers (LANGIDs): language files are matched to the user's interface
// language through them, so a small table maps language and country to their numbers.
namespace platform {

// LANGID of a BCP-47 style name ("de-DE", "de_CH", "fr", "pt-BR"); 0 when the language is unknown.
uint16_t langIdFromName(const QString &name);
// The user's interface language as a LANGID (en-US, 1033, for the C locale or an unknown language).
uint16_t userDefaultUILanguage();
// "language-COUNTRY" of a locale, "xx" for the C/POSIX locale or one without a country.
QString localeCode(const QLocale &locale);

} // namespace platform
