#pragma once
#include <QString>
#include <QStringList>

// The lines of a text, split at CR LF, LF or CR; a last line without its break counts, an empty
// text has no lines. Settings files, language files, LanguageCodes.csv and service answers are all
// read with this one rule.
QStringList splitTextLines(const QString &text);
