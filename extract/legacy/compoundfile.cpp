#include "legacy/compoundfile.h"

#include "legacy/bytes.h"

#include <gsf/gsf.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace legacy {

namespace {

constexpr uint32_t endOfChain = 0xFFFFFFFE;
constexpr uint32_t noStream = 0xFFFFFFFF;
constexpr size_t headerSize = 512;
constexpr size_t directoryEntrySize = 128;
// Office files hold a few dozen streams; a directory far larger than that is damage or an attack
// on libgsf's recursive directory reading.
constexpr size_t maxDirectoryEntries = 20000;
constexpr size_t maxDirectoryDepth = 1000;

const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The structure of a compound file as libgsf will see it, checked for everything libgsf trusts.
class Layout {
public:
    explicit Layout(std::string_view bytes)
        : m_bytes(bytes)
    {
        readHeader();
        readFat();
        m_directory = chain(m_fat, u32(m_bytes, 0x30), 0);
        readMiniFat();
        checkDirectory();
    }

private:
    std::string_view sector(uint32_t index) const
    {
        const uint64_t at = headerSize + (uint64_t(index) << m_shift);
        if (index >= m_sectorCount || !fits(m_bytes.size(), at, m_sectorSize))
            damaged();
        return m_bytes.substr(at, m_sectorSize);
    }

    void readHeader()
    {
        if (m_bytes.size() < headerSize || std::memcmp(m_bytes.data(), signature, sizeof signature) != 0)
            damaged();
        m_shift = u16(m_bytes, 0x1E);
        // 512-byte sectors (version 3) are what the 97-2003 formats write; libgsf places sectors
        // after a 512-byte header, which is right only for them.
        if (m_shift != 9 || u16(m_bytes, 0x20) != 6 || u32(m_bytes, 0x38) != 4096)
            damaged();
        m_sectorSize = size_t(1) << m_shift;
        m_sectorCount = (m_bytes.size() - headerSize) >> m_shift;
    }

    void readFat()
    {
        const uint32_t fatSectors = u32(m_bytes, 0x2C);
        if (fatSectors > m_sectorCount)
            damaged();
        std::vector<uint32_t> fatIndexes;
        for (uint32_t i = 0; i < 109 && fatIndexes.size() < fatSectors; ++i)
            fatIndexes.push_back(u32(m_bytes, 0x4C + 4 * i));
        uint32_t difat = u32(m_bytes, 0x44);
        uint32_t difatLeft = u32(m_bytes, 0x48);
        std::vector<bool> seen(m_sectorCount);
        const size_t perDifat = m_sectorSize / 4 - 1;
        while (fatIndexes.size() < fatSectors) {
            if (difatLeft-- == 0 || difat >= m_sectorCount || seen[difat])
                damaged();
            seen[difat] = true;
            const std::string_view s = sector(difat);
            for (size_t i = 0; i < perDifat && fatIndexes.size() < fatSectors; ++i)
                fatIndexes.push_back(u32(s, 4 * i));
            difat = u32(s, 4 * perDifat);
        }
        m_fat.reserve(fatIndexes.size() * (m_sectorSize / 4));
        for (const uint32_t index : fatIndexes) {
            const std::string_view s = sector(index);
            for (size_t i = 0; i < m_sectorSize / 4; ++i)
                m_fat.push_back(u32(s, 4 * i));
        }
    }

    // The sectors of a chain in order. A chain must end properly, stay inside its table, never
    // visit a sector twice (a loop would keep libgsf reading forever) and, for streams, be long
    // enough for the size the directory claims (libgsf indexes its chain by that size).
    std::vector<uint32_t> chain(const std::vector<uint32_t> &table, uint32_t start, uint64_t minLength) const
    {
        std::vector<uint32_t> result;
        std::vector<bool> seen(table.size());
        uint32_t at = start;
        while (at != endOfChain) {
            if (at >= table.size() || seen[at])
                damaged();
            seen[at] = true;
            result.push_back(at);
            at = table[at];
        }
        if (result.size() < minLength)
            damaged();
        return result;
    }

    void readMiniFat()
    {
        const uint32_t first = u32(m_bytes, 0x3C);
        if (first == endOfChain || first == noStream)
            return;
        for (const uint32_t index : chain(m_fat, first, 0)) {
            const std::string_view s = sector(index);
            for (size_t i = 0; i < m_sectorSize / 4; ++i)
                m_miniFat.push_back(u32(s, 4 * i));
        }
    }

    std::string_view entry(uint32_t index) const
    {
        const uint64_t at = uint64_t(index) * directoryEntrySize;
        if (at / m_sectorSize >= m_directory.size())
            damaged();
        return sector(m_directory[at / m_sectorSize]).substr(at % m_sectorSize, directoryEntrySize);
    }

