#include "content/contentsearch.h"
#include "content/cachewriter.h"
#include "content/documentopen.h"

#include "content/readerprogram.h"
#include "common/logging.h"
#include "common/queuedcall.h"
#include "content/textcache.h"
#include "content/textsignature.h"
#include "contentcore/extractlimits.h"
#include "contentcore/matchanswer.h"
#include "contentcore/protocol.h"
#include "contentcore/wordmatcher.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Answers travel to the window at most this often, or sooner when many have gathered.
constexpr auto BatchInterval = std::chrono::milliseconds(15);
constexpr int BatchSize = 512;
// A reader's recorded text of one document, encoded: the text it may record, and room for the
// places' numbers.
constexpr size_t MaxRecordedBytes = extractlimits::RecordedTextBytes + (4u << 20);
// Documents a reader holds: the one it reads and the next. A reader done with one starts on the
// next at once instead of waiting for the worker to be scheduled and to open the next file: on
// busy cores that wait left the readers idle a third of the time.
constexpr size_t DocumentsPerReader = 2;

ContentAnswer answerFrom(const extractprotocol::Answer &a)
{
    ContentAnswer answer;
    answer.id = a.id;
    switch (a.status) {
    case extractprotocol::Status::Hit: answer.outcome = ContentOutcome::Hit; break;
    case extractprotocol::Status::NoHit: answer.outcome = ContentOutcome::NoHit; break;
    case extractprotocol::Status::NotReadable: answer.outcome = ContentOutcome::NotReadable; break;
    case extractprotocol::Status::Unrecognised: answer.outcome = ContentOutcome::Unrecognised; break;
    }
    answer.text = QString::fromUtf8(a.text);
    answer.placeKind = a.placeKind;
    answer.placeNumber = a.placeNumber;
    answer.placeName = QString::fromUtf8(a.placeName);
    answer.hits = a.hits == extractprotocol::HitsPending ? ContentAnswer::HitsPending : a.hits;
    return answer;
}

// What a whole reading made to count a listed hit's places tells the list: the number, or that it
// could not be made (the document changed, failed or overran its time on the second reading).
ContentAnswer countFrom(const ContentAnswer &whole)
{
    ContentAnswer answer;
    answer.id = whole.id;
    answer.outcome = ContentOutcome::Hit;
    answer.countOnly = true;
    answer.hits = whole.outcome == ContentOutcome::Hit && whole.hits >= 0 ? whole.hits : ContentAnswer::HitsUnknown;
    return answer;
}

ContentAnswer notReadable(quint64 id, const QString &reason)
{
    ContentAnswer answer;
    answer.id = id;
    answer.outcome = ContentOutcome::NotReadable;
    answer.text = reason;
    return answer;
}

} // namespace

// The reader processes, kept between searches; a search's worker holds them while it runs, and a
// worker left behind keeps them (and ends them) once it ends.
struct ContentSearch::Readers {
    std::vector<std::unique_ptr<ReaderProcess>> list;
};

// What the window thread and the worker share: documents handed in, and the requests to finish or
// stop. The eventfd wakes the worker from its wait on the readers.
//
// A worker may wait in a request to a file system that has stopped answering (opening a document
// on a share). STOP then waits a moment for it and otherwise leaves it behind: `abandoned` says so,
// and `window` guards everything the worker reaches of the window's side (the search it reports
// to, the text cache and its writer), so that once it is set the worker never touches them again.
struct ContentSearch::Shared {
    std::mutex mutex;
    std::deque<ContentDocument> inbox;
    bool noMoreDocuments = false;
    std::atomic<bool> stopRequested{false};
    int wake = -1;

    std::mutex window;
    bool abandoned = false;
    std::condition_variable endedChanged;
    bool ended = false; // the worker has left its loop

    Shared() { wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }
    ~Shared() { close(wake); }
    void notify()
    {
        const uint64_t one = 1;
        (void)!write(wake, &one, sizeof one);
    }
};

