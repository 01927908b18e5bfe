#include "content/previewsource.h"
#include "content/documentopen.h"
#include "content/readerprogram.h"
#include "content/textcache.h"

#include "common/queuedcall.h"
#include "contentcore/extractlimits.h"
#include "contentcore/protocol.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A reader's recorded text of one document, encoded: the text it may record, and room for the
// places' numbers.
constexpr size_t MaxRecordedBytes = extractlimits::RecordedTextBytes + (4u << 20);
// How long the window waits for the preview's thread to end before leaving it behind in a request
// that does not return (a share that stopped answering).
constexpr auto StuckWorker = std::chrono::milliseconds(60);

PreviewText notReadable(const QString &reason)
{
    PreviewText text;
    text.outcome = PreviewText::Outcome::NotReadable;
    text.reason = reason;
    return text;
}

PreviewText textOf(CachedDocument &&document, bool fromCache)
{
    if (!document.notReadable.empty())
        return notReadable(QString::fromStdString(document.notReadable));
    PreviewText text;
    text.outcome = PreviewText::Outcome::Text;
    text.document = std::move(document);
    text.fromCache = fromCache;
    return text;
}

class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

// What the window's thread and the preview's thread share. The eventfd wakes the worker for a new
// request, or to end. `window` guards what the worker reaches of the window's side (the source it
// answers to and the text cache): once `abandoned` is set it never touches them again.
struct PreviewSource::Shared {
    struct Request {
        quint64 number = 0;
        QByteArray path;
    };

    std::mutex mutex;
    std::optional<Request> next;
    bool ending = false;
    ReaderSettings settings;
    int timeLimit = 30000;
    int idleTimeout = 30000;
    std::atomic<quint64> latest{0}; // the request that counts; any other is dropped
    std::atomic<bool> readerAlive{false};
    int wake = -1;

    std::mutex window;
    PreviewSource *source = nullptr;
    TextCache *cache = nullptr;
    bool abandoned = false;
    std::condition_variable endedChanged;
    bool ended = false;

    Shared() { wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }
    ~Shared() { ::close(wake); }
    void notify()
    {
        const uint64_t one = 1;
        (void)!::write(wake, &one, sizeof one);
    }
    void drainWake()
    {
        uint64_t count;
        (void)!::read(wake, &count, sizeof count);
    }
};

// Takes the latest request, reads it (from the cache or with its reader) and answers it unless a
// newer one came meanwhile.
class PreviewSource::Worker {
public:
    explicit Worker(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
    }

    void run()
    {
        pthread_setname_np(pthread_self(), "preview"); // as tools such as top show it
        for (;;) {
            std::optional<Shared::Request> request;
            {
                std::lock_guard lock(m_shared->mutex);
                if (m_shared->ending)
                    break;
                request.swap(m_shared->next);
                m_settings = m_shared->settings;
                m_timeLimit = m_shared->timeLimit;
                m_idleTimeout = m_shared->idleTimeout;
            }
            if (request)
                serve(*request);
            else
                waitForRequest();
        }
        endReaders();
        std::lock_guard lock(m_shared->window);
        m_shared->ended = true;
        m_shared->endedChanged.notify_all();
    }

private:
    bool superseded(quint64 number) const { return m_shared->latest.load() != number; }

    // Sleeps until a request comes; a reader idle for its timeout meanwhile ends.
    void waitForRequest()
    {
        pollfd wake{m_shared->wake, POLLIN, 0};
        if (::poll(&wake, 1, m_reader || m_spare ? m_idleTimeout : -1) == 0)
            endReaders();
        m_shared->drainWake();
    }

    void serve(const Shared::Request &request)
    {
        std::optional<PreviewText> text = read(request);
        if (!text || superseded(request.number))
            return;
        std::lock_guard lock(m_shared->window);
        if (m_shared->abandoned)
            return;
        PreviewSource *source = m_shared->source;
        const quint64 number = request.number;
        postCall(source, [source, number, text = std::move(*text)] { source->deliver(number, text); });
    }

