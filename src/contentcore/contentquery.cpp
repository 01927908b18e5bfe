#include "contentcore/contentquery.h"

#include "contentcore/protocol.h"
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

void addTerm(std::string_view raw, std::vector<std::string> &terms, bool &shortened)
{
    std::string folded = WordMatcher::foldForMatching(raw);
    if (folded.empty())
        return;
    if (folded.size() > MaxTermBytes) {
        // Cut before the character the limit falls into.
        size_t cut = MaxTermBytes;
        while (cut > 0 && !startsCodePoint(folded, cut))
            --cut;
        folded.resize(cut);
        shortened = true;
    }
    if (std::find(terms.begin(), terms.end(), folded) != terms.end())
        return;
    if (terms.size() >= MaxTerms) {
        shortened = true;
        return;
    }
    terms.push_back(std::move(folded));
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

// Drops repeats and terms contained in another: "budget" adds nothing to "budget plan".
void dropContainedTerms(std::vector<std::string> &terms)
{
    std::vector<std::string> kept;
    for (size_t i = 0; i < terms.size(); ++i) {
        bool contained = false;
        for (size_t j = 0; j < terms.size() && !contained; ++j) {
            if (i == j)
                continue;
            const bool inside = terms[j].find(terms[i]) != std::string::npos;
            contained = inside && (terms[j].size() > terms[i].size() || j < i);
        }
        if (!contained)
            kept.push_back(terms[i]);
    }
    terms = std::move(kept);
}

} // namespace

ContentQuery parseContentQuery(std::string_view text)
{
    ContentQuery query;
    std::string current;
    bool inQuotes = false;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const char32_t c = decodeUtf8(text, i);
        if (c == '"') {
            addTerm(current, query.terms, query.shortened);
            current.clear();
            inQuotes = !inQuotes;
        } else if (separatesWords(c) && !inQuotes) {
            addTerm(current, query.terms, query.shortened);
            current.clear();
        } else {
            // Malformed bytes stay as they are: the folding reads each as U+FFFD.
            current.append(text.substr(start, i - start));
        }
    }
    addTerm(current, query.terms, query.shortened);
    dropContainedTerms(query.terms);
    keepWhatFits(query.terms, query.shortened);
    return query;
}
