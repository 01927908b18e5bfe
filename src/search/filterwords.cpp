#include "search/filterwords.h"
#include "search/namefolding.h"

#include <QChar>

#include <algorithm>
#include <optional>

namespace {

bool isWildcard(char c)
{
    return c == '*' || c == '?';
}

// Length in bytes of the UTF-8 character that starts with lead (1 for a stray continuation byte, so
// a malformed name still moves on).
size_t characterLength(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// The literal runs of a pattern between its wildcards: a name matching the pattern contains each.
std::vector<std::string_view> literalRuns(std::string_view pattern)
{
    std::vector<std::string_view> runs;
    size_t start = 0;
    for (size_t i = 0; i <= pattern.size(); ++i) {
        if (i == pattern.size() || isWildcard(pattern[i])) {
            if (i > start)
                runs.push_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    }
    return runs;
}

// Blanks, and the character no file name holds (a word with it would match across two names).
bool separatesWords(QChar c)
{
    return c.isSpace() || c.isNull();
}

// A size or date term, when the word reads as one.
std::optional<FilterWord> filterTerm(const std::string &folded, const DateFrame &frame)
{
    FilterWord term;
    std::optional<TermRange> range;
    if (folded.starts_with("size:")) {
        term.kind = FilterWord::Kind::Size;
        range = parseSizeTerm(std::string_view(folded).substr(5));
    } else if (folded.starts_with("date:")) {
        term.kind = FilterWord::Kind::Date;
        range = parseDateTerm(std::string_view(folded).substr(5), frame);
    }
    if (!range)
        return std::nullopt;
    term.folded = folded;
    term.range = *range;
    return term;
}

FilterWord filterWord(std::string folded, const DateFrame &frame)
{
    if (auto term = filterTerm(folded, frame))
        return *term;
    FilterWord word;
    word.folded = std::move(folded);
    const std::string_view text = word.folded;
    const size_t first = text.find_first_of("*?");
    word.wildcard = first != std::string_view::npos;
    if (!word.wildcard) {
        word.required = word.folded;
        return word;
    }
    word.head = text.substr(0, first);
    word.tail = text.substr(text.find_last_of("*?") + 1);
    for (const std::string_view run : literalRuns(text))
        if (run.size() > word.required.size())
            word.required = run;
    word.anything = text.find_first_not_of('*') == std::string_view::npos;
    return word;
}

} // namespace

std::vector<FilterWord> parseFilterWords(QStringView text)
{
    return parseFilterWords(text, DateFrame::now());
}

std::vector<FilterWord> parseFilterWords(QStringView text, const DateFrame &frame)
{
    std::vector<FilterWord> words;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && separatesWords(text[i]))
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !separatesWords(text[i]))
            ++i;
        if (i == start)
            break;
        words.push_back(filterWord(caseFoldedUtf8(text.mid(start, i - start)), frame));
    }
    return words;
}

bool wildcardMatches(std::string_view pattern, std::string_view name)
{
    // Greedy matching with a return to the last "*": linear for patterns with one star, never
    // exponential.
    size_t p = 0, n = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += characterLength(static_cast<unsigned char>(name[n]));
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            starN += characterLength(static_cast<unsigned char>(name[starN]));
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size() && n == name.size();
}

bool wordMatches(const FilterWord &word, std::string_view foldedName)
{
    if (word.wildcard)
        return word.anything
               || (foldedName.starts_with(word.head) && foldedName.ends_with(word.tail)
                   && wildcardMatches(word.folded, foldedName));
    return foldedName.find(word.folded) != std::string_view::npos;
}

bool wordImplies(const FilterWord &narrower, const FilterWord &wider)
{
    // A term admits a range of one fact: a narrower range of the same fact admits no more rows. A
    // term and a name word look at different things, so neither implies the other.
    if (narrower.isTerm() || wider.isTerm())
        return narrower.kind == wider.kind && narrower.range.within(wider.range);
    if (!wider.wildcard) {
        // A name matching narrower contains its literal runs (all of it when it has no wildcard).
        if (!narrower.wildcard)
            return narrower.folded.find(wider.folded) != std::string::npos;
        const auto runs = literalRuns(narrower.folded);
        return std::any_of(runs.begin(), runs.end(),
                           [&](std::string_view run) { return run.find(wider.folded) != std::string_view::npos; });
    }
    // A whole-name pattern ending in "*" admits anything after it; otherwise only the same pattern.
    if (narrower.folded == wider.folded)
        return true;
    return wider.folded.back() == '*' && narrower.wildcard
           && std::string_view(narrower.folded).substr(0, wider.folded.size()) == wider.folded;
}

bool wordsNarrow(const std::vector<FilterWord> &newWords, const std::vector<FilterWord> &oldWords)
{
    return std::all_of(oldWords.begin(), oldWords.end(), [&](const FilterWord &old) {
        return std::any_of(newWords.begin(), newWords.end(), [&](const FilterWord &w) { return wordImplies(w, old); });
    });
}
