#pragma once
// One word or phrase of a content search as the readers receive it. A term that must simply occur
// travels as its folded text; a term with more to say (left out with "-", one of several
// alternatives joined by OR, or to be matched with the accents as typed although none was typed)
// travels after a three-byte header that folded text never starts with.
#include <string>
#include <string_view>

struct QueryTerm {
    std::string text;          // folded with accents kept (see accentfold.h)
    bool excluded = false;     // a document holding it is not listed
    bool exactAccents = false; // matched with the accents as typed even where none was typed
    int group = -1;            // alternatives share a group (0 to 63); -1: a group of its own

    // Matched against the text folded with accents kept: the term holds an accent, or the user asked
    // for exact accents. Otherwise the document's accents are dropped before comparing.
    bool matchesAccentsExactly() const;
};

inline constexpr int MaxQueryGroups = 64;

std::string encodeQueryTerm(const QueryTerm &term);
QueryTerm decodeQueryTerm(std::string_view encoded);
