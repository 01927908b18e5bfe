#pragma once
// Stores the text readers recorded in the text cache, with its summary (textsignature.h), on a
// thread of its own, so that the search never waits for the cache's file: decoding, summing up and
// writing a document's text costs about as much as reading it did. What waits to be stored is bounded;
// past the bound a document is simply not remembered, and the next search reads it again.
#include "content/textcache.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CacheWriter {
public:
    static constexpr size_t maxQueuedBytes = size_t(64) << 20;
    // Stored in one transaction: documents that waited, up to about this much text.
    static constexpr size_t maxBatchBytes = size_t(8) << 20;

    explicit CacheWriter(TextCache *cache);
    // Ends after the document being stored; the others waiting are not stored (a window closing
    // does not wait for them).
    ~CacheWriter();
    CacheWriter(const CacheWriter &) = delete;
    CacheWriter &operator=(const CacheWriter &) = delete;

    // From any thread: a document as a reader recorded it (see extractprotocol::encodeCachedDocument),
    // in the pieces it came in; one that does not decode is not stored.
    void store(const FileIdentity &file, std::vector<std::string> &&recorded);
    // Waits until everything handed over so far is stored (tests); ends a hold.
    void flush();
    // While a search's readers read, storing would take a processor from them: held, the writer
    // waits until the search ends (or half its queue is full, so that little is dropped).
    void setHeld(bool held);

private:
    void run();

    TextCache *const m_cache;
    std::mutex m_mutex;
    std::condition_variable m_wake; // work arrived or the writer is ending
    std::condition_variable m_idle; // the queue ran empty
    struct Recorded {
        FileIdentity file;
        std::vector<std::string> pieces;
        size_t bytes = 0;
    };
    std::deque<Recorded> m_queue;
    size_t m_queuedBytes = 0;
    bool m_storing = false;
    bool m_ending = false;
    bool m_held = false;
    std::thread m_thread;
};
