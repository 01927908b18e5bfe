#include "epub/epubreader.h"

#include "bytestream.h"
#include "contentcore/extractlimits.h"
#include "contentcore/textsink.h"
#include "html/htmlreader.h"
#include "notreadable.h"
#include "xmlpart.h"
#include "zipcontainer.h"

#include <map>
#include <set>
#include <vector>

namespace epub {

namespace {

// Package documents, tables of contents: small parts read whole.
constexpr size_t SmallPartBytes = 16u << 20;

std::string_view withoutFragment(std::string_view href)
{
    return href.substr(0, href.find('#'));
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += char(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The entry a reference from the part `from` names: relative to its folder, "." and ".." resolved
// within the container.
std::string resolved(std::string_view from, std::string_view href)
{
    const std::string target = percentDecoded(withoutFragment(href));
    std::vector<std::string> parts;
    auto add = [&parts](std::string_view path) {
        size_t at = 0;
        while (at <= path.size()) {
            size_t end = path.find('/', at);
            if (end == std::string_view::npos)
                end = path.size();
            const std::string_view part = path.substr(at, end - at);
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.emplace_back(part);
            }
            at = end + 1;
        }
    };
    if (!target.starts_with('/')) {
        const size_t slash = from.rfind('/');
        if (slash != std::string_view::npos)
            add(from.substr(0, slash));
    }
    add(target);
    std::string path;
    for (const std::string &part : parts)
        path += (path.empty() ? "" : "/") + part;
    return path;
}

// Navigation documents and NCX files name a document type; the parser takes none, and nothing of
// it is needed. One with an internal subset is not read.
std::string withoutDoctype(std::string xml)
{
    const size_t at = xml.find("<!DOCTYPE");
    if (at == std::string::npos)
        return xml;
    const size_t end = xml.find('>', at);
    if (end == std::string::npos || xml.substr(at, end - at).find('[') != std::string::npos)
        throw NotReadable("damaged (a document type of its own)");
    return xml.erase(at, end + 1 - at);
}

class ContainerHandler : public XmlHandler {
public:
    void start(std::string_view name, const char **attributes) override
    {
        const char *path = attribute(attributes, "full-path");
        if (name == "rootfile" && path && packagePath.empty())
            packagePath = path;
    }
    void end(std::string_view) override { }
    void characters(std::string_view) override { }
    std::string packagePath;
};

struct Package {
    std::map<std::string, std::string> hrefs; // by manifest id
    std::vector<std::string> spine;           // entries in reading order
    std::string navigation;                   // EPUB 3 navigation document
    std::string ncx;                          // EPUB 2 table of contents
};

class PackageHandler : public XmlHandler {
public:
    explicit PackageHandler(std::string path)
        : m_path(std::move(path))
    {
    }
    void start(std::string_view name, const char **attributes) override
    {
        if (name == "item") {
            const char *id = attribute(attributes, "id");
            const char *href = attribute(attributes, "href");
            if (!id || !href)
                return;
            const std::string entry = resolved(m_path, href);
            m_package.hrefs[id] = entry;
            const char *properties = attribute(attributes, "properties");
            if (properties && std::string_view(properties).find("nav") != std::string_view::npos)
                m_package.navigation = entry;
        } else if (name == "spine") {
            if (const char *toc = attribute(attributes, "toc"))
                m_ncxId = toc;
        } else if (name == "itemref") {
            if (const char *id = attribute(attributes, "idref"))
                m_spineIds.emplace_back(id);
        }
    }
    void end(std::string_view) override { }
    void characters(std::string_view) override { }
    Package package()
    {
        for (const std::string &id : m_spineIds) {
            const auto it = m_package.hrefs.find(id);
            if (it != m_package.hrefs.end())
                m_package.spine.push_back(it->second);
        }
        if (const auto it = m_package.hrefs.find(m_ncxId); it != m_package.hrefs.end())
            m_package.ncx = it->second;
        return m_package;
    }

private:
    std::string m_path;
    std::string m_ncxId;
    std::vector<std::string> m_spineIds;
    Package m_package;
};

// The first label of each entry in a table of contents: <a href> in a navigation document,
// navLabel/text with the following content src in an NCX.
class TocHandler : public XmlHandler {
public:
    TocHandler(std::string path, std::map<std::string, std::string> &titles)
        : m_path(std::move(path))
        , m_titles(titles)
    {
    }
    void start(std::string_view name, const char **attributes) override
    {
        if (name == "a" || name == "navLabel") {
            m_label.clear();
            m_collecting = true;
            if (const char *href = attribute(attributes, "href"))
                m_href = href;
        } else if (name == "content") {
            if (const char *src = attribute(attributes, "src"))
                note(src);
        }
    }
    void end(std::string_view name) override
    {
        if (name == "navLabel")
            m_collecting = false;
        if (name == "a") {
            m_collecting = false;
            note(m_href);
            m_href.clear();
        }
    }
    void characters(std::string_view text) override
    {
        if (m_collecting && m_label.size() < 512)
            m_label.append(text);
    }

private:
    void note(const std::string &href)
    {
        std::string label;
        bool blank = false;
        for (const char c : m_label) {
            if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
                blank = !label.empty();
                continue;
            }
            if (blank)
                label += ' ';
            blank = false;
            label += c;
        }
        if (!href.empty() && !label.empty())
            m_titles.emplace(resolved(m_path, href), label);
    }

    std::string m_path;
    std::map<std::string, std::string> &m_titles;
    std::string m_label;
    std::string m_href;
    bool m_collecting = false;
};

Package packageOf(ZipContainer &zip)
{
    ContainerHandler container;
    parseXml(zip.readAll("META-INF/container.xml", SmallPartBytes), container);
    if (container.packagePath.empty() || !zip.has(container.packagePath))
        throw NotReadable("damaged (no package document)");
    PackageHandler handler(container.packagePath);
    parseXml(withoutDoctype(zip.readAll(container.packagePath, SmallPartBytes)), handler);
    return handler.package();
}

// The chapters' titles by entry; a table of contents that cannot be read names none.
std::map<std::string, std::string> chapterTitles(ZipContainer &zip, const Package &package)
{
    std::map<std::string, std::string> titles;
    for (const std::string &toc : {package.navigation, package.ncx}) {
        if (toc.empty() || !zip.has(toc) || !titles.empty())
            continue;
        try {
            TocHandler handler(toc, titles);
            parseXml(withoutDoctype(zip.readAll(toc, SmallPartBytes)), handler);
        } catch (const NotReadable &) {
            titles.clear();
        }
    }
    return titles;
}

// The entries encrypted by a rights-management scheme (fonts are only obfuscated, and never read).
class EncryptionHandler : public XmlHandler {
public:
    void start(std::string_view name, const char **attributes) override
    {
        if (name == "CipherReference")
            if (const char *uri = attribute(attributes, "URI"))
                entries.insert(resolved("", uri));
    }
    void end(std::string_view) override { }
    void characters(std::string_view) override { }
    std::set<std::string> entries;
};

void refuseEncrypted(ZipContainer &zip, const Package &package)
{
    if (!zip.has("META-INF/encryption.xml"))
        return;
    EncryptionHandler handler;
    parseXml(zip.readAll("META-INF/encryption.xml", SmallPartBytes), handler);
    for (const std::string &chapter : package.spine)
        if (handler.entries.count(chapter))
            throw NotReadable("encrypted");
}

} // namespace

bool isEpub(ZipContainer &zip)
{
    if (!zip.has("mimetype"))
        return false;
    try {
        const std::string type = zip.readAll("mimetype", 64);
        return type.starts_with("application/epub+zip");
    } catch (const NotReadable &) {
        return false;
    }
}

void readEpub(ZipContainer &zip, TextSink &sink)
{
    const Package package = packageOf(zip);
    refuseEncrypted(zip, package);
    const std::map<std::string, std::string> titles = chapterTitles(zip, package);
    int number = 0;
    for (const std::string &chapter : package.spine) {
        if (sink.done())
            return;
        if (!zip.has(chapter))
            continue;
        const std::string page = zip.readAll(chapter, extractlimits::PartBytes);
        ByteStream bytes{std::string_view(page)};
        html::HtmlOptions options;
        ++number;
        options.beginsText = [&](std::string_view) {
            const auto title = titles.find(chapter);
            sink.beginPlace(PlaceKind::Sheet, number,
                            title != titles.end() ? title->second : "chapter " + std::to_string(number));
        };
        html::readHtml(bytes, sink, options);
    }
}

} // namespace epub
