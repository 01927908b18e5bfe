#include "ooxmlreader.h"

#include "contentcore/extractlimits.h"
#include "notreadable.h"
#include "relationships.h"
#include "contentcore/textsink.h"
#include "xmlpart.h"
#include "zipcontainer.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <set>
#include <utility>

namespace {

constexpr size_t SmallPartBytes = 16 << 20;

// Elements whose text is not the document's: the older copy of a drawing for programs that cannot
// read the newer (mc:Fallback), text moved away by a tracked change, tab stop definitions, field
// codes and deleted text.
bool isSkipped(std::string_view name)
{
    return name == "Fallback" || name == "moveFrom" || name == "tabs" || name == "instrText" || name == "delText"
           || name == "rPh" || name == "phoneticPr";
}

// The text of Word's and PowerPoint's markup: runs of "t" inside paragraphs "p"; table cells end a
// paragraph too, tabs and line breaks are blanks.
class RunTextHandler : public XmlHandler {
public:
    explicit RunTextHandler(TextSink &sink)
        : m_sink(sink)
    {
    }
    void start(std::string_view name, const char **) override
    {
        if (m_skipped > 0 || isSkipped(name)) {
            ++m_skipped;
            return;
        }
        if (name == "t")
            m_inText = true;
        else if (name == "tab" || name == "br" || name == "cr" || name == "ptab")
            m_sink.text(" ");
        else if (name == "noBreakHyphen")
            m_sink.text("-");
    }
    void end(std::string_view name) override
    {
        if (m_skipped > 0) {
            --m_skipped;
            return;
        }
        if (name == "t")
            m_inText = false;
        else if (name == "p" || name == "tc")
            m_sink.endParagraph();
    }
    void characters(std::string_view text) override
    {
        if (m_inText && m_skipped == 0)
            m_sink.text(text);
    }

private:
    TextSink &m_sink;
    int m_skipped = 0;
    bool m_inText = false;
};

void readRunText(ZipContainer &zip, const std::string &part, TextSink &sink)
{
    RunTextHandler handler(sink);
    parseXmlPart(zip, part, handler, &sink);
    sink.endParagraph();
}

void readWordDocument(ZipContainer &zip, const std::string &main, TextSink &sink)
{
    readRunText(zip, main, sink);
    const std::vector<Relationship> relationships = readRelationships(zip, main);
    for (const char *kind : {"header", "footer", "footnotes", "endnotes", "comments"}) {
        for (const Relationship &r : relationships) {
            if (sink.done())
                return;
            if (typeIs(r, kind) && zip.has(r.target))
                readRunText(zip, r.target, sink);
        }
    }
}

// --- workbooks

struct Sheet {
    std::string name;
    std::string relationship;
};

class SheetListHandler : public XmlHandler {
public:
    std::vector<Sheet> sheets;
    void start(std::string_view name, const char **attributes) override
    {
        if (name != "sheet")
            return;
        const char *sheetName = attribute(attributes, "name");
        const char *id = attribute(attributes, "id");
        if (sheetName && id)
            sheets.push_back({sheetName, id});
    }
    void end(std::string_view) override { }
    void characters(std::string_view) override { }
};

// The shared strings: each "si" is one string, its "t" runs joined (phonetic guides left out).
class SharedStringsHandler : public XmlHandler {
public:
    std::vector<std::string> strings;
    void start(std::string_view name, const char **) override
    {
        if (m_skipped > 0 || isSkipped(name)) {
            ++m_skipped;
            return;
        }
        if (name == "si")
            strings.emplace_back();
        else if (name == "t")
            m_inText = true;
    }
    void end(std::string_view name) override
    {
        if (m_skipped > 0)
            --m_skipped;
        else if (name == "t")
            m_inText = false;
    }
    void characters(std::string_view text) override
    {
        if (!m_inText || m_skipped > 0 || strings.empty())
            return;
        m_bytes += text.size();
        if (m_bytes > extractlimits::SharedStringsBytes)
            throw NotReadable("too large (shared strings)");
        strings.back().append(text);
    }

private:
    int m_skipped = 0;
    bool m_inText = false;
    size_t m_bytes = 0;
};

// A sheet's cells, one paragraph each: shared strings by index, inline strings, and the value of
// every other cell (numbers, results of formulas, truth values), never the formula itself.
class CellsHandler : public XmlHandler {
public:
    CellsHandler(TextSink &sink, const std::vector<std::string> &shared)
        : m_sink(sink)
        , m_shared(shared)
    {
    }
    void start(std::string_view name, const char **attributes) override
    {
        if (m_skipped > 0 || isSkipped(name)) {
            ++m_skipped;
            return;
        }
        if (name == "c") {
            const char *type = attribute(attributes, "t");
            m_type = type ? type : "n";
            m_value.clear();
        } else if (name == "v" || name == "t") {
            m_inValue = true;
        }
    }
    void end(std::string_view name) override
    {
        if (m_skipped > 0) {
            --m_skipped;
            return;
        }
        if (name == "v" || name == "t")
            m_inValue = false;
        else if (name == "c")
            emitCell();
    }
    void characters(std::string_view text) override
    {
        if (!m_inValue || m_skipped > 0)
            return;
        if (m_type == "inlineStr")
            m_sink.text(text); // may be long: straight to the matcher
        else if (m_value.size() < 4096)
            m_value.append(text);
    }

private:
    void emitCell()
    {
        if (m_type == "s") {
            size_t index = 0;
            const auto [end, error] = std::from_chars(m_value.data(), m_value.data() + m_value.size(), index);
            if (error == std::errc() && index < m_shared.size())
                m_sink.text(m_shared[index]);
        } else if (m_type != "inlineStr") {
            m_sink.text(m_value);
        }
        m_sink.endParagraph();
    }

