#pragma once
// Builds the rows of matching files on several threads, the walk's own and helpers, and gives them
// back in walk order. Querying sizes and dates is most of a search's time; sharing it between the
// cores while the walk goes on listing folders makes the search faster than one thread could be.
// When the queries wait for the disk (nothing cached) while processors sit idle, more helpers join,
// so that many queries are in flight at once instead of one after the other.
#include "search/resultmodel.h"
#include "search/walkfolder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class OrderedRowBuilder {
public:
    // Builds one row from the folder's open descriptor, the folder's path (ending in "/"), the name
    // and the entry type from the listing. Called on several threads at once.
    using BuildRow
        = std::function<ResultRow(int folderFd, const WalkFolderPath &folder, const char *name, unsigned char type)>;

    // Up to maxHelpers helper threads (at least one); all but the first join only while building
    // rows waits for the disk.
    explicit OrderedRowBuilder(BuildRow build, std::size_t maxHelpers = kDefaultHelpers);
    ~OrderedRowBuilder();
    OrderedRowBuilder(const OrderedRowBuilder &) = delete;
    OrderedRowBuilder &operator=(const OrderedRowBuilder &) = delete;

    // A matching file of the folder being listed. endFolder must come between the files of two
    // folders; the folder's descriptor is duplicated, so the walk may close its own at once.
    void add(int folderFd, const WalkFolderPath &folder, const char *name, unsigned char type);
    // The walk leaves the folder (or enters a subfolder): the files gathered so far go to work.
    void endFolder();
    // Appends the rows that are ready, in walk order; with waitAll every row added so far.
    void takeFinished(QList<ResultRow> &out, bool waitAll);

    // While building rows waits for the disk: the walk will enter this folder soon (full path as
    // bytes), so an idle helper reads it ahead and the disk works on several folders at once. Does
    // nothing otherwise.
    void readAhead(QByteArray folderPath);
    bool diskBound() const
    {
        return !m_processorsBusy.load(std::memory_order_relaxed)
               && (m_rowsWaited.load(std::memory_order_relaxed) || m_walkWaited.load(std::memory_order_relaxed) > 0);
    }
    // The walk tells whether the machine's processors had work enough of late (see
    // idleprocessors.h): while they have, the waiting is not the disk's, and no helper joins.
    void noteProcessorsBusy(bool busy) { m_processorsBusy.store(busy, std::memory_order_relaxed); }
    // The walk tells whether opening its last sampled folder waited for the disk. Once the disk
    // was waited for, reading ahead goes on until several samples in a row did not wait: the folders
    // read ahead stop the walk from waiting, which is no reason to stop reading ahead.
    void noteWalkWaited(bool waited)
    {
        const int credit = m_walkWaited.load(std::memory_order_relaxed);
        m_walkWaited.store(waited ? kWaitCredit : std::max(0, credit - 1), std::memory_order_relaxed);
    }
    // Times the calling thread gave up the processor of its own accord (to wait for the disk, mostly).
    static long voluntarySwitches();

    // Helper threads started so far (they stay until the builder goes).
    std::size_t helperCount() const;

    static constexpr std::size_t kDefaultHelpers = 8;

private:
    struct Folder;
    struct Chunk;
    void dispatch();
    void buildChunk(Chunk &chunk);
    bool buildQueuedChunk(std::unique_lock<std::mutex> &lock);
    void waitForOldest(std::unique_lock<std::mutex> &lock);
    void helperLoop();
    void startHelperIfNeeded();

    BuildRow m_build;
    const std::size_t m_maxHelpers;
    std::shared_ptr<Folder> m_folder;             // folder of the open chunk
    std::shared_ptr<Chunk> m_open;                // files gathered, not yet dispatched
    std::deque<std::shared_ptr<Chunk>> m_inOrder; // dispatched, in walk order (the walk's own)
    // Building rows or reading folders waited for the disk when last sampled: more helpers, the walk
    // keeps listing, and folders are read ahead.
    std::atomic<bool> m_rowsWaited{false};
    static constexpr int kWaitCredit = 16;
    std::atomic<int> m_walkWaited{0}; // samples left before the walk counts as not waiting
    // Until the walk has looked, the processors count as busy: no helper joins on a guess.
    std::atomic<bool> m_processorsBusy{true};

    mutable std::mutex m_mutex;                 // guards everything below and each chunk's `done`
    std::condition_variable m_work;             // helpers wait for chunks
    std::condition_variable m_finished;         // the walk waits for the oldest chunk
    std::deque<std::shared_ptr<Chunk>> m_queue; // waiting for a builder, oldest first
    std::deque<QByteArray> m_readAhead;         // folders to read ahead, after any waiting chunk
    std::size_t m_idleHelpers = 0;
    bool m_walkWaiting = false;
    bool m_quit = false;
    std::vector<std::thread> m_helpers;
};
