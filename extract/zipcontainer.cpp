/*
 * Wraps libzip behind the extractor's limits. A container is opened either from a duplicate of a
 * descriptor or from a buffer, and libzip's error codes become NotReadable reasons, or ReadFailure
 * when memory runs out. read streams one part through a 64 KiB buffer and checks the bytes
 * actually produced against the per-part, per-document and packing-ratio limits. m_unpacked adds
 * up every read made on the same container. readAll collects a small part under a caller's cap.
 */
#include "zipcontainer.h"

#include "contentcore/extractlimits.h"
#include "notreadable.h"

#include <zip.h>

#include <unistd.h>

namespace {

std::string zipErrorReason(int code)
{
    switch (code) {
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP: return "encrypted";
    case ZIP_ER_COMPNOTSUPP: return "packed by an unknown method";
    case ZIP_ER_MEMORY: return "too large";
    default: return "damaged";
    }
}

// libzip's lack of memory is the reader's, not the document's.
[[noreturn]] void throwZipError(int code)
{
    if (code == ZIP_ER_MEMORY)
        throw ReadFailure(zipErrorReason(code));
    throw NotReadable(zipErrorReason(code));
}

// Closes the part's file on every way out of read, thrown exceptions included.
struct ZipFile {
    zip_file_t *file;
    ~ZipFile() { zip_fclose(file); }
};

} // namespace

ZipContainer::ZipContainer(int fd)
{
    // libzip closes the descriptor it is given; the caller keeps its own.
    const int own = dup(fd);
    if (own < 0)
        throw ReadFailure("too many open files");
    int error = 0;
    m_zip = zip_fdopen(own, ZIP_RDONLY, &error);
    if (!m_zip) {
        // When zip_fdopen fails the duplicate is still this code's own, so it is closed here.
        close(own);
        if (error == ZIP_ER_NOZIP)
            throw NotReadable("damaged");
        throwZipError(error);
    }
}

ZipContainer::ZipContainer(std::string_view bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // A final argument of 0 means libzip never frees the bytes, which is why they must outlive the
    // container.
    zip_source_t *source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source)
        m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (!m_zip) {
        // A source whose opening failed is still owned here and must be freed.
        zip_source_free(source);
        if (code == ZIP_ER_NOZIP)
            throw NotReadable("damaged");
        throwZipError(code);
    }
}

ZipContainer::~ZipContainer()
{
    zip_discard(m_zip);
}

bool ZipContainer::has(const std::string &name) const
{
    return zip_name_locate(m_zip, name.c_str(), 0) >= 0;
}

std::vector<std::string> ZipContainer::names() const
{
    std::vector<std::string> names;
    // A negative count on error leaves the loop unrun and the list empty.
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(m_zip, zip_uint64_t(i), 0);
        if (name)
            names.emplace_back(name);
    }
    return names;
}

void ZipContainer::read(const std::string &name, const std::function<bool(std::string_view)> &consume)
{
    const zip_int64_t index = zip_name_locate(m_zip, name.c_str(), 0);
    if (index < 0)
        throw NotReadable("damaged (" + name + " is missing)");
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0)
        throw NotReadable("damaged");
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        throw NotReadable("encrypted");
    // The sizes the container states may lie; the bytes really unpacked are counted below as well.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > extractlimits::PartBytes)
        throw NotReadable("too large when unpacked");
    // An unknown packed size counts as 0; the +1 below keeps the ratio limit from becoming zero.
    const unsigned long long packed = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        throwZipError(zip_error_code_zip(zip_get_error(m_zip)));
    ZipFile closer{file};
    char buffer[64 * 1024];
    unsigned long long unpacked = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0)
            throwZipError(zip_error_code_zip(zip_file_get_error(file)));
        if (n == 0)
            return;
        unpacked += zip_uint64_t(n);
        // This total grows with every read on this container, repeated reads of the same part
        // included.
        m_unpacked += zip_uint64_t(n);
        if (unpacked > extractlimits::PartBytes || m_unpacked > extractlimits::DocumentBytes)
            throw NotReadable("too large when unpacked");
        // Parts below RatioGrace pass whatever their ratio. Above it, with a packed size of 0, the
        // check fails as soon as more than Ratio bytes are unpacked.
        if (unpacked > extractlimits::RatioGrace && unpacked > extractlimits::Ratio * (packed + 1))
            throw NotReadable("packed too densely (a zip bomb?)");
        // The limits are checked before consume sees a piece, so no piece over a limit is ever
        // handed on.
        if (!consume(std::string_view(buffer, size_t(n))))
            return;
    }
}

std::string ZipContainer::readAll(const std::string &name, size_t maxBytes)
{
    std::string all;
    read(name, [&](std::string_view piece) {
        // The size is checked before the append, so exactly maxBytes is still allowed, and the
        // part is never held past the cap.
        if (all.size() + piece.size() > maxBytes)
            throw NotReadable("damaged (" + name + " is too large)");
        all.append(piece);
        return true;
    });
    return all;
}
