#pragma once
// The words of a PDF's text as the benchmark compares them: distinct case-folded words of four
// letters or more, taken from the paragraphs our page shaping makes (hyphenation joined, ligatures
// spelled out), whichever engine gave the text.
#include "contentcore/textsink.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <string>

namespace pdfengines {

// Keeps the paragraphs a reader hands over and counts its places.
class CollectingSink : public TextSink {
public:
    void beginPlace(PlaceKind, int, std::string_view) override;
    void text(std::string_view utf8) override;
    void endParagraph() override;
    bool done() const override { return false; }

    QStringList paragraphs;
    int places = 0;

private:
    std::string m_open;
};

struct PageText {
    QStringList paragraphs;
    int pages = 0;
};

// pdftotext's output (each page ended by a form feed), page by page through pdf::writePageText.
PageText shapePdftotextOutput(const std::string &output);

QSet<QString> wordsOf(const QStringList &paragraphs);

} // namespace pdfengines
