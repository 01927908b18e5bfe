#pragma once
// What a content search found in a row's document, shown in the "Found" column. Kept beside the
// rows rather than in them, so the rows of a name search stay one cache line each.
#include <QString>

struct RowFinding {
    QString text; // about 80 characters around the first hit, line breaks as blanks
};
