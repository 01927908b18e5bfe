#include "legacy/workbook.h"

#include "legacy/bytes.h"
#include "paragraphwriter.h"
#include "textencoding.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace legacy {

namespace {

enum Record : uint16_t {
    BOF = 0x0809,
    EOFRecord = 0x000A,
    FilePass = 0x002F,
    BoundSheet = 0x0085,
    SST = 0x00FC,
    Continue = 0x003C,
    LabelSst = 0x00FD,
    Label = 0x0204,
    RString = 0x00D6,
    String = 0x0207,
    Number = 0x0203,
    RK = 0x027E,
    MulRk = 0x00BD,
};

constexpr uint16_t biff8 = 0x0600;
constexpr uint16_t worksheetType = 0x0010;

struct RecordView {
    uint16_t type;
    size_t offset; // of the record header in the stream
    std::string_view data;
};

// The workbook stream as a list of records, up to the end or the first record cut short.
std::vector<RecordView> splitRecords(std::string_view stream)
{
    std::vector<RecordView> records;
    size_t at = 0;
    while (fits(stream.size(), at, 4)) {
        const uint16_t type = u16(stream, at);
        const uint16_t length = u16(stream, at + 2);
        if (!fits(stream.size(), at + 4, length))
            break;
        records.push_back({type, at, stream.substr(at + 4, length)});
        at += 4 + length;
    }
    return records;
}

// Reads characters of a string that may go on in the next CONTINUE record. A string cut there
// goes on with a fresh flag byte that says whether the rest is 8 or 16 bits a character.
class Segments {
public:
    explicit Segments(std::vector<std::string_view> parts)
        : m_parts(std::move(parts))
    {
    }

    bool atEnd()
    {
        skipEmpty();
        return m_part >= m_parts.size();
    }

    uint8_t byte()
    {
        skipEmpty();
        if (m_part >= m_parts.size())
            damaged();
        return uint8_t(m_parts[m_part][m_at++]);
    }

    uint16_t word() { return uint16_t(byte() | byte() << 8); }
    uint32_t dword() { return uint32_t(word()) | uint32_t(word()) << 16; }

    void skip(uint64_t count)
    {
        while (count > 0) {
            skipEmpty();
            if (m_part >= m_parts.size())
                damaged();
            const uint64_t here = std::min<uint64_t>(count, m_parts[m_part].size() - m_at);
            m_at += here;
            count -= here;
        }
    }

    void characters(uint32_t count, bool wide, std::string &out)
    {
        Utf16Decoder utf16;
        while (count > 0) {
            if (m_part >= m_parts.size())
                damaged();
            if (m_at >= m_parts[m_part].size()) {
                ++m_part;
                m_at = 0;
                if (m_part >= m_parts.size() || m_parts[m_part].empty())
                    damaged();
                wide = byte() & 0x01;
            }
            const uint64_t width = wide ? 2 : 1;
            if (m_parts[m_part].size() - m_at < width)
                damaged();
            char32_t c;
            const std::string_view p = m_parts[m_part];
            if (!wide)
                appendUtf8(out, uint8_t(p[m_at]));
            else if (utf16.put(u16(p, m_at), c))
                appendUtf8(out, c);
            m_at += width;
            --count;
        }
    }

private:
    void skipEmpty()
    {
        while (m_part < m_parts.size() && m_at >= m_parts[m_part].size()) {
            ++m_part;
            m_at = 0;
        }
    }

