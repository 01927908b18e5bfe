#pragma once
// The words and phrases of a content search, matched against a document's text as a reader hands
// it over (see TextSink).
//
// Terms arrive folded (full case folding, runs of blanks as one blank): a word is a term without a
// blank, a quoted phrase one with blanks. Each paragraph is folded the same way and searched for the
// terms not yet found; a phrase therefore never crosses a paragraph, cell or slide part, while a word
// split by formatting (handed over in pieces) is found whole. The snippet is cut from the paragraph
// of the first hit, as the document has it.
//
// It also counts the places (pages, sheets, slides) where every term occurs. That needs the whole
// document, so the matcher is satisfied early (done()) only while the document has shown no place;
// for formats without places the whole document is one place. A matcher told to stop at the first
// hit is satisfied once every term is found and another place begins: the answer is known, and
// the count is left to a whole reading (countPending()).
#include "contentcore/textsink.h"

#include <optional>
#include <string>
#include <vector>

struct MatchPlace {
    PlaceKind kind;
    int number = 0;
    std::string name;
};

class WordMatcher : public TextSink {
public:
    explicit WordMatcher(std::vector<std::string> foldedTerms);

    // Forgets the previous document; the stopping rule stays.
    void reset();
    // Whether the next documents may stop at their first hit, leaving the count of places open.
    void setStopAtFirstHit(bool on) { m_stopAtFirstHit = on; }
    // The document has no more text: what is still pending is matched.
    void finish();

    void beginPlace(PlaceKind kind, int number, std::string_view nameUtf8) override;
    void text(std::string_view utf8) override;
    void endParagraph() override;
    bool done() const override { return m_missing == 0 && (!m_hasPlaces || countPending()); }

    bool allFound() const { return m_missing == 0; }
    // Places where every term occurs, once the document is finished: 1 for a hit in a document
    // without places; 0 for a hit whose words are spread over several places.
    int hits() const { return m_hits; }
    // Stopping at the first hit, a place after it began: hits() counts only the places before.
    bool countPending() const { return m_stopAtFirstHit && m_missing == 0 && m_placeAfterHit; }
    // About 80 characters around the first hit, blanks joined, "…" where cut.
    const std::string &snippet() const { return m_snippet; }
    // Where the first hit is, for formats with places.
    const std::optional<MatchPlace> &hitPlace() const { return m_hitPlace; }

    // Folds text as terms are folded: full case folding, every run of blanks and line breaks one
    // blank. Exposed for the query side and tests.
    static std::string foldForMatching(std::string_view utf8);
    // The same into out (emptied first), blanks at the ends kept: for callers folding much text.
    static void foldInto(std::string_view utf8, std::string &out);

private:
    void matchPending(bool paragraphEnds);
    void noteFirstHit(size_t foldedOffset);
    void endPlace();
    // Nothing the rest of this place holds can change the answer or the count.
    bool placeSettled() const { return m_missing == 0 && m_missingHere == 0; }

    std::vector<std::string> m_terms;
    std::vector<bool> m_found;
    size_t m_missing = 0;
    std::vector<bool> m_foundHere; // in the current place
    size_t m_missingHere = 0;
    bool m_hasPlaces = false;
    bool m_stopAtFirstHit = false;
    bool m_placeAfterHit = false; // a place began once every term was found
    int m_hits = 0;
    size_t m_longestTerm = 0;
    std::string m_paragraph; // text of the current paragraph not yet matched
    std::string m_folded;
    std::string m_snippet;
    bool m_hitSeen = false;
    std::optional<MatchPlace> m_place;
    std::optional<MatchPlace> m_hitPlace;
};
