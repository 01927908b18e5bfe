#include "compoundfile.h"

#include "codepage.h"
#include "notreadable.h"

#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace {

constexpr uint32_t EndOfChain = 0xFFFFFFFE;
constexpr int MaxDirectorySectors = 4096; // 64 K entries of 128 bytes: far beyond any document

uint16_t le16(const unsigned char *p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t le32(const unsigned char *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void readAt(int fd, void *buffer, size_t size, off_t offset)
{
    if (pread(fd, buffer, size, offset) != ssize_t(size))
        throw NotReadable("damaged");
}

class Container {
public:
    explicit Container(int fd)
        : m_fd(fd)
    {
        readAt(fd, m_header, sizeof m_header, 0);
        const uint16_t shift = le16(m_header + 0x1E);
        if (shift != 9 && shift != 12)
            throw NotReadable("damaged");
        m_sectorSize = 1u << shift;
    }

    std::vector<std::string> names()
    {
        std::vector<std::string> names;
        std::vector<unsigned char> sector(m_sectorSize);
        uint32_t current = le32(m_header + 0x30);
        for (int count = 0; current != EndOfChain; ++count) {
            if (count >= MaxDirectorySectors)
                throw NotReadable("damaged");
            readAt(m_fd, sector.data(), m_sectorSize, sectorOffset(current));
            for (uint32_t entry = 0; entry + 128 <= m_sectorSize; entry += 128) {
                const unsigned char *e = sector.data() + entry;
                const uint16_t bytes = std::min<uint16_t>(le16(e + 0x40), 64);
                std::string name;
                for (uint16_t i = 0; i + 1 < bytes; i += 2) {
                    const uint16_t unit = le16(e + i);
                    if (unit == 0)
                        break;
                    appendCodePointUtf8(unit, name);
                }
                if (e[0x42] != 0) // a used entry
                    names.push_back(name);
            }
            current = nextSector(current);
        }
        return names;
    }

private:
    off_t sectorOffset(uint32_t sector) const { return off_t(sector + 1) * m_sectorSize; }

    // The allocation table entry of a sector; the table's own sectors come from the header's list
    // (109 of them: the first 7 MB of a file with 512-byte sectors, 448 MB with 4 KiB sectors).
    // Beyond that the directory is taken as ending there.
    uint32_t nextSector(uint32_t sector)
    {
        const uint32_t perSector = m_sectorSize / 4;
        const uint32_t tableIndex = sector / perSector;
        if (tableIndex >= 109)
            return EndOfChain;
        const uint32_t tableSector = le32(m_header + 0x4C + 4 * tableIndex);
        unsigned char entry[4];
        readAt(m_fd, entry, 4, sectorOffset(tableSector) + off_t(4 * (sector % perSector)));
        return le32(entry);
    }

    int m_fd;
    unsigned char m_header[512];
    uint32_t m_sectorSize = 512;
};

} // namespace

std::vector<std::string> compoundFileNames(int fd)
{
    return Container(fd).names();
}