// The worker: hands documents to idle readers, waits for answers, ends readers that overrun, and
// sends the answers to the window in batches.
class ContentSearch::Worker {
public:
    Worker(ContentSearch *search, quint64 run, std::shared_ptr<Shared> shared, std::shared_ptr<Readers> readers,
           ReaderSettings settings, int readerCount, int timeLimit, const ContentQuery &query, TextCache *cache,
           CacheWriter *writer)
        : m_search(search)
        , m_run(run)
        , m_shared(std::move(shared))
        , m_pool(std::move(readers))
        , m_readers(m_pool->list)
        , m_settings(std::move(settings))
        , m_timeLimit(timeLimit)
        , m_cache(cache)
        , m_writer(writer)
        , m_query(extractprotocol::encodeQuery(query.terms, cache != nullptr))
        , m_matcher(query.terms)
        , m_probe(query.terms)
    {
        m_readers.resize(size_t(std::max(readerCount, 1)));
        m_lanes.resize(m_readers.size());
    }

    void run()
    {
        pthread_setname_np(pthread_self(), "content search"); // as tools such as top show it
        m_lastBatch = Clock::now();
        while (!m_shared->stopRequested) {
            takeInbox();
            dispatch();
            if (m_pending.empty() && m_counts.empty() && m_inboxClosed && busyCount() == 0)
                break;
            wait();
            checkDeadlines();
            if (Clock::now() - m_lastBatch >= BatchInterval || m_batch.size() >= BatchSize)
                sendBatch();
        }
        const bool interrupted = m_shared->stopRequested;
        if (interrupted) {
            // Readers in the middle of a document would finish it first: end them instead.
            for (size_t i = 0; i < m_readers.size(); ++i) {
                if (!m_lanes[i].empty())
                    m_readers[i].reset();
            }
        }
        sendBatch();
        std::lock_guard lock(m_shared->window);
        m_shared->ended = true;
        m_shared->endedChanged.notify_all();
        if (m_shared->abandoned)
            return;
        ContentSearch *search = m_search;
        const quint64 run = m_run;
        postCall(search, [search, run] { search->workerEnded(run); });
    }

private:
    // A document handed to a reader, until its answer (and its recorded text) has come.
    struct Slot {
        ContentDocument document;
        bool counting = false;      // a whole reading to count the places of a hit already listed
        Clock::time_point deadline; // set once the reader starts on it
        // While recording: the answer has arrived, the document's text is on its way.
        bool answered = false;
        std::optional<FileIdentity> identity; // of the file handed over, for the cache
        // Kept as the pieces came: one string grown piece by piece cost more (copies into fresh
        // pages) than the reading it recorded. The writer joins them.
        std::vector<std::string> recorded;
        size_t recordedBytes = 0;
        bool overflowed = false;
    };

    int busyCount() const
    {
        int busy = 0;
        for (const std::deque<Slot> &lane : m_lanes)
            busy += lane.empty() ? 0 : 1;
        return busy;
    }

    void takeInbox()
    {
        std::lock_guard lock(m_shared->mutex);
        while (!m_shared->inbox.empty()) {
            m_pending.push_back(std::move(m_shared->inbox.front()));
            m_shared->inbox.pop_front();
        }
        m_inboxClosed = m_shared->noMoreDocuments;
    }

    // Documents not yet answered go first: a count only changes a number in a row already listed.
    // Every reader gets a document before any gets its next one.
    void dispatch()
    {
        const auto waiting = [this] { return !m_pending.empty() || !m_counts.empty(); };
        for (size_t depth = 1; depth <= DocumentsPerReader; ++depth) {
            for (size_t i = 0; i < m_readers.size() && waiting(); ++i) {
                while (m_lanes[i].size() < depth && waiting() && !m_shared->stopRequested) {
                    const bool counting = m_pending.empty();
                    std::deque<ContentDocument> &queue = counting ? m_counts : m_pending;
                    ContentDocument document = std::move(queue.front());
                    queue.pop_front();
                    if (!handOver(i, document, counting)) {
                        queue.push_front(std::move(document));
                        break;
                    }
                    // Documents answered from the cache come one after another here: the window
                    // still gets them in batches as they come.
                    if (Clock::now() - m_lastBatch >= BatchInterval || m_batch.size() >= BatchSize)
                        sendBatch();
                }
            }
        }
    }

