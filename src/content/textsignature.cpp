#include "content/textsignature.h"

#include "contentcore/queryterm.h"
#include "contentcore/wordmatcher.h"

#include <algorithm>
#include <bit>

namespace textsignature {

namespace {

// 2: paragraphs folded with accents dropped.
constexpr char Version = 2;
// The filter starts at about four bits per byte of text (at most WidestBits), then is halved (bit
// i of the half is bits i and i + half of the whole, ORed) while it stays at most MostFull full.
// Each sequence sets two bits, so a sequence the document lacks passes with a chance of about
// 0.4² = 0.16, and a term of n bytes with about 0.16^(n-2), unless the document is so large that
// even the widest filter fills up.
constexpr size_t WidestBits = size_t(1) << 20;
constexpr size_t NarrowestBits = 64;
constexpr double MostFull = 0.4;

// Calls f with the two bit numbers (out of WidestBits) of every three-byte sequence of folded.
// Multiplicative hashing: the top bits of the product depend on every byte of the sequence.
template <typename F> void forEachSequence(std::string_view folded, F &&f)
{
    uint64_t window = 0;
    for (size_t i = 0; i < folded.size(); ++i) {
        window = ((window << 8) | static_cast<unsigned char>(folded[i])) & 0xFFFFFF;
        if (i >= 2)
            f(size_t((window * 0x9E3779B97F4A7C15ULL) >> 44), size_t((window * 0xC2B2AE3D27D4EB4FULL) >> 44));
    }
}

// Gathers the sequences of each paragraph as the matcher sees it: a paragraph's pieces joined,
// then folded on its own, so nothing crosses a paragraph or a place.
class SequenceSink : public TextSink {
public:
    SequenceSink(std::vector<uint64_t> &words, size_t bits)
        : m_words(words)
        , m_mask(bits - 1)
    {
    }
    void beginPlace(PlaceKind, int, std::string_view) override { endParagraph(); }
    void text(std::string_view utf8) override { m_paragraph += utf8; }
    void endParagraph() override
    {
        if (m_paragraph.empty())
            return;
        WordMatcher::foldInto(m_paragraph, m_folded);
        forEachSequence(m_folded, [this](size_t first, size_t second) {
            set(first & m_mask);
            set(second & m_mask);
        });
        m_paragraph.clear();
    }
    bool done() const override { return false; }
    size_t ones() const { return m_ones; }

private:
    void set(size_t bit)
    {
        uint64_t &word = m_words[bit / 64];
        const uint64_t mask = uint64_t(1) << (bit % 64);
        m_ones += (word & mask) ? 0 : 1;
        word |= mask;
    }

    std::vector<uint64_t> &m_words;
    const size_t m_mask;
    size_t m_ones = 0;
    std::string m_paragraph;
    std::string m_folded;
};

size_t startingBits(const CachedDocument &document)
{
    size_t bytes = 0;
    for (const CachedPlace &place : document.places)
        bytes += place.text.size();
    return std::clamp(std::bit_ceil(std::max<size_t>(bytes, 1) * 4), NarrowestBits, WidestBits);
}

} // namespace

std::string build(const CachedDocument &document)
{
    size_t bits = startingBits(document);
    std::vector<uint64_t> words(bits / 64);
    SequenceSink sink(words, bits);
    replayCachedDocument(document, sink);
    sink.endParagraph();
    // Halving a filter with a share p of its bits set leaves about 1 - (1 - p)² set.
    double full = double(sink.ones()) / double(bits);
    while (bits > NarrowestBits && 1 - (1 - full) * (1 - full) <= MostFull) {
        const size_t half = words.size() / 2;
        for (size_t i = 0; i < half; ++i)
            words[i] |= words[i + half];
        words.resize(half);
        bits /= 2;
        full = 1 - (1 - full) * (1 - full);
    }
    std::string signature(1, Version);
    signature.reserve(1 + words.size() * 8);
    for (const uint64_t word : words) {
        for (int b = 0; b < 8; ++b)
            signature.push_back(char(word >> (8 * b)));
    }
    return signature;
}

// Every term is looked for with accents dropped: where it matches, with or without accents, its
// folding without accents is in the paragraph's.
Probe::Probe(const std::vector<std::string> &terms)
{
    std::vector<int> alternativesOf(MaxQueryGroups, -1);
    for (const std::string &encoded : terms) {
        const QueryTerm term = decodeQueryTerm(encoded);
        if (term.excluded)
            continue;
        std::vector<std::pair<size_t, size_t>> *bits = &m_bits;
        if (term.group >= 0) {
            if (alternativesOf[term.group] < 0) {
                alternativesOf[term.group] = int(m_alternatives.size());
                m_alternatives.emplace_back();
            }
            auto &group = m_alternatives[size_t(alternativesOf[term.group])];
            group.emplace_back();
            bits = &group.back();
        }
        forEachSequence(WordMatcher::foldForMatching(term.text, Accents::Dropped),
                        [bits](size_t first, size_t second) { bits->emplace_back(first, second); });
    }
}

bool Probe::mayHoldAll(std::string_view signature) const
{
    if (signature.empty() || signature[0] != Version)
        return true;
    const size_t bytes = signature.size() - 1;
    if (bytes * 8 < NarrowestBits || bytes * 8 > WidestBits || !std::has_single_bit(bytes))
        return true;
    const auto *filter = reinterpret_cast<const unsigned char *>(signature.data() + 1);
    const size_t mask = bytes * 8 - 1;
    const auto isSet = [&](size_t bit) { return (filter[(bit & mask) / 8] >> (bit % 8)) & 1; };
    const auto allSet = [&](const std::vector<std::pair<size_t, size_t>> &sequences) {
        return std::all_of(sequences.begin(), sequences.end(), [&](const std::pair<size_t, size_t> &bits) {
            return isSet(bits.first) && isSet(bits.second);
        });
    };
    return allSet(m_bits) && std::all_of(m_alternatives.begin(), m_alternatives.end(), [&](const auto &group) {
               return std::any_of(group.begin(), group.end(), allSet);
           });
}

} // namespace textsignature