    std::vector<std::string_view> m_parts;
    size_t m_part = 0;
    size_t m_at = 0;
};

// A string with 16-bit length, flags, and optional formatting runs and phonetic data after the
// characters (the layout of the shared strings table).
std::string richString(Segments &in)
{
    const uint16_t count = in.word();
    const uint8_t flags = in.byte();
    const uint32_t runs = flags & 0x08 ? in.word() : 0;
    const uint32_t phonetic = flags & 0x04 ? in.dword() : 0;
    std::string text;
    in.characters(count, flags & 0x01, text);
    in.skip(uint64_t(runs) * 4 + phonetic);
    return text;
}

std::vector<std::string> readSharedStrings(const std::vector<RecordView> &records, size_t index)
{
    std::vector<std::string_view> parts{records[index].data.substr(std::min<size_t>(8, records[index].data.size()))};
    for (size_t i = index + 1; i < records.size() && records[i].type == Continue; ++i)
        parts.push_back(records[i].data);
    const uint32_t unique = u32(records[index].data, 4);
    Segments in(std::move(parts));
    std::vector<std::string> strings;
    // Every string takes at least three bytes, so the records bound the count, whatever it claims.
    // A table cut short keeps the strings before the cut.
    try {
        for (uint32_t i = 0; i < unique && !in.atEnd(); ++i)
            strings.push_back(richString(in));
    } catch (const NotReadable &) {
    }
    return strings;
}

// A cell string with 16-bit length inside one record.
std::string cellString(std::string_view data, size_t at)
{
    Segments in({data.substr(std::min(at, data.size()))});
    const uint16_t count = in.word();
    const uint8_t flags = in.byte();
    std::string text;
    in.characters(count, flags & 0x01, text);
    return text;
}

// A sheet name: 8-bit length.
std::string sheetName(std::string_view data)
{
    Segments in({data.substr(std::min<size_t>(6, data.size()))});
    const uint8_t count = in.byte();
    const uint8_t flags = in.byte();
    std::string text;
    in.characters(count, flags & 0x01, text);
    return text;
}

std::string numberText(double value)
{
    if (!std::isfinite(value))
        return {};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

// The compact number form of RK cells: 30 bits of either an integer or the top of a double,
// possibly divided by 100.
double rkValue(uint32_t rk)
{
    double value;
    if (rk & 0x02) {
        value = double(int32_t(rk) >> 2);
    } else {
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return rk & 0x01 ? value / 100 : value;
}

double numberAt(std::string_view data, size_t at)
{
    const uint64_t bits = uint64_t(u32(data, at)) | uint64_t(u32(data, at + 4)) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

struct Sheet {
    uint32_t offset;
    std::string name;
};

class WorkbookText {
public:
    WorkbookText(const std::vector<RecordView> &records, ParagraphWriter &out)
        : m_records(records)
        , m_out(out)
    {
    }

    void read()
    {
        if (m_records.empty() || m_records[0].type != BOF)
            damaged();
        if (u16(m_records[0].data, 0) != biff8)
            throw NotReadable("Excel 95 or older");
        // Sheets follow the globals, each from its BOF to its EOF; a chart inside a sheet nests
        // a BOF/EOF pair of its own.
        size_t sheetsSeen = 0;
        std::vector<bool> open; // per open part: whether it is a worksheet
        for (size_t i = 1; i < m_records.size() && !m_out.done(); ++i) {
            const RecordView &r = m_records[i];
            if (r.type == BOF) {
                const bool worksheet = open.empty() && u16(r.data, 2) == worksheetType;
                if (open.empty())
                    ++sheetsSeen;
                if (worksheet)
                    beginSheet(r.offset, sheetsSeen - 1);
                if (open.size() < 16)
                    open.push_back(worksheet);
            } else if (r.type == EOFRecord) {
                if (!open.empty())
                    open.pop_back();
            } else if (open.empty()) {
                globalRecord(i);
            } else if (open.back()) {
                cellRecord(r);
            }
        }
        m_out.finish();
    }

private:
    void globalRecord(size_t i)
    {
        const RecordView &r = m_records[i];
        if (r.type == FilePass)
            throw NotReadable("encrypted");
        if (r.type == BoundSheet)
            m_sheets.push_back({u32(r.data, 0), sheetName(r.data)});
        else if (r.type == SST && m_strings.empty())
            m_strings = readSharedStrings(m_records, i);
    }

    // Sheets are found by the stream offset the workbook lists for them; a sheet the list does
    // not know keeps its position among the sheets.
    void beginSheet(size_t offset, size_t position)
    {
        size_t index = position;
        for (size_t s = 0; s < m_sheets.size(); ++s)
            if (m_sheets[s].offset == offset)
                index = s;
        const std::string name = index < m_sheets.size() ? m_sheets[index].name : std::string();
        m_out.beginPlace(PlaceKind::Sheet, int(std::min<size_t>(index, 1u << 30)) + 1, name);
        paragraph(name);
    }

    void cellRecord(const RecordView &r)
    {
        switch (r.type) {
        case LabelSst: {
            const uint32_t index = u32(r.data, 6);
            if (index < m_strings.size())
                paragraph(m_strings[index]);
            break;
        }
        case Label:
        case RString: paragraph(cellString(r.data, 6)); break;
        case String: paragraph(cellString(r.data, 0)); break;
        case Number: paragraph(numberText(numberAt(r.data, 6))); break;
        case RK: paragraph(numberText(rkValue(u32(r.data, 6)))); break;
        case MulRk:
            for (size_t at = 4; at + 6 + 2 <= r.data.size(); at += 6)
                paragraph(numberText(rkValue(u32(r.data, at + 2))));
            break;
        default: break;
        }
    }

    // Each cell is a paragraph of its own; line breaks inside a cell count as blanks.
    void paragraph(std::string text)
    {
        for (char &c : text)
            if (c == '\n' || c == '\r')
                c = ' ';
        m_out.put(text);
        m_out.endParagraph();
    }

    const std::vector<RecordView> &m_records;
    ParagraphWriter &m_out;
    std::vector<Sheet> m_sheets;
    std::vector<std::string> m_strings;
};

} // namespace

void readWorkbook(const CompoundFile &file, TextSink &sink)
{
    if (!file.has("Workbook")) {
        if (file.has("Book"))
            throw NotReadable("Excel 95 or older");
        damaged();
    }
    const std::string stream = file.stream("Workbook");
    const std::vector<RecordView> records = splitRecords(stream);
    ParagraphWriter out(sink);
    WorkbookText(records, out).read();
}

} // namespace legacy
