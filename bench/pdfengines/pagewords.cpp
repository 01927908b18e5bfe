/*
 * Turns engine output into the figures the benchmark compares. CollectingSink builds the open
 * paragraph from text calls, stores it on endParagraph and counts places begun;
 * shapePdftotextOutput feeds pdftotext's pages through ParagraphWriter into such a sink; wordsOf
 * reduces paragraphs to a set of distinct case-folded letter runs.
 */
#include "pagewords.h"

#include "paragraphwriter.h"
#include "pdf/pagetext.h"

namespace pdfengines {

void CollectingSink::beginPlace(PlaceKind, int, std::string_view)
{
    ++places;
}

void CollectingSink::text(std::string_view utf8)
{
    m_open += utf8;
}

void CollectingSink::endParagraph()
{
    paragraphs.append(QString::fromUtf8(m_open.data(), qsizetype(m_open.size())));
    m_open.clear();
}

PageText shapePdftotextOutput(const std::string &output)
{
    CollectingSink sink;
    ParagraphWriter out(sink);
    PageText text;
    size_t start = 0;
    // Each form feed ends and counts a page; text after the last one is still written but not
    // counted: "a\fb" gives one page.
    while (start < output.size()) {
        size_t end = output.find('\f', start);
        if (end == std::string::npos)
            end = output.size();
        else
            ++text.pages;
        pdf::writePageText(std::string_view(output).substr(start, end - start), out);
        start = end + 1;
    }
    // The last open paragraph reaches the sink only here, before the paragraphs are copied.
    out.finish();
    text.paragraphs = sink.paragraphs;
    return text;
}

QSet<QString> wordsOf(const QStringList &paragraphs)
{
    QSet<QString> words;
    for (const QString &text : paragraphs) {
        // An accent the page draws apart is a combining mark after its letter.
        const QString paragraph = text.normalized(QString::NormalizationForm_C);
        qsizetype start = -1;
        // i runs up to the size so a word ending the paragraph is closed: in "Café au", "café" is
        // kept and "au", under four letters, is dropped.
        for (qsizetype i = 0; i <= paragraph.size(); ++i) {
            const bool letter = i < paragraph.size() && paragraph[i].isLetter();
            if (letter && start < 0)
                start = i;
            if (!letter && start >= 0) {
                if (i - start >= 4)
                    words.insert(paragraph.mid(start, i - start).toCaseFolded());
                start = -1;
            }
        }
    }
    return words;
}

} // namespace pdfengines
