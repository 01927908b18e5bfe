#include "content/cachewriter.h"
#include "content/textsignature.h"
#include "search/threadpriority.h"

#include <pthread.h>

namespace {

size_t textBytes(const CachedDocument &document)
{
    size_t bytes = document.notReadable.size();
    for (const CachedPlace &place : document.places)
        bytes += place.text.size() + place.name.size();
    return bytes;
}

} // namespace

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

void CacheWriter::store(const FileIdentity &file, CachedDocument &&document)
{
    const size_t bytes = textBytes(document);
    {
        const std::lock_guard lock(m_mutex);
        if (m_ending || m_queuedBytes + bytes > maxQueuedBytes)
            return;
        m_queuedBytes += bytes;
        m_queue.emplace_back(file, std::move(document));
    }
    m_wake.notify_one();
}

void CacheWriter::flush()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_ending || (m_queue.empty() && !m_storing); });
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
        m_wake.wait(lock, [this] { return m_ending || !m_queue.empty(); });
        if (m_ending)
            break;
        std::vector<TextCache::Entry> entries;
        size_t bytes = 0;
        while (!m_queue.empty() && bytes < maxBatchBytes) {
            auto &[file, document] = m_queue.front();
            const size_t size = textBytes(document);
            bytes += size;
            m_queuedBytes -= size;
            entries.push_back({file, std::move(document), {}});
            m_queue.pop_front();
        }
        m_storing = true;
        lock.unlock();
        for (TextCache::Entry &entry : entries)
            entry.summary = textsignature::build(entry.document);
        m_cache->store(entries);
        lock.lock();
        m_storing = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
    m_idle.notify_all();
}
