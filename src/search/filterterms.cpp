/*
 * Turns the value after "size:" or "date:" into an inclusive TermRange. Both kinds go through
 * parseRange, which reads the comparison prefixes and ".." ranges and asks a Period callback what
 * one bare value stands for: parseBytes gives a single byte count, and datePeriod gives whole
 * local days bounded by the frame zone's midnights. The value is lowered first, so units and words
 * match in any letter case, and any failure gives no range.
 */
#include "search/filterterms.h"

#include <QDateTime>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

namespace {

using Period = std::function<std::optional<TermRange>(std::string_view)>;

std::string asciiLower(std::string_view text)
{
    std::string lower(text);
    // The cast to unsigned char keeps bytes above 127 within the values std::tolower accepts.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); });
    return lower;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The digits at the start of text (at most maxDigits of them), moved past; none when there is none
// or more follow.
std::optional<qint64> takeNumber(std::string_view &text, size_t maxDigits)
{
    size_t count = 0;
    qint64 value = 0;
    // The limit is checked before a digit is added, so a longer run fails instead of being cut:
    // with maxDigits 4, "20245" gives none, and text moves only on success.
    while (count < text.size() && isDigit(text[count])) {
        if (count == maxDigits)
            return std::nullopt;
        value = value * 10 + (text[count] - '0');
        ++count;
    }
    if (count == 0)
        return std::nullopt;
    text.remove_prefix(count);
    return value;
}

// The power of 1024 a unit stands for ("", "b", "k", "kb", "kib", "m" ... "t", "tib").
std::optional<qint64> unitFactor(std::string_view unit)
{
    if (unit.empty() || unit == "b")
        return 1;
    static constexpr std::string_view kPrefixes = "kmgt";
    // The prefix's index picks the power: k shifts by 10, m by 20, g by 30, t by 40, so "mib"
    // gives 1 << 20 = 1048576.
    const size_t power = kPrefixes.find(unit.front());
    if (power == std::string_view::npos)
        return std::nullopt;
    unit.remove_prefix(1);
    if (!unit.empty() && unit != "b" && unit != "ib")
        return std::nullopt;
    return qint64(1) << (10 * (power + 1));
}

// A number of bytes: digits, an optional fraction (with a unit only: there is no half byte), a unit.
std::optional<qint64> parseBytes(std::string_view text)
{
    const auto whole = takeNumber(text, 15);
    if (!whole)
        return std::nullopt;
    qint64 fraction = 0, fractionScale = 1;
    // A dot needs a digit after it, so in "10." the "." is left over, unitFactor rejects it and
    // the value fails.
    if (text.starts_with('.') && text.size() > 1 && isDigit(text[1])) {
        text.remove_prefix(1);
        while (!text.empty() && isDigit(text.front())) {
            // At most six fraction digits are kept, so fraction * factor stays below 10^6 * 2^40.
            if (fractionScale < 1000000) { // further digits do not change a byte count of a T or less
                fraction = fraction * 10 + (text.front() - '0');
                fractionScale *= 10;
            }
            text.remove_prefix(1);
        }
    }
    const auto factor = unitFactor(text);
    // A fraction of plain bytes ("1.5" or "1.5b") is rejected.
    if (!factor || (fractionScale > 1 && *factor == 1))
        return std::nullopt;
    // "1.5k": whole 1, fraction 5, scale 10, factor 1024, giving 1024 + (5120 + 5) / 10 = 1536
    // bytes.
    qint64 bytes = 0;
    if (__builtin_mul_overflow(*whole, *factor, &bytes))
        return std::nullopt;
    // The fraction's share, rounded to the nearest byte: at most 1024^4 * 10^6 fits in 64 bits.
    if (__builtin_add_overflow(bytes, (fraction * *factor + fractionScale / 2) / fractionScale, &bytes))
        return std::nullopt;
    return bytes;
}

// The local days from first to last, whole: from first's midnight to the moment before the next
// day's. Each midnight is the zone's own, so a day is as long as its clocks make it.
std::optional<TermRange> days(QDate first, QDate last, const QTimeZone &zone)
{
    const QDateTime start = first.startOfDay(zone);
    const QDateTime next = last.addDays(1).startOfDay(zone);
    // A date or zone that has no start of day gives no range rather than a wrong one.
    if (!start.isValid() || !next.isValid())
        return std::nullopt;
    return TermRange{start.toMSecsSinceEpoch(), next.toMSecsSinceEpoch() - 1};
}

// One date: 2024, 2024-03, 2024-03-15, today, yesterday, Nd.
std::optional<TermRange> datePeriod(std::string_view text, const DateFrame &frame)
{
    if (text == "today")
        return days(frame.today, frame.today, frame.zone);
    if (text == "yesterday")
        return days(frame.today.addDays(-1), frame.today.addDays(-1), frame.zone);
    // "7d" gives count 7 and days today-6 through today; "0d", a seven-digit count or "x7d" fail.
    if (text.ends_with('d')) {
        std::string_view count = text.substr(0, text.size() - 1);
        const auto n = takeNumber(count, 6);
        if (!n || !count.empty() || *n < 1)
            return std::nullopt;
        return days(frame.today.addDays(1 - *n), frame.today, frame.zone);
    }
    std::string_view rest = text;
    // Exactly four leading digits make the year, and takeNumber's limit rejects a fifth.
    if (rest.size() < 4 || !std::all_of(rest.begin(), rest.begin() + 4, isDigit))
        return std::nullopt;
    const auto year = takeNumber(rest, 4);
    if (!year)
        return std::nullopt;
    if (rest.empty())
        return days(QDate(int(*year), 1, 1), QDate(int(*year), 12, 31), frame.zone);
    if (!rest.starts_with('-'))
        return std::nullopt;
    rest.remove_prefix(1);
    const auto month = takeNumber(rest, 2);
    if (!month || *month < 1 || *month > 12)
        return std::nullopt;
    const QDate firstOfMonth{int(*year), int(*month), 1};
    if (rest.empty())
        return days(firstOfMonth, firstOfMonth.addMonths(1).addDays(-1), frame.zone);
    if (!rest.starts_with('-'))
        return std::nullopt;
    rest.remove_prefix(1);
    const auto day = takeNumber(rest, 2);
    // QDate::isValid rejects days the month lacks, such as 2023-02-29.
    if (!day || !rest.empty() || !QDate::isValid(int(*year), int(*month), int(*day)))
        return std::nullopt;
    const QDate date{int(*year), int(*month), int(*day)};
    return days(date, date, frame.zone);
}

// The comparisons and ranges both kinds of term share, over the period one value stands for.
std::optional<TermRange> parseRange(std::string_view text, const Period &period)
{
    // ">=" and "<=" are tried before ">" and "<", or "=" would be handed to the period.
    if (text.starts_with(">=")) {
        const auto p = period(text.substr(2));
        return p ? std::optional(TermRange{p->low, TermRange::kHighest}) : std::nullopt;
    }
    if (text.starts_with("<=")) {
        const auto p = period(text.substr(2));
        return p ? std::optional(TermRange{TermRange::kLowest, p->high}) : std::nullopt;
    }
    if (text.starts_with('>')) {
        const auto p = period(text.substr(1));
        // Past kHighest there is nothing, and p->high + 1 would overflow.
        if (!p || p->high == TermRange::kHighest)
            return std::nullopt;
        return TermRange{p->high + 1, TermRange::kHighest};
    }
    if (text.starts_with('<')) {
        const auto p = period(text.substr(1));
        // The check keeps p->low - 1 from dropping below kLowest.
        if (!p || p->low == TermRange::kLowest)
            return std::nullopt;
        return TermRange{TermRange::kLowest, p->low - 1};
    }
    // Only the first ".." splits; an empty side keeps TermRange's open end, so "10m.." has no
    // upper bound.
    const size_t dots = text.find("..");
    if (dots == std::string_view::npos)
        return period(text);
    const std::string_view from = text.substr(0, dots), to = text.substr(dots + 2);
    if (from.empty() && to.empty())
        return std::nullopt;
    TermRange range;
    if (!from.empty()) {
        const auto p = period(from);
        if (!p)
            return std::nullopt;
        range.low = p->low;
    }
    if (!to.empty()) {
        const auto p = period(to);
        if (!p)
            return std::nullopt;
        range.high = p->high;
    }
    // Reversed ends such as "2024..2023" fail instead of matching nothing.
    if (range.high < range.low)
        return std::nullopt;
    return range;
}

} // namespace

DateFrame DateFrame::now()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // Today is the date in the given zone at this instant.
    return DateFrame{zone, QDateTime::currentDateTimeUtc().toTimeZone(zone).date()};
}

