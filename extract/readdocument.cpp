#include "readdocument.h"

#include "bytestream.h"
#include "documentformat.h"
#include "legacy/legacyoffice.h"
#include "notreadable.h"
#include "odfreader.h"
#include "ooxmlreader.h"
#include "pdf/pdfreader.h"
#include "plaintextreader.h"
#include "rtfreader.h"
#include "wordmatcher.h"
#include "zipcontainer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

std::string firstBytes(int fd)
{
    std::string bytes(4096, '\0');
    ssize_t n;
    do {
        n = pread(fd, bytes.data(), bytes.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        throw NotReadable(std::string("cannot be read: ") + std::strerror(errno));
    bytes.resize(size_t(n));
    return bytes;
}

void readZip(int fd, WordMatcher &matcher)
{
    ZipContainer zip(fd);
    if (zip.has("[Content_Types].xml"))
        readOfficeOpenXml(zip, matcher);
    else if (zip.has("mimetype"))
        readOpenDocument(zip, matcher);
    else
        throw Unrecognised("a zip file that is no document");
}

// The 97-2003 formats and PDF are read from memory: their containers are addressed by offsets all
// over the file. A file larger than the cap is not read rather than taking the reader's memory.
std::string wholeFile(int fd)
{
    constexpr size_t cap = 128u << 20;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, off_t(bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw NotReadable(std::string("cannot be read: ") + std::strerror(errno));
        if (n == 0)
            return bytes;
        if (bytes.size() + size_t(n) > cap)
            throw NotReadable("too large");
        bytes.append(buffer, size_t(n));
    }
}

void readCompoundFile(int fd, WordMatcher &matcher)
{
    if (!legacy::readLegacyOffice(wholeFile(fd), matcher))
        throw Unrecognised("a compound file that is no document");
}

void readPdfFile(int fd, WordMatcher &matcher)
{
    pdf::readPdf(wholeFile(fd), matcher);
}

void read(int fd, WordMatcher &matcher)
{
    switch (sniffFormat(firstBytes(fd))) {
    case DocumentFormat::Zip: readZip(fd, matcher); break;
    case DocumentFormat::Rtf: {
        ByteStream bytes(fd);
        readRtf(bytes, matcher);
        break;
    }
    case DocumentFormat::Text: {
        ByteStream bytes(fd);
        readPlainText(bytes, matcher);
        break;
    }
    case DocumentFormat::CompoundFile: readCompoundFile(fd, matcher); break;
    case DocumentFormat::Pdf: readPdfFile(fd, matcher); break;
    case DocumentFormat::Unknown: throw Unrecognised("not a document of a known format");
    }
}

} // namespace

ReadResult readDocument(int fd, WordMatcher &matcher)
{
    matcher.reset();
    try {
        read(fd, matcher);
        matcher.finish();
        return {};
    } catch (const NotReadable &e) {
        return {ReadOutcome::NotReadable, e.what()};
    } catch (const Unrecognised &e) {
        return {ReadOutcome::Unrecognised, e.what()};
    } catch (const std::bad_alloc &) {
        return {ReadOutcome::NotReadable, "too large"};
    } catch (const std::exception &e) {
        return {ReadOutcome::NotReadable, std::string("damaged (") + e.what() + ")"};
    }
}
