#pragma once
// How the name filter read a typed text, for the filter box's tool tip: one line for each word or
// term, in the words of the list's own columns, so that a word meant as a term but read as part of
// a name ("size:x") shows as such.
//
//   Filename: *report*              a word: the name holds it
//   Filename: *.pdf                 a pattern: the whole name
//   Size (bytes): ≥ 10,485,761      a size term, in bytes as the Size column shows them
//   Date modified: 01/03/2024 – 31/03/2024   a date term, in local days as the Date column shows them
//
// Without a word it tells what can be typed.
#include "search/filterwords.h"

#include <QString>

// Sizes are grouped with `thousandsSeparator`.
QString filterToolTip(QStringView text, const DateFrame &frame, const QString &thousandsSeparator);
// With today in the system's zone.
QString filterToolTip(QStringView text, const QString &thousandsSeparator);
