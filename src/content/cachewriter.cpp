#include "content/cachewriter.h"
#include "search/threadpriority.h"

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
// stored by the time the queue is full is read again next time.
void CacheWriter::run()
{
    lowerThreadPriority(10);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_ending || !m_queue.empty(); });
        if (m_ending)
            break;
        auto [file, document] = std::move(m_queue.front());
        m_queue.pop_front();
        m_queuedBytes -= textBytes(document);
        m_storing = true;
        lock.unlock();
        m_cache->store(file, document);
        lock.lock();
        m_storing = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
    m_idle.notify_all();
}
