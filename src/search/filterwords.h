#pragma once
// The words of the name filter and how one word matches a folded name.
//
// The typed text is split at blanks; a name is shown when every word matches it. A word without
// "*" or "?" matches when it occurs anywhere in the name. A word with them is a pattern for the whole
// name ("*" any run of characters, "?" exactly one character), so "*.pdf" keeps the names that end in
// ".pdf" and "report*" the names that begin with "report"; "*report*" finds it anywhere.
// Words and names are compared after full case folding, as UTF-8.
//
// A word that reads as a size or date term ("size:>10M", "date:2024-03", see filterterms.h) matches
// the file's size or modification time instead of its name.
#include "search/filterterms.h"

#include <QStringView>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

struct FilterWord {
    enum class Kind : quint8 { Name, Size, Date };
    Kind kind = Kind::Name;
    std::string folded;    // the word, case folded, UTF-8
    bool wildcard = false; // contains "*" or "?"
    // What a matching name surely holds, for quick looks before the full match: the word itself, or
    // a pattern's longest literal run; a pattern's literal start and end (the name starts and ends
    // with them); whether a pattern is stars only and so matches every name.
    std::string required;
    std::string head, tail;
    bool anything = false;
    // The sizes or times a size or date term admits.
    TermRange range;

    bool isTerm() const { return kind != Kind::Name; }
    bool operator==(const FilterWord &) const = default;
};

// What a term looks at besides the name: the size in bytes and the modification time in
// milliseconds since the epoch (UTC), each kUnknown when it is not known or not shown.
struct RowFacts {
    static constexpr qint64 kUnknown = std::numeric_limits<qint64>::min();
    qint64 size = kUnknown;
    qint64 mtime = kUnknown;
};

// The words of a typed text, in the order typed, without empty ones. Tabs and other white space
// separate words too. Date terms are read against frame.
std::vector<FilterWord> parseFilterWords(QStringView text, const DateFrame &frame);
std::vector<FilterWord> parseFilterWords(QStringView text);

// Whether a name word matches a folded name (UTF-8).
bool wordMatches(const FilterWord &word, std::string_view foldedName);
// Whether a term matches a row's facts: never when the fact it looks at is unknown.
inline bool termMatches(const FilterWord &term, const RowFacts &facts)
{
    const qint64 value = term.kind == FilterWord::Kind::Size ? facts.size : facts.mtime;
    return value != RowFacts::kUnknown && term.range.contains(value);
}
// Whether pattern (with "*" and "?") matches all of name; "?" takes one whole UTF-8 character.
bool wildcardMatches(std::string_view pattern, std::string_view name);

// Whether every row that narrower matches is also matched by wider, so that a new text can be
// applied to the rows the old one showed instead of to all rows.
bool wordImplies(const FilterWord &narrower, const FilterWord &wider);
// Whether every row matching all of newWords matches all of oldWords.
bool wordsNarrow(const std::vector<FilterWord> &newWords, const std::vector<FilterWord> &oldWords);
