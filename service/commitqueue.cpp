/*
 * Gathers the rows of many request threads into batched commits. enqueue appends each row to a
 * deque guarded by m_mutex, adding a promise when its caller waits, and wakes the one writer
 * thread. The writer takes up to MaxBatch rows under the lock and commits them outside it. Every
 * waiting caller in a batch gets that batch's single outcome.
 */
#include "commitqueue.h"

#include <cstdio>

namespace {
// Large enough to take what the request threads can have waiting, small enough to keep one
// transaction short.
constexpr size_t MaxBatch = 512;
// Rows queued without a waiting request, before such requests have to wait as well.
constexpr size_t MaxQueued = 4096;
} // namespace

// The writer thread starts in the initializer list, so m_writer must be declared after the
// storage, mutex and queue it uses.
CommitQueue::CommitQueue(std::unique_ptr<Storage> storage)
    : m_storage(std::move(storage))
    , m_writer([this] { writerLoop(); })
{
}

CommitQueue::~CommitQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_writer.join();
}

bool CommitQueue::store(CheckRow row)
{
    return enqueue(std::move(row), true);
}

bool CommitQueue::store(FeedbackRow row)
{
    return enqueue(std::move(row), true);
}

bool CommitQueue::storeLater(CheckRow row)
{
    return enqueue(std::move(row), false);
}

bool CommitQueue::enqueue(StoredRow row, bool wait)
{
    std::future<bool> done;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return false;
        // Once 4096 rows are waiting, storeLater blocks like store until its own row is committed.
        wait = wait || m_queue.size() >= MaxQueued;
        m_queue.push_back(Pending{std::move(row), std::nullopt});
        // The future is taken under the lock, before the writer can move this Pending out of the
        // queue.
        if (wait)
            done = m_queue.back().committed.emplace().get_future();
    }
    m_wake.notify_one();
    return wait ? done.get() : true;
}

void CommitQueue::writerLoop()
{
    for (;;) {
        std::deque<Pending> batch;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return; // stopping and nothing left
            // With 1300 rows queued and none arriving, three passes take 512, 512 and 276 rows.
            while (!m_queue.empty() && batch.size() < MaxBatch) {
                batch.push_back(std::move(m_queue.front()));
                m_queue.pop_front();
            }
        }
        commitBatch(batch);
    }
}

void CommitQueue::commitBatch(std::deque<Pending> &batch)
{
    std::vector<StoredRow> rows;
    rows.reserve(batch.size());
    for (Pending &p : batch)
        rows.push_back(std::move(p.row));
    bool ok = true;
    try {
        m_storage->commit(rows);
    } catch (const std::exception &e) {
        ok = false;
        std::fprintf(stderr, "%s storage error: %s\n", utcNow().c_str(), e.what());
    }
    // A failed commit answers false to every waiting caller of the batch; rows queued by
    // storeLater get no answer.
    for (Pending &p : batch)
        if (p.committed)
            p.committed->set_value(ok);
}
