#include "contentcore/wordmatcher.h"

#include "contentcore/casefold.h"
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
// point it came from. Blanks fold to one ' ' per run.
void fold(std::string_view text, std::string &out, std::vector<size_t> *offsets)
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
            appendCaseFolded(c, out);
            lastBlank = false;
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

WordMatcher::WordMatcher(std::vector<std::string> foldedTerms)
    : m_terms(std::move(foldedTerms))
{
    for (const std::string &term : m_terms)
        m_longestTerm = std::max(m_longestTerm, term.size());
    reset();
}

void WordMatcher::reset()
{
    m_found.assign(m_terms.size(), false);
    m_missing = m_terms.size();
    m_foundHere.assign(m_terms.size(), false);
    m_missingHere = m_terms.size();
    m_hasPlaces = false;
    m_placeAfterHit = false;
    m_hits = 0;
    m_paragraph.clear();
    m_snippet.clear();
    m_hitSeen = false;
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
    m_placeAfterHit = m_missing == 0;
    m_place = MatchPlace{kind, number, std::string(nameUtf8)};
}

// Counts the place that ends if it holds every term, and starts the next one empty.
void WordMatcher::endPlace()
{
    if (m_missingHere == 0 && !m_terms.empty())
        ++m_hits;
    m_foundHere.assign(m_terms.size(), false);
    m_missingHere = m_terms.size();
}

void WordMatcher::text(std::string_view utf8)
{
    if (placeSettled() || countPending())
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
    fold(utf8, out, nullptr);
}

std::string WordMatcher::foldForMatching(std::string_view utf8)
{
    std::string out;
    fold(utf8, out, nullptr);
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// Matches the pending text. A paragraph that goes on keeps its tail for the next piece, so a term
// across the seam is still found.
void WordMatcher::matchPending(bool paragraphEnds)
{
    if (m_paragraph.empty() || placeSettled()) {
        if (paragraphEnds)
            m_paragraph.clear();
        return;
    }
    m_folded.clear();
    fold(m_paragraph, m_folded, nullptr);
    // Terms found in this place already need no second look; before the first hit no term was
    // found anywhere, so all of them are looked for and the first hit is the earliest of them.
    size_t firstHit = std::string::npos;
    for (size_t t = 0; t < m_terms.size(); ++t) {
        if (m_foundHere[t])
            continue;
        const size_t at = m_folded.find(m_terms[t]);
        if (at == std::string::npos)
            continue;
        firstHit = std::min(firstHit, at);
        m_foundHere[t] = true;
        --m_missingHere;
        if (!m_found[t]) {
            m_found[t] = true;
            --m_missing;
        }
    }
    if (firstHit != std::string::npos && !m_hitSeen)
        noteFirstHit(firstHit);
    if (paragraphEnds) {
        m_paragraph.clear();
        return;
    }
    // Folding makes no character shorter than a third of its bytes (the Kelvin sign, 3 bytes, folds
    // to "k"), so the last 4 × (longest term) bytes hold any term that starts here and ends later.
    const size_t keep = std::min(m_paragraph.size(), 4 * m_longestTerm + 8);
    const size_t cut = codePointStart(m_paragraph, m_paragraph.size() - keep);
    m_paragraph.erase(0, cut);
}

void WordMatcher::noteFirstHit(size_t foldedOffset)
{
    m_hitSeen = true;
    m_hitPlace = m_place;
    std::string folded;
    std::vector<size_t> offsets;
    fold(m_paragraph, folded, &offsets);
    const size_t original = foldedOffset < offsets.size() ? offsets[foldedOffset] : 0;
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
    m_snippet = cutSnippet(m_paragraph, from, from > 0);
}
