#include "contentcore/wordmatcher.h"

#include "contentcore/accentfold.h"
#include "contentcore/queryterm.h"
#include "contentcore/utf8.h"

#include <algorithm>

namespace {

// A paragraph longer than this (a whole book in one cell) is matched in pieces that overlap by the
// longest term, so memory stays bounded and no hit is lost at a seam.
constexpr size_t PieceBytes = 1 << 20;
constexpr int SnippetBefore = 30; // characters before the hit
constexpr int SnippetLength = 80;

bool isBlank(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0xA0 || c == 0x2028
           || c == 0x2029 || c == 0x3000;
}

// Folds text; offsets, when given, receives for each folded byte the offset of the original code
// point it came from. Blanks fold to one ' ' per run; an accent dropped leaves nothing, so blanks on
// either side of it are one run too.
void fold(std::string_view text, std::string &out, std::vector<size_t> *offsets, Accents accents)
{
    bool lastBlank = !out.empty() && out.back() == ' ';
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        // Most text is ASCII: its letters fold on the spot.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80 && byte > ' ') {
            out.push_back(byte >= 'A' && byte <= 'Z' ? char(byte + ('a' - 'A')) : char(byte));
            lastBlank = false;
            ++i;
            if (offsets)
                offsets->push_back(start);
            continue;
        }
        // And most blanks are spaces.
        if (byte == ' ') {
            ++i;
            if (lastBlank)
                continue;
            out.push_back(' ');
            lastBlank = true;
            if (offsets)
                offsets->push_back(start);
            continue;
        }
        const char32_t c = decodeUtf8(text, i);
        const size_t before = out.size();
        if (isBlank(c)) {
            if (lastBlank)
                continue;
            out.push_back(' ');
            lastBlank = true;
        } else {
            appendMatchFolded(c, accents, out);
            if (accents == Accents::Kept && c >= 0x300)
                orderMarks(out, before);
            lastBlank = lastBlank && out.size() == before;
        }
        if (offsets)
            offsets->insert(offsets->end(), out.size() - before, start);
    }
}

// Where a piece may be cut: not inside a UTF-8 sequence.
size_t codePointStart(std::string_view s, size_t at)
{
    while (at > 0 && at < s.size() && !startsCodePoint(s, at))
        --at;
    return at;
}

// Moves offset back by count code points (not before 0).
size_t backCodePoints(std::string_view s, size_t offset, int count)
{
    while (count-- > 0 && offset > 0) {
        --offset;
        offset = codePointStart(s, offset);
    }
    return offset;
}

// The snippet: from `from`, SnippetLength characters with blanks joined, "…" where cut.
std::string cutSnippet(std::string_view paragraph, size_t from, bool cutBefore)
{
    std::string out;
    if (cutBefore)
        out = "…";
    int characters = 0;
    bool lastBlank = true;
    size_t i = from;
    for (; i < paragraph.size() && characters < SnippetLength;) {
        const size_t start = i;
        const char32_t c = decodeUtf8(paragraph, i);
        if (isBlank(c)) {
            if (lastBlank)
                continue;
            out.push_back(' ');
            lastBlank = true;
        } else {
            out.append(paragraph.substr(start, i - start));
            lastBlank = false;
        }
        ++characters;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    if (i < paragraph.size())
        out += "…";
    return out;
}

} // namespace

WordMatcher::WordMatcher(const std::vector<std::string> &terms)
{
    std::vector<int> groupOf(MaxQueryGroups, -1);
    for (const std::string &encoded : terms) {
        QueryTerm term = decodeQueryTerm(encoded);
        if (term.text.empty())
            continue;
        size_t group = m_groups.size();
        if (term.group >= 0 && groupOf[term.group] >= 0)
            group = size_t(groupOf[term.group]);
        if (group == m_groups.size()) {
            if (term.group >= 0)
                groupOf[term.group] = int(group);
            m_groups.push_back({term.excluded});
            if (term.excluded)
                m_hasExclusions = true;
            else
                ++m_required;
        }
        const bool exact = term.matchesAccentsExactly();
        (exact ? m_needsKept : m_needsDropped) = true;
        m_longestTerm = std::max(m_longestTerm, term.text.size());
        const char32_t last = lastLetterComposed(term.text);
        m_terms.push_back({std::move(term.text), exact, last, group, m_groups[group].excluded});
    }
    reset();
}

void WordMatcher::reset()
{
    for (Group &group : m_groups)
        group.found = group.foundHere = false;
    m_missing = m_required;
    m_missingHere = m_required;
    m_excludedFound = false;
    m_hasPlaces = false;
    m_placeAfterHit = false;
    m_queryHeld = false;
    m_hits = 0;
    m_paragraph.clear();
    m_snippet.clear();
    m_placeSnippet.clear();
    m_hitSeen = false;
    m_placeHitSeen = false;
    m_place.reset();
    m_hitPlace.reset();
}

void WordMatcher::finish()
{
    matchPending(true);
    endPlace();
}

void WordMatcher::beginPlace(PlaceKind kind, int number, std::string_view nameUtf8)
{
    matchPending(true);
    endPlace();
    m_hasPlaces = true;
    m_placeAfterHit = m_queryHeld;
    m_place = MatchPlace{kind, number, std::string(nameUtf8)};
}

// Counts the place that ends if it holds every required group (the first such place gives the
// snippet), and starts the next one empty.
void WordMatcher::endPlace()
{
    if (m_missingHere == 0 && m_required > 0) {
        ++m_hits;
        if (!m_queryHeld) {
            m_queryHeld = true;
            m_snippet = m_placeSnippet;
            m_hitPlace = m_place;
        }
    }
    for (Group &group : m_groups)
        group.foundHere = false;
    m_missingHere = m_required;
    m_placeHitSeen = false;
    m_placeSnippet.clear();
}

