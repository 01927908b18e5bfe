/*
 * Picks a document's reader from its first bytes, runs it, and turns whatever it throws into a
 * ReadResult. readInput is the single dispatch, also used for members of containers. readDocument
 * resets the matcher and reads the descriptor. With a recorder, the text goes through
 * RecordingSink to the matcher and the recorder alike. A NestingBudget per document collects the
 * members passed over; these make the document not readable only when the matcher has not found
 * all its words.
 */
#include "readdocument.h"

#include "archive/archivereader.h"
#include "bytestream.h"
#include "documentinput.h"
#include "epub/epubreader.h"
#include "html/htmlreader.h"
#include "mail/mailreader.h"
#include "mail/outlookmessage.h"
#include "nesting.h"
#include "readinput.h"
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
#include <functional>
#include <optional>
#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

// The checks run in a fixed order: a content types part means Office Open XML, then EPUB, then a
// mimetype member means OpenDocument. Any other zip is read as an archive of members.
void readZip(const DocumentInput &input, TextSink &sink, NestingBudget &budget)
{
    // The optional lets the container be built in place from either the bytes in memory or the
    // descriptor.
    std::optional<ZipContainer> zip;
    if (input.inMemory())
        zip.emplace(input.bytes());
    else
        zip.emplace(input.fd());
    if (zip->has("[Content_Types].xml"))
        readOfficeOpenXml(*zip, sink);
    else if (epub::isEpub(*zip))
        epub::readEpub(*zip, sink);
    else if (zip->has("mimetype"))
        readOpenDocument(*zip, sink);
    else
        archives::readArchive(input, sink, budget);
}

void readCompoundFile(const DocumentInput &input, TextSink &sink, NestingBudget &budget)
{
    // storage stays in scope while bytes is used, as the returned view may point into it.
    std::string storage;
    const std::string_view bytes = input.whole(storage);
    // An Outlook message is tried only when the legacy Office reader declines the bytes.
    if (!legacy::readLegacyOffice(bytes, sink) && !mail::readOutlookMessage(bytes, sink, budget))
        throw Unrecognised("a compound file that is no document");
}

// The ByteStream lives only for the call, so the reader must not keep it.
void readStreamed(const DocumentInput &input, const std::function<void(ByteStream &)> &reader)
{
    if (input.inMemory()) {
        ByteStream bytes(input.bytes());
        reader(bytes);
    } else {
        ByteStream bytes(input.fd());
        reader(bytes);
    }
}

} // namespace

void readInput(const DocumentInput &input, TextSink &sink, NestingBudget &budget)
{
    // Only the first bytes are sniffed; every reader then takes the input from its start.
    switch (sniffFormat(input.firstBytes())) {
    case DocumentFormat::Zip: readZip(input, sink, budget); break;
    case DocumentFormat::Rtf: readStreamed(input, [&](ByteStream &bytes) { readRtf(bytes, sink); }); break;
    case DocumentFormat::Text: readStreamed(input, [&](ByteStream &bytes) { readPlainText(bytes, sink); }); break;
    case DocumentFormat::Html: readStreamed(input, [&](ByteStream &bytes) { html::readHtml(bytes, sink); }); break;
    case DocumentFormat::Message: mail::readMail(input, false, sink, budget); break;
    case DocumentFormat::Mailbox: mail::readMail(input, true, sink, budget); break;
    case DocumentFormat::CompoundFile: readCompoundFile(input, sink, budget); break;
    case DocumentFormat::Archive: archives::readArchive(input, sink, budget); break;
    case DocumentFormat::Pdf: {
        std::string storage;
        // readPdf needs its bytes valid while reading, and storage is in scope for the whole call.
        pdf::readPdf(input.whole(storage), sink);
        break;
    }
    case DocumentFormat::Unknown: throw Unrecognised("not a document of a known format");
    }
}

namespace {

void read(int fd, TextSink &sink, const WordMatcher &matcher)
{
    // A fresh budget per document, so members passed over in one document never count for another.
    NestingBudget budget;
    readInput(DocumentInput::descriptor(fd), sink, budget);
    // A file whose words were not all found may hold them in a member that could not be read.
    if (!budget.passedOver().empty() && !matcher.allFound())
        throw NotReadable(budget.passedOver());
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
    // Without a recorder that has given up, a satisfied matcher alone does not end the reading.
    bool done() const override { return m_matcher.done() && (m_recorder.gaveUp() || m_matcher.countPending()); }

private:
    WordMatcher &m_matcher;
    TextRecorder &m_recorder;
};

ReadResult readInto(int fd, TextSink &sink, WordMatcher &matcher)
{
    // ReadFailure and bad_alloc give answers that are not lasting. NotReadable and Unrecognised
    // keep their reasons. Any other std::exception is reported as damaged, with its message.
    try {
        read(fd, sink, matcher);
        // finish is reached only after a reading that threw nothing.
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

ReadResult readDocument(int fd, WordMatcher &matcher, TextRecorder *recorder, bool ownOutcome)
{
    matcher.reset();
    // Without a recorder the matcher is its own sink.
    if (!recorder)
        return readInto(fd, matcher, matcher);
    RecordingSink sink(matcher, *recorder);
    ReadResult result = readInto(fd, sink, matcher);
    // With ownOutcome the failure is answered as it is, even when the matcher was satisfied.
    if (result.outcome != ReadOutcome::Read && matcher.done() && !ownOutcome) {
        // Without recording the reading would have ended where the matcher was satisfied.
        matcher.finish();
        return {ReadOutcome::Read, {}, false};
    }
    return result;
}
