#include "pdf/pagetext.h"

#include "contentcore/utf8.h"

#include <QChar>

#include <string>
#include <vector>

namespace pdf {

namespace {

// Decodes UTF-8; a malformed byte becomes U+FFFD, never a read past the end.
std::u32string decodeUtf8(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        out += ::decodeUtf8(s, i);
    return out;
}

void appendExpanded(std::u32string &line, char32_t c)
{
    static const char32_t *const ligatures[] = {U"ff", U"fi", U"fl", U"ffi", U"ffl", U"st", U"st"};
    if (c >= 0xFB00 && c <= 0xFB06)
        line += ligatures[c - 0xFB00];
    else if (c == U'\t' || c == 0xA0)
        line += U' ';
    else if (c >= 0x20 && c != 0xAD)
        line += c;
    else if (c == 0xAD)
        line += U'\u00AD'; // kept for the line-end test, dropped when written
}

std::vector<std::u32string> splitLines(std::u32string_view text)
{
    std::vector<std::u32string> lines(1);
    for (const char32_t c : text) {
        if (c == U'\n' || c == U'\r' || c == U'\f')
            lines.emplace_back();
        else
            appendExpanded(lines.back(), c);
    }
    for (std::u32string &line : lines) {
        while (!line.empty() && line.back() == U' ')
            line.pop_back();
        const size_t first = line.find_first_not_of(U' ');
        line.erase(0, first == std::u32string::npos ? line.size() : first);
    }
    return lines;
}

bool isHyphen(char32_t c)
{
    return c == U'-' || c == 0xAD || c == 0x2010;
}

bool upperAt(const std::u32string &text, size_t i)
{
    return i < text.size() && QChar::isUpper(text[i]);
}

// "transmog-" followed by "rification": a hyphen after a letter at the end of a line, and a next
// line that starts in lower case, as a word split by hyphenation does. A word in capitals splits
// into capitals ("MER-" + "CHANTABILITY"): two of them on both sides, so that "North-" + "East"
// or "X-" + "RAY" stay apart.
bool hyphenatedAtEnd(const std::u32string &line, const std::u32string *next)
{
    const size_t n = line.size();
    if (!next || next->empty() || n < 2 || !isHyphen(line[n - 1]) || !QChar::isLetter(line[n - 2]))
        return false;
    if (QChar::isLower((*next)[0]))
        return true;
    return n >= 3 && upperAt(line, n - 2) && upperAt(line, n - 3) && upperAt(*next, 0) && upperAt(*next, 1);
}

void writeLine(const std::u32string &line, size_t length, ParagraphWriter &out)
{
    for (size_t i = 0; i < length; ++i)
        if (line[i] != 0xAD)
            out.put(line[i]);
}

} // namespace

void writePageText(std::string_view utf8, ParagraphWriter &out)
{
    writePageText(decodeUtf8(utf8), out);
}

void writePageText(std::u32string_view text, ParagraphWriter &out)
{
    const std::vector<std::u32string> lines = splitLines(text);
    bool blankBefore = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::u32string &line = lines[i];
        if (line.empty()) {
            out.endParagraph();
            blankBefore = false;
            continue;
        }
        if (blankBefore)
            out.put(U' ');
        const std::u32string *next = i + 1 < lines.size() ? &lines[i + 1] : nullptr;
        if (hyphenatedAtEnd(line, next)) {
            writeLine(line, line.size() - 1, out);
            blankBefore = false;
        } else {
            writeLine(line, line.size(), out);
            blankBefore = true;
        }
    }
    out.endParagraph();
}

} // namespace pdf