void WordMatcher::text(std::string_view utf8)
{
    if (placeSettled() || countPending() || m_excludedFound)
        return;
    m_paragraph.append(utf8);
    if (m_paragraph.size() > PieceBytes)
        matchPending(false);
}

void WordMatcher::endParagraph()
{
    matchPending(true);
}

void WordMatcher::foldInto(std::string_view utf8, std::string &out)
{
    out.clear();
    fold(utf8, out, nullptr, Accents::Dropped);
}

std::string WordMatcher::foldForMatching(std::string_view utf8, Accents accents)
{
    std::string out;
    fold(utf8, out, nullptr, accents);
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// Where the term first occurs in the pending text's folding, npos if nowhere: an occurrence
// followed by a mark that composes with its last letter is another letter, not this term's.
size_t WordMatcher::findTerm(const Term &term) const
{
    const std::string &folded = term.exact ? m_keptFolding : m_droppedFolding;
    for (size_t at = folded.find(term.text); at != std::string::npos; at = folded.find(term.text, at + 1)) {
        size_t next = at + term.text.size();
        if (term.lastLetter == 0 || next >= folded.size() || static_cast<unsigned char>(folded[next]) < 0x80)
            return at;
        const char32_t following = decodeUtf8(folded, next);
        if (!isCombiningMark(following) || composedPair(term.lastLetter, following) == 0)
            return at;
    }
    return std::string::npos;
}

// Matches the pending text. A paragraph that goes on keeps its tail for the next piece, so a term
// across the seam is still found.
void WordMatcher::matchPending(bool paragraphEnds)
{
    if (m_paragraph.empty() || placeSettled() || m_excludedFound) {
        if (paragraphEnds)
            m_paragraph.clear();
        return;
    }
    if (m_needsKept) {
        m_keptFolding.clear();
        fold(m_paragraph, m_keptFolding, nullptr, Accents::Kept);
    }
    if (m_needsDropped) {
        m_droppedFolding.clear();
        fold(m_paragraph, m_droppedFolding, nullptr, Accents::Dropped);
    }
    // Groups found in this place already need no second look, nor do excluded terms once one
    // turned up; until this place's first hit every term is looked for, so that hit is the earliest
    // of them. Each folding has its own offsets: the earliest of each is kept.
    size_t firstKept = std::string::npos;
    size_t firstDropped = std::string::npos;
    std::vector<bool> &foundNow = m_foundNow;
    foundNow.assign(m_groups.size(), false);
    for (const Term &term : m_terms) {
        const Group &group = m_groups[term.group];
        if (group.foundHere)
            continue;
        const size_t at = findTerm(term);
        if (at == std::string::npos)
            continue;
        if (term.excluded) {
            m_excludedFound = true;
            m_paragraph.clear();
            return;
        }
        foundNow[term.group] = true;
        size_t &first = term.exact ? firstKept : firstDropped;
        first = std::min(first, at);
    }
    for (size_t g = 0; g < m_groups.size(); ++g) {
        if (!foundNow[g])
            continue;
        m_groups[g].foundHere = true;
        --m_missingHere;
        if (!m_groups[g].found) {
            m_groups[g].found = true;
            --m_missing;
        }
    }
    if ((firstKept != std::string::npos || firstDropped != std::string::npos) && !m_placeHitSeen && !m_queryHeld)
        noteHit(firstKept, firstDropped);
    if (paragraphEnds) {
        m_paragraph.clear();
        return;
    }
    // Folding makes no character shorter than a third of its bytes (the Kelvin sign, 3 bytes, folds
    // to "k") but drops accents, so the last 8 × (longest term) bytes hold any term that starts here
    // and ends later unless its letters carry several accents each.
    const size_t keep = std::min(m_paragraph.size(), 8 * m_longestTerm + 8);
    const size_t cut = codePointStart(m_paragraph, m_paragraph.size() - keep);
    m_paragraph.erase(0, cut);
}

// The original offset of a folded offset, in the folding with the given accents.
static size_t originalOffset(std::string_view paragraph, size_t foldedOffset, Accents accents)
{
    std::string folded;
    std::vector<size_t> offsets;
    fold(paragraph, folded, &offsets, accents);
    return foldedOffset < offsets.size() ? offsets[foldedOffset] : 0;
}

// Cuts the snippet of this place's first hit (kept: the earliest offset in the folding with accents
// kept, dropped: in the one without); the document's first hit gives the snippet until a place that
// holds the query has ended.
void WordMatcher::noteHit(size_t kept, size_t dropped)
{
    size_t original = std::string::npos;
    if (kept != std::string::npos)
        original = originalOffset(m_paragraph, kept, Accents::Kept);
    if (dropped != std::string::npos)
        original = std::min(original, originalOffset(m_paragraph, dropped, Accents::Dropped));
    size_t from = backCodePoints(m_paragraph, original, SnippetBefore);
    // The paragraph's own start when it is near; else a blank, so the snippet begins with a whole word.
    if (backCodePoints(m_paragraph, original, SnippetBefore + 10) == 0) {
        from = 0;
    } else {
        // Any blank will do: the text may come with line breaks inside a paragraph (plain text) or
        // with them made blanks (the text cache), and the snippet must not depend on which.
        const size_t blank = m_paragraph.find_first_of(" \t\n\r\f\v", from);
        if (blank != std::string::npos && blank < original)
            from = blank + 1;
    }
    m_placeSnippet = cutSnippet(m_paragraph, from, from > 0);
    m_placeHitSeen = true;
    if (!m_hitSeen) {
        m_hitSeen = true;
        m_snippet = m_placeSnippet;
        m_hitPlace = m_place;
    }
}
