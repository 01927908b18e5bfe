#pragma once
// The corpus generator's view of a document before it is written in a format: parts (a body, a
// table, a header, a sheet, a slide, its notes ...) made of paragraphs made of runs, the text drawn
// from a word list, and the planting of the query's words into chosen paragraphs.
#include "contentcorpus.h"

#include <QList>
#include <QString>

#include <random>

namespace corpus::detail {

struct Run {
    QString text; // runs are joined without a blank: a run carries its own blanks
    bool bold = false;
    bool italic = false;
};

struct Paragraph {
    QList<Run> runs;
    QString plain() const;
    bool isNumber() const; // a table cell holding a number
};

struct Part {
    Part(QString label_ = {}, QList<Paragraph> paragraphs_ = {}, int columns_ = 0, int weight_ = 1)
        : label(std::move(label_))
        , paragraphs(std::move(paragraphs_))
        , columns(columns_)
        , weight(weight_)
    {
    }
    QString label; // for the manifest: "body", "header", "sheet 2 (Budget)", "slide 3 notes"
    QList<Paragraph> paragraphs;
    int columns = 0;              // a table: its paragraphs are the cells, row by row
    int weight = 1;               // how often planted words land here
    bool formatting = true;       // runs may differ in bold / italic (a word split by formatting)
    bool apartByParagraph = true; // neighbouring paragraphs or cells keep a phrase apart
};

// Deterministic text: words, sentences, paragraphs, titles.
class TextSource {
public:
    explicit TextSource(quint64 seed);
    int between(int low, int high); // both included
    bool chance(double probability);
    template <typename T> const T &pick(const QList<T> &list) { return list.at(between(0, int(list.size()) - 1)); }

    QString word();
    QString capitalisedWord();
    QString sentence(int minWords = 6, int maxWords = 18);
    // 2 to 6 sentences in runs of one or two sentences, some bold or italic when `formatting`.
    Paragraph paragraph(bool formatting, int minSentences = 2, int maxSentences = 6);
    Paragraph single(const QString &text); // one run
    QString title(int minWords = 2, int maxWords = 6);
    QString number();
    // A paragraph of about `words` words.
    Paragraph paragraphOfWords(int words, bool formatting);
    // Roughly `pages` pages of body paragraphs (about 450 words a page).
    QList<Paragraph> pagesOfText(double pages, bool formatting);

private:
    std::mt19937_64 m_rng;
};

// Plants the role's words into the parts and returns where they went, for the manifest.
QString plant(Role role, QList<Part *> parts, TextSource &text);

// The variants of the planted words as written (letter case varies; the query ignores it).
QString writtenWord(TextSource &text);

} // namespace corpus::detail
