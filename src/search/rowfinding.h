#pragma once
// What a content search found in a row's document, shown in the "Found" and "Hits" columns. Kept
// beside the rows rather than in them, so the rows of a name search stay one cache line each.
#include <QString>
#include <QtGlobal>

struct RowFinding {
    // The row is listed at its document's first hit; the count of places follows (FindingCount).
    static constexpr int HitsPending = -1;
    // The count could not be made (the document changed, failed or overran its time when read
    // again, or the search was stopped first): the row stays, its "Hits" cell is empty.
    static constexpr int HitsUnknown = -2;

    QString text; // the place of the first hit and about 80 characters around it, line breaks as blanks
    int hits = 0; // places (pages, sheets, slides; the whole document without them) holding every word
    // While hits is HitsPending: the sieve's own number for the row, which its count names. Unique
    // for the life of the sieve, so a count can never reach a row of another search.
    quint64 countKey = 0;

    bool countPending() const { return hits == HitsPending; }
};

// The count of places of a row listed with HitsPending: hits is the number (>= 0) or HitsUnknown.
struct FindingCount {
    quint64 key = 0;
    int hits = RowFinding::HitsUnknown;
};