    // Nothing: superseded, or the window is gone.
    std::optional<PreviewText> read(const Shared::Request &request)
    {
        const OpenedDocument opened = openDocument(request.path);
        if (opened.fd < 0) {
            if (opened.hasStatus && !S_ISREG(opened.status.st_mode))
                return PreviewText{};
            return notReadable(opened.reason);
        }
        const Descriptor fd(opened.fd);
        std::optional<FileIdentity> identity;
        {
            std::lock_guard lock(m_shared->window);
            if (m_shared->abandoned)
                return std::nullopt;
            if (m_shared->cache && m_shared->cache->isEnabled())
                identity = TextCache::identify(fd.get());
            CachedDocument cached;
            const auto wanted = [](std::string_view) { return true; };
            if (identity && m_shared->cache->lookup(*identity, wanted, cached) == TextCache::Found::Text)
                return textOf(std::move(cached), true);
        }
        return readWithReader(request.number, fd.get());
    }

    // Hands the document to the reader, which reads it whole and records its text whatever it
    // holds (the query it has is empty).
    std::optional<PreviewText> readWithReader(quint64 number, int fd)
    {
        for (int attempt = 0;; ++attempt) {
            if (!m_reader) {
                QString error;
                m_reader = m_spare ? std::move(m_spare) : ReaderProcess::start(m_settings, error);
                m_shared->readerAlive = m_reader != nullptr;
                if (!m_reader)
                    return notReadable(QStringLiteral("the reader program could not be started: ") + error);
            }
            // The user moves through documents faster than they are read: the next reader is
            // ready (warmed up) by the time this one is ended.
            if (m_browsing && !m_spare) {
                QString error;
                m_spare = ReaderProcess::start(m_settings, error);
            }
            const bool queried = m_reader->query == 1 || m_reader->send(extractprotocol::encodeQuery({}, true));
            m_reader->query = 1;
            if (queried && m_reader->send(extractprotocol::encodeDocument(number), fd))
                break;
            // A reader that ended while idle: start a fresh one.
            endReader();
            if (attempt == 1)
                return notReadable(QStringLiteral("the reader program could not be started"));
        }
        return takeReading(number);
    }