    // Visits every entry reachable from the root once, as libgsf will: a second visit is a loop,
    // a path deeper than libgsf's recursion can take is refused.
    void checkDirectory()
    {
        struct Step {
            uint32_t index;
            size_t depth;
        };
        std::vector<bool> seen(m_directory.size() * (m_sectorSize / directoryEntrySize));
        std::vector<Step> todo{{0, 1}};
        size_t visited = 0;
        while (!todo.empty()) {
            const Step step = todo.back();
            todo.pop_back();
            if (step.index == noStream)
                continue;
            if (step.index >= seen.size() || seen[step.index] || ++visited > maxDirectoryEntries
                || step.depth > maxDirectoryDepth)
                damaged();
            seen[step.index] = true;
            const std::string_view e = entry(step.index);
            checkEntry(e, step.index == 0);
            todo.push_back({u32(e, 0x44), step.depth + 1});
            todo.push_back({u32(e, 0x48), step.depth + 1});
            todo.push_back({u32(e, 0x4C), step.depth + 1});
        }
    }

    void checkEntry(std::string_view e, bool root)
    {
        const uint8_t type = u8(e, 0x42);
        if (type != 1 && type != 2 && type != 5)
            damaged();
        if (root != (type == 5))
            damaged();
        if (type == 1)
            return;
        const uint32_t start = u32(e, 0x74);
        const uint64_t size = u32(e, 0x78); // the high half is 0 in files with 512-byte sectors
        if (size > m_bytes.size())
            damaged();
        if (root || size >= 4096) {
            chain(m_fat, start, (size + m_sectorSize - 1) >> m_shift);
        } else {
            // libgsf copies a small stream's whole chain into a buffer of 4096 bytes.
            const std::vector<uint32_t> mini = chain(m_miniFat, start, (size + 63) / 64);
            if (mini.size() > 4096 / 64)
                damaged();
        }
    }

    std::string_view m_bytes;
    unsigned m_shift = 9;
    size_t m_sectorSize = 512;
    size_t m_sectorCount = 0;
    std::vector<uint32_t> m_fat;
    std::vector<uint32_t> m_miniFat;
    std::vector<uint32_t> m_directory;
};

void quietLog(const gchar *, GLogLevelFlags, const gchar *, gpointer)
{
}

GLogWriterOutput quietWriter(GLogLevelFlags, const GLogField *, gsize, gpointer)
{
    return G_LOG_WRITER_HANDLED;
}

void quietPrint(const gchar *)
{
}

} // namespace

// libgsf and GLib report what they find odd through GLib's log (and g_printerr), which would write
// to the reader's error output once per damaged file: a write the reader's filter refuses, ending
// the reader on a benign file. Every such message goes to quiet handlers instead; our own checks
// already decide what a damaged file means. The writer can be set only once, before the first
// message, so this runs before anything else of GLib.
void setUpLibgsf()
{
    static const bool initialised = [] {
        g_log_set_writer_func(quietWriter, nullptr, nullptr);
        g_log_set_default_handler(quietLog, nullptr);
        for (const char *domain : {"libgsf:msole", "libgsf", "GLib", "GLib-GObject", "GLib-GIO"})
            g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                              quietLog, nullptr);
        g_set_print_handler(quietPrint);
        g_set_printerr_handler(quietPrint);
        gsf_init();
        return true;
    }();
    (void)initialised;
}

bool isCompoundFile(std::string_view bytes)
{
    return bytes.size() >= sizeof signature && std::memcmp(bytes.data(), signature, sizeof signature) == 0;
}

CompoundFile::CompoundFile(std::string_view bytes)
{
    Layout{bytes};
    setUpLibgsf();
    GsfInput *input = gsf_input_memory_new(reinterpret_cast<const guint8 *>(bytes.data()), gsf_off_t(bytes.size()),
                                           FALSE);
    if (!input)
        damaged();
    m_root = gsf_infile_msole_new(input, nullptr);
    g_object_unref(input);
    if (!m_root)
        damaged();
}

CompoundFile::~CompoundFile()
{
    if (m_root)
        g_object_unref(m_root);
}

// The stream or folder at path, its names separated by "/" (which no name in the container holds).
static GsfInput *childAt(GsfInfile *root, const char *path)
{
    std::vector<std::string> parts;
    for (std::string_view rest(path);;) {
        const size_t slash = rest.find('/');
        parts.emplace_back(rest.substr(0, slash));
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    std::vector<const char *> names;
    for (const std::string &part : parts)
        names.push_back(part.c_str());
    names.push_back(nullptr);
    return gsf_infile_child_by_aname(root, names.data());
}

bool CompoundFile::has(const char *name) const
{
    GsfInput *child = childAt(m_root, name);
    if (!child)
        return false;
    g_object_unref(child);
    return true;
}

std::string CompoundFile::stream(const char *name, size_t maxBytes) const
{
    GsfInput *child = childAt(m_root, name);
    if (!child)
        damaged();
    const gsf_off_t size = gsf_input_size(child);
    if (size < 0 || uint64_t(size) > maxBytes) {
        g_object_unref(child);
        throw NotReadable("too large");
    }
    std::string data(size_t(size), '\0');
    const bool read = size == 0 || gsf_input_read(child, size_t(size), reinterpret_cast<guint8 *>(data.data()));
    g_object_unref(child);
    if (!read)
        damaged();
    return data;
}

} // namespace legacy
