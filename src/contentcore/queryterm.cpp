/*
 * Turns a QueryTerm into the string readers receive and back. A term without flags or group
 * travels as its bare text. Any other term gets a three-byte header: the marker, the flag bits and
 * the group, both offset by FlagBase. Decoding treats anything shorter than three bytes, or not
 * starting with the marker, as bare text.
 */
#include "contentcore/queryterm.h"

#include "contentcore/accentfold.h"

namespace {

// The header: this byte, then the flags and the group, each offset by FlagBase so that they are
// printable and never a blank.
constexpr char Marker = '\x01';
constexpr char FlagBase = 0x40;
constexpr char Excluded = 1;
constexpr char ExactAccents = 2;

} // namespace

bool QueryTerm::matchesAccentsExactly() const
{
    return exactAccents || holdsAccent(text);
}

std::string encodeQueryTerm(const QueryTerm &term)
{
    // A bare text that itself starts with the marker still gets a header, so decoding cannot
    // misread it.
    if (!term.excluded && !term.exactAccents && term.group < 0 && (term.text.empty() || term.text[0] != Marker))
        return term.text;
    std::string out;
    out.reserve(term.text.size() + 3);
    out.push_back(Marker);
    out.push_back(char(FlagBase | (term.excluded ? Excluded : 0) | (term.exactAccents ? ExactAccents : 0)));
    // A negative or out-of-range group is written as 0x3F, which decodeQueryTerm reads back as -1.
    // For example, group 5 becomes FlagBase + 5 = 0x45.
    out.push_back(char(FlagBase + (term.group < 0 || term.group >= MaxQueryGroups ? 0x3F : term.group)));
    out += term.text;
    return out;
}

QueryTerm decodeQueryTerm(std::string_view encoded)
{
    QueryTerm term;
    if (encoded.size() < 3 || encoded[0] != Marker) {
        term.text = std::string(encoded);
        return term;
    }
    const char flags = char(encoded[1] - FlagBase);
    const int group = encoded[2] - FlagBase;
    term.excluded = (flags & Excluded) != 0;
    term.exactAccents = (flags & ExactAccents) != 0;
    term.group = group >= 0 && group < MaxQueryGroups - 1 ? group : -1;
    term.text = std::string(encoded.substr(3));
    return term;
}