    // Every answer goes through here: a hit whose count is pending is queued for a whole reading,
    // and the answer of such a reading becomes the count of the row already listed.
    void settle(const ContentDocument &document, bool counting, const ContentAnswer &answer)
    {
        if (counting) {
            m_batch.append(countFrom(answer));
            return;
        }
        if (answer.outcome == ContentOutcome::Hit && answer.hits == ContentAnswer::HitsPending)
            m_counts.push_back(document);
        m_batch.append(answer);
    }

    // Gives the document to reader i, starting the reader if needed; documents that cannot be
    // opened, that the cache answers, or that no reader can take, are answered here. The first
    // reading stops at the first hit; counting reads the document whole. False: reader i has ended
    // with documents in hand, and takes this one neither (its end is taken with its answers).
    bool handOver(size_t i, const ContentDocument &document, bool counting)
    {
        // Requests to the document's file system, which may wait: never under the window's lock.
        const OpenedDocument opened = openDocument(document.path);
        const int fd = opened.fd;
        const std::optional<FileIdentity> identity = fd >= 0 && m_cache ? TextCache::identify(fd)
                                                                        : std::optional<FileIdentity>();
        if (fd < 0) {
            // The user may no longer read it: the cache keeps none of its text either.
            if (opened.denied && opened.hasStatus && m_cache) {
                std::lock_guard lock(m_shared->window);
                if (!m_shared->abandoned)
                    m_cache->dropUnreadable(uint64_t(opened.status.st_dev), uint64_t(opened.status.st_ino));
            }
            settle(document, counting, notReadable(document.id, opened.reason));
            return true;
        }
        if (identity) {
            std::lock_guard lock(m_shared->window);
            if (m_shared->abandoned || answeredFromCache(document, counting, *identity)) {
                close(fd);
                return true;
            }
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!m_readers[i]) {
                QString error;
                m_readers[i] = ReaderProcess::start(m_settings, error);
                if (!m_readers[i]) {
                    close(fd);
                    settle(
                        document, counting,
                        notReadable(document.id, QStringLiteral("the reader program could not be started: ") + error));
                    return true;
                }
            }
            ReaderProcess &reader = *m_readers[i];
            bool sent = true;
            if (reader.query != m_run) {
                sent = reader.send(m_query);
                reader.query = m_run;
            }
            const auto reading = counting ? extractprotocol::Reading::Whole : extractprotocol::Reading::UntilFirstHit;
            if (sent && reader.send(extractprotocol::encodeDocument(document.id, reading), fd)) {
                close(fd);
                Slot slot;
                slot.document = document;
                slot.counting = counting;
                slot.identity = identity;
                m_lanes[i].push_back(std::move(slot));
                if (m_lanes[i].size() == 1)
                    startsReading(i);
                return true;
            }
            if (!m_lanes[i].empty()) {
                close(fd);
                return false;
            }
            // A reader that ended while idle (it was ended from outside): start a fresh one.
            m_readers[i].reset();
        }
        close(fd);
        settle(document, counting, notReadable(document.id, QStringLiteral("the reader program could not be started")));
        return true;
    }

    // Reader i starts on the first document of its lane: its time runs from now.
    void startsReading(size_t i)
    {
        m_lanes[i].front().deadline = Clock::now() + std::chrono::milliseconds(m_timeLimit);
    }

    // Reader i is done with its document (answer, and recorded text when that was asked for).
    void finishedReading(size_t i)
    {
        m_lanes[i].pop_front();
        if (!m_lanes[i].empty())
            startsReading(i);
    }

    // Reader i ended (it died, failed or overran): the document it was reading is answered with
    // the reason unless it was already, and the ones it had not started go to the other readers.
    void readerEnded(size_t i, const QString &reason)
    {
        m_readers[i].reset();
        std::deque<Slot> lane;
        lane.swap(m_lanes[i]);
        if (!lane.front().answered)
            settle(lane.front().document, lane.front().counting, notReadable(lane.front().document.id, reason));
        for (auto waiting = lane.rbegin(); waiting + 1 != lane.rend(); ++waiting)
            (waiting->counting ? m_counts : m_pending).push_front(std::move(waiting->document));
    }

    void wait()
    {
        std::vector<pollfd> fds{{m_shared->wake, POLLIN, 0}};
        std::vector<size_t> readerOf{SIZE_MAX};
        auto nearest = Clock::time_point::max();
        for (size_t i = 0; i < m_readers.size(); ++i) {
            if (m_lanes[i].empty())
                continue;
            fds.push_back({m_readers[i]->socket(), POLLIN, 0});
            readerOf.push_back(i);
            nearest = std::min(nearest, m_lanes[i].front().deadline);
        }
        if (!m_batch.isEmpty())
            nearest = std::min(nearest, m_lastBatch + BatchInterval);
        int timeout = -1;
        if (nearest != Clock::time_point::max()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nearest - Clock::now()).count();
            timeout = int(std::clamp<long long>(left + 1, 0, 60000));
        }
        if (poll(fds.data(), nfds_t(fds.size()), timeout) <= 0)
            return;
        if (fds[0].revents) {
            uint64_t count;
            (void)!read(m_shared->wake, &count, sizeof count);
        }
        for (size_t k = 1; k < fds.size(); ++k) {
            if (fds[k].revents)
                takeAnswer(readerOf[k]);
        }
    }

    // A document the cache holds is answered here as a reader would have answered the file: by
    // its summary alone when that rules the terms out, otherwise by matching its text.
    bool answeredFromCache(const ContentDocument &document, bool counting, const FileIdentity &identity)
    {
        const quint64 id = document.id;
        CachedDocument cached;
        const auto mayHold = [this](std::string_view summary) { return m_probe.mayHoldAll(summary); };
        switch (m_cache->lookup(identity, mayHold, cached)) {
        case TextCache::Found::Nothing: return false;
        case TextCache::Found::RuledOut: {
            ContentAnswer answer;
            answer.id = id;
            answer.outcome = ContentOutcome::NoHit;
            settle(document, counting, answer);
            return true;
        }
        case TextCache::Found::Text: break;
        }
        if (!cached.notReadable.empty()) {
            settle(document, counting, notReadable(id, QString::fromStdString(cached.notReadable)));
            return true;
        }
        m_matcher.reset();
        replayCachedDocument(cached, m_matcher);
        m_matcher.finish();
        settle(document, counting, answerFrom(matchedAnswer(id, m_matcher)));
        return true;
    }

    void takeAnswer(size_t i)
    {
        std::string message;
        int fd = -1;
        const ssize_t n = extractprotocol::receiveMessage(m_readers[i]->socket(), message, &fd);
        if (fd >= 0)
            close(fd);
        const bool answered = m_lanes[i].front().answered;
        if (n > 0 && (answered ? takeRecorded(i, message) : takeReadersAnswer(i, message)))
            return;
        if (n > 0 && noteRefusedCall(m_lanes[i].front(), message))
            return; // the reader's end follows
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // The reader died in the middle of the document (or said something it never says). After
        // the answer only the text for the cache is lost.
        readerEnded(i, m_readers[i]->endAfterReceive(n, errno));
    }

    // A reader names the system call its filter refused before it ends: the log says which, so that
    // a library's harmless habit that ends readers on benign documents is found at once.
    bool noteRefusedCall(const Slot &slot, const std::string &message)
    {
        uint32_t call = 0;
        std::string name;
        if (!extractprotocol::decodeRefused(message, call, name))
            return false;
        qCDebug(lcContent, "a reader was stopped by its filter: system call %u (%s), document %llu", call,
                name.empty() ? "unknown" : name.c_str(), static_cast<unsigned long long>(slot.document.id));
        return true;
    }

    bool takeReadersAnswer(size_t i, const std::string &message)
    {
        Slot &slot = m_lanes[i].front();
        extractprotocol::Answer answer;
        if (!extractprotocol::decodeAnswer(message, answer) || answer.id != slot.document.id)
            return false;
        // Only a first reading may leave the count open; a whole one that does is not believed.
        if (slot.counting && answer.hits == extractprotocol::HitsPending)
            answer.status = extractprotocol::Status::NotReadable;
        settle(slot.document, slot.counting, answerFrom(answer));
        if (m_cache)
            slot.answered = true; // the recorded text follows
        else
            finishedReading(i);
        return true;
    }

    // The pieces of a document's recorded text and their end, which frees the reader.
    bool takeRecorded(size_t i, const std::string &message)
    {
        Slot &slot = m_lanes[i].front();
        uint64_t id = 0;
        std::string_view piece;
        bool whole = false;
        if (extractprotocol::decodeText(message, id, piece) && id == slot.document.id) {
            // Never more than a reader may record, whatever a reader sends.
            slot.recordedBytes += piece.size();
            slot.overflowed = slot.overflowed || slot.recordedBytes > MaxRecordedBytes;
            if (slot.overflowed)
                std::vector<std::string>().swap(slot.recorded);
            else
                slot.recorded.emplace_back(piece);
            return true;
        }
        if (!extractprotocol::decodeTextEnd(message, id, whole) || id != slot.document.id)
            return false;
        // Decoded by the writer, after the search: every step here is a processor a reader waits for.
        if (whole && !slot.overflowed && slot.identity) {
            std::lock_guard lock(m_shared->window);
            if (!m_shared->abandoned)
                m_writer->store(*slot.identity, std::move(slot.recorded));
        }
        finishedReading(i);
        return true;
    }

    void checkDeadlines()
    {
        const auto now = Clock::now();
        for (size_t i = 0; i < m_readers.size(); ++i) {
            if (!m_lanes[i].empty() && now >= m_lanes[i].front().deadline)
                readerEnded(i, QStringLiteral("took longer than %1 s").arg(double(m_timeLimit) / 1000.0));
        }
    }

    void sendBatch()
    {
        m_lastBatch = Clock::now();
        if (m_batch.isEmpty())
            return;
        ContentSearch *search = m_search;
        const quint64 run = m_run;
        QList<ContentAnswer> batch;
        batch.swap(m_batch);
        std::lock_guard lock(m_shared->window);
        if (!m_shared->abandoned)
            postCall(search, [search, run, batch] { search->takeAnswers(run, batch); });
    }

    ContentSearch *const m_search;
    const quint64 m_run;
    const std::shared_ptr<Shared> m_shared;
    const std::shared_ptr<Readers> m_pool;
    std::vector<std::unique_ptr<ReaderProcess>> &m_readers; // m_pool's
    const ReaderSettings m_settings;
    const int m_timeLimit;
    TextCache *const m_cache;    // null: none, or switched off for this search
    CacheWriter *const m_writer; // stores into m_cache, when that is set
    const std::string m_query;
    WordMatcher m_matcher;                 // for documents answered from the cache
    const textsignature::Probe m_probe;    // rules documents out by their summary
    std::vector<std::deque<Slot>> m_lanes; // each reader's documents, the one it reads first
    std::deque<ContentDocument> m_pending;
    std::deque<ContentDocument> m_counts; // hits listed at their first place, to be read whole
    bool m_inboxClosed = false;
    QList<ContentAnswer> m_batch;
    Clock::time_point m_lastBatch;
};