    TextSink &m_sink;
    const std::vector<std::string> &m_shared;
    std::string m_type;
    std::string m_value;
    int m_skipped = 0;
    bool m_inValue = false;
};

void readWorkbook(ZipContainer &zip, const std::string &main, TextSink &sink)
{
    SheetListHandler list;
    parseXml(zip.readAll(main, SmallPartBytes), list);
    const std::vector<Relationship> relationships = readRelationships(zip, main);
    SharedStringsHandler shared;
    for (const Relationship &r : relationships) {
        if (typeIs(r, "sharedStrings") && zip.has(r.target))
            parseXmlPart(zip, r.target, shared, nullptr);
    }
    int number = 0;
    for (const Sheet &sheet : list.sheets) {
        if (sink.done())
            return;
        sink.beginPlace(PlaceKind::Sheet, ++number, sheet.name);
        if (sink.done()) // a hit before this sheet, and only the first is asked for
            return;
        sink.text(sheet.name);
        sink.endParagraph();
        for (const Relationship &r : relationships) {
            if (r.id == sheet.relationship && zip.has(r.target)) {
                CellsHandler cells(sink, shared.strings);
                parseXmlPart(zip, r.target, cells, &sink);
            }
        }
    }
}

// --- presentations

// The slides in the order shown: "sldId" elements, each naming its slide by relationship.
class SlideListHandler : public XmlHandler {
public:
    std::vector<std::string> relationships;
    void start(std::string_view name, const char **attributes) override
    {
        if (name != "sldId")
            return;
        // Both the slide's number "id" and the relationship "r:id" end in "id": take the prefixed.
        for (const char **a = attributes; *a; a += 2) {
            if (std::strchr(a[0], ':') && localName(a[0]) == "id")
                relationships.push_back(a[1]);
        }
    }
    void end(std::string_view) override { }
    void characters(std::string_view) override { }
};

void readPresentation(ZipContainer &zip, const std::string &main, TextSink &sink)
{
    SlideListHandler list;
    parseXml(zip.readAll(main, SmallPartBytes), list);
    const std::vector<Relationship> relationships = readRelationships(zip, main);
    int number = 0;
    for (const std::string &id : list.relationships) {
        for (const Relationship &r : relationships) {
            if (r.id != id || !zip.has(r.target))
                continue;
            if (sink.done())
                return;
            sink.beginPlace(PlaceKind::Slide, ++number, {});
            if (sink.done())
                return;
            readRunText(zip, r.target, sink);
            for (const Relationship &notes : readRelationships(zip, r.target)) {
                if (typeIs(notes, "notesSlide") && zip.has(notes.target) && !sink.done())
                    readRunText(zip, notes.target, sink);
            }
        }
    }
}

// The main part's content type says which application's document the package is. Documents,
// templates and shows, with and without macros (whose code is never read), all keep their text in
// the same parts; the strict variants declare these same types.
enum class MainPart { Document, Workbook, Presentation, Unknown };

MainPart mainPartOf(std::string type)
{
    // A type is compared without its parameters and without regard to letter case.
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t'))
        type.pop_back();
    for (char &c : type)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char *, MainPart> known[] = {
        {"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml", MainPart::Document},
        {"application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml", MainPart::Document},
        {"application/vnd.ms-word.document.macroenabled.main+xml", MainPart::Document},
        {"application/vnd.ms-word.template.macroenabledtemplate.main+xml", MainPart::Document},
        {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml", MainPart::Workbook},
        {"application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml", MainPart::Workbook},
        {"application/vnd.ms-excel.sheet.macroenabled.main+xml", MainPart::Workbook},
        {"application/vnd.ms-excel.template.macroenabled.main+xml", MainPart::Workbook},
        {"application/vnd.ms-excel.addin.macroenabled.main+xml", MainPart::Workbook},
        {"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml", MainPart::Presentation},
        {"application/vnd.openxmlformats-officedocument.presentationml.template.main+xml", MainPart::Presentation},
        {"application/vnd.openxmlformats-officedocument.presentationml.slideshow.main+xml", MainPart::Presentation},
        {"application/vnd.ms-powerpoint.presentation.macroenabled.main+xml", MainPart::Presentation},
        {"application/vnd.ms-powerpoint.template.macroenabled.main+xml", MainPart::Presentation},
        {"application/vnd.ms-powerpoint.slideshow.macroenabled.main+xml", MainPart::Presentation},
        {"application/vnd.ms-powerpoint.addin.macroenabled.main+xml", MainPart::Presentation},
    };
    for (const auto &[name, part] : known) {
        if (type == name)
            return part;
    }
    return MainPart::Unknown;
}

} // namespace

void readOfficeOpenXml(ZipContainer &zip, TextSink &sink)
{
    std::string main;
    for (const Relationship &r : readRelationships(zip, "")) {
        if (typeIs(r, "officeDocument"))
            main = r.target;
    }
    if (main.empty() || !zip.has(main))
        throw NotReadable("damaged (no main part)");
    const std::string type = contentTypeOf(zip, main);
    switch (mainPartOf(type)) {
    case MainPart::Document: readWordDocument(zip, main, sink); break;
    case MainPart::Workbook: readWorkbook(zip, main, sink); break;
    case MainPart::Presentation: readPresentation(zip, main, sink); break;
    case MainPart::Unknown:
        // An Office package all the same (a binary workbook, a kind yet to come): the user should
        // know it was not read rather than never see it.
        throw NotReadable("an Office document of a kind not read ("
                          + (type.empty() ? std::string("no type") : type.substr(0, 200)) + ")");
    }
}
