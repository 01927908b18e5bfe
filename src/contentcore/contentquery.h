#pragma once
// What the user typed into the content box, as the readers match it: every word must occur, in any
// order; words in double quotes must occur together as a phrase. Terms are folded as the document's
// text is (full case folding, runs of blanks one blank), so matching compares bytes.
#include <string>
#include <string_view>
#include <vector>

struct ContentQuery {
    std::vector<std::string> terms; // folded UTF-8; a phrase is a term with blanks
    // Words were left out, or cut, so that the query fits the readers' message: the first 64 terms
    // of at most 1,024 bytes each, and as many of them as fit into one message, are searched.
    bool shortened = false;

    bool isEmpty() const { return terms.empty(); }
};

// Splits at blanks outside quotes (the Unicode separators and the ASCII controls that are blanks); a quote left open runs to the end. Repeated terms count once,
// and so does a word that is part of another term (it is found wherever that term is). A query
// always fits into the one message the readers take (see `shortened`).
// text is UTF-8; malformed bytes count as U+FFFD.
ContentQuery parseContentQuery(std::string_view text);
