/*
 * Builds the filter box's tooltip. The text is parsed into words; if there are none, typing
 * examples are shown. Otherwise there is one line per word, giving its name pattern, size range or
 * date range, under a heading saying all must match.
 */
#include "search/filterdescription.h"
#include "localization/catalogue.h"
#include "search/rowtexts.h"

#include <QStringList>

namespace {

QString nameLine(const FilterWord &word)
{
    // The pattern is shown from the word's case-folded UTF-8, so it appears folded rather than as
    // typed.
    const QString typed = QString::fromUtf8(word.folded.data(), qsizetype(word.folded.size()));
    // A word without wildcards is found anywhere in the name: written as the pattern it amounts to.
    const QString pattern = word.wildcard ? typed : QLatin1Char('*') + typed + QLatin1Char('*');
    return TranslateString(QStringLiteral("Filename")) + QStringLiteral(": ") + pattern;
}

// "a – b", "≥ a", "≤ b", or "a" alone when both ends are the same.
QString rangeText(const QString &low, const QString &high)
{
    // Open ends are passed as empty strings: an empty low gives "≤ high", an empty high gives "≥
    // low".
    if (low.isEmpty())
        return QStringLiteral("\u2264 ") + high;
    if (high.isEmpty())
        return QStringLiteral("\u2265 ") + low;
    if (low == high)
        return low;
    return low + QStringLiteral(" \u2013 ") + high;
}

QString sizeLine(const TermRange &range, const QString &separator)
{
    // No file is smaller than 0 bytes: a range from 0 has no lower bound worth saying, unless 0 is all.
    const QString low = range.low > 0 || range.high == 0 ? sizeText(range.low, separator) : QString();
    // kHighest marks a range with no upper bound.
    const QString high = range.high != TermRange::kHighest ? sizeText(range.high, separator) : QString();
    return TranslateString(QStringLiteral("Size (bytes)")) + QStringLiteral(": ")
           + (low.isEmpty() && high.isEmpty() ? QStringLiteral("\u2265 0") : rangeText(low, high));
}

QString dateLine(const TermRange &range, const DateFrame &frame)
{
    const DateTextFormat format;
    // A first or last day that is invalid becomes the blank end of the range text.
    const QDate first = firstDayOf(range, frame.zone), last = lastDayOf(range, frame.zone);
    return TranslateString(QStringLiteral("Date modified")) + QStringLiteral(": ")
           + rangeText(first.isValid() ? format.dayText(first) : QString(),
                       last.isValid() ? format.dayText(last) : QString());
}

} // namespace

QString filterToolTip(QStringView text, const DateFrame &frame, const QString &thousandsSeparator)
{
    const std::vector<FilterWord> words = parseFilterWords(text, frame);
    // With no words parsed, including for empty text, the tooltip shows the typing examples
    // instead of requirements.
    if (words.empty())
        return TranslateString(QStringLiteral("Type words of the file name, or narrow by size or date:"))
               + QStringLiteral("\nsize:>10M  size:<100k  size:1M..5M  size:0"
                                "\ndate:2024-03  date:>2023  date:2023..2024-06  date:today  date:7d");
    QStringList lines{TranslateString(QStringLiteral("The list shows the files that match all of:"))};
    for (const FilterWord &word : words) {
        switch (word.kind) {
        case FilterWord::Kind::Name: lines.append(nameLine(word)); break;
        case FilterWord::Kind::Size: lines.append(sizeLine(word.range, thousandsSeparator)); break;
        case FilterWord::Kind::Date: lines.append(dateLine(word.range, frame)); break;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

QString filterToolTip(QStringView text, const QString &thousandsSeparator)
{
    // Dates are read against the present moment, so relative words such as today or 7d describe
    // the current date.
    return filterToolTip(text, DateFrame::now(), thousandsSeparator);
}
