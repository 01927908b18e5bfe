#include "search/orderedrowbuilder.h"

#include <unistd.h>

namespace {
constexpr std::size_t kChunkFiles = 256;
constexpr std::size_t kHelperBacklog = 2; // chunks waiting for the helper before the walk builds itself
constexpr std::size_t kMaxInFlight = 32;  // chunks dispatched but not yet taken
} // namespace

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

OrderedRowBuilder::OrderedRowBuilder(BuildRow build)
    : m_build(std::move(build))
    , m_helper([this] { helperLoop(); })
{
}

OrderedRowBuilder::~OrderedRowBuilder()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_helper.join();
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
    {
        std::unique_lock lock(m_mutex);
        if (m_helperQueue.size() < kHelperBacklog) {
            m_helperQueue.push_back(chunk);
            lock.unlock();
            m_changed.notify_all();
            return;
        }
    }
    // The helper is busy enough: this thread builds the chunk itself.
    buildChunk(*chunk);
    {
        std::lock_guard lock(m_mutex);
        chunk->done = true;
    }
    if (m_inOrder.size() > kMaxInFlight) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_inOrder.front()->done; });
    }
}

void OrderedRowBuilder::buildChunk(Chunk &chunk)
{
    chunk.rows.reserve(qsizetype(chunk.entries.size()));
    for (const auto &[offset, type] : chunk.entries)
        chunk.rows.append(m_build(chunk.folder->fd, chunk.folder->path, chunk.names.data() + offset, type));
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
                m_changed.wait(lock, [this] { return m_inOrder.front()->done; });
            else if (!m_inOrder.front()->done)
                return;
        }
        QList<ResultRow> &rows = m_inOrder.front()->rows;
        if (out.isEmpty())
            out = std::move(rows);
        else
            out.append(std::move(rows));
        m_inOrder.pop_front();
    }
}

void OrderedRowBuilder::helperLoop()
{
    for (;;) {
        std::shared_ptr<Chunk> chunk;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_quit || !m_helperQueue.empty(); });
            if (m_helperQueue.empty())
                return;
            chunk = m_helperQueue.front();
        }
        buildChunk(*chunk);
        {
            std::lock_guard lock(m_mutex);
            chunk->done = true;
            m_helperQueue.pop_front();
        }
        m_changed.notify_all();
    }
}
