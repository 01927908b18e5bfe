#pragma once
// Streaming XML of a container's parts through expat, with the reader's limits: no document type
// declaration at all (so no entity is ever defined or expanded), nesting at most XmlDepth deep.
// Handlers see element names without their prefix: the formats' namespaces are fixed, and both
// "w:t" and a differently prefixed "t" mean the same.
#include <string>
#include <string_view>

class TextSink;
class ZipContainer;

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void start(std::string_view name, const char **attributes) = 0;
    virtual void end(std::string_view name) = 0;
    virtual void characters(std::string_view text) = 0;
};

// The name without its prefix ("w:t" → "t").
std::string_view localName(const char *name);
// The value of the attribute with that local name, or nullptr.
const char *attribute(const char **attributes, std::string_view local);

// Parses a part of the container; stops early once sink (when given) is done. Throws NotReadable.
void parseXmlPart(ZipContainer &zip, const std::string &part, XmlHandler &handler, const TextSink *sink);
// The same for XML already in memory.
void parseXml(std::string_view xml, XmlHandler &handler);
