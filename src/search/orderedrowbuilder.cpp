#include "search/orderedrowbuilder.h"
#include "search/folderlisting.h"
#include "search/threadtimes.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {
constexpr std::size_t kChunkFiles = 256;
// Chunks waiting for a helper before the walk builds the oldest itself: enough that the helper never
// runs dry while the walk is busy building, few enough that both cores share the work.
constexpr std::size_t kHelperBacklog = 4;
constexpr std::size_t kMaxInFlight = 32; // chunks dispatched but not yet taken
// While queries wait, the walk runs further ahead of the rows, counted in files: folders on a share
// are often small, and dozens of helpers need files enough to keep their queries in flight.
constexpr std::size_t kMaxInFlightFilesWaiting = 8192;
constexpr std::size_t kMaxInFlightChunksWaiting = 2048;

// Subfolders read ahead or waiting to be, each holding a handle once read: far below the usual
// open-file limit.
constexpr std::size_t kMaxReadAhead = 128;

// Helpers allowed before any query was measured.
constexpr std::size_t kFirstHelperLimit = 8;
// A walk waiting for rows looks at the stop request this often.
constexpr auto kStopLook = std::chrono::milliseconds(5);
// Queries are measured over this many files: a whole chunk, or files taken one at a time.
constexpr std::size_t kSampleFiles = 16;
// Queries that waited this many times as long as they kept the processor busy, and at least this
// long each, wait for a far side (a network share): a waiting helper costs the processors nothing.
constexpr double kFarAwayWaitRatio = 8;
constexpr std::int64_t kFarAwayNanosPerFile = 50'000;

} // namespace

long OrderedRowBuilder::voluntarySwitches()
{
    return threadTimes().switches;
}

// A folder's own descriptor, kept open while any of its chunks waits or is being built.
struct OrderedRowBuilder::Folder {
    int fd = -1;
    WalkFolderPath path;
    ~Folder()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

struct OrderedRowBuilder::Chunk {
    std::shared_ptr<Folder> folder;
    std::string names;                                          // the file names, each ended by a zero byte
    std::vector<std::pair<std::size_t, unsigned char>> entries; // offset into names, entry type
    std::size_t files = 0;                                      // entries.size() when dispatched
    QList<ResultRow> rows;
    // Where builders put their rows while several share the chunk (rows is then sized up front).
    ResultRow *places = nullptr;
    // Guarded by the mutex: files handed to builders, and files built.
    std::size_t claimed = 0;
    std::size_t built = 0;
    bool done() const { return built == files; }
};

// Files of one chunk, [begin, end), taken by one builder.
struct OrderedRowBuilder::Claim {
    std::shared_ptr<Chunk> chunk;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool whole() const { return begin == 0 && end == chunk->files; }
};

// A subfolder to read ahead of the walk, and then what was read.
struct OrderedRowBuilder::ReadAheadSlot {
    enum class State { Queued, Reading, Ready };
    std::shared_ptr<Folder> parent; // the handle of the folder above, shared by its subfolders
    QByteArray name;
    QByteArray path; // the folder's path and the name: how the walk asks for it
    State state = State::Queued;
    std::shared_ptr<ListedFolder> listed;
};

// What the walk and the helpers share. Helpers hold it as long as they run, so a helper left in a
// query by an abandoned builder finds it (and its chunk) still there when the query returns.
struct OrderedRowBuilder::Shared : std::enable_shared_from_this<Shared> {
    Shared(BuildRow buildRow, std::size_t helpersAtMost, StopRequested stop)
        : build(std::move(buildRow))
        , maxHelpers(std::max<std::size_t>(1, helpersAtMost))
        , stopRequested(std::move(stop))
        , helperLimit(std::min(kFirstHelperLimit, maxHelpers))
    {
    }

    const BuildRow build;
    const std::size_t maxHelpers;
    const StopRequested stopRequested;

