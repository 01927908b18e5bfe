/*
 * Reads the relationship parts and the content types part of an Office Open XML package through
 * SAX-style handlers. readRelationships finds a part's .rels file beside it, keeps its internal
 * relationships and resolves each target against the part. contentTypeOf looks the part up in
 * [Content_Types].xml, where an Override for its name wins over a Default for its extension.
 */
#include "relationships.h"

#include "xmlpart.h"
#include "zipcontainer.h"

#include <cstring>
#include <strings.h>

namespace {

// The size cap passed to readAll for the XML parts read here: 16 << 20 bytes, 16 MiB.
constexpr size_t SmallPartBytes = 16 << 20;

// The folder with its trailing slash: "word/document.xml" gives "word/", and a name without a
// slash gives "".
std::string folderOf(const std::string &part)
{
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

class RelationshipsHandler : public XmlHandler {
public:
    explicit RelationshipsHandler(const std::string &part)
        : m_part(part)
    {
    }
    std::vector<Relationship> relationships;

    void start(std::string_view name, const char **attributes) override
    {
        if (name != "Relationship")
            return;
        const char *mode = attribute(attributes, "TargetMode");
        // External targets point outside the package and are left out.
        if (mode && std::strcmp(mode, "External") == 0)
            return;
        const char *id = attribute(attributes, "Id");
        const char *type = attribute(attributes, "Type");
        const char *target = attribute(attributes, "Target");
        // A relationship missing any of the three attributes is dropped.
        if (id && type && target)
            relationships.push_back({id, type, resolveTarget(m_part, target)});
    }
    void end(std::string_view) override { }
    void characters(std::string_view) override { }

private:
    // Held by reference, so the handler must not outlive the part name it was given.
    const std::string &m_part;
};

class ContentTypesHandler : public XmlHandler {
public:
    // Part names in the content types are absolute, hence the added slash: "word/document.xml" is
    // matched as "/word/document.xml". An extension is taken only when the name has a dot.
    explicit ContentTypesHandler(const std::string &part)
        : m_name("/" + part)
    {
        const size_t dot = part.rfind('.');
        if (dot != std::string::npos)
            m_extension = part.substr(dot + 1);
    }
    std::string overridden, byExtension;

    void start(std::string_view name, const char **attributes) override
    {
        const char *type = attribute(attributes, "ContentType");
        if (!type)
            return;
        const char *partName = attribute(attributes, "PartName");
        const char *extension = attribute(attributes, "Extension");
        // Names and extensions are compared without regard to case.
        if (name == "Override" && partName && strcasecmp(partName, m_name.c_str()) == 0)
            overridden = type;
        else if (name == "Default" && extension && strcasecmp(extension, m_extension.c_str()) == 0)
            byExtension = type;
    }
    void end(std::string_view) override { }
    void characters(std::string_view) override { }

private:
    std::string m_name, m_extension;
};

} // namespace

bool typeIs(const Relationship &relationship, const std::string &kind)
{
    const std::string &type = relationship.type;
    // The kind must follow a slash, so "header" matches ".../relationships/header" but not
    // ".../relationships/footheader".
    return type.size() > kind.size() && type.compare(type.size() - kind.size(), kind.size(), kind) == 0
           && type[type.size() - kind.size() - 1] == '/';
}

std::vector<Relationship> readRelationships(ZipContainer &zip, const std::string &part)
{
    const std::string folder = folderOf(part);
    // For "word/document.xml" this gives "word/_rels/document.xml.rels"; for the package, part "",
    // it gives "_rels/.rels".
    const std::string relsPart = folder + "_rels/" + part.substr(folder.size()) + ".rels";
    if (!zip.has(relsPart))
        return {};
    RelationshipsHandler handler(part);
    parseXml(zip.readAll(relsPart, SmallPartBytes), handler);
    return handler.relationships;
}

std::string resolveTarget(const std::string &fromPart, const std::string &target)
{
    // A leading slash makes the target absolute within the package; otherwise it is relative to
    // the folder of the part that names it.
    std::string path = target.starts_with('/') ? target.substr(1) : folderOf(fromPart) + target;
    // Drop "." and resolve ".." segments.
    std::vector<std::string> segments;
    size_t at = 0;
    // The loop runs to path.size() inclusive, so the segment after the last slash is taken. From
    // "word/document.xml", the target "../media/a.png" gives "media/a.png". A ".." at the top is
    // dropped.
    while (at <= path.size()) {
        const size_t slash = std::min(path.find('/', at), path.size());
        const std::string segment = path.substr(at, slash - at);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        at = slash + 1;
    }
    std::string resolved;
    for (const std::string &segment : segments)
        resolved += (resolved.empty() ? "" : "/") + segment;
    return resolved;
}

std::string contentTypeOf(ZipContainer &zip, const std::string &part)
{
    ContentTypesHandler handler(part);
    parseXml(zip.readAll("[Content_Types].xml", SmallPartBytes), handler);
    // The result is empty when neither an Override nor a Default matched.
    return handler.overridden.empty() ? handler.byExtension : handler.overridden;
}
