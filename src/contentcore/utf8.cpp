#include "contentcore/utf8.h"

namespace {

// The length a lead byte announces and its payload bits; 0 for a byte that cannot start a sequence.
int sequenceLength(unsigned char lead, char32_t &bits)
{
    if (lead >= 0xC2 && lead <= 0xDF) {
        bits = lead & 0x1F;
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        bits = lead & 0x0F;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        bits = lead & 0x07;
        return 4;
    }
    return 0;
}

// Whether the start of a sequence, cut short, could still become a well-formed one: its second
// byte (when there is one) decides the overlong, surrogate and out-of-range forms.
bool cutSequenceCanComplete(std::string_view start, int length)
{
    if (start.size() < 2)
        return true;
    std::string whole(start);
    whole.resize(size_t(length), char(0x80));
    size_t i = 0;
    char32_t c;
    return readUtf8(whole, i, c);
}

} // namespace

void appendUtf8(std::string &out, char32_t c)
{
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool readUtf8(std::string_view s, size_t &i, char32_t &c)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        c = lead;
        return true;
    }
    char32_t cp = 0;
    const int length = sequenceLength(lead, cp);
    if (length == 0 || i + size_t(length) > s.size()) {
        ++i;
        return false;
    }
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += size_t(length);
    c = cp;
    return true;
}

bool isValidUtf8(std::string_view s, bool cutEndAllowed)
{
    for (size_t i = 0; i < s.size();) {
        char32_t c;
        const size_t start = i;
        if (readUtf8(s, i, c))
            continue;
        if (!cutEndAllowed)
            return false;
        // Cut by the end: a lead byte followed only by continuation bytes up to the end, fewer
        // than it announces. Its prefix must still be able to become a well-formed sequence.
        char32_t bits = 0;
        const int length = sequenceLength(static_cast<unsigned char>(s[start]), bits);
        if (length == 0 || start + size_t(length) <= s.size())
            return false;
        for (size_t k = start + 1; k < s.size(); ++k)
            if (startsCodePoint(s, k))
                return false;
        return cutSequenceCanComplete(s.substr(start), length);
    }
    return true;
}