ContentSearch::ContentSearch(QObject *parent)
    : QObject(parent)
    , m_readerCount(std::max(1, QThread::idealThreadCount()))
    , m_readers(std::make_shared<Readers>())
{
    m_settings.program = QFile::encodeName(readerProgramPath());
    m_idle.setSingleShot(true);
    m_idle.setInterval(30000);
    connect(&m_idle, &QTimer::timeout, this, &ContentSearch::endReaders);
}

ContentSearch::~ContentSearch()
{
    stop();
    endReaders();
}

void ContentSearch::setReaderProgram(const QString &path)
{
    m_settings.program = QFile::encodeName(path);
}

void ContentSearch::setReaderCount(int count)
{
    m_readerCount = std::max(1, count);
}

void ContentSearch::setTimeLimit(int milliseconds)
{
    m_timeLimit = std::max(1, milliseconds);
}

void ContentSearch::setIdleTimeout(int milliseconds)
{
    m_idle.setInterval(milliseconds);
}

void ContentSearch::setReaderMemory(quint64 mebibytes)
{
    m_settings.memoryMiB = mebibytes;
}

void ContentSearch::setTestFaults(bool on)
{
    m_settings.testFaults = on;
}

void ContentSearch::setTextCache(TextCache *cache)
{
    if (cache == m_cache)
        return;
    stop(); // the writer goes with the cache it writes to
    m_writer.reset();
    m_cache = cache;
    if (cache)
        m_writer = std::make_unique<CacheWriter>(cache);
}

