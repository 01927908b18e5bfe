#include "contentcore/contentquery.h"

#include "contentcore/accentfold.h"
#include "contentcore/protocol.h"
#include "contentcore/queryterm.h"
#include "contentcore/utf8.h"
#include "contentcore/wordmatcher.h"

#include <algorithm>

namespace {

// The most a query sends to each reader: far beyond anything typed.
constexpr size_t MaxTerms = 64;
constexpr size_t MaxTermBytes = 1024;

// The characters that separate words of a query: the Unicode separators (Zs, Zl, Zp), tab, line
// feed, vertical tab, form feed, carriage return and next line.
bool separatesWords(char32_t c)
{
    if (c < 0x80)
        return c == ' ' || (c >= '\t' && c <= '\r');
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029
           || c == 0x202F || c == 0x205F || c == 0x3000;
}

// A word or phrase as typed, before its folding.
struct Token {
    std::string raw;
    bool quoted = false;
    bool minus = false;

    bool isOr() const { return !quoted && !minus && raw == "OR"; }
};

// The words and phrases of the text, a leading "-" taken off as their mark.
std::vector<Token> tokensOf(std::string_view text)
{
    std::vector<Token> tokens;
    std::string current;
    bool inQuotes = false;
    bool phraseMinus = false;
    const auto endWord = [&] {
        if (current.size() > 1 && current[0] == '-')
            tokens.push_back({current.substr(1), false, true});
        else if (!current.empty())
            tokens.push_back({current, false, false});
        current.clear();
    };
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const char32_t c = decodeUtf8(text, i);
        if (c == '"' && inQuotes) {
            tokens.push_back({current, true, phraseMinus});
            current.clear();
            inQuotes = false;
        } else if (c == '"') {
            phraseMinus = current == "-";
            if (phraseMinus)
                current.clear();
            endWord();
            inQuotes = true;
        } else if (separatesWords(c) && !inQuotes) {
            endWord();
        } else {
            // Malformed bytes stay as they are: the folding reads each as U+FFFD.
            current.append(text.substr(start, i - start));
        }
    }
    if (inQuotes)
        tokens.push_back({current, true, phraseMinus});
    else
        endWord();
    return tokens;
}

// Joins alternatives: "OR" between two tokens makes them one group; elsewhere it is a word.
std::vector<std::vector<Token>> groupsOf(std::vector<Token> tokens)
{
    std::vector<std::vector<Token>> groups;
    bool joinNext = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].isOr() && !joinNext && !groups.empty() && i + 1 < tokens.size()) {
            joinNext = true;
            continue;
        }
        if (joinNext)
            groups.back().push_back(std::move(tokens[i]));
        else
            groups.push_back({std::move(tokens[i])});
        joinNext = false;
    }
    return groups;
}

// The folded term, cut before the letter (with its marks) the byte limit falls into.
std::string foldedTerm(std::string_view raw, bool &shortened)
{
    std::string folded = WordMatcher::foldForMatching(raw);
    if (folded.size() > MaxTermBytes) {
        size_t cut = MaxTermBytes + 1;
        do {
            --cut;
            while (cut > 0 && !startsCodePoint(folded, cut))
                --cut;
            size_t at = cut;
            if (cut == 0 || !isCombiningMark(decodeUtf8(folded, at)))
                break;
        } while (true);
        folded.resize(cut);
        shortened = true;
    }
    return folded;
}

// A group of the query: its terms, excluded or required.
struct Clause {
    std::vector<QueryTerm> alternatives;
    bool excluded = false;
};

std::vector<Clause> clausesOf(std::string_view text, bool exactAccents, bool &shortened)
{
    std::vector<Clause> clauses;
    for (const std::vector<Token> &group : groupsOf(tokensOf(text))) {
        Clause clause;
        clause.excluded = group.front().minus;
        for (const Token &token : group) {
            QueryTerm term;
            term.text = foldedTerm(token.raw, shortened);
            term.excluded = clause.excluded;
            term.exactAccents = exactAccents && !holdsAccent(term.text);
            const bool repeated = std::any_of(clause.alternatives.begin(), clause.alternatives.end(),
                                              [&](const QueryTerm &t) { return t.text == term.text; });
            if (!term.text.empty() && !repeated)
                clause.alternatives.push_back(std::move(term));
        }
        if (!clause.alternatives.empty())
            clauses.push_back(std::move(clause));
    }
    return clauses;
}

