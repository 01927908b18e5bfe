#pragma once
// Stores the rows of many concurrent requests through one writer thread. Rows that arrive while a
// commit is on its way to the disk are gathered into the next transaction, so each request still
// waits for its own row to be durably committed, yet the disk sees one sync per batch instead of
// one per request.
#include "database.h"
#include "records.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <variant>

class CommitQueue
{
public:
    explicit CommitQueue(const std::string &databasePath);
    // Commits what is still queued, then stops the writer.
    ~CommitQueue();
    CommitQueue(const CommitQueue &) = delete;
    CommitQueue &operator=(const CommitQueue &) = delete;

    // Block until the row is committed: true, or the commit failed: false.
    bool store(CheckRow row);
    bool store(FeedbackRow row);

private:
    struct Pending
    {
        std::variant<CheckRow, FeedbackRow> row;
        std::promise<bool> committed;
    };

    bool enqueue(std::variant<CheckRow, FeedbackRow> row);
    void writerLoop();
    void commitBatch(std::deque<Pending> &batch);

    Database m_db;
    Statement m_insertCheck;
    Statement m_insertFeedback;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Pending> m_queue;
    bool m_stopping = false;
    std::thread m_writer;
};
