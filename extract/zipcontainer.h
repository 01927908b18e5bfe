#pragma once
// The parts of a zip container (Office Open XML, OpenDocument, EPUB), unpacked as a stream under the
// limits of extractlimits: bytes per part and per document, and the packing ratio that gives a zip
// bomb away long before it fills memory.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct zip;

class ZipContainer {
public:
    // Opens the container from a descriptor the caller keeps. Throws NotReadable when it is damaged.
    explicit ZipContainer(int fd);
    // Opens a container unpacked in memory (a member of an archive or a message); bytes must stay
    // valid while it is read.
    explicit ZipContainer(std::string_view bytes);
    ~ZipContainer();
    ZipContainer(const ZipContainer &) = delete;
    ZipContainer &operator=(const ZipContainer &) = delete;

    bool has(const std::string &name) const;
    // The entries' names in the container's order.
    std::vector<std::string> names() const;
    // Hands the part's bytes to consume, piece by piece, until it returns false or the part ends.
    // Throws NotReadable for a missing, encrypted, damaged or oversized part.
    void read(const std::string &name, const std::function<bool(std::string_view)> &consume);
    // The whole part, for small ones (manifests, relationships); at most maxBytes are kept.
    std::string readAll(const std::string &name, size_t maxBytes);

private:
    struct zip *m_zip = nullptr;
    unsigned long long m_unpacked = 0; // of all parts so far
};
