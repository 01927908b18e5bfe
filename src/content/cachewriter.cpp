#include "content/cachewriter.h"
#include "content/textsignature.h"
#include "contentcore/protocol.h"
#include "search/threadpriority.h"

#include <pthread.h>

CacheWriter::CacheWriter(TextCache *cache)
    : m_cache(cache)
    , m_thread([this] { run(); })
{
}

CacheWriter::~CacheWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void CacheWriter::store(const FileIdentity &file, std::vector<std::string> &&recorded)
{
    size_t bytes = 0;
    for (const std::string &piece : recorded)
        bytes += piece.size();
    {
        const std::lock_guard lock(m_mutex);
        if (m_ending || m_queuedBytes + bytes > maxQueuedBytes)
            return;
        m_queuedBytes += bytes;
        m_queue.push_back({file, std::move(recorded), bytes});
    }
    m_wake.notify_one();
}

void CacheWriter::flush()
{
    setHeld(false);
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_ending || (m_queue.empty() && !m_storing); });
}

void CacheWriter::setHeld(bool held)
{
    {
        const std::lock_guard lock(m_mutex);
        m_held = held;
    }
    m_wake.notify_one();
}

// Below the readers and the window: on busy cores the search itself goes first, and what is not
// stored by the time the queue is full is read again next time. What waited is stored together, in
// one transaction: a commit per document would cost more than the writing.
void CacheWriter::run()
{
    lowerThreadPriority(10);
    pthread_setname_np(pthread_self(), "text cache"); // as tools such as top show it
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] {
            return m_ending || (!m_queue.empty() && (!m_held || m_queuedBytes >= maxQueuedBytes / 2));
        });
        if (m_ending)
            break;
        std::vector<TextCache::Entry> entries;
        size_t bytes = 0;
        std::vector<Recorded> recorded;
        while (!m_queue.empty() && bytes < maxBatchBytes) {
            bytes += m_queue.front().bytes;
            m_queuedBytes -= m_queue.front().bytes;
            recorded.push_back(std::move(m_queue.front()));
            m_queue.pop_front();
        }
        m_storing = true;
        lock.unlock();
        for (Recorded &document : recorded) {
            std::string encoded;
            encoded.reserve(document.bytes);
            for (const std::string &piece : document.pieces)
                encoded += piece;
            std::vector<std::string>().swap(document.pieces);
            TextCache::Entry entry{document.file, {}, {}};
            if (!extractprotocol::decodeCachedDocument(encoded, entry.document))
                continue;
            entry.summary = textsignature::build(entry.document);
            entries.push_back(std::move(entry));
        }
        m_cache->store(entries);
        lock.lock();
        m_storing = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
    m_idle.notify_all();
}
