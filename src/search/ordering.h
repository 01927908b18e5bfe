#pragma once
// The result list's ordering function.
#include "search/captionparts.h"

#include <QString>

struct ResultRow;

// Captions: a to z count as A to Z, then UTF-16 code units in order; a prefix comes first.
int compareCaptions(QStringView a, QStringView b);
// The same for captions read in place, from code unit `from` on (the units before it are known to
// agree, folded).
int compareCaptions(const CaptionParts &a, const CaptionParts &b, qsizetype from = 0);
// The ordering of two rows by column 0 (caption), 1 (size) or 2 (date), reversed when descending.
// Sizes compare as numbers and dates as date-times to the second, as their texts show them. A row
// whose size or date text is "-" (size not calculated, date unreadable) counts as smaller than every
// real value, so such rows come first in ascending order and last in descending order.
int ListView1Compare(const ResultRow &Item1, const ResultRow &Item2, int SortedColumn, bool Descending);
