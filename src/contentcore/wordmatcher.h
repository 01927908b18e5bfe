#pragma once
// The words and phrases of a content search, matched against a document's text as a reader hands
// it over (see TextSink).
//
// Terms arrive in the readers' form (queryterm.h): folded (accentfold.h, runs of blanks as one
// blank), a word without a blank, a quoted phrase with blanks, each required, one of a group of
// alternatives (OR) or excluded ("-"). Each paragraph is folded the same way, with accents kept and,
// for terms typed without accents, with accents dropped, and searched for the terms not yet found;
// a phrase therefore never crosses a paragraph, cell or slide part, while a word split by formatting
// (handed over in pieces) is found whole. A term is not found where the text goes on with a mark
// that would compose with its last letter ("cafe" typed exactly is not in "café").
//
// The document is a hit when every required group has one of its terms and no excluded term
// occurs anywhere. It also counts the places (pages, sheets, slides) where every required group
// occurs; the snippet is cut from the first of those places (or, when the groups are spread over
// several places, from the document's first hit), around its first hit, as the document has it.
// The count needs the whole document, so the matcher is satisfied early (done()) only while the
// document has shown no place; for formats without places the whole document is one place. A
// matcher told to stop at the first hit is satisfied once a place holding the query has ended: the
// answer is known, and the count is left to a whole reading (countPending()). A query with
// exclusions reads every document whole, unless an excluded term turns up.
#include "contentcore/accentfold.h"
#include "contentcore/queryterm.h"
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
    // The terms in the readers' form (encodeQueryTerm); a plain folded text is a required term.
    explicit WordMatcher(const std::vector<std::string> &terms);

    // Forgets the previous document; the stopping rule stays.
    void reset();
    // Whether the next documents may stop at their first hit, leaving the count of places open.
    void setStopAtFirstHit(bool on) { m_stopAtFirstHit = on; }
    // The document has no more text: what is still pending is matched.
    void finish();

    void beginPlace(PlaceKind kind, int number, std::string_view nameUtf8) override;
    void text(std::string_view utf8) override;
    void endParagraph() override;
    bool done() const override
    {
        return m_excludedFound || (!m_hasExclusions && m_missing == 0 && (!m_hasPlaces || countPending()));
    }

    // The document is a hit: every required group occurs, no excluded term does.
    bool allFound() const { return m_missing == 0 && !m_excludedFound; }
    // Places where every required group occurs, once the document is finished: 1 for a hit in a
    // document without places; 0 for a hit whose words are spread over several places.
    int hits() const { return m_hits; }
    // Stopping at the first hit, a place after one that holds the query began: hits() counts only
    // the places before.
    bool countPending() const { return m_stopAtFirstHit && !m_hasExclusions && m_missing == 0 && m_placeAfterHit; }
    // About 80 characters around the first hit, blanks joined, "…" where cut.
    const std::string &snippet() const { return m_snippet; }
    // Where the first hit is, for formats with places.
    const std::optional<MatchPlace> &hitPlace() const { return m_hitPlace; }

    // Folds text as terms are folded (accentfold.h), every run of blanks and line breaks one
    // blank, blanks at the ends dropped. Exposed for the query side and tests.
    static std::string foldForMatching(std::string_view utf8, Accents accents = Accents::Kept);
    // The same into out (emptied first), blanks at the ends kept, accents dropped: the folding that
    // text summaries are built from (every term folded so is found in it where the term matches).
    static void foldInto(std::string_view utf8, std::string &out);

private:
    struct Term {
        std::string text;
        bool exact = false;      // compared with the text folded with accents kept
        char32_t lastLetter = 0; // its last letter with its marks composed, or 0
        size_t group = 0;
        bool excluded = false;
    };
    struct Group {
        bool excluded = false;
        bool found = false;
        bool foundHere = false; // in the current place
    };

    void matchPending(bool paragraphEnds);
    size_t findTerm(const Term &term) const;
    void noteHit(size_t keptOffset, size_t droppedOffset);
    void endPlace();
    // Nothing the rest of this place holds can change the answer or the count.
    bool placeSettled() const { return !m_hasExclusions && m_missing == 0 && m_missingHere == 0; }

    std::vector<Term> m_terms;
    std::vector<Group> m_groups;
    size_t m_required = 0; // groups that are not excluded
    bool m_hasExclusions = false;
    bool m_needsKept = false;    // some term compares with accents kept
    bool m_needsDropped = false; // some with accents dropped
    size_t m_missing = 0;        // required groups not found
    size_t m_missingHere = 0;    // required groups not found in the current place
    bool m_excludedFound = false;
    bool m_hasPlaces = false;
    bool m_stopAtFirstHit = false;
    bool m_placeAfterHit = false; // a place began after one that holds the query
    bool m_queryHeld = false;     // a place that holds the query has ended
    int m_hits = 0;
    size_t m_longestTerm = 0;
    std::vector<bool> m_foundNow; // groups found in the paragraph being matched
    std::string m_paragraph;      // text of the current paragraph not yet matched
    std::string m_keptFolding;
    std::string m_droppedFolding;
    std::string m_snippet;
    std::string m_placeSnippet; // around the first hit in the current place
    bool m_hitSeen = false;
    bool m_placeHitSeen = false;
    std::optional<MatchPlace> m_place;
    std::optional<MatchPlace> m_hitPlace;
};