void ContentSearch::flushTextCache()
{
    if (m_writer)
        m_writer->flush();
}

int ContentSearch::readerCount() const
{
    if (m_running)
        return m_readerCount; // the worker's; not read from this thread meanwhile
    int alive = 0;
    for (const auto &reader : m_readers->list)
        alive += reader ? 1 : 0;
    return alive;
}

void ContentSearch::start(const ContentQuery &query)
{
    stop();
    m_idle.stop();
    ++m_run;
    m_running = true;
    m_added = 0;
    m_answered = 0;
    m_shared = std::make_shared<Shared>();
    TextCache *cache = m_cache && m_cache->isEnabled() ? m_cache : nullptr;
    if (cache)
        m_writer->setHeld(true);
    auto worker = std::make_shared<Worker>(this, m_run, m_shared, m_readers, m_settings, m_readerCount, m_timeLimit,
                                           query, cache, m_writer.get());
    m_thread = std::thread([worker] { worker->run(); });
}

void ContentSearch::add(const QList<ContentDocument> &documents)
{
    if (!m_running || documents.isEmpty())
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->inbox.insert(m_shared->inbox.end(), documents.begin(), documents.end());
    }
    m_added += documents.size();
    m_shared->notify();
}

void ContentSearch::finishAdding()
{
    if (!m_running)
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->noMoreDocuments = true;
    }
    m_shared->notify();
}

