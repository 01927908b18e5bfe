/*
 * Streams XML through expat into an XmlHandler. A Parser owns the expat parser and a Parse record
 * that every callback reaches through expat's user data. Each callback runs its work inside
 * guarded, which stores the first exception and stops expat, and feed raises that exception again
 * once XML_Parse has returned. parseXmlPart feeds a zip part piece by piece and can stop early,
 * while parseXml feeds text already in memory in 1 MiB pieces.
 */
#include "xmlpart.h"

#include "contentcore/extractlimits.h"
#include "notreadable.h"
#include "contentcore/textsink.h"
#include "zipcontainer.h"

#include <expat.h>

#include <cstring>
#include <exception>
#include <new>

namespace {

// One parse: expat calls back through these; a C++ exception must not cross expat's C frames, so
// it is kept here and raised again once expat has returned.
struct Parse {
    XML_Parser parser;
    XmlHandler &handler;
    int depth = 0;
    std::exception_ptr failure;

    void fail(std::exception_ptr e)
    {
        // Only the first failure is kept; XML_FALSE makes the stop final, so expat cannot be
        // resumed into a half-failed parse.
        if (!failure)
            failure = e;
        XML_StopParser(parser, XML_FALSE);
    }
};

template <typename Step> void guarded(void *data, Step step)
{
    auto *parse = static_cast<Parse *>(data);
    // Callbacks expat still makes before the stop takes effect are skipped, so the handler sees
    // nothing after a failure.
    if (parse->failure)
        return;
    try {
        step(*parse);
    } catch (const std::bad_alloc &) {
        parse->fail(std::make_exception_ptr(ReadFailure("too large")));
    } catch (...) {
        parse->fail(std::current_exception());
    }
}

void XMLCALL onStart(void *data, const XML_Char *name, const XML_Char **attributes)
{
    guarded(data, [&](Parse &p) {
        // The depth is counted before the check, so an element that would exceed XmlDepth is
        // refused before its handler sees it.
        if (++p.depth > extractlimits::XmlDepth)
            throw NotReadable("nested too deeply");
        p.handler.start(localName(name), attributes);
    });
}

void XMLCALL onEnd(void *data, const XML_Char *name)
{
    guarded(data, [&](Parse &p) {
        --p.depth;
        p.handler.end(localName(name));
    });
}

void XMLCALL onCharacters(void *data, const XML_Char *text, int length)
{
    guarded(data, [&](Parse &p) { p.handler.characters(std::string_view(text, size_t(length))); });
}

// Office and OpenDocument files never carry one; refusing it keeps every entity trick out.
void XMLCALL onDoctype(void *data, const XML_Char *, const XML_Char *, const XML_Char *, int)
{
    guarded(data, [](Parse &) -> void { throw NotReadable("damaged (declares a document type)"); });
}

class Parser {
public:
    explicit Parser(XmlHandler &handler)
        : m_parser(XML_ParserCreate("UTF-8"))
        , m_parse{m_parser, handler, 0, nullptr}
    {
        if (!m_parser)
            throw NotReadable("too large");
        XML_SetUserData(m_parser, &m_parse);
        XML_SetElementHandler(m_parser, onStart, onEnd);
        XML_SetCharacterDataHandler(m_parser, onCharacters);
        XML_SetStartDoctypeDeclHandler(m_parser, onDoctype);
        // Together with the refused doctype, this means parameter entities are never read.
        XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }
    ~Parser() { XML_ParserFree(m_parser); }

    // Returns false once the parse has been stopped.
    bool feed(std::string_view data, bool last)
    {
        const XML_Status status = XML_Parse(m_parser, data.data(), int(data.size()), last);
        // This is checked before the status, because a parse stopped by a callback also returns an
        // error status, and checking the status first would report the real cause as plain
        // "damaged".
        if (m_parse.failure)
            std::rethrow_exception(m_parse.failure);
        if (status == XML_STATUS_ERROR) {
            if (XML_GetErrorCode(m_parser) == XML_ERROR_NO_MEMORY)
                throw NotReadable("too large");
            throw NotReadable("damaged");
        }
        return true;
    }

private:
    XML_Parser m_parser;
    Parse m_parse;
};

} // namespace

std::string_view localName(const char *name)
{
    // Uses the last colon, so "a:b:c" gives "c", and a name without a colon is returned whole.
    const char *colon = std::strrchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

const char *attribute(const char **attributes, std::string_view local)
{
    // expat lays the attributes out as name, value pairs ending in a null name; a null array finds
    // nothing.
    for (const char **a = attributes; a && *a; a += 2) {
        if (localName(a[0]) == local)
            return a[1];
    }
    return nullptr;
}

void parseXmlPart(ZipContainer &zip, const std::string &part, XmlHandler &handler, const TextSink *sink)
{
    Parser parser(handler);
    bool stopped = false;
    zip.read(part, [&](std::string_view piece) {
        parser.feed(piece, false);
        // After each piece the sink is asked whether it is done; returning false ends zip.read.
        stopped = sink && sink->done();
        return !stopped;
    });
    // After an early stop the final feed is skipped: the XML is unfinished on purpose, and closing
    // it would raise "damaged".
    if (!stopped)
        parser.feed({}, true);
}

void parseXml(std::string_view xml, XmlHandler &handler)
{
    Parser parser(handler);
    // Pieces of 1 MiB keep each length that XML_Parse receives well within int.
    constexpr size_t Piece = 1 << 20;
    for (size_t at = 0; at < xml.size(); at += Piece)
        parser.feed(xml.substr(at, Piece), false);
    parser.feed({}, true);
}