    // Building rows or reading folders waited when last sampled: more helpers, one file each, the
    // walk keeps listing, and folders are read ahead.
    std::atomic<bool> rowsWaited{false};
    static constexpr int kWaitCredit = 16;
    std::atomic<int> walkWaited{0}; // samples left before the walk counts as not waiting
    // Until the walk has looked, the processors count as busy: no helper joins on a guess.
    std::atomic<bool> processorsBusy{true};
    std::atomic<bool> farAway{false};
    // As many helpers as keep one processor busy: a query that waits nine times as long as it works
    // leaves room for nine at once. Sized from the measured queries, never above maxHelpers.
    std::atomic<std::size_t> helperLimit;
    std::atomic<bool> abandoned{false};

    std::mutex mutex;                         // guards everything below and each chunk's counts
    std::condition_variable work;             // helpers wait for files
    std::condition_variable finished;         // the walk waits for the oldest chunk
    std::deque<std::shared_ptr<Chunk>> queue; // chunks with files no builder has taken yet
    // Subfolders to read ahead, wanted soonest first; helpers take them before any file, as the
    // walk waits for them while the files may wait behind it.
    std::deque<std::shared_ptr<ReadAheadSlot>> readAheadQueue;
    QHash<QByteArray, std::shared_ptr<ReadAheadSlot>> readAheadSlots; // queued, being read or ready
    // Started by the builder (on the walk's thread) and joined there when it goes, unless the search
    // stops: then they are left behind, each holding this state, and end on their own.
    std::vector<std::thread> helpers;
    std::size_t runningHelpers = 0; // helpers that have not left their loop yet
    std::size_t idleHelpers = 0;
    bool walkWaiting = false;
    bool quit = false;

    bool diskBound() const
    {
        const bool waited = rowsWaited.load(std::memory_order_relaxed)
                            || walkWaited.load(std::memory_order_relaxed) > 0;
        return waited && (!processorsBusy.load(std::memory_order_relaxed) || farAway.load(std::memory_order_relaxed));
    }
    bool stopping() const { return abandoned.load(std::memory_order_relaxed) || (stopRequested && stopRequested()); }

