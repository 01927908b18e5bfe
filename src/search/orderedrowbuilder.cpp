#include "search/orderedrowbuilder.h"
#include "search/folderlisting.h"

#include <fcntl.h>

#include <sys/resource.h>
#include <unistd.h>

namespace {
constexpr std::size_t kChunkFiles = 256;
// Chunks waiting for a helper before the walk builds the oldest itself: enough that the helper never
// runs dry while the walk is busy building, few enough that both cores share the work.
constexpr std::size_t kHelperBacklog = 4;
constexpr std::size_t kMaxInFlight = 32; // chunks dispatched but not yet taken

constexpr std::size_t kMaxReadAhead = 256; // folders waiting to be read ahead

// Opens and lists a folder only so that its entries and file details are in memory when the walk
// comes: the disk then serves several folders at once instead of one after the other.
void readFolderAhead(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    thread_local FolderListing listing(32 * 1024);
    listing.start(fd);
    const char *name = nullptr;
    unsigned char type = 0;
    while (listing.next(name, type)) { }
    ::close(fd);
}

} // namespace

long OrderedRowBuilder::voluntarySwitches()
{
    struct rusage usage { };
    return ::getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_nvcsw : 0;
}

// A folder's own descriptor, kept open while any of its chunks waits.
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
    QList<ResultRow> rows;
    bool done = false; // guarded by m_mutex
};

OrderedRowBuilder::OrderedRowBuilder(BuildRow build, std::size_t maxHelpers)
    : m_build(std::move(build))
    , m_maxHelpers(std::max<std::size_t>(1, maxHelpers))
{
    m_helpers.reserve(m_maxHelpers);
    m_helpers.emplace_back([this] { helperLoop(); });
}

OrderedRowBuilder::~OrderedRowBuilder()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_work.notify_all();
    for (std::thread &helper : m_helpers)
        helper.join();
}

std::size_t OrderedRowBuilder::helperCount() const
{
    std::lock_guard lock(m_mutex);
    return m_helpers.size();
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

void OrderedRowBuilder::dispatch()
{
    if (!m_open)
        return;
    std::shared_ptr<Chunk> chunk = std::move(m_open);
    m_open.reset();
    m_inOrder.push_back(chunk);
    std::unique_lock lock(m_mutex);
    m_queue.push_back(std::move(chunk));
    const bool waiting = diskBound();
    startHelperIfNeeded();
    // While the processor rather than the disk is the limit, the walk takes its share of the work:
    // the oldest waiting chunk, which the list needs first.
    if (!waiting) {
        while (m_queue.size() > kHelperBacklog)
            buildQueuedChunk(lock);
    }
    if (m_inOrder.size() > kMaxInFlight)
        waitForOldest(lock);
}

// With m_mutex held: wakes an idle helper, or while the disk is the limit starts another.
void OrderedRowBuilder::startHelperIfNeeded()
{
    if (m_idleHelpers > 0)
        m_work.notify_one();
    else if (diskBound() && m_helpers.size() < m_maxHelpers)
        m_helpers.emplace_back([this] { helperLoop(); });
}

void OrderedRowBuilder::readAhead(QByteArray folderPath)
{
    if (!diskBound())
        return;
    std::lock_guard lock(m_mutex);
    if (m_readAhead.size() >= kMaxReadAhead)
        return; // far enough ahead of the walk
    m_readAhead.push_back(std::move(folderPath));
    startHelperIfNeeded();
}

// Takes the oldest waiting chunk and builds it on this thread; false when none waits.
bool OrderedRowBuilder::buildQueuedChunk(std::unique_lock<std::mutex> &lock)
{
    if (m_queue.empty())
        return false;
    std::shared_ptr<Chunk> chunk = std::move(m_queue.front());
    m_queue.pop_front();
    lock.unlock();
    buildChunk(*chunk);
    lock.lock();
    chunk->done = true;
    return true;
}

// Until the oldest dispatched chunk is built, the walk builds waiting chunks itself or sleeps.
void OrderedRowBuilder::waitForOldest(std::unique_lock<std::mutex> &lock)
{
    while (!m_inOrder.front()->done) {
        if (buildQueuedChunk(lock))
            continue;
        m_walkWaiting = true;
        m_finished.wait(lock);
        m_walkWaiting = false;
    }
}

// Builds a chunk's rows and, for one chunk in four of a fair size, notes whether that waited for the
// disk: a build that never gives up the processor did not.
void OrderedRowBuilder::buildChunk(Chunk &chunk)
{
    thread_local unsigned sinceSample = 0;
    const bool sample = chunk.entries.size() >= 16 && ++sinceSample >= 4;
    const long switchesBefore = sample ? voluntarySwitches() : 0;
    chunk.rows.reserve(qsizetype(chunk.entries.size()));
    for (const auto &[offset, type] : chunk.entries)
        chunk.rows.append(m_build(chunk.folder->fd, chunk.folder->path, chunk.names.data() + offset, type));
    if (sample) {
        sinceSample = 0;
        m_rowsWaited.store(voluntarySwitches() - switchesBefore >= 2, std::memory_order_relaxed);
    }
    chunk.names = std::string();
    chunk.entries = {};
}

void OrderedRowBuilder::takeFinished(QList<ResultRow> &out, bool waitAll)
{
    if (waitAll)
        dispatch();
    while (!m_inOrder.empty()) {
        {
            std::unique_lock lock(m_mutex);
            if (waitAll)
                waitForOldest(lock);
            else if (!m_inOrder.front()->done)
                return;
        }
        QList<ResultRow> &rows = m_inOrder.front()->rows;
        if (out.isEmpty() && out.capacity() < rows.size())
            out = std::move(rows);
        else
            out.append(std::move(rows));
        m_inOrder.pop_front();
    }
}

void OrderedRowBuilder::helperLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (!m_quit && m_queue.empty() && m_readAhead.empty()) {
            ++m_idleHelpers;
            m_work.wait(lock);
            --m_idleHelpers;
        }
        if (m_queue.empty()) {
            if (m_quit)
                return; // nothing left to build
            const QByteArray folder = std::move(m_readAhead.front());
            m_readAhead.pop_front();
            lock.unlock();
            readFolderAhead(folder);
            lock.lock();
            continue;
        }
        buildQueuedChunk(lock);
        if (m_walkWaiting)
            m_finished.notify_one();
    }
}
