#pragma once
// A compact summary of a remembered document's text, so that a repeated search need not replay
// every document: the three-byte sequences of its folded paragraphs, kept in a Bloom filter. A term
// has every one of its sequences in the paragraph that holds it, so a document whose summary lacks
// one of them cannot hold the term and is answered "no" on the spot; a "maybe" is settled by
// replaying the text. The summary is built from the paragraphs as the matcher folds them with
// accents dropped: a term matched with its accents holds, with them dropped, the same sequences.
//
// Encoded as one version byte and the filter's bits (a power of two, at least 64); the filter is
// sized to the document, so a short note costs a few bytes and a book a few KiB. Anything else,
// an empty summary included, answers "maybe".
#include "contentcore/cacheddocument.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace textsignature {

std::string build(const CachedDocument &document);

// The query's side: the sequences of each term (in the readers' form, queryterm.h), worked out once
// per search. Excluded terms rule nothing out.
class Probe {
public:
    explicit Probe(const std::vector<std::string> &terms);
    // False only when the document cannot hold the query.
    bool mayHoldAll(std::string_view signature) const;

private:
    using Sequences = std::vector<std::pair<size_t, size_t>>; // the two bits of every sequence
    Sequences m_bits;                                         // of every required term
    std::vector<std::vector<Sequences>> m_alternatives;       // of each alternative, by group
};

} // namespace textsignature
