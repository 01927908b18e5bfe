#include "legacy/worddocument.h"

#include "legacy/bytes.h"
#include "paragraphwriter.h"
#include "textencoding.h"

#include <algorithm>
#include <vector>

namespace legacy {

namespace {

constexpr uint16_t wordSignature = 0xA5EC;
constexpr uint16_t firstWord97Version = 0x00C1;
constexpr uint16_t flagComplex = 0x0004; // saved incrementally ("fast save")
constexpr uint16_t flagEncrypted = 0x0100;
constexpr uint16_t flagTable1 = 0x0200; // the table stream is "1Table", not "0Table"
constexpr size_t clxIndex = 33;         // fcClx/lcbClx among the file's offset/length pairs

// Where the text lives: its length in characters, and which table stream holds the piece table.
struct Fib {
    uint32_t textLength = 0;
    bool table1 = false;
    uint32_t clxOffset = 0;
    uint32_t clxLength = 0;
};

Fib readFib(std::string_view doc)
{
    if (u16(doc, 0) != wordSignature)
        damaged();
    if (u16(doc, 2) < firstWord97Version)
        throw NotReadable("Word 95 or older");
    const uint16_t flags = u16(doc, 0x0A);
    if (flags & flagEncrypted)
        throw NotReadable("encrypted");
    if (flags & flagComplex)
        throw NotReadable("fast-saved");
    Fib fib;
    fib.table1 = flags & flagTable1;
    uint64_t at = 32;
    at += 2 + uint64_t(u16(doc, at)) * 2; // fibRgW
    const uint16_t longs = u16(doc, at);
    const uint64_t rgLw = at + 2;
    if (longs < 11)
        damaged();
    // The character counts of the main text and each sub-document follow one another.
    uint64_t total = 0;
    for (const int index : {3, 4, 5, 6, 7, 8, 9, 10})
        total += uint32_t(std::max<int32_t>(0, i32(doc, rgLw + 4 * index)));
    fib.textLength = uint32_t(std::min<uint64_t>(total, 0x7FFFFFFF));
    at = rgLw + uint64_t(longs) * 4;
    const uint16_t pairs = u16(doc, at);
    if (pairs <= clxIndex)
        damaged();
    fib.clxOffset = u32(doc, at + 2 + clxIndex * 8);
    fib.clxLength = u32(doc, at + 2 + clxIndex * 8 + 4);
    return fib;
}

// One stretch of text: characters [cpStart, cpEnd) stored from offset on, 8 or 16 bits each.
struct Piece {
    uint32_t cpStart;
    uint32_t cpEnd;
    uint32_t offset;
    bool compressed;
};

// The piece table follows any number of property blocks in the table stream's Clx.
std::vector<Piece> readPieces(std::string_view table, const Fib &fib)
{
    if (!fits(table.size(), fib.clxOffset, fib.clxLength))
        damaged();
    const std::string_view clx = table.substr(fib.clxOffset, fib.clxLength);
    uint64_t at = 0;
    while (u8(clx, at) == 0x01)
        at += 3 + uint64_t(u16(clx, at + 1));
    if (u8(clx, at) != 0x02)
        damaged();
    const uint32_t length = u32(clx, at + 1);
    if (!fits(clx.size(), at + 5, length) || length < 4 || (length - 4) % 12 != 0)
        damaged();
    const std::string_view plc = clx.substr(at + 5, length);
    const size_t count = (length - 4) / 12;
    std::vector<Piece> pieces;
    pieces.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t start = u32(plc, 4 * i);
        const uint32_t end = u32(plc, 4 * (i + 1));
        const uint32_t fc = u32(plc, 4 * (count + 1) + 8 * i + 2);
        const bool compressed = fc & 0x40000000;
        // The character positions only ever grow, so pieces never overlap and the text is read once.
        if (end < start)
            damaged();
        if (end == start)
            continue;
        pieces.push_back({start, end, compressed ? (fc & 0x3FFFFFFF) / 2 : fc & 0x3FFFFFFF, compressed});
    }
    return pieces;
}

// Turns Word's characters into paragraphs: marks become paragraph ends, field codes are skipped
// (their results are kept), hidden helpers such as optional hyphens disappear.
class WordText {
public:
    explicit WordText(ParagraphWriter &out)
        : m_out(out)
    {
    }

    void put(char32_t c)
    {
        switch (c) {
        case 0x0D: // paragraph
        case 0x07: // table cell or row
        case 0x0C: // page or section break
        case 0x0E: // column break
            m_out.endParagraph();
            return;
        case 0x13: // field begins: its code follows
            if (m_fields.size() < 64)
                m_fields.push_back(true);
            return;
        case 0x14: // field separator: its shown result follows
            if (!m_fields.empty())
                m_fields.back() = false;
            return;
        case 0x15:
            if (!m_fields.empty())
                m_fields.pop_back();
            return;
        }
        if (std::find(m_fields.begin(), m_fields.end(), true) != m_fields.end())
            return;
        if (c == 0x09 || c == 0x0B || c == 0xA0)
            c = U' ';
        else if (c == 0x1E)
            c = U'-';
        else if (c < 0x20 || c == 0xAD || (c >= 0x80 && c < 0xA0))
            return;
        m_out.put(c);
    }

private:
    ParagraphWriter &m_out;
    std::vector<bool> m_fields; // one per open field: whether its code is being read
};

void readPiece(std::string_view doc, const Piece &piece, uint32_t textLength, WordText &text, ParagraphWriter &out)
{
    const uint32_t end = std::min(piece.cpEnd, textLength);
    const uint64_t width = piece.compressed ? 1 : 2;
    Utf16Decoder utf16;
    for (uint32_t cp = piece.cpStart; cp < end; ++cp) {
        const uint64_t at = piece.offset + uint64_t(cp - piece.cpStart) * width;
        if (!fits(doc.size(), at, width))
            damaged();
        char32_t c;
        if (piece.compressed)
            c = fromWindows1252(u8(doc, at));
        else if (!utf16.put(u16(doc, at), c))
            continue;
        text.put(c);
        if ((cp & 0xFFF) == 0 && out.done())
            return;
    }
}

} // namespace

void readWordDocument(const CompoundFile &file, TextSink &sink)
{
    const std::string doc = file.stream("WordDocument");
    const Fib fib = readFib(doc);
    const char *tableName = fib.table1 ? "1Table" : "0Table";
    if (!file.has(tableName))
        damaged();
    const std::vector<Piece> pieces = readPieces(file.stream(tableName), fib);
    ParagraphWriter out(sink);
    WordText text(out);
    for (const Piece &piece : pieces) {
        if (piece.cpStart >= fib.textLength || out.done())
            break;
        readPiece(doc, piece, fib.textLength, text, out);
    }
    out.finish();
}

} // namespace legacy