bool isSingleRequired(const Clause &clause)
{
    return !clause.excluded && clause.alternatives.size() == 1;
}

// Whether every place holding outer holds inner too. Inner's bytes inside outer's are enough,
// unless inner matches accents exactly: then outer must too, and outer must not go on there with a
// mark that would make inner's last letter another one.
bool isFoundWith(const QueryTerm &inner, const QueryTerm &outer)
{
    const bool innerExact = inner.matchesAccentsExactly();
    if (innerExact && !outer.matchesAccentsExactly())
        return false;
    for (size_t at = outer.text.find(inner.text); at != std::string::npos; at = outer.text.find(inner.text, at + 1)) {
        size_t next = at + inner.text.size();
        if (!innerExact || next >= outer.text.size() || !isCombiningMark(decodeUtf8(outer.text, next)))
            return true;
    }
    return false;
}

// Drops repeats and required terms found with another: "budget" adds nothing to "budget plan".
// Alternatives and exclusions are kept as typed (only a repeat of a whole clause goes).
void dropContainedTerms(std::vector<Clause> &clauses)
{
    std::vector<Clause> kept;
    for (size_t i = 0; i < clauses.size(); ++i) {
        bool contained = false;
        for (size_t j = 0; j < clauses.size() && !contained; ++j) {
            if (i == j)
                continue;
            const Clause &a = clauses[i], &b = clauses[j];
            const bool same = a.excluded == b.excluded && a.alternatives.size() == b.alternatives.size()
                              && std::equal(a.alternatives.begin(), a.alternatives.end(), b.alternatives.begin(),
                                            [](const QueryTerm &x, const QueryTerm &y) { return x.text == y.text; });
            if (same) {
                contained = j < i;
                continue;
            }
            contained = isSingleRequired(a) && isSingleRequired(b)
                        && a.alternatives[0].text.size() < b.alternatives[0].text.size()
                        && isFoundWith(a.alternatives[0], b.alternatives[0]);
        }
        if (!contained)
            kept.push_back(clauses[i]);
    }
    clauses = std::move(kept);
}

// The readers' terms: the first MaxTerms, alternatives numbered by their group.
std::vector<std::string> termsOf(const std::vector<Clause> &clauses, bool &shortened)
{
    std::vector<std::string> terms;
    int group = 0;
    for (const Clause &clause : clauses) {
        const bool several = clause.alternatives.size() > 1;
        for (QueryTerm term : clause.alternatives) {
            if (terms.size() >= MaxTerms) {
                shortened = true;
                return terms;
            }
            term.group = several ? group : -1;
            terms.push_back(encodeQueryTerm(term));
        }
        group += several ? 1 : 0;
    }
    return terms;
}

// Keeps the first terms while they fit into one message: a longer one would reach a reader cut.
void keepWhatFits(std::vector<std::string> &terms, bool &shortened)
{
    size_t bytes = extractprotocol::QueryHeaderBytes;
    size_t kept = 0;
    while (kept < terms.size()
           && bytes + extractprotocol::queryTermBytes(terms[kept].size()) <= extractprotocol::MaxMessage) {
        bytes += extractprotocol::queryTermBytes(terms[kept].size());
        ++kept;
    }
    if (kept < terms.size()) {
        terms.resize(kept);
        shortened = true;
    }
}

} // namespace

ContentQuery parseContentQuery(std::string_view text, bool exactAccents)
{
    ContentQuery query;
    std::vector<Clause> clauses = clausesOf(text, exactAccents, query.shortened);
    dropContainedTerms(clauses);
    if (!clauses.empty() && std::all_of(clauses.begin(), clauses.end(), [](const Clause &c) { return c.excluded; })) {
        query.onlyExclusions = true;
        return query;
    }
    query.terms = termsOf(clauses, query.shortened);
    keepWhatFits(query.terms, query.shortened);
    return query;
}