    Claim claim();
    std::size_t buildClaim(const Claim &claim);
    void finishClaim(const Claim &claim, std::size_t built);
    bool buildQueued(std::unique_lock<std::mutex> &lock);
    void waitForOldest(std::unique_lock<std::mutex> &lock, const Chunk &oldest);
    void abandonLocked();
    void wakeHelpers(std::size_t files);
    void readQueuedFolder(std::unique_lock<std::mutex> &lock);
    void handBack(const std::shared_ptr<Chunk> &chunk, std::size_t first);
    void noteSample(std::size_t files, const ThreadTimes &spent);
    void startHelper();
    void waitForHelpers(std::unique_lock<std::mutex> &lock);
    static void helperLoop(const std::shared_ptr<Shared> &shared);
    void helperRound(std::unique_lock<std::mutex> &lock);
};

// With the mutex held: the next files of the oldest chunk that has files left. While the processors
// are the limit the builder takes the whole rest; while queries wait, one file, so that every helper
// has a query of its own in flight.
OrderedRowBuilder::Claim OrderedRowBuilder::Shared::claim()
{
    Chunk &chunk = *queue.front();
    const std::size_t left = chunk.files - chunk.claimed;
    const std::size_t take = diskBound() ? 1 : left;
    if (chunk.claimed == 0 && take < left) { // shared by several builders: room for every row first
        chunk.rows.resize(qsizetype(chunk.files));
        chunk.places = chunk.rows.data();
    }
    Claim claim{queue.front(), chunk.claimed, chunk.claimed + take};
    chunk.claimed += take;
    if (chunk.claimed == chunk.files)
        queue.pop_front();
    return claim;
}

// Builds the claimed rows (without the mutex) until done or the search stops; how many were built.
// Whole chunks are measured one in four (each thread's first among them) over their first files,
// small ones summed with the next until there are enough; files taken one at a time are measured
// always (a query then waits far longer than measuring costs). Only time spent building counts, not
// the time a helper waited for work between its claims.
std::size_t OrderedRowBuilder::Shared::buildClaim(const Claim &claim)
{
    Chunk &chunk = *claim.chunk;
    const bool whole = claim.whole();
    const std::size_t count = claim.end - claim.begin;
    thread_local unsigned sinceSample = 3;
    const bool sample = !whole || ++sinceSample >= 4;
    ThreadTimes before = sample ? threadTimes() : ThreadTimes();
    thread_local std::size_t gatheredFiles = 0;
    thread_local ThreadTimes gathered;
    // Adds the files built since `before`; true once enough files were measured and noted.
    const auto gather = [&](std::size_t files) {
        const ThreadTimes after = threadTimes();
        gatheredFiles += files;
        gathered.switches += after.switches - before.switches;
        gathered.cpuNanos += after.cpuNanos - before.cpuNanos;
        gathered.wallNanos += after.wallNanos - before.wallNanos;
        before = after;
        if (gatheredFiles < kSampleFiles)
            return false;
        sinceSample = 0;
        noteSample(gatheredFiles, gathered);
        gatheredFiles = 0;
        gathered = ThreadTimes();
        return true;
    };

    std::size_t i = claim.begin;
    if (!whole) {
        for (; i < claim.end && !stopping(); ++i) {
            const auto &[offset, type] = chunk.entries[i];
            chunk.places[i] = build(chunk.folder->fd, chunk.folder->path, chunk.names.data() + offset, type);
        }
        gather(i - claim.begin);
        return i - claim.begin;
    }
    chunk.rows.reserve(qsizetype(count));
    std::size_t measuredTo = claim.begin;
    for (; i < claim.end && !stopping(); ++i) {
        const auto &[offset, type] = chunk.entries[i];
        chunk.rows.append(build(chunk.folder->fd, chunk.folder->path, chunk.names.data() + offset, type));
        if (sample && measuredTo == claim.begin && gatheredFiles + (i + 1 - claim.begin) == kSampleFiles) {
            measuredTo = i + 1;
            gather(i + 1 - claim.begin);
            if (diskBound()) { // the queries wait: the rest goes to the helpers, a file each
                ++i;
                if (i < claim.end)
                    handBack(claim.chunk, i);
                return i - claim.begin;
            }
        }
    }
    if (sample && measuredTo == claim.begin) // a small chunk: measured together with the next ones
        gather(i - claim.begin);
    return i - claim.begin;
}

// The files of a chunk from `first` on go back to the queue, first in line, to be taken one at a
// time; the rows built so far stay where they are.
void OrderedRowBuilder::Shared::handBack(const std::shared_ptr<Chunk> &chunk, std::size_t first)
{
    chunk->rows.resize(qsizetype(chunk->files));
    chunk->places = chunk->rows.data();
    std::lock_guard lock(mutex);
    if (abandoned.load(std::memory_order_relaxed))
        return;
    chunk->claimed = first;
    queue.push_front(chunk);
    wakeHelpers(chunk->files - first);
}

// Notes what `files` queries cost: whether they waited, how long against the processor time they
// took, and so how many helpers may join.
void OrderedRowBuilder::Shared::noteSample(std::size_t files, const ThreadTimes &spent)
{
    const std::int64_t cpu = std::max<std::int64_t>(spent.cpuNanos, 1000);
    const bool waited = spent.switches >= 2;
    const double ratio = double(spent.wallNanos) / double(cpu);
    rowsWaited.store(waited, std::memory_order_relaxed);
    farAway.store(waited && ratio >= kFarAwayWaitRatio
                      && spent.wallNanos / std::int64_t(std::max<std::size_t>(files, 1)) >= kFarAwayNanosPerFile,
                  std::memory_order_relaxed);
    if (waited)
        helperLimit.store(std::clamp<std::size_t>(std::size_t(ratio), 2, maxHelpers), std::memory_order_relaxed);
}

void OrderedRowBuilder::Shared::finishClaim(const Claim &claim, std::size_t built)
{
    Chunk &chunk = *claim.chunk;
    chunk.built += built;
    if (!chunk.done())
        return;
    chunk.names = std::string();
    chunk.entries = {};
    if (walkWaiting)
        finished.notify_one();
}

// Takes the next waiting files and builds them on this thread; false when none wait.
bool OrderedRowBuilder::Shared::buildQueued(std::unique_lock<std::mutex> &lock)
{
    if (queue.empty() || abandoned.load(std::memory_order_relaxed))
        return false;
    const Claim taken = claim();
    lock.unlock();
    const std::size_t built = buildClaim(taken);
    lock.lock();
    finishClaim(taken, built);
    return true;
}

// Until the oldest dispatched chunk is built, the walk builds waiting files itself or sleeps. While
// queries wait it only sleeps, looking at the stop request every few milliseconds: a query on a share
// that stopped answering never returns, and the walk must still see the stop.
void OrderedRowBuilder::Shared::waitForOldest(std::unique_lock<std::mutex> &lock, const Chunk &oldest)
{
    while (!oldest.done() && !abandoned.load(std::memory_order_relaxed)) {
        if (stopRequested && stopRequested()) {
            abandonLocked();
            return;
        }
        if (!diskBound() && buildQueued(lock))
            continue;
        walkWaiting = true;
        finished.wait_for(lock, kStopLook);
        walkWaiting = false;
    }
}

void OrderedRowBuilder::Shared::abandonLocked()
{
    abandoned.store(true, std::memory_order_relaxed);
    queue.clear();
    readAheadQueue.clear();
    readAheadSlots.clear();
    work.notify_all();
    finished.notify_all();
}

// With the mutex held: wakes idle helpers for `files` new files (one each while queries wait), or,
// none being idle while queries wait, starts another; each helper that takes a file does the same,
// so their number grows to the limit within a few queries.
void OrderedRowBuilder::Shared::wakeHelpers(std::size_t files)
{
    if (quit || abandoned.load(std::memory_order_relaxed))
        return;
    const bool waiting = diskBound();
    const std::size_t wanted = waiting ? files : 1;
    for (std::size_t i = 0; i < std::min(wanted, idleHelpers); ++i)
        work.notify_one();
    if (idleHelpers < wanted && waiting && helpers.size() < helperLimit.load(std::memory_order_relaxed))
        startHelper();
}

// With the mutex held.
void OrderedRowBuilder::Shared::startHelper()
{
    ++runningHelpers;
    helpers.emplace_back(helperLoop, shared_from_this());
}

void OrderedRowBuilder::Shared::helperLoop(const std::shared_ptr<Shared> &shared)
{
    Shared &s = *shared;
    std::unique_lock lock(s.mutex);
    s.helperRound(lock);
    --s.runningHelpers;
    if (s.walkWaiting)
        s.finished.notify_all();
}

// With the mutex held: reads folders ahead and builds files until there is nothing left to do.
void OrderedRowBuilder::Shared::helperRound(std::unique_lock<std::mutex> &lock)
{
    Shared &s = *this;
    for (;;) {
        while (!s.quit && !s.abandoned.load(std::memory_order_relaxed) && s.queue.empty() && s.readAheadQueue.empty()) {
            ++s.idleHelpers;
            s.work.wait(lock);
            --s.idleHelpers;
        }
        if (s.abandoned.load(std::memory_order_relaxed) || (s.quit && s.queue.empty()))
            return; // nothing left to build
        if (!s.readAheadQueue.empty() && !s.quit) {
            s.readQueuedFolder(lock);
            continue;
        }
        const Claim taken = s.claim();
        if (!s.queue.empty())
            s.wakeHelpers(1); // files left for another query in flight
        lock.unlock();
        const std::size_t built = s.buildClaim(taken);
        lock.lock();
        s.finishClaim(taken, built);
    }
}

// With the mutex held: reads the subfolder wanted soonest, without the mutex meanwhile.
void OrderedRowBuilder::Shared::readQueuedFolder(std::unique_lock<std::mutex> &lock)
{
    const std::shared_ptr<ReadAheadSlot> slot = std::move(readAheadQueue.front());
    readAheadQueue.pop_front();
    slot->state = ReadAheadSlot::State::Reading;
    std::shared_ptr<Folder> parent = std::move(slot->parent);
    if (!readAheadQueue.empty())
        wakeHelpers(1);
    lock.unlock();
    thread_local FolderListing listing(32 * 1024);
    auto listed = std::make_shared<ListedFolder>();
    listed->read(parent->fd, slot->name.constData(), listing);
    parent.reset(); // the last subfolder read closes the folder's handle, not under the mutex
    lock.lock();
    slot->listed = std::move(listed);
    slot->state = ReadAheadSlot::State::Ready;
    if (walkWaiting)
        finished.notify_all();
}

OrderedRowBuilder::OrderedRowBuilder(BuildRow build, std::size_t maxHelpers, StopRequested stopRequested)
    : m_shared(std::make_shared<Shared>(std::move(build), maxHelpers, std::move(stopRequested)))
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->helpers.reserve(m_shared->maxHelpers);
    m_shared->startHelper();
}

