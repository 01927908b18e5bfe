// orvendale-extract: reads documents for content search, isolated from the window's process.
//
// The window starts it with one end of a socket pair as descriptor 3. It sets its limits, shuts
// itself into its system call filter, and then answers each document handed over (see protocol.h)
// until the window closes the socket.
#include "contentcore/cacheddocument.h"
#include "contentcore/extractlimits.h"
#include "html/htmlreader.h"
#include "legacy/legacyoffice.h"
#include "mail/mailreader.h"
#include "contentcore/matchanswer.h"
#include "pdf/pdfreader.h"
#include "contentcore/protocol.h"
#include "readdocument.h"
#include "sandbox.h"
#include "contentcore/wordmatcher.h"

#include <expat.h>

#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace {

constexpr int Socket = 3;

struct Options {
    uint64_t memoryMiB = extractlimits::ReaderMemoryMiB;
    bool testFaults = false; // documents may ask the reader to fail (tests only)
};

Options parseOptions(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--memory-mib="))
            options.memoryMiB = std::strtoull(arg.c_str() + 13, nullptr, 10);
        else if (arg == "--test-faults")
            options.testFaults = true;
    }
    return options;
}

// Touches what would otherwise be set up lazily inside the filter (expat's hash salt, Qt's
// Unicode tables), so nothing of it meets a refused system call later.
// The PDF engine sets itself up on its first document (font and encoding tables), which may read
// files the filter would refuse later: a tiny page with text is read before it goes on.
void warmUpPdf()
{
    class Discard : public TextSink {
    public:
        void beginPlace(PlaceKind, int, std::string_view) override { }
        void text(std::string_view) override { }
        void endParagraph() override { }
        bool done() const override { return false; }
    } sink;
    static const char page[] = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                               "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                               "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Resources<</Font<</F1 4 0 R>>>>"
                               "/Contents 5 0 R>>endobj\n"
                               "4 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\n"
                               "5 0 obj<</Length 34>>stream\nBT /F1 12 Tf 20 100 Td (warm) Tj ET\nendstream endobj\n"
                               "trailer<</Root 1 0 R>>\n%%EOF\n";
    try {
        pdf::readPdf(std::string_view(page, sizeof page - 1), sink);
    } catch (const std::exception &) {
        // Only the set-up matters here.
    }
}

void warmUp()
{
    // First, before anything of GLib could log: the libraries' diagnostics would be writes.
    legacy::setUpLegacyOffice();
    pdf::setUpEngine();
    html::setUpParser();
    mail::setUpMail();
    // With TZ unset the C library looks at /etc/localtime again on every time conversion (libzip
    // converts each entry's time), which the filter refuses; a fixed zone is read once, here. The
    // reader shows no times, so the zone does not matter.
    setenv("TZ", "UTC", 1);
    tzset();
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_Parse(parser, "<a>b</a>", 8, XML_TRUE);
    XML_ParserFree(parser);
    (void)QString::fromUtf8("Straße").toCaseFolded().toUtf8();
    (void)WordMatcher::foldForMatching("Straße");
    warmUpPdf();
}

// The calls a test document can make the reader try ("ORVENDALE-TEST-FAULT:call:NAME\nARGUMENT"),
// each of which the filter must refuse. A call that is answered with an error lets the reading go
// on; one that got through makes the reader crash, which the test sees.
void tryCall(std::string_view name, const std::string &argument)
{
    static const std::map<std::string_view, std::function<bool(const std::string &)>> calls{
        {"write", [](const std::string &) { return write(STDERR_FILENO, "escaped\n", 8) == 8; }},
        {"socket", [](const std::string &) { return socket(AF_INET, SOCK_STREAM, 0) >= 0; }},
        {"send-elsewhere",
         [](const std::string &) {
             int pair[2];
             return socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0;
         }},
        {"fork", [](const std::string &) { return fork() >= 0; }},
        {"exec",
         [](const std::string &path) {
             char *const argv[] = {const_cast<char *>(path.c_str()), nullptr};
             execv(path.c_str(), argv);
             return false;
         }},
        {"kill", [](const std::string &) { return kill(1, 0) == 0; }},
        {"ptrace", [](const std::string &) { return ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0; }},
        {"unlink", [](const std::string &path) { return unlink(path.c_str()) == 0; }},
        {"mkdir", [](const std::string &path) { return mkdir(path.c_str(), 0700) == 0; }},
        {"executable memory",
         [](const std::string &) {
             return mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED;
         }},
        // Answered with an error: the reading goes on.
        {"open for writing",
         [](const std::string &path) { return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) >= 0; }},
        {"stat a path",
         [](const std::string &path) {
             struct stat status;
             return stat(path.c_str(), &status) == 0;
         }},
    };
    const auto call = calls.find(name);
    if (call != calls.end() && call->second(argument))
        __builtin_trap(); // got through the filter
}

