/*
 * Builds the window's texts for a content search and keeps one search's tally of unreadable
 * documents. The progress and count texts fill the "%s" slots of translated templates. foundText
 * puts an answer's place before its text. ContentTally::settle maps each answer to the outcome
 * shown, and notReadableToolTip lists the unreadable ones it noted.
 */
#include "content/contentstatus.h"

#include "localization/catalogue.h"
#include "search/rowtexts.h"
#include "contentcore/textsink.h"

namespace {

// Limits only the tooltip's list; m_count keeps counting past it.
constexpr int ListedAtMost = 20;

} // namespace

QString readingProgressText(qint64 read, qint64 total)
{
    QString text = TranslateString(QStringLiteral("Reading %s of %s documents"));
    const qsizetype first = text.indexOf(QLatin1String("%s"));
    if (first >= 0)
        text.replace(first, 2, FormatThousands(read));
    // The second slot is searched for after the inserted first number, so text inside that number
    // is never taken for a slot; without a first slot, the search starts at 0.
    const qsizetype second = text.indexOf(QLatin1String("%s"), first >= 0 ? first + FormatThousands(read).size() : 0);
    if (second >= 0)
        text.replace(second, 2, FormatThousands(total));
    return text;
}

QString notReadableText(qint64 count)
{
    // Every "%s" in the translation gets the count.
    return TranslateString(QStringLiteral("Not readable: %s")).replace(QLatin1String("%s"), FormatThousands(count));
}

QString foundText(const ContentAnswer &answer)
{
    const QString number = QString::number(answer.placeNumber);
    switch (answer.placeKind) {
    case int(PlaceKind::Page):
        return TranslateString(QStringLiteral("page")) + QLatin1Char(' ') + number + QStringLiteral(": ") + answer.text;
    case int(PlaceKind::Slide):
        return TranslateString(QStringLiteral("slide")) + QLatin1Char(' ') + number + QStringLiteral(": ")
               + answer.text;
    case int(PlaceKind::Sheet):
        // A sheet is known by its name; one without a name (a damaged file) is not worth naming.
        if (!answer.placeName.isEmpty())
            return answer.placeName.simplified() + QStringLiteral(": ") + answer.text;
        break;
    }
    return answer.text;
}

ContentTally::ContentTally(bool everyFile)
    : m_everyFile(everyFile)
{
}

ContentOutcome ContentTally::settle(const ContentAnswer &answer, const QString &displayPath)
{
    ContentOutcome outcome = answer.outcome;
    // Unrecognised formats are passed over as NoHit, without being counted, when every file is
    // searched; otherwise they count as NotReadable.
    if (outcome == ContentOutcome::Unrecognised) {
        if (m_everyFile)
            return ContentOutcome::NoHit;
        outcome = ContentOutcome::NotReadable;
    }
    if (outcome == ContentOutcome::NotReadable) {
        ++m_count;
        if (m_listed.size() < ListedAtMost)
            m_listed.append(displayPath + QStringLiteral(": ") + answer.text);
    }
    return outcome;
}

QString ContentTally::notReadableToolTip() const
{
    QString tip = m_listed.join(QLatin1Char('\n'));
    // With 25 unreadable documents, the tooltip shows 20 lines and then "…".
    if (m_count > m_listed.size())
        tip += QStringLiteral("\n…");
    return tip;
}