// With the mutex held: until every helper has left its loop, or the search stops. A helper may be
// reading ahead a folder the walk never took, on a share that no longer answers: the wait looks at
// the stop request every few milliseconds, as the walk's other waits do.
void OrderedRowBuilder::Shared::waitForHelpers(std::unique_lock<std::mutex> &lock)
{
    while (runningHelpers > 0 && !stopping()) {
        walkWaiting = true;
        finished.wait_for(lock, kStopLook);
        walkWaiting = false;
    }
}

// Helpers are waited for, unless the search stops meanwhile: then those still in a request are left
// to end on their own (each holds the shared state and its chunk), so that a stop never waits for
// a share. Only the thread that made the builder destroys it.
OrderedRowBuilder::~OrderedRowBuilder()
{
    std::vector<std::thread> helpers;
    bool leave = false;
    {
        std::unique_lock lock(m_shared->mutex);
        m_shared->quit = true;
        m_shared->work.notify_all();
        m_shared->waitForHelpers(lock);
        helpers = std::move(m_shared->helpers);
        leave = m_shared->runningHelpers > 0;
    }
    for (std::thread &helper : helpers) {
        if (leave)
            helper.detach();
        else
            helper.join(); // it has left its loop: nothing of it waits for a file system any more
    }
}

std::size_t OrderedRowBuilder::helperCount() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->helpers.size();
}

