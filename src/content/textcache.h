#pragma once
// The text of documents already read, kept so that a second search over unchanged files needs no
// reader. One SQLite file in the user's cache folder ($XDG_CACHE_HOME/orvendale/, private to the
// user), the text in an FTS5 full-text table. There is no daemon and no indexing: entries are
// added only as searches read documents, and the least recently used go first once the file
// would pass its size limit.
//
// An entry belongs to one file: device, inode, size, modification and change time, and to the
// readers' version that read it. A file that changed in any of them is read again (so is every file
// after the readers changed); a file the user can no longer open is not answered from the cache,
// and its entry is dropped.
//
// Any failure of the cache (a damaged file, a full disk, a locked database) turns it off for the
// rest of the session: the search then simply reads every document.
//
// Lookups have a connection of their own: a search looking documents up never waits for text
// being stored (a transaction of several MiB, written by a thread that gives way to the readers).
#include "contentcore/cacheddocument.h"
#include "contentcore/readerversion.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modified = 0; // nanoseconds since the epoch
    int64_t changed = 0;
    bool operator==(const FileIdentity &) const = default;
};

class TextCache {
public:
    static constexpr int64_t defaultLimit = int64_t(512) << 20;

    // folder: where the cache file lives (by default $XDG_CACHE_HOME/orvendale, or ~/.cache/orvendale).
    // readerVersion: the readers' whose readings are stored and answered (another only in tests).
    explicit TextCache(QString folder = defaultFolder(), int64_t limitBytes = defaultLimit,
                       int readerVersion = ReaderVersion);
    ~TextCache();
    TextCache(const TextCache &) = delete;
    TextCache &operator=(const TextCache &) = delete;

    static QString defaultFolder();
    QString filePath() const;

    // Off: nothing is stored or answered, and the file is not opened.
    void setEnabled(bool enabled);
    bool isEnabled() const;

    // The identity of the file at path, if the user can open it for reading now; nothing when
    // they cannot (and then any entry for it is dropped).
    std::optional<FileIdentity> identify(const QByteArray &path);
    // The identity of a file already open for reading.
    static std::optional<FileIdentity> identify(int fd);
    // Drops any entry of the file with this device and inode, which the user could not open.
    void dropUnreadable(uint64_t device, uint64_t inode);

    // Keeps a whole document's text; a reading that stopped early is not the document's text and
    // must not be stored. A document of more than half the limit is not kept. The summary is kept
    // beside the text for lookups to decide on without reading the text (see textsignature.h);
    // the cache does not look into it.
    void store(const FileIdentity &file, const CachedDocument &document, std::string_view summary = {});
    struct Entry {
        FileIdentity file;
        CachedDocument document;
        std::string summary;
    };
    // Several documents at once, in one transaction.
    void store(const std::vector<Entry> &entries);

    enum class Found {
        Nothing,  // no entry, or one of an older version of the file or read by other readers
        RuledOut, // the entry's summary failed the test: its text was not read
        Text,     // the document (or the reason it is not readable) is in `document`
    };
    // The entry of the file; its text is read only when mayHold(summary) says it may be wanted.
    Found lookup(const FileIdentity &file, const std::function<bool(std::string_view summary)> &mayHold,
                 CachedDocument &document);
    std::optional<CachedDocument> lookup(const FileIdentity &file);
    // Empties the cache.
    void forget();

    // Bytes the stored entries take in the file.
    int64_t usedBytes();

private:
    bool open();
    bool openLookup();
    void close();
    void closeLookup();
    void fail();
    void dropEntry(uint64_t device, uint64_t inode);
    void dropStaleEntries(const std::vector<FileIdentity> &files);
    void insert(const FileIdentity &file, const CachedDocument &document, std::string_view summary);
    void noteUse(int64_t id);
    void noteStale(const FileIdentity &file);
    void writePending();
    void evictOverLimit();
    int64_t nextUse();

    QString m_folder;
    int64_t m_limit;
    int m_readerVersion;
    std::atomic<bool> m_enabled = true;
    std::atomic<bool> m_failed = false;
    std::atomic<int64_t> m_nextUse = 1;   // order of use, for dropping the least recently used
    sqlite3 *m_db = nullptr;              // writes, and everything but lookups; under m_mutex
    sqlite3 *m_lookupDb = nullptr;        // lookups; under m_lookupMutex
    sqlite3_stmt *m_findEntry = nullptr;  // prepared once on m_lookupDb
    sqlite3_stmt *m_findPlaces = nullptr; // likewise
    // Taken in this order, never the other way round: m_lookupMutex, m_mutex, m_writesMutex.
    std::mutex m_lookupMutex;
    std::recursive_mutex m_mutex;
    std::mutex m_writesMutex;
    // What lookups found to write: uses (a search looks up thousands of entries, and writing each
    // on its own would cost a transaction apiece) and entries of files that changed since they were
    // read. Written when text is stored next, before anything is dropped, and on closing.
    std::vector<std::pair<int64_t, int64_t>> m_pendingUses; // entry, use
    std::vector<FileIdentity> m_staleFiles;
};
