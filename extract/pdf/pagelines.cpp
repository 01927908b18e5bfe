#include "pdf/pagelines.h"

#include <QChar>

#include <algorithm>

namespace pdf {

namespace {

// Space between two glyphs, in parts of the font size, that reads as a blank between words.
constexpr float WordGap = 0.2f;

bool isRightToLeft(char32_t c)
{
    const QChar::Direction d = QChar::direction(c);
    return d == QChar::DirR || d == QChar::DirAL;
}

bool isLeftToRight(char32_t c)
{
    return QChar::direction(c) == QChar::DirL;
}

bool isNumberPart(char32_t c)
{
    const QChar::Direction d = QChar::direction(c);
    return d == QChar::DirEN || d == QChar::DirAN;
}

// Numbers inside a reversed run read left to right again, with the separators between their digits.
void restoreNumbers(std::u32string &run)
{
    for (size_t i = 0; i < run.size();) {
        if (!isNumberPart(run[i])) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (
            end < run.size()
            && (isNumberPart(run[end])
                || (end + 1 < run.size() && isNumberPart(run[end + 1]) && QChar::direction(run[end]) == QChar::DirCS)))
            ++end;
        std::reverse(run.begin() + long(i), run.begin() + long(end));
        i = end;
    }
}

std::u32string reversedRun(std::u32string_view drawn)
{
    std::u32string run(drawn.rbegin(), drawn.rend());
    restoreNumbers(run);
    return run;
}

// A text character MuPDF gives: control characters (which an odd font can map glyphs to) are none.
bool isText(int c)
{
    return c >= 0x20 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// A blank the page shows between two glyphs of a horizontal line of right-to-left script.
bool gapBetween(const fz_stext_char &before, const fz_stext_char &after, const fz_stext_line &line)
{
    if (line.dir.x < 0.99f || before.c == ' ' || after.c == ' '
        || !(isRightToLeft(char32_t(before.c)) || isRightToLeft(char32_t(after.c))))
        return false;
    return after.quad.ll.x - before.quad.lr.x > WordGap * std::max(before.size, after.size);
}

std::u32string lineText(const fz_stext_line &line)
{
    std::u32string drawn;
    bool rightToLeft = false;
    const fz_stext_char *before = nullptr;
    for (const fz_stext_char *c = line.first_char; c; c = c->next) {
        if (!isText(c->c))
            continue;
        if (before && gapBetween(*before, *c, line))
            drawn += U' ';
        drawn += char32_t(c->c);
        rightToLeft = rightToLeft || isRightToLeft(char32_t(c->c));
        before = c;
    }
    return rightToLeft ? readingOrder(drawn) : drawn;
}

} // namespace

std::u32string readingOrder(std::u32string_view drawn)
{
    std::u32string line;
    line.reserve(drawn.size());
    size_t i = 0;
    while (i < drawn.size()) {
        if (!isRightToLeft(drawn[i])) {
            line += drawn[i++];
            continue;
        }
        // The run goes on to the last right-to-left letter before the next left-to-right one.
        size_t last = i;
        for (size_t j = i + 1; j < drawn.size() && !isLeftToRight(drawn[j]); ++j)
            if (isRightToLeft(drawn[j]))
                last = j;
        line += reversedRun(drawn.substr(i, last + 1 - i));
        i = last + 1;
    }
    return line;
}

std::u32string linesOf(const fz_stext_page &text)
{
    std::u32string lines;
    for (const fz_stext_block *block = text.first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (const fz_stext_line *line = block->u.t.first_line; line; line = line->next) {
            lines += lineText(*line);
            lines += U'\n';
        }
        lines += U'\n';
    }
    return lines;
}

} // namespace pdf
