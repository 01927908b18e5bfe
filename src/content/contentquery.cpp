#include "content/contentquery.h"

#include "wordmatcher.h"

#include <algorithm>

namespace {

// The most a query sends to each reader: far beyond anything typed.
constexpr size_t MaxTerms = 64;
constexpr size_t MaxTermBytes = 1024;

void addTerm(const QString &raw, std::vector<std::string> &terms)
{
    std::string folded = WordMatcher::foldForMatching(raw.toStdString());
    if (folded.empty() || terms.size() >= MaxTerms)
        return;
    if (folded.size() > MaxTermBytes) {
        // Cut before the character the limit falls into.
        size_t cut = MaxTermBytes;
        while (cut > 0 && (static_cast<unsigned char>(folded[cut]) & 0xC0) == 0x80)
            --cut;
        folded.resize(cut);
    }
    terms.push_back(std::move(folded));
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
            addTerm(current, query.terms);
            current.clear();
            inQuotes = !inQuotes;
        } else if (c.isSpace() && !inQuotes) {
            addTerm(current, query.terms);
            current.clear();
        } else {
            current += c;
        }
    }
    addTerm(current, query.terms);
    dropContainedTerms(query.terms);
    return query;
}
