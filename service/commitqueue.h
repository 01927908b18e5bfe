#pragma once
// Stores the rows of many concurrent requests through one writer thread. Rows that arrive while a
// commit is on its way to the disk are gathered into the next transaction, so each request still
// waits for its own row to be durably committed, yet the disk sees one sync per batch instead of
// one per request.
#include "records.h"
#include "storage.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

class CommitQueue {
public:
    explicit CommitQueue(std::unique_ptr<Storage> storage);
    // Commits what is still queued, then stops the writer.
    ~CommitQueue();
    CommitQueue(const CommitQueue &) = delete;
    CommitQueue &operator=(const CommitQueue &) = delete;

    // Block until the row is committed: true, or the commit failed: false.
    bool store(CheckRow row);
    bool store(FeedbackRow row);
    // Queues the row for the next commit without waiting for it; only when many rows are already
    // waiting does it wait like store(), so a flood of requests cannot grow the queue without bound.
    // False when the service is stopping.
    bool storeLater(CheckRow row);

private:
    struct Pending {
        StoredRow row;
        std::optional<std::promise<bool>> committed; // empty: nobody waits for this row
    };

    bool enqueue(StoredRow row, bool wait);
    void writerLoop();
    void commitBatch(std::deque<Pending> &batch);

    std::unique_ptr<Storage> m_storage;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Pending> m_queue;
    bool m_stopping = false;
    std::thread m_writer;
};
