/*
 * Reads the members of a tar, zip or 7z archive, or of a single packed stream, and hands each
 * regular member's bytes to readMember under a NestingBudget. readArchive takes the first bytes,
 * wraps the input in a Source that libarchive reads through callbacks, and opens it with a fixed
 * set of filters and formats. Every header is counted, and entries that are not regular files are
 * skipped. readEntry passes over encrypted members, unpacks the rest under the size and ratio
 * limits, and drops members whose first bytes no reader knows. Reading stops as soon as the sink
 * reports it is done.
 */
#include "archive/archivereader.h"

#include "documentformat.h"
#include "documentinput.h"
#include "nesting.h"
#include "notreadable.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace archives {

namespace {

// True when the data begins with one of four fixed signatures; only then does openArchive turn on
// libarchive's raw format.
bool isPacked(std::string_view first)
{
    return first.starts_with("\x1F\x8B") || first.starts_with("BZh")
           || first.starts_with("\xFD"
                                "7zXZ")
           || first.starts_with("\x28\xB5\x2F\xFD");
}

bool isTar(std::string_view first)
{
    // "ustar" at offset 257 ends at 262, so shorter data cannot match.
    return first.size() >= 262 && first.substr(257, 5) == "ustar";
}

bool is7z(std::string_view first)
{
    return first.starts_with("7z\xBC\xAF\x27\x1C");
}

// The archive's bytes as libarchive reads them: by offset from the descriptor (whose own position
// is the window's as well) or from memory, counting what was read for the packing ratio.
class Source {
public:
    // The size comes from fstat for a descriptor or from the byte view in memory, and seek and
    // skip clamp to it. A failing fstat throws ReadFailure with the system's error text. m_input
    // is a reference, so the input must outlive the Source.
    explicit Source(const DocumentInput &input)
        : m_input(input)
    {
        if (!input.inMemory()) {
            struct stat status;
            if (fstat(input.fd(), &status) != 0)
                throw ReadFailure(std::string("cannot be read: ") + std::strerror(errno));
            m_size = int64_t(status.st_size);
        } else {
            m_size = int64_t(input.bytes().size());
        }
    }
    uint64_t bytesRead() const { return m_read; }

    static la_ssize_t read(struct archive *, void *data, const void **buffer)
    {
        return static_cast<Source *>(data)->next(buffer);
    }
    static la_int64_t seek(struct archive *, void *data, la_int64_t offset, int whence)
    {
        auto *source = static_cast<Source *>(data);
        // SEEK_END counts from m_size: seek(-10, SEEK_END) on 100 bytes lands at 90, and seek(50,
        // SEEK_END) is clamped to 100.
        const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? source->m_at : source->m_size;
        source->m_at = std::clamp<int64_t>(base + offset, 0, source->m_size);
        return source->m_at;
    }
    static la_int64_t skip(struct archive *, void *data, la_int64_t request)
    {
        auto *source = static_cast<Source *>(data);
        // Skipping stops at the end: asking for 500 at offset 900 of 1000 moves 100 and reports
        // 100.
        const int64_t step = std::min<int64_t>(request, source->m_size - source->m_at);
        source->m_at += step;
        return step;
    }

private:
    la_ssize_t next(const void **buffer)
    {
        if (m_input.inMemory()) {
            const std::string_view bytes = m_input.bytes();
            // Hands out a pointer into the bytes without copying, at most 64 KiB at a time; at or
            // past the end n is 0.
            const size_t at = size_t(std::min<int64_t>(m_at, int64_t(bytes.size())));
            const size_t n = std::min<size_t>(bytes.size() - at, 64 * 1024);
            *buffer = bytes.data() + at;
            m_at += int64_t(n);
            m_read += n;
            return la_ssize_t(n);
        }
        for (;;) {
            // An interrupted read is retried, any other error returns -1, and 0 bytes marks the
            // end.
            const ssize_t n = pread(m_input.fd(), m_buffer, sizeof m_buffer, off_t(m_at));
            if (n >= 0) {
                *buffer = m_buffer;
                m_at += n;
                m_read += uint64_t(n);
                return n;
            }
            if (errno != EINTR)
                return -1;
        }
    }