std::optional<TermRange> parseSizeTerm(std::string_view value)
{
    const std::string lower = asciiLower(value);
    auto range = parseRange(lower, [](std::string_view text) -> std::optional<TermRange> {
        const auto bytes = parseBytes(text);
        return bytes ? std::optional(TermRange{*bytes, *bytes}) : std::nullopt;
    });
    if (!range)
        return std::nullopt;
    // "<0" becomes {kLowest, -1}; clamping low to 0 leaves high below low, so it fails.
    range->low = std::max<qint64>(range->low, 0); // no file is smaller
    if (range->high < range->low)
        return std::nullopt;
    return range;
}

std::optional<TermRange> parseDateTerm(std::string_view value, const DateFrame &frame)
{
    // An invalid frame gives no date term, so the word is read as part of a name.
    if (!frame.today.isValid() || !frame.zone.isValid())
        return std::nullopt;
    const std::string lower = asciiLower(value);
    return parseRange(lower, [&frame](std::string_view text) { return datePeriod(text, frame); });
}

QDate firstDayOf(const TermRange &range, const QTimeZone &zone)
{
    if (range.low == TermRange::kLowest)
        return QDate();
    // low is a local midnight made by days(), so its date is the range's first day; for
    // ">2024-03-15" it is 2024-03-16.
    return QDateTime::fromMSecsSinceEpoch(range.low, zone).date();
}

QDate lastDayOf(const TermRange &range, const QTimeZone &zone)
{
    if (range.high == TermRange::kHighest)
        return QDate();
    // high is one millisecond before the next midnight, so it still falls on the range's last day.
    return QDateTime::fromMSecsSinceEpoch(range.high, zone).date();
}