void ContentSearch::stop()
{
    if (!m_running)
        return;
    m_shared->stopRequested = true;
    m_shared->notify();
    if (workerEndsSoon())
        joinWorker();
    else
        leaveWorkerBehind();
    m_running = false;
    ++m_run; // answers and the end already on their way belong to a search that is over
    if (m_writer)
        m_writer->setHeld(false);
    m_idle.start();
    emit finished(true);
}

void ContentSearch::takeAnswers(quint64 run, const QList<ContentAnswer> &answers)
{
    if (run != m_run)
        return;
    for (const ContentAnswer &answer : answers)
        m_answered += answer.countOnly ? 0 : 1;
    emit answered(answers);
}

void ContentSearch::workerEnded(quint64 run)
{
    if (run != m_run)
        return;
    joinWorker();
    m_running = false;
    if (m_writer)
        m_writer->setHeld(false);
    m_idle.start();
    emit finished(false);
}

// A worker notices a stop within a few milliseconds unless a request of its own waits.
bool ContentSearch::workerEndsSoon()
{
    std::unique_lock lock(m_shared->window);
    return m_shared->endedChanged.wait_for(lock, std::chrono::milliseconds(StuckWorkerMillis),
                                           [this] { return m_shared->ended; });
}

// The worker waits in a request that may never return: it is left to end on its own, with the
// readers it holds, and the next search starts others.
void ContentSearch::leaveWorkerBehind()
{
    {
        std::lock_guard lock(m_shared->window);
        m_shared->abandoned = true;
    }
    m_thread.detach();
    m_readers = std::make_shared<Readers>();
}

void ContentSearch::joinWorker()
{
    if (m_thread.joinable())
        m_thread.join();
}

void ContentSearch::endReaders()
{
    if (m_running)
        return;
    m_readers->list.clear();
}