bool OrderedRowBuilder::diskBound() const
{
    return m_shared->diskBound();
}

bool OrderedRowBuilder::requestsWaitFarAway() const
{
    return m_shared->farAway.load(std::memory_order_relaxed);
}

void OrderedRowBuilder::noteProcessorsBusy(bool busy)
{
    m_shared->processorsBusy.store(busy, std::memory_order_relaxed);
}

void OrderedRowBuilder::noteWalkWaited(bool waited)
{
    const int credit = m_shared->walkWaited.load(std::memory_order_relaxed);
    m_shared->walkWaited.store(waited ? Shared::kWaitCredit : std::max(0, credit - 1), std::memory_order_relaxed);
}

bool OrderedRowBuilder::abandoned() const
{
    return m_shared->abandoned.load(std::memory_order_relaxed);
}

void OrderedRowBuilder::abandon()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->abandonLocked();
    }
    m_open.reset();
    m_folder.reset();
}

void OrderedRowBuilder::add(int folderFd, const WalkFolderPath &folder, const char *name, unsigned char type)
{
    if (!m_folder) {
        m_folder = std::make_shared<Folder>();
        m_folder->fd = ::dup(folderFd);
        m_folder->path = folder;
    }
    if (!m_open) {
        m_open = std::make_shared<Chunk>();
        m_open->folder = m_folder;
        m_open->entries.reserve(kChunkFiles);
    }
    m_open->entries.emplace_back(m_open->names.size(), type);
    m_open->names.append(name).push_back('\0');
    if (m_open->entries.size() >= kChunkFiles)
        dispatch();
}

void OrderedRowBuilder::endFolder()
{
    dispatch();
    m_folder.reset();
}

