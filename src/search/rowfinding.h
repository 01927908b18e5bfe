#pragma once
// What a content search found in a row's document, shown in the "Found" and "Hits" columns. Kept
// beside the rows rather than in them, so the rows of a name search stay one cache line each.
#include <QString>

struct RowFinding {
    QString text; // the place of the first hit and about 80 characters around it, line breaks as blanks
    int hits = 0; // places (pages, sheets, slides; the whole document without them) holding every word
};
