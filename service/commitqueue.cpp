#include "commitqueue.h"

#include <cstdio>

namespace {
// Large enough to take what the request threads can have waiting, small enough to keep one
// transaction short.
constexpr size_t MaxBatch = 512;
// Rows queued without a waiting request, before such requests have to wait as well.
constexpr size_t MaxQueued = 4096;
} // namespace

CommitQueue::CommitQueue(const std::string &databasePath)
    : m_db(databasePath)
    , m_insertCheck(m_db,
                    "INSERT INTO checks (time, appname, version, os, locale, guid) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
    , m_insertFeedback(m_db, "INSERT INTO feedback (time, appname, version, text, email) VALUES (?1, ?2, ?3, ?4, ?5)")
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

bool CommitQueue::enqueue(std::variant<CheckRow, FeedbackRow> row, bool wait)
{
    std::future<bool> done;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return false;
        wait = wait || m_queue.size() >= MaxQueued;
        m_queue.push_back(Pending{std::move(row), std::nullopt});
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
    bool ok = true;
    try {
        m_db.execute("BEGIN IMMEDIATE");
        for (Pending &p : batch) {
            if (const auto *check = std::get_if<CheckRow>(&p.row)) {
                m_insertCheck.bind(1, check->time)
                    .bind(2, check->appname)
                    .bind(3, check->version)
                    .bind(4, check->os)
                    .bind(5, check->locale)
                    .bind(6, check->guid)
                    .run();
            } else {
                const auto &feedback = std::get<FeedbackRow>(p.row);
                m_insertFeedback.bind(1, feedback.time)
                    .bind(2, feedback.appname)
                    .bind(3, feedback.version)
                    .bind(4, feedback.text)
                    .bind(5, feedback.email)
                    .run();
            }
        }
        m_db.execute("COMMIT");
    } catch (const std::exception &e) {
        ok = false;
        std::fprintf(stderr, "storage error: %s\n", e.what());
        try {
            m_db.execute("ROLLBACK");
        } catch (const std::exception &) {
            // No transaction was open (BEGIN itself failed); nothing to undo.
        }
    }
    for (Pending &p : batch)
        if (p.committed)
            p.committed->set_value(ok);
}
