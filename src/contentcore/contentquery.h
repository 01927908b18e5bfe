#pragma once
// What the user typed into the content box, as the readers match it. Words and phrases in double
// quotes must occur, in any order (a phrase as its words together); "OR" in capitals between two of
// them lets either do ("budget OR forecast"), and binds tighter than the blank; "-" before a word or
// phrase leaves out documents holding it (before the first of alternatives, documents holding any
// of them). No parentheses. A lone "OR" or "-", and quoted ones, are plain words.
//
// Terms are folded as the document's text is (accentfold.h, runs of blanks one blank), with accents
// kept: a term typed with an accent matches that accent only, one typed without matches with or
// without, unless exact accents are asked for.
#include <string>
#include <string_view>
#include <vector>

struct ContentQuery {
    std::vector<std::string> terms; // in the readers' form (queryterm.h)
    // Words were left out, or cut, so that the query fits the readers' message: the first 64 terms
    // of at most 1,024 bytes each, and as many of them as fit into one message, are searched.
    bool shortened = false;
    // Only exclusions were typed: such a query would read every document to list almost all of
    // them, so it is refused (terms is then empty).
    bool onlyExclusions = false;

    bool isEmpty() const { return terms.empty(); }
};

// Splits at blanks outside quotes (the Unicode separators and the ASCII controls that are blanks); a quote left open
// runs to the end. Repeated terms count once, and so does a required word that is part of another
// required term (it is found wherever that term is). A query always fits into the one message the
// readers take (see `shortened`). text is UTF-8; malformed bytes count as U+FFFD. With exactAccents,
// every term matches only with the accents typed.
ContentQuery parseContentQuery(std::string_view text, bool exactAccents = false);
