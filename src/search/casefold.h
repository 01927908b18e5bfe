#pragma once
// Full Unicode case folding of names into UTF-8, for matching that ignores letter case.
//
// QString::toCaseFolded applies only the simple (one character to one character) folding, so "ß"
// stays "ß" and "STRASSE" would not find "straße". Here the characters whose full folding is longer
// (104 of them: ß, ẞ, ligatures such as "ﬁ", Armenian and Greek letters with marks ...) come from a
// table generated from the Unicode data (scripts/fullcasefold.py); every other character goes
// through QChar::toCaseFolded. No ICU needed. Canonical equivalence (a precomposed "é" against "e"
// plus a combining accent) is not part of folding and is not applied.
#include <QByteArrayView>
#include <QStringView>

#include <string>

// Appends the full case folding of text, encoded as UTF-8, to out. Unpaired surrogates become
// U+FFFD, as QString::toUtf8 would write them.
void appendCaseFoldedUtf8(QStringView text, std::string &out);
// The same for text known to be ASCII (every byte below 0x80): A-Z fold to a-z, the rest stays.
void appendCaseFoldedAscii(QByteArrayView ascii, std::string &out);
// The same, as a new string.
std::string caseFoldedUtf8(QStringView text);