bool OrderedRowBuilder::tooManyInFlight() const
{
    if (m_shared->diskBound())
        return m_inOrderFiles > kMaxInFlightFilesWaiting || m_inOrder.size() > kMaxInFlightChunksWaiting;
    return m_inOrder.size() > kMaxInFlight;
}

void OrderedRowBuilder::dispatch()
{
    if (!m_open)
        return;
    std::shared_ptr<Chunk> chunk = std::move(m_open);
    m_open.reset();
    if (abandoned())
        return;
    chunk->files = chunk->entries.size();
    m_inOrder.push_back(chunk);
    m_inOrderFiles += chunk->files;
    Shared &s = *m_shared;
    std::unique_lock lock(s.mutex);
    s.queue.push_back(std::move(chunk));
    s.wakeHelpers(m_inOrder.back()->files);
    // While the processor rather than the disk is the limit, the walk takes its share of the work:
    // the oldest waiting chunk, which the list needs first.
    if (!s.diskBound()) {
        while (s.queue.size() > kHelperBacklog && s.buildQueued(lock)) { }
    }
    if (tooManyInFlight())
        s.waitForOldest(lock, *m_inOrder.front());
}

void OrderedRowBuilder::readAhead(int folderFd, const QByteArray &folderPath, const std::vector<const char *> &names)
{
    if (names.empty() || !diskBound() || abandoned())
        return;
    auto parent = std::make_shared<Folder>();
    parent->fd = ::dup(folderFd);
    if (parent->fd < 0)
        return;
    Shared &s = *m_shared;
    std::lock_guard lock(s.mutex);
    std::vector<std::shared_ptr<ReadAheadSlot>> batch;
    for (const char *name : names) {
        // Full: a subfolder queued long ago, now furthest from the walk, makes room.
        if (std::size_t(s.readAheadSlots.size()) >= kMaxReadAhead) {
            if (s.readAheadQueue.empty())
                break;
            s.readAheadSlots.remove(s.readAheadQueue.back()->path);
            s.readAheadQueue.pop_back();
        }
        auto slot = std::make_shared<ReadAheadSlot>();
        slot->parent = parent;
        slot->name = name;
        slot->path = folderPath + slot->name;
        if (s.readAheadSlots.contains(slot->path))
            continue;
        s.readAheadSlots.insert(slot->path, slot);
        batch.push_back(std::move(slot));
    }
    s.readAheadQueue.insert(s.readAheadQueue.begin(), batch.begin(), batch.end());
    s.wakeHelpers(batch.size());
}

std::shared_ptr<ListedFolder> OrderedRowBuilder::takeListedFolder(const QByteArray &path, bool &waited)
{
    waited = false;
    Shared &s = *m_shared;
    std::unique_lock lock(s.mutex);
    const auto found = s.readAheadSlots.find(path);
    if (found == s.readAheadSlots.end())
        return {};
    const std::shared_ptr<ReadAheadSlot> slot = found.value();
    s.readAheadSlots.erase(found);
    if (slot->state == ReadAheadSlot::State::Queued) {
        s.readAheadQueue.erase(std::find(s.readAheadQueue.begin(), s.readAheadQueue.end(), slot));
        return {};
    }
    while (slot->state == ReadAheadSlot::State::Reading) {
        waited = true;
        if (s.stopping()) {
            s.abandonLocked();
            return {};
        }
        s.walkWaiting = true;
        s.finished.wait_for(lock, kStopLook);
        s.walkWaiting = false;
    }
    return slot->listed;
}

void OrderedRowBuilder::takeFinished(QList<ResultRow> &out, bool waitAll)
{
    if (waitAll)
        dispatch();
    while (!m_inOrder.empty()) {
        Chunk &oldest = *m_inOrder.front();
        {
            std::unique_lock lock(m_shared->mutex);
            if (waitAll)
                m_shared->waitForOldest(lock, oldest);
            if (!oldest.done())
                return;
        }
        QList<ResultRow> &rows = oldest.rows;
        if (out.isEmpty() && out.capacity() < rows.size())
            out = std::move(rows);
        else
            out.append(std::move(rows));
        m_inOrderFiles -= oldest.files;
        m_inOrder.pop_front();
    }
}