    std::optional<PreviewText> takeReading(quint64 number)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeLimit);
        std::optional<extractprotocol::Answer> answer;
        std::string recorded;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                endReader();
                return notReadable(QStringLiteral("took longer than %1 s").arg(double(m_timeLimit) / 1000.0));
            }
            pollfd fds[2] = {{m_shared->wake, POLLIN, 0}, {m_reader->socket(), POLLIN, 0}};
            if (::poll(fds, 2, int(std::min<long long>(left + 1, 60000))) <= 0)
                continue;
            if (fds[0].revents) {
                m_shared->drainWake();
                if (superseded(number) || endingSoon()) {
                    endReader(); // it may be in the middle of a document that never ends
                    m_browsing = true;
                    return std::nullopt;
                }
            }
            if (!fds[1].revents)
                continue;
            std::string message;
            int passed = -1;
            const ssize_t n = extractprotocol::receiveMessage(m_reader->socket(), message, &passed);
            if (passed >= 0)
                ::close(passed);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n > 0 && !answer) {
                extractprotocol::Answer a;
                if (extractprotocol::decodeAnswer(message, a) && a.id == number) {
                    answer = a;
                    continue;
                }
            }
            uint64_t id = 0;
            std::string piece;
            bool whole = false;
            if (n > 0 && answer && extractprotocol::decodeText(message, id, piece) && id == number) {
                if (recorded.size() + piece.size() <= MaxRecordedBytes)
                    recorded += piece;
                continue;
            }
            if (n > 0 && answer && extractprotocol::decodeTextEnd(message, id, whole) && id == number)
                return finished(*answer, whole, recorded);
            uint32_t call = 0;
            std::string name;
            if (n > 0 && extractprotocol::decodeRefused(message, call, name))
                continue; // the reader's end follows, with the reason for the user
            // The reader died (or said something it never says).
            const QString reason = m_reader->endAfterReceive(n, errno);
            endReader();
            return notReadable(reason);
        }
    }

    static PreviewText finished(const extractprotocol::Answer &answer, bool whole, const std::string &recorded)
    {
        using extractprotocol::Status;
        if (answer.status == Status::Unrecognised)
            return PreviewText{};
        if (answer.status == Status::NotReadable)
            return notReadable(QString::fromStdString(answer.text));
        CachedDocument document;
        if (!whole || !extractprotocol::decodeCachedDocument(recorded, document))
            return notReadable(
                QStringLiteral("more text than a preview shows (%1 MiB)").arg(extractlimits::RecordedTextBytes >> 20));
        return textOf(std::move(document), false);
    }

    bool endingSoon()
    {
        std::lock_guard lock(m_shared->mutex);
        return m_shared->ending;
    }

    void endReader()
    {
        m_reader.reset();
        m_shared->readerAlive = m_spare != nullptr;
    }

    void endReaders()
    {
        m_spare.reset();
        m_browsing = false;
        endReader();
    }

    const std::shared_ptr<Shared> m_shared;
    std::unique_ptr<ReaderProcess> m_reader;
    std::unique_ptr<ReaderProcess> m_spare; // started ahead while the user moves on quickly
    bool m_browsing = false;                // a reading was ended because the user moved on
    ReaderSettings m_settings;
    int m_timeLimit = 30000;
    int m_idleTimeout = 30000;
};

PreviewSource::PreviewSource(QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
    m_shared->source = this;
    m_shared->settings.program = QFile::encodeName(readerProgramPath());
    auto worker = std::make_shared<Worker>(m_shared);
    m_thread = std::thread([worker] { worker->run(); });
}

PreviewSource::~PreviewSource()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->ending = true;
        m_shared->next.reset();
    }
    m_shared->latest = 0;
    m_shared->notify();
    std::unique_lock lock(m_shared->window);
    if (m_shared->endedChanged.wait_for(lock, StuckWorker, [this] { return m_shared->ended; })) {
        lock.unlock();
        m_thread.join();
        return;
    }
    // Waiting in a request that may never return: it ends on its own and reports nothing.
    m_shared->abandoned = true;
    m_thread.detach();
}

void PreviewSource::setReaderProgram(const QString &path)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->settings.program = QFile::encodeName(path);
}

void PreviewSource::setTimeLimit(int milliseconds)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->timeLimit = std::max(1, milliseconds);
}

void PreviewSource::setReaderMemory(quint64 mebibytes)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->settings.memoryMiB = mebibytes;
}

void PreviewSource::setIdleTimeout(int milliseconds)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->idleTimeout = std::max(1, milliseconds);
}

void PreviewSource::setTestFaults(bool on)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->settings.testFaults = on;
}

void PreviewSource::setTextCache(TextCache *cache)
{
    std::lock_guard lock(m_shared->window);
    m_shared->cache = cache;
}

quint64 PreviewSource::request(const QByteArray &path)
{
    const quint64 number = ++m_latest;
    m_shared->latest = number; // before the worker can take it: an answer to it must count
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->next = Shared::Request{number, path};
    }
    m_shared->notify();
    return number;
}

void PreviewSource::cancel()
{
    const quint64 number = ++m_latest;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->next.reset();
    }
    m_shared->latest = number;
    m_shared->notify();
}

bool PreviewSource::readerRunning() const
{
    return m_shared->readerAlive;
}

void PreviewSource::deliver(quint64 number, const PreviewText &text)
{
    if (number == m_latest)
        emit textReady(number, text);
}
