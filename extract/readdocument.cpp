#include "readdocument.h"

#include "bytestream.h"
#include "contentcore/cacheddocument.h"
#include "documentformat.h"
#include "legacy/legacyoffice.h"
#include "notreadable.h"
#include "odfreader.h"
#include "ooxmlreader.h"
#include "pdf/pdfreader.h"
#include "plaintextreader.h"
#include "rtfreader.h"
#include "contentcore/wordmatcher.h"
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
        throw ReadFailure(std::string("cannot be read: ") + std::strerror(errno));
    bytes.resize(size_t(n));
    return bytes;
}

void readZip(int fd, TextSink &matcher)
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
            throw ReadFailure(std::string("cannot be read: ") + std::strerror(errno));
        if (n == 0)
            return bytes;
        if (bytes.size() + size_t(n) > cap)
            throw NotReadable("too large");
        bytes.append(buffer, size_t(n));
    }
}

void readCompoundFile(int fd, TextSink &matcher)
{
    if (!legacy::readLegacyOffice(wholeFile(fd), matcher))
        throw Unrecognised("a compound file that is no document");
}

void readPdfFile(int fd, TextSink &matcher)
{
    pdf::readPdf(wholeFile(fd), matcher);
}

void read(int fd, TextSink &matcher)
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

// Hands the text to the matcher and the recorder alike; satisfied only once the recorder has given
// up, so a recorded document is read whole, unless the matcher stops at the first hit: the whole
// reading that counts the places records the text then.
class RecordingSink : public TextSink {
public:
    RecordingSink(WordMatcher &matcher, TextRecorder &recorder)
        : m_matcher(matcher)
        , m_recorder(recorder)
    {
    }
    void beginPlace(PlaceKind kind, int number, std::string_view nameUtf8) override
    {
        m_matcher.beginPlace(kind, number, nameUtf8);
        m_recorder.beginPlace(kind, number, nameUtf8);
    }
    void text(std::string_view utf8) override
    {
        m_matcher.text(utf8);
        m_recorder.text(utf8);
    }
    void endParagraph() override
    {
        m_matcher.endParagraph();
        m_recorder.endParagraph();
    }
    bool done() const override { return m_matcher.done() && (m_recorder.gaveUp() || m_matcher.countPending()); }

private:
    WordMatcher &m_matcher;
    TextRecorder &m_recorder;
};

ReadResult readInto(int fd, TextSink &sink, WordMatcher &matcher)
{
    try {
        read(fd, sink);
        matcher.finish();
        return {};
    } catch (const ReadFailure &e) {
        return {ReadOutcome::NotReadable, e.what(), false};
    } catch (const NotReadable &e) {
        return {ReadOutcome::NotReadable, e.what()};
    } catch (const Unrecognised &e) {
        return {ReadOutcome::Unrecognised, e.what()};
    } catch (const std::bad_alloc &) {
        return {ReadOutcome::NotReadable, "too large", false};
    } catch (const std::exception &e) {
        return {ReadOutcome::NotReadable, std::string("damaged (") + e.what() + ")"};
    }
}

} // namespace

ReadResult readDocument(int fd, WordMatcher &matcher, TextRecorder *recorder)
{
    matcher.reset();
    if (!recorder)
        return readInto(fd, matcher, matcher);
    RecordingSink sink(matcher, *recorder);
    ReadResult result = readInto(fd, sink, matcher);
    if (result.outcome != ReadOutcome::Read && matcher.done()) {
        // Without recording the reading would have ended where the matcher was satisfied.
        matcher.finish();
        return {ReadOutcome::Read, {}, false};
    }
    return result;
}