// For the tests of the window's side: a document starting with one of these lines makes the reader
// crash, hang, or try what its filter forbids.
void actOnTestFault(int fd)
{
    char first[256] = {};
    const ssize_t n = pread(fd, first, sizeof first - 1, 0);
    if (n <= 0)
        return;
    const std::string_view line(first, size_t(n));
    if (line.starts_with("ORVENDALE-TEST-FAULT:crash"))
        __builtin_trap();
    if (line.starts_with("ORVENDALE-TEST-FAULT:hang")) {
        for (;;)
            asm volatile("");
    }
    if (line.starts_with("ORVENDALE-TEST-FAULT:call:")) {
        const std::string_view rest = line.substr(26);
        const size_t end = rest.find('\n');
        const std::string_view name = rest.substr(0, end);
        std::string argument(end == std::string_view::npos ? std::string_view() : rest.substr(end + 1));
        argument = argument.substr(0, argument.find('\n'));
        tryCall(name, argument);
    }
    if (line.starts_with("ORVENDALE-TEST-FAULT:write:")) {
        std::string path(line.substr(27));
        path = path.substr(0, path.find('\n'));
        const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0)
            (void)!write(out, "escaped\n", 8);
        (void)!write(STDERR_FILENO, "escaped\n", 8); // ends the process under the filter
    }
}

extractprotocol::Answer answerFor(uint64_t id, const ReadResult &result, const WordMatcher &matcher)
{
    using extractprotocol::Status;
    if (result.outcome == ReadOutcome::Read) {
        extractprotocol::Answer answer = matchedAnswer(id, matcher);
        if (matcher.countPending())
            answer.hits = extractprotocol::HitsPending;
        return answer;
    }
    extractprotocol::Answer answer;
    answer.id = id;
    answer.status = result.outcome == ReadOutcome::NotReadable ? Status::NotReadable : Status::Unrecognised;
    answer.text = result.reason;
    return answer;
}

// After the answer, while recording: the document's text (or the lasting reason it could not be
// read) in pieces, and the end that says whether they make the whole document. False when the
// window is gone.
bool sendRecorded(uint64_t id, const ReadResult &result, const TextRecorder &recorder, bool whole)
{
    using namespace extractprotocol;
    std::string recorded;
    if (result.lasting && result.outcome == ReadOutcome::Read && whole && !recorder.gaveUp())
        recorded = encodeCachedDocument(recorder.document());
    else if (result.lasting && result.outcome == ReadOutcome::NotReadable)
        recorded = encodeCachedDocument(CachedDocument{{}, result.reason});
    for (size_t at = 0; at < recorded.size(); at += TextPieceBytes) {
        if (!sendMessage(Socket, encodeText(id, std::string_view(recorded).substr(at, TextPieceBytes))))
            return false;
    }
    return sendMessage(Socket, encodeTextEnd(id, !recorded.empty()));
}

int serve(const Options &options)
{
    std::unique_ptr<WordMatcher> matcher = std::make_unique<WordMatcher>(std::vector<std::string>{});
    bool record = false;
    // An empty query with recording asks for a document's text as it is, for the preview.
    bool preview = false;
    std::string message;
    for (;;) {
        int fd = -1;
        const ssize_t n = extractprotocol::receiveMessage(Socket, message, &fd);
        if (n <= 0)
            return n == 0 ? 0 : 1;
        std::vector<std::string> terms;
        uint64_t id = 0;
        extractprotocol::Reading reading = extractprotocol::Reading::Whole;
        if (extractprotocol::decodeQuery(message, terms, record)) {
            preview = record && terms.empty();
            matcher = std::make_unique<WordMatcher>(std::move(terms));
        } else if (fd < 0 || !extractprotocol::decodeDocument(message, id, reading)) {
            // Never read on with an older query (or none, which every document passes).
            return 1;
        } else {
            if (options.testFaults)
                actOnTestFault(fd);
            std::optional<TextRecorder> recorder;
            if (record)
                recorder.emplace(extractlimits::RecordedTextBytes);
            matcher->setStopAtFirstHit(reading == extractprotocol::Reading::UntilFirstHit);
            const ReadResult result = readDocument(fd, *matcher, recorder ? &*recorder : nullptr, preview);
            const auto answer = answerFor(id, result, *matcher);
            if (!extractprotocol::sendMessage(Socket, extractprotocol::encodeAnswer(answer)))
                return 1;
            if (recorder && !sendRecorded(id, result, *recorder, !matcher->countPending()))
                return 1;
        }
        if (fd >= 0)
            close(fd);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parseOptions(argc, argv);
    if (fcntl(Socket, F_GETFD) < 0) {
        std::fputs("orvendale-extract is started by Orvendale for content search; it takes no arguments.\n", stderr);
        return 2;
    }
    try {
        limitResources(options.memoryMiB);
        warmUp();
        enterSandbox(Socket, options.memoryMiB);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "orvendale-extract: %s\n", e.what());
        return 1;
    }
    return serve(options);
}
