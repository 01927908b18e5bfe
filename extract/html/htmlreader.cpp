#include "htmlreader.h"

#include "bytestream.h"
#include "codepage.h"
#include "contentcore/textsink.h"
#include "contentcore/utf8.h"
#include "notreadable.h"
#include "paragraphwriter.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <QStringDecoder>

#include <algorithm>
#include <iterator>
#include <cctype>
#include <memory>
#include <optional>

namespace html {

namespace {

// Elements that end a paragraph where they begin and end: the text on either side is never one
// phrase.
constexpr std::string_view BlockElements[]{
    "address", "article", "aside", "blockquote", "body",       "br",     "caption", "dd",     "details",
    "div",     "dl",      "dt",    "fieldset",   "figcaption", "figure", "footer",  "form",   "h1",
    "h2",      "h3",      "h4",    "h5",         "h6",         "head",   "header",  "hr",     "html",
    "legend",  "li",      "main",  "nav",        "ol",         "option", "p",       "pre",    "section",
    "summary", "table",   "td",    "th",         "title",      "tr",     "ul",      "button", "textarea"};

bool isBlock(std::string_view name)
{
    return std::find(std::begin(BlockElements), std::end(BlockElements), name) != std::end(BlockElements);
}

// Elements whose content a browser never shows as text.
bool isHidden(std::string_view name)
{
    return name == "script" || name == "style" || name == "template";
}

std::string lowered(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view skipBlanks(std::string_view s)
{
    const size_t at = s.find_first_not_of(" \t\r\n\f");
    return at == std::string_view::npos ? std::string_view() : s.substr(at);
}

// The value after "charset" and "=" at `at`, without quotes.
std::string charsetValueAt(std::string_view s, size_t at)
{
    std::string_view rest = skipBlanks(s.substr(at + 7));
    if (!rest.starts_with('='))
        return {};
    rest = skipBlanks(rest.substr(1));
    if (rest.starts_with('"') || rest.starts_with('\''))
        rest.remove_prefix(1);
    const size_t end = rest.find_first_of("\"'; \t\r\n/>");
    return std::string(rest.substr(0, end));
}

// The character set a page declares near its start: in a <meta> element (charset="…" or the
// HTTP-equiv content "text/html; charset=…") or XHTML's XML declaration.
std::string declaredCharset(std::string_view first)
{
    const std::string head = lowered(first.substr(0, 4096));
    if (head.starts_with("<?xml")) {
        const size_t end = head.find("?>");
        const size_t at = head.find("encoding", 0);
        if (at != std::string::npos && at < end) {
            std::string_view rest = skipBlanks(std::string_view(head).substr(at + 8));
            if (rest.starts_with('=')) {
                rest = skipBlanks(rest.substr(1));
                if (!rest.empty() && (rest[0] == '"' || rest[0] == '\''))
                    return std::string(rest.substr(1, rest.find(rest[0], 1) - 1));
            }
        }
    }
    for (size_t meta = head.find("<meta"); meta != std::string::npos; meta = head.find("<meta", meta + 5)) {
        const size_t end = head.find('>', meta);
        const size_t at = head.find("charset", meta);
        if (at != std::string::npos && at < end) {
            std::string value = charsetValueAt(head, at);
            if (!value.empty())
                return value;
        }
    }
    return {};
}

// Turns the page's bytes into UTF-8 for the parser, whatever they were: invalid sequences become
// U+FFFD instead of stopping it.
class ToUtf8 {
public:
    ToUtf8(std::string_view first, const std::string &stated)
    {
        if (first.starts_with("\xEF\xBB\xBF"))
            m_decoder.emplace(QStringDecoder::Utf8);
        else if (first.starts_with("\xFF\xFE"))
            m_decoder.emplace(QStringDecoder::Utf16LE);
        else if (first.starts_with("\xFE\xFF"))
            m_decoder.emplace(QStringDecoder::Utf16BE);
        else
            choose(stated.empty() ? declaredCharset(first) : lowered(stated), first);
    }
    void convert(std::string_view bytes, std::string &out)
    {
        out.clear();
        if (!m_decoder) {
            m_windows1252.append(bytes, out);
            return;
        }
        const QByteArray utf8 = QString(m_decoder->decode(QByteArrayView(bytes.data(), qsizetype(bytes.size()))))
                                    .toUtf8();
        out.assign(utf8.constData(), size_t(utf8.size()));
    }

private:
    void choose(const std::string &charset, std::string_view first)
    {
        if (charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii" || charset == "ascii"
            || charset == "windows-1252" || charset == "cp1252")
            return; // Windows-1252
        if (!charset.empty() && charset != "utf-8" && charset != "utf8") {
            m_decoder.emplace(charset.c_str());
            if (m_decoder->isValid())
                return;
            m_decoder.reset();
        }
        if (charset.empty() && !isValidUtf8(first, true))
            return; // Windows-1252
        m_decoder.emplace(QStringDecoder::Utf8);
    }

    std::optional<QStringDecoder> m_decoder; // none for Windows-1252
    CodePageDecoder m_windows1252{1252};
};

class PageText {
public:
    PageText(TextSink &sink, const HtmlOptions &options)
        : m_writer(sink)
        , m_options(options)
    {
    }

    void start(std::string_view name)
    {
        if (isHidden(name)) {
            ++m_hidden;
            return;
        }
        if (name == "title")
            m_inTitle = true;
        else if (name == "body")
            beginText();
        if (isBlock(name))
            m_writer.endParagraph();
    }
    void end(std::string_view name)
    {
        if (isHidden(name)) {
            if (m_hidden > 0)
                --m_hidden;
            return;
        }
        if (name == "title" && m_inTitle) {
            m_inTitle = false;
            if (!m_options.beginsText) {
                m_writer.put(m_title);
                m_writer.endParagraph();
            }
            return;
        }
        if (isBlock(name))
            m_writer.endParagraph();
    }
    void characters(std::string_view text)
    {
        if (m_hidden > 0)
            return;
        if (m_inTitle) {
            if (m_title.size() < 1024)
                m_title.append(text.substr(0, 1024 - m_title.size()));
            return;
        }
        if (!m_begun && skipBlanks(text).empty())
            return;
        beginText();
        m_writer.put(text);
    }
    void finish()
    {
        beginText();
        m_writer.finish();
    }
    bool done() const { return m_writer.done(); }

private:
    void beginText()
    {
        if (m_begun)
            return;
        m_begun = true;
        if (m_options.beginsText) {
            m_writer.endParagraph();
            m_options.beginsText(m_title);
        }
    }

    ParagraphWriter m_writer;
    const HtmlOptions &m_options;
    int m_hidden = 0;
    bool m_inTitle = false;
    bool m_begun = false;
    std::string m_title;
};

std::string_view nameOf(const xmlChar *name)
{
    return name ? std::string_view(reinterpret_cast<const char *>(name)) : std::string_view();
}

PageText &pageOf(void *context)
{
    return *static_cast<PageText *>(context);
}

htmlSAXHandler saxHandler()
{
    htmlSAXHandler handler{};
    handler.startElement = [](void *context, const xmlChar *name, const xmlChar **) {
        pageOf(context).start(nameOf(name));
    };
    handler.endElement = [](void *context, const xmlChar *name) { pageOf(context).end(nameOf(name)); };
    handler.characters = [](void *context, const xmlChar *text, int length) {
        pageOf(context).characters(std::string_view(reinterpret_cast<const char *>(text), size_t(length)));
    };
    handler.ignorableWhitespace = handler.characters;
    // Script and style content arrives here: never text.
    handler.cdataBlock = [](void *, const xmlChar *, int) {};
    return handler;
}

void quiet(void *, const char *, ...)
{
}

void quietStructured(void *, xmlErrorPtr)
{
}

struct ParserFree {
    void operator()(htmlParserCtxtPtr context) const { htmlFreeParserCtxt(context); }
};

// Pieces handed to the parser at a time: the sink is asked between them whether to go on.
constexpr size_t FeedBytes = 64 * 1024;

} // namespace

void setUpParser()
{
    xmlInitParser();
    xmlSetGenericErrorFunc(nullptr, quiet);
    xmlSetStructuredErrorFunc(nullptr, quietStructured);
}

bool looksLikeHtml(std::string_view first)
{
    if (first.starts_with("\xEF\xBB\xBF"))
        first.remove_prefix(3);
    std::string head = lowered(first.substr(0, 1024));
    std::string_view rest = skipBlanks(head);
    if (rest.starts_with("<?xml")) {
        const size_t end = rest.find("?>");
        if (end == std::string_view::npos)
            return false;
        rest = skipBlanks(rest.substr(end + 2));
    }
    for (;;) {
        if (rest.starts_with("<!--")) {
            const size_t end = rest.find("-->");
            if (end == std::string_view::npos)
                return false;
            rest = skipBlanks(rest.substr(end + 3));
            continue;
        }
        break;
    }
    for (const std::string_view start : {"<!doctype html", "<html", "<head", "<body"}) {
        if (rest.starts_with(start) && rest.size() > start.size()) {
            const char next = rest[start.size()];
            if (next == '>' || next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '/')
                return true;
        }
    }
    return false;
}

void readHtml(ByteStream &bytes, TextSink &sink, const HtmlOptions &options)
{
    std::string_view piece = bytes.nextPiece();
    ToUtf8 toUtf8(piece, options.charset);
    PageText page(sink, options);
    static htmlSAXHandler handler = saxHandler();
    std::unique_ptr<htmlParserCtxt, ParserFree> parser(
        htmlCreatePushParserCtxt(&handler, &page, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8));
    if (!parser)
        throw std::bad_alloc();
    htmlCtxtUseOptions(parser.get(), HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING
                                         | HTML_PARSE_IGNORE_ENC | HTML_PARSE_NOIMPLIED);
    std::string utf8;
    for (; !piece.empty() && !page.done(); piece = bytes.nextPiece()) {
        for (size_t at = 0; at < piece.size() && !page.done(); at += FeedBytes) {
            toUtf8.convert(piece.substr(at, FeedBytes), utf8);
            if (htmlParseChunk(parser.get(), utf8.data(), int(utf8.size()), 0) != 0
                && parser->errNo == XML_ERR_NO_MEMORY)
                throw std::bad_alloc();
        }
    }
    if (!page.done())
        htmlParseChunk(parser.get(), nullptr, 0, 1);
    page.finish();
}

} // namespace html