    const DocumentInput &m_input;
    int64_t m_size = 0;
    int64_t m_at = 0;
    // Counts every byte handed to libarchive, headers and skipped data included; unpackMember
    // takes differences of it for the packing ratio.
    uint64_t m_read = 0;
    char m_buffer[64 * 1024];
};

struct ArchiveFree {
    void operator()(struct archive *a) const { archive_read_free(a); }
};
using Archive = std::unique_ptr<struct archive, ArchiveFree>;

// Only the formats and filters named here: libarchive would otherwise hand some packings to
// external programs, which the reader may not start.
Archive openArchive(Source &source, std::string_view first)
{
    Archive a(archive_read_new());
    if (!a)
        throw std::bad_alloc();
    archive_read_support_filter_gzip(a.get());
    archive_read_support_filter_bzip2(a.get());
    archive_read_support_filter_xz(a.get());
    archive_read_support_filter_lzma(a.get());
    archive_read_support_filter_zstd(a.get());
    archive_read_support_format_tar(a.get());
    archive_read_support_format_zip(a.get());
    archive_read_support_format_7zip(a.get());
    if (isPacked(first))
        archive_read_support_format_raw(a.get());
    archive_read_set_read_callback(a.get(), Source::read);
    archive_read_set_seek_callback(a.get(), Source::seek);
    archive_read_set_skip_callback(a.get(), Source::skip);
    archive_read_set_callback_data(a.get(), &source);
    // Any open result other than ARCHIVE_OK, warnings included, is reported as damaged.
    if (archive_read_open1(a.get()) != ARCHIVE_OK)
        throw NotReadable("damaged");
    return a;
}

std::string memberName(struct archive_entry *entry)
{
    const char *name = archive_entry_pathname_utf8(entry);
    if (!name)
        name = archive_entry_pathname(entry);
    std::string path = name ? name : "";
    // "./" is stripped repeatedly, so "././docs/a.pdf" becomes "docs/a.pdf"; a name libarchive
    // cannot give becomes empty.
    while (path.starts_with("./"))
        path.erase(0, 2);
    return path;
}

// A member's bytes, under the limits: its size, the file's unpacked bytes, the packing ratio.
// Nothing when its first bytes are of no format a reader knows: the rest is unpacked only to be
// counted, so a bomb of zeros is caught as well.
std::optional<std::string> unpackMember(struct archive *a, const Source &source, NestingBudget &budget)
{
    std::string bytes;
    char buffer[64 * 1024];
    // The ratio covers this member alone: bytes read from the archive since it started against
    // bytes unpacked from it.
    const uint64_t readBefore = source.bytesRead();
    uint64_t unpacked = 0;
    bool known = true;
    for (;;) {
        const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
        if (n < 0)
            throw NotReadable(archive_errno(a) == ENOMEM ? "too large" : "damaged");
        if (n == 0)
            break;
        unpacked += uint64_t(n);
        budget.countUnpacked(uint64_t(n));
        NestingBudget::checkRatio(unpacked, source.bytesRead() - readBefore);
        if (!known)
            continue;
        if (unpacked > nestinglimits::MemberBytes)
            throw NotReadable("too large");
        bytes.append(buffer, size_t(n));
        // Sniffs once, on the chunk that first takes the buffer to 4096 bytes or more: a first 64
        // KiB chunk goes from 0 to 65536 and triggers it, and later chunks do not.
        if (bytes.size() >= 4096 && bytes.size() - size_t(n) < 4096)
            known = sniffFormat(std::string_view(bytes).substr(0, 4096)) != DocumentFormat::Unknown;
        if (!known)
            std::string().swap(bytes);
    }
    // A member shorter than 4096 bytes never reached the check in the loop, so it is sniffed here
    // whole.
    if (!known || sniffFormat(std::string_view(bytes).substr(0, 4096)) == DocumentFormat::Unknown)
        return std::nullopt;
    return bytes;
}

void readEntry(struct archive *a, struct archive_entry *entry, const Source &source, bool raw, TextSink &sink,
               NestingBudget &budget)
{
    // A raw stream has no member name, so an empty one is used.
    const std::string name = raw ? std::string() : memberName(entry);
    if (archive_entry_is_encrypted(entry)) {
        budget.notePassedOver(name, "encrypted");
        return;
    }
    std::optional<std::string> bytes;
    if (!passOverIfNotReadable(budget, name, [&] { bytes = unpackMember(a, source, budget); }))
        return;
    // An empty optional means an unknown format, and such a member is dropped without a note.
    if (bytes)
        readMember(name, *bytes, sink, budget);
}

} // namespace

bool looksLikeArchive(std::string_view first)
{
    return isPacked(first) || isTar(first) || is7z(first);
}

void readArchive(const DocumentInput &input, TextSink &sink, NestingBudget &budget)
{
    const std::string first = input.firstBytes();
    Source source(input);
    Archive a = openArchive(source, first);
    struct archive_entry *entry;
    int members = 0;
    for (;;) {
        // Statuses other than EOF and FATAL, warnings among them, go on to read the entry.
        const int status = archive_read_next_header(a.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status == ARCHIVE_FATAL) {
            // A fatal status before any header of a raw stream is reported as Unrecognised; any
            // other fatal status as too large on ENOMEM and as damaged otherwise.
            if (members == 0 && archive_format(a.get()) == ARCHIVE_FORMAT_RAW)
                throw Unrecognised("not a document of a known format");
            throw NotReadable(archive_errno(a.get()) == ENOMEM ? "too large" : "damaged");
        }
        ++members;
        // Every entry, directories and links included, counts against the budget before the type
        // check.
        budget.countMember();
        if (archive_entry_filetype(entry) != AE_IFREG)
            continue;
        readEntry(a.get(), entry, source, archive_format(a.get()) == ARCHIVE_FORMAT_RAW, sink, budget);
        // Stops once the sink has enough, leaving later members unread.
        if (sink.done())
            return;
    }
}

} // namespace archives
