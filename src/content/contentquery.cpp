#include "content/contentquery.h"

#include "protocol.h"
#include "wordmatcher.h"

#include <algorithm>

namespace {

// The most a query sends to each reader: far beyond anything typed.
constexpr size_t MaxTerms = 64;
constexpr size_t MaxTermBytes = 1024;

void addTerm(const QString &raw, std::vector<std::string> &terms, bool &shortened)
{
    std::string folded = WordMatcher::foldForMatching(raw.toStdString());
    if (folded.empty())
        return;
    if (folded.size() > MaxTermBytes) {
        // Cut before the character the limit falls into.
        size_t cut = MaxTermBytes;
        while (cut > 0 && (static_cast<unsigned char>(folded[cut]) & 0xC0) == 0x80)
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

ContentQuery parseContentQuery(const QString &text)
{
    ContentQuery query;
    QString current;
    bool inQuotes = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            addTerm(current, query.terms, query.shortened);
            current.clear();
            inQuotes = !inQuotes;
        } else if (c.isSpace() && !inQuotes) {
            addTerm(current, query.terms, query.shortened);
            current.clear();
        } else {
            current += c;
        }
    }
    addTerm(current, query.terms, query.shortened);
    dropContainedTerms(query.terms);
    keepWhatFits(query.terms, query.shortened);
    return query;
}
