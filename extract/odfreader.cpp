/*
 * Reads an OpenDocument package. It checks the mimetype, refuses encrypted packages by their
 * manifest, and streams content.xml through OdfHandler. For text documents it then streams
 * styles.xml with a handler in styles-only mode, where only header and footer text reaches the
 * sink. The handler tracks four counters: depth inside skipped elements, depth of open paragraphs,
 * depth inside headers and footers, and a place number for sheets and slides.
 */
#include "odfreader.h"

#include "notreadable.h"
#include "contentcore/textsink.h"
#include "xmlpart.h"
#include "zipcontainer.h"

namespace {

// Caps the manifest read at 16 MiB.
constexpr size_t SmallPartBytes = 16 << 20;

enum class Kind { Text, Spreadsheet, Presentation, Other };

Kind kindOf(const std::string &mimetype)
{
    const std::string prefix = "application/vnd.oasis.opendocument.";
    // Called only after the prefix has been checked, so the substr is in range. For example,
    // "…opendocument.text-template" leaves "text-template", which is Text.
    const std::string kind = mimetype.substr(prefix.size());
    if (kind.starts_with("text"))
        return Kind::Text;
    if (kind.starts_with("spreadsheet"))
        return Kind::Spreadsheet;
    if (kind.starts_with("presentation"))
        return Kind::Presentation;
    return Kind::Other;
}

bool isHeaderOrFooter(std::string_view name)
{
    return name == "header" || name == "footer" || name == "header-left" || name == "footer-left"
           || name == "header-first" || name == "footer-first";
}

class OdfHandler : public XmlHandler {
public:
    // stylesOnly: styles.xml, where only the text of headers and footers belongs to the document.
    OdfHandler(TextSink &sink, Kind kind, bool stylesOnly)
        : m_sink(sink)
        , m_kind(kind)
        , m_stylesOnly(stylesOnly)
    {
    }
    // Once inside a skipped element every start is counted, so its matching end brings the count
    // back and the whole subtree stays unread.
    void start(std::string_view name, const char **attributes) override
    {
        // Deleted text of tracked changes, and the number a note shows in the text.
        if (m_skipped > 0 || name == "tracked-changes" || name == "note-citation") {
            ++m_skipped;
            return;
        }
        if (m_stylesOnly && isHeaderOrFooter(name))
            ++m_headerFooter;
        if (name == "p" || name == "h") {
            // A note inside a paragraph brings paragraphs of its own: the text before it ends.
            if (m_paragraphs++ > 0)
                m_sink.endParagraph();
        } else if (m_paragraphs > 0 && (name == "s" || name == "tab" || name == "line-break")) {
            // Spaces, tabs and line breaks inside a paragraph each become one blank, so words on
            // either side stay apart.
            collect(" ");
        } else if (m_kind == Kind::Spreadsheet && name == "table" && !m_stylesOnly) {
            // A sheet's name is both the place name and a paragraph of text, so it can be matched;
            // an unnamed table begins a place with an empty name.
            const char *sheet = attribute(attributes, "name");
            m_sink.beginPlace(PlaceKind::Sheet, ++m_places, sheet ? sheet : "");
            if (sheet) {
                m_sink.text(sheet);
                m_sink.endParagraph();
            }
        } else if (m_kind == Kind::Presentation && name == "page" && !m_stylesOnly) {
            // A slide's name is used only as the place name, never written as text.
            const char *page = attribute(attributes, "name");
            m_sink.beginPlace(PlaceKind::Slide, ++m_places, page ? page : "");
        }
    }
    void end(std::string_view name) override
    {
        if (m_skipped > 0) {
            --m_skipped;
            return;
        }
        if (m_stylesOnly && isHeaderOrFooter(name))
            --m_headerFooter;
        if (name == "p" || name == "h") {
            --m_paragraphs;
            m_sink.endParagraph();
        } else if (name == "table-cell") {
            m_sink.endParagraph();
        }
    }
    void characters(std::string_view text) override
    {
        if (m_paragraphs > 0 && m_skipped == 0)
            collect(text);
    }

private:
    void collect(std::string_view text)
    {
        // In styles-only mode, text outside a header or footer is dropped.
        if (!m_stylesOnly || m_headerFooter > 0)
            m_sink.text(text);
    }

    TextSink &m_sink;
    const Kind m_kind;
    const bool m_stylesOnly;
    int m_skipped = 0;
    int m_paragraphs = 0;
    int m_headerFooter = 0;
    int m_places = 0;
};

} // namespace

void readOpenDocument(ZipContainer &zip, TextSink &sink)
{
    // At most 256 bytes are read, and trailing newlines, carriage returns and blanks are trimmed
    // before the prefix test.
    std::string mimetype = zip.readAll("mimetype", 256);
    while (!mimetype.empty() && (mimetype.back() == '\n' || mimetype.back() == '\r' || mimetype.back() == ' '))
        mimetype.pop_back();
    if (!mimetype.starts_with("application/vnd.oasis.opendocument."))
        throw Unrecognised("a zip file that is no document");
    // An encrypted document keeps its parts encrypted inside an ordinary zip: the manifest says so.
    if (zip.has("META-INF/manifest.xml")
        && zip.readAll("META-INF/manifest.xml", SmallPartBytes).find("encryption-data") != std::string::npos)
        throw NotReadable("encrypted");
    const Kind kind = kindOf(mimetype);
    OdfHandler content(sink, kind, false);
    parseXmlPart(zip, "content.xml", content, &sink);
    sink.endParagraph();
    // styles.xml is read only for text documents, and not once the sink is done.
    if (kind == Kind::Text && !sink.done() && zip.has("styles.xml")) {
        OdfHandler styles(sink, kind, true);
        parseXmlPart(zip, "styles.xml", styles, &sink);
        sink.endParagraph();
    }
}
