#pragma once
// Size and date terms of the name filter: a word such as "size:>10M" or "date:2024-03" narrows the
// rows by the file's size or modification date instead of by its name.
//
//   size:N  size:>N  size:>=N  size:<N  size:<=N  size:A..B  size:A..  size:..B
//     N is a number of bytes, with an optional fraction and unit: k, M, G, T are powers of 1024 (as
//     file managers show sizes), any letter case, an optional "b" or "ib" after them ("10MB").
//     size:N is exactly N bytes; a range includes both ends.
//   date:D  date:>D  date:>=D  date:<D  date:<=D  date:A..B  date:A..  date:..B
//     D is a period of local days: 2024 (the year), 2024-03 (the month), 2024-03-15 (the day),
//     today, yesterday, or Nd (the last N days, today included: 7d is today and the six days
//     before). ">D" is after the period, "<D" before it, "A..B" from the start of A to the end of B.
//
// Days are those of the time zone the list shows its dates in, their bounds computed as that zone's
// local midnights (a day around a daylight saving change is 23 or 25 hours long, and a midnight the
// clocks skip starts its day at the first moment that exists).
//
// A word that does not read as a term (no number, an unknown unit, a month 13, a range whose end is
// before its start) is no term: the caller takes it as a plain word of the name.
#include <QDate>
#include <QTimeZone>
#include <QtGlobal>

#include <limits>
#include <optional>
#include <string_view>

// The inclusive range of values a term admits: bytes for a size, milliseconds since the epoch (UTC)
// for a date.
struct TermRange {
    static constexpr qint64 kLowest = std::numeric_limits<qint64>::min() + 1;
    static constexpr qint64 kHighest = std::numeric_limits<qint64>::max();
    qint64 low = kLowest;
    qint64 high = kHighest;

    bool contains(qint64 value) const { return low <= value && value <= high; }
    bool within(const TermRange &wider) const { return wider.low <= low && high <= wider.high; }
    bool operator==(const TermRange &) const = default;
};

// The calendar date terms are read against: the zone of the shown dates and the day it is there.
struct DateFrame {
    QTimeZone zone;
    QDate today;

    // The system's zone (the one the list shows its dates in) and its current date.
    static DateFrame now();
};

// The range of "size:" followed by value (ASCII, any letter case), or none.
std::optional<TermRange> parseSizeTerm(std::string_view value);
// The range of "date:" followed by value (ASCII, any letter case), or none.
std::optional<TermRange> parseDateTerm(std::string_view value, const DateFrame &frame);

// The first and last local day of a date range that parseDateTerm made in the same zone; an open
// end gives a null date.
QDate firstDayOf(const TermRange &range, const QTimeZone &zone);
QDate lastDayOf(const TermRange &range, const QTimeZone &zone);
