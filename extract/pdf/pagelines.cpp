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

bool blankBetween(const fz_stext_char &before, const fz_stext_char &after)
{
    return after.quad.ll.x - before.quad.lr.x > WordGap * std::max(before.size, after.size);
}

// A blank the page shows between two glyphs of a horizontal line of right-to-left script.
bool gapBetween(const fz_stext_char &before, const fz_stext_char &after, const fz_stext_line &line)
{
    if (line.dir.x < 0.99f || before.c == ' ' || after.c == ' '
        || !(isRightToLeft(char32_t(before.c)) || isRightToLeft(char32_t(after.c))))
        return false;
    return blankBetween(before, after);
}

// The combining mark of an accent a font draws as a glyph of its own (TeX's older fonts put "ˆ"
// over "a" for "â"), or 0.
char32_t combiningFormOf(int c)
{
    switch (c) {
    case 0x60: return 0x300;  // grave
    case 0xB4: return 0x301;  // acute
    case 0x2C6: return 0x302; // circumflex
    case 0x5E: return 0x302;  // circumflex as the ASCII caret
    case 0x2DC: return 0x303; // tilde
    case 0xAF: return 0x304;  // macron
    case 0x2D8: return 0x306; // breve
    case 0x2D9: return 0x307; // dot above
    case 0xA8: return 0x308;  // diaeresis
    case 0x2DA: return 0x30A; // ring above
    case 0x2DD: return 0x30B; // double acute
    case 0x2C7: return 0x30C; // caron
    case 0xB8: return 0x327;  // cedilla
    case 0x2DB: return 0x328; // ogonek
    default: return 0;
    }
}

// Whether an accent glyph sits on a letter: its middle lies over the letter's box.
bool sitsOn(const fz_stext_char &accent, const fz_stext_char *letter)
{
    if (!letter || !QChar::isLetter(char32_t(letter->c)))
        return false;
    const float middle = (accent.quad.ll.x + accent.quad.lr.x) / 2;
    return middle >= std::min(letter->quad.ll.x, letter->quad.lr.x)
           && middle <= std::max(letter->quad.ll.x, letter->quad.lr.x);
}

std::u32string lineText(const fz_stext_line &line)
{
    std::u32string drawn;
    bool rightToLeft = false;
    const fz_stext_char *before = nullptr;
    char32_t pendingMark = 0; // an accent drawn before the letter it sits on
    bool markAfter = false;   // an accent drawn after the letter it sits on was the last glyph
    for (const fz_stext_char *c = line.first_char; c; c = c->next) {
        if (!isText(c->c))
            continue;
        // An accent on a letter becomes that letter's combining mark, so the word stays one word.
        if (const char32_t mark = combiningFormOf(c->c); mark && line.dir.x >= 0.99f) {
            if (sitsOn(*c, before)) {
                drawn += mark;
                markAfter = true;
                continue;
            }
            if (sitsOn(*c, c->next)) {
                pendingMark = mark;
                continue;
            }
        }
        // The accent's own advance can look like a blank to MuPDF; the letters tell.
        if (markAfter && c->c == ' ' && c->next && !blankBetween(*before, *c->next))
            continue;
        markAfter = false;
        if (before && gapBetween(*before, *c, line))
            drawn += U' ';
        drawn += char32_t(c->c);
        if (pendingMark)
            drawn += pendingMark;
        pendingMark = 0;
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
