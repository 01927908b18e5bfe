#include "content/textcache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Any SQLite failure: the cache turns itself off.
struct CacheError { };

// Places of a document get consecutive row ids in the full-text table, so a document's text is
// found and removed by a range of row ids rather than by scanning a column.
constexpr int64_t placesPerDocument = 1 << 16;

class Statement {
public:
    Statement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            throw CacheError{};
    }
    // One prepared once and kept (lookups come by the thousand): reset, not finalized, after use.
    explicit Statement(sqlite3_stmt *kept)
        : m_statement(kept)
        , m_kept(true)
    {
        if (!kept)
            throw CacheError{};
    }
    ~Statement()
    {
        if (m_kept)
            reset();
        else
            sqlite3_finalize(m_statement);
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, int64_t value)
    {
        if (sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK)
            throw CacheError{};
        return *this;
    }
    Statement &bindBlob(int index, std::string_view value)
    {
        if (sqlite3_bind_blob64(m_statement, index, value.data(), value.size(), SQLITE_TRANSIENT) != SQLITE_OK)
            throw CacheError{};
        return *this;
    }
    Statement &bind(int index, std::string_view value)
    {
        if (sqlite3_bind_text64(m_statement, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8)
            != SQLITE_OK)
            throw CacheError{};
        return *this;
    }
    void reset()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    // True while rows come; false when done.
    bool step()
    {
        const int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW)
            return true;
        if (result == SQLITE_DONE)
            return false;
        throw CacheError{};
    }
    int64_t integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    std::string_view blob(int column) const
    {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
        return data ? std::string_view(data, size_t(sqlite3_column_bytes(m_statement, column))) : std::string_view();
    }
    std::string text(int column) const
    {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return data ? std::string(data, size_t(sqlite3_column_bytes(m_statement, column))) : std::string();
    }

private:
    sqlite3_stmt *m_statement = nullptr;
    bool m_kept = false;
};

sqlite3_stmt *prepareKept(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
        return nullptr;
    return statement;
}

void exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw CacheError{};
}

int64_t pragmaValue(sqlite3 *db, const char *sql)
{
    Statement statement(db, sql);
    return statement.step() ? statement.integer(0) : 0;
}

// Deleted text is overwritten, so an evicted or forgotten document leaves none behind in free
// pages; the file shrinks as entries go. Large pages: most entries are tens of KiB of text, and
// with small pages the writing went mostly to chaining pages (a page size takes effect only in a
// new file).
const char *const settings = R"(
PRAGMA page_size = 65536;
PRAGMA secure_delete = ON;
PRAGMA auto_vacuum = INCREMENTAL;
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
PRAGMA journal_size_limit = 4194304;
)";
// The layout's version, in the file's user_version. A file of another version only holds text
// that can be read again: it is replaced by a new one. 4: summaries of text folded with accents
// dropped.
constexpr int64_t schemaVersion = 4;
// The text is kept in a full-text table but not indexed: entries are found by their file's identity,
// ruled out by their summary (a Bloom filter of the text's three-byte sequences, built at a small
// part of a word index's cost) and otherwise matched by replaying the text; building the word
// index took as long as reading the documents did (a first search twice as slow).
const char *const schema = R"(
CREATE TABLE IF NOT EXISTS documents(
    id INTEGER PRIMARY KEY,
    device INTEGER NOT NULL, inode INTEGER NOT NULL,
    size INTEGER NOT NULL, modified INTEGER NOT NULL, changed INTEGER NOT NULL,
    not_readable TEXT NOT NULL,
    reader INTEGER NOT NULL,
    bytes INTEGER NOT NULL,
    used INTEGER NOT NULL,
    summary BLOB NOT NULL,
    UNIQUE(device, inode));
CREATE INDEX IF NOT EXISTS documents_by_use ON documents(used);
CREATE VIRTUAL TABLE IF NOT EXISTS places USING fts5(
    text UNINDEXED, kind UNINDEXED, number UNINDEXED, name UNINDEXED, detail = none);
)";

void dropDocument(sqlite3 *db, int64_t id)
{
    Statement places(db, "DELETE FROM places WHERE rowid BETWEEN ? AND ?");
    places.bind(1, id * placesPerDocument).bind(2, id * placesPerDocument + placesPerDocument - 1).step();
    Statement document(db, "DELETE FROM documents WHERE id = ?");
    document.bind(1, id).step();
}

int64_t nanoseconds(const timespec &t)
{
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void removeCacheFile(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

TextCache::TextCache(QString folder, int64_t limitBytes, int readerVersion)
    : m_folder(std::move(folder))
    , m_limit(limitBytes)
    , m_readerVersion(readerVersion)
{
}

TextCache::~TextCache()
{
    closeLookup();
    close();
}

QString TextCache::defaultFolder()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/orvendale");
}

QString TextCache::filePath() const
{
    return m_folder + QStringLiteral("/documenttext.sqlite");
}

void TextCache::setEnabled(bool enabled)
{
    const std::lock_guard lookups(m_lookupMutex);
    const std::lock_guard lock(m_mutex);
    m_enabled = enabled;
    if (!enabled) {
        closeLookup();
        close();
    }
}

bool TextCache::isEnabled() const
{
    return m_enabled;
}

bool TextCache::open()
{
    if (m_failed) {
        close(); // a lookup failed: nothing more is written either
        return false;
    }
    if (m_db)
        return true;
    if (!m_enabled)
        return false;
    const QByteArray folder = QFile::encodeName(m_folder);
    if (!QDir(m_folder).exists()) {
        QDir().mkpath(QFileInfo(m_folder).path());
        ::mkdir(folder.constData(), 0700);
    }
    const QByteArray path = QFile::encodeName(filePath());
    // The file is made private before SQLite opens it; SQLite gives its journal files the same mode.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_failed = true;
        return false;
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr)
            == SQLITE_OK) {
            sqlite3_busy_timeout(m_db, 2000);
            try {
                exec(m_db, settings);
                if (pragmaValue(m_db, "PRAGMA user_version") != schemaVersion) {
                    // Another version's file is made anew, so that its page size is ours too.
                    if (pragmaValue(m_db, "SELECT count(*) FROM sqlite_schema") != 0)
                        throw CacheError{};
                    exec(m_db, schema);
                    exec(m_db, ("PRAGMA user_version = " + std::to_string(schemaVersion)).c_str());
                }
                m_nextUse = pragmaValue(m_db, "SELECT COALESCE(MAX(used), 0) + 1 FROM documents");
                return true;
            } catch (const CacheError &) {
            }
        }
        // Not a database we can use (damaged, or not ours): it only held text we can read again.
        close();
        removeCacheFile(filePath());
        const int again = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (again >= 0)
            ::close(again);
    }
    m_failed = true;
    return false;
}

// Opens the lookups' connection to the file the writing connection made.
bool TextCache::openLookup()
{
    if (m_failed || !m_enabled) {
        closeLookup();
        return false;
    }
    if (m_lookupDb)
        return true;
    {
        const std::lock_guard lock(m_mutex);
        if (!open())
            return false;
    }
    const QByteArray path = QFile::encodeName(filePath());
    if (sqlite3_open_v2(path.constData(), &m_lookupDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr)
        != SQLITE_OK) {
        closeLookup();
        m_failed = true;
        return false;
    }
    sqlite3_busy_timeout(m_lookupDb, 2000);
    m_findEntry = prepareKept(m_lookupDb, "SELECT id, size, modified, changed, not_readable, summary, reader "
                                          "FROM documents WHERE device = ? AND inode = ?");
    m_findPlaces = prepareKept(m_lookupDb, "SELECT kind, number, name, text FROM places WHERE rowid BETWEEN ? AND ? "
                                           "ORDER BY rowid");
    return true;
}

void TextCache::close()
{
    if (!m_failed)
        writePending();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void TextCache::closeLookup()
{
    sqlite3_finalize(m_findEntry);
    sqlite3_finalize(m_findPlaces);
    m_findEntry = m_findPlaces = nullptr;
    if (m_lookupDb)
        sqlite3_close_v2(m_lookupDb);
    m_lookupDb = nullptr;
}

// Under m_mutex; the lookups' connection is closed by the next lookup.
void TextCache::fail()
{
    m_failed = true;
    {
        const std::lock_guard lock(m_writesMutex);
        m_pendingUses.clear();
        m_staleFiles.clear();
    }
    close();
}

std::optional<FileIdentity> TextCache::identify(int fd)
{
    struct stat st;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_PATH) || ((flags & O_ACCMODE) != O_RDONLY && (flags & O_ACCMODE) != O_RDWR))
        return std::nullopt;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size), nanoseconds(st.st_mtim),
                        nanoseconds(st.st_ctim)};
}

std::optional<FileIdentity> TextCache::identify(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        struct stat st;
        if ((errno == EACCES || errno == EPERM) && ::stat(path.constData(), &st) == 0)
            dropEntry(uint64_t(st.st_dev), uint64_t(st.st_ino));
        return std::nullopt;
    }
    const std::optional<FileIdentity> identity = identify(fd);
    ::close(fd);
    return identity;
}

void TextCache::dropUnreadable(uint64_t device, uint64_t inode)
{
    dropEntry(device, inode);
}

int64_t TextCache::nextUse()
{
    return m_nextUse++;
}

void TextCache::dropEntry(uint64_t device, uint64_t inode)
{
    const std::lock_guard lock(m_mutex);
    if (!open())
        return;
    try {
        Statement find(m_db, "SELECT id FROM documents WHERE device = ? AND inode = ?");
        find.bind(1, int64_t(device)).bind(2, int64_t(inode));
        if (find.step())
            dropDocument(m_db, find.integer(0));
    } catch (const CacheError &) {
        fail();
    }
}

// Entries that lookups found older than their file, inside the caller's transaction. The file's
// entry may have been replaced by a new reading meanwhile: only one that still differs goes.
void TextCache::dropStaleEntries(const std::vector<FileIdentity> &files)
{
    Statement find(m_db, "SELECT id FROM documents WHERE device = ? AND inode = ? AND NOT (size = ? AND modified = ? "
                         "AND changed = ? AND reader = ?)");
    for (const FileIdentity &file : files) {
        find.reset();
        find.bind(1, int64_t(file.device)).bind(2, int64_t(file.inode)).bind(3, file.size);
        find.bind(4, file.modified).bind(5, file.changed).bind(6, m_readerVersion);
        if (find.step())
            dropDocument(m_db, find.integer(0));
    }
}

void TextCache::store(const FileIdentity &file, const CachedDocument &document, std::string_view summary)
{
    store(std::vector<Entry>{{file, document, std::string(summary)}});
}

void TextCache::store(const std::vector<Entry> &entries)
{
    const std::lock_guard lock(m_mutex);
    if (!open())
        return;
    try {
        writePending();
        exec(m_db, "BEGIN IMMEDIATE");
        try {
            for (const Entry &entry : entries)
                insert(entry.file, entry.document, entry.summary);
            exec(m_db, "COMMIT");
        } catch (const CacheError &) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        evictOverLimit();
    } catch (const CacheError &) {
        fail();
    }
}

// Replaces the file's entry, inside the caller's transaction.
void TextCache::insert(const FileIdentity &file, const CachedDocument &document, std::string_view summary)
{
    int64_t bytes = int64_t(summary.size());
    for (const CachedPlace &place : document.places)
        bytes += int64_t(place.text.size() + place.name.size());
    dropEntry(file.device, file.inode);
    if (bytes > m_limit / 2 || document.places.size() >= size_t(placesPerDocument))
        return;
    Statement insert(m_db, "INSERT INTO documents(device, inode, size, modified, changed, not_readable, reader, "
                           "bytes, used, summary) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, int64_t(file.device)).bind(2, int64_t(file.inode)).bind(3, file.size);
    insert.bind(4, file.modified).bind(5, file.changed).bind(6, document.notReadable).bind(7, m_readerVersion);
    insert.bind(8, bytes).bind(9, nextUse()).bindBlob(10, summary);
    insert.step();
    const int64_t id = sqlite3_last_insert_rowid(m_db);
    Statement row(m_db, "INSERT INTO places(rowid, text, kind, number, name) VALUES(?, ?, ?, ?, ?)");
    for (size_t i = 0; i < document.places.size(); ++i) {
        const CachedPlace &p = document.places[i];
        row.reset();
        row.bind(1, id * placesPerDocument + int64_t(i)).bind(2, p.text).bind(3, p.kind);
        row.bind(4, p.number).bind(5, p.name).step();
    }
}

// From a lookup: written now unless text is being stored (then with it).
void TextCache::noteUse(int64_t id)
{
    bool many = false;
    {
        const std::lock_guard lock(m_writesMutex);
        m_pendingUses.emplace_back(id, nextUse());
        many = m_pendingUses.size() >= 1024;
    }
    if (!many)
        return;
    const std::unique_lock write(m_mutex, std::try_to_lock);
    if (write.owns_lock() && m_db)
        writePending();
}

void TextCache::noteStale(const FileIdentity &file)
{
    const std::lock_guard lock(m_writesMutex);
    m_staleFiles.push_back(file);
}

void TextCache::writePending()
{
    std::vector<std::pair<int64_t, int64_t>> uses;
    std::vector<FileIdentity> stale;
    {
        const std::lock_guard lock(m_writesMutex);
        uses.swap(m_pendingUses);
        stale.swap(m_staleFiles);
    }
    if ((uses.empty() && stale.empty()) || !m_db)
        return;
    try {
        exec(m_db, "BEGIN IMMEDIATE");
        try {
            Statement used(m_db, "UPDATE documents SET used = ? WHERE id = ?");
            for (const auto &[id, use] : uses) {
                used.reset();
                used.bind(1, use).bind(2, id).step();
            }
            dropStaleEntries(stale);
            exec(m_db, "COMMIT");
        } catch (const CacheError &) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (const CacheError &) {
        fail();
    }
}

std::optional<CachedDocument> TextCache::lookup(const FileIdentity &file)
{
    CachedDocument document;
    if (lookup(
            file, [](std::string_view) { return true; }, document)
        != Found::Text)
        return std::nullopt;
    return document;
}

TextCache::Found TextCache::lookup(const FileIdentity &file, const std::function<bool(std::string_view)> &mayHold,
                                   CachedDocument &document)
{
    const std::lock_guard lock(m_lookupMutex);
    if (!openLookup())
        return Found::Nothing;
    try {
        Statement find(m_findEntry);
        find.bind(1, int64_t(file.device)).bind(2, int64_t(file.inode));
        if (!find.step())
            return Found::Nothing;
        const int64_t id = find.integer(0);
        if (find.integer(1) != file.size || find.integer(2) != file.modified || find.integer(3) != file.changed
            || find.integer(6) != m_readerVersion) {
            // Changed since it was read, or read by other readers: the old reading is of no use.
            noteStale(file);
            return Found::Nothing;
        }
        noteUse(id);
        document = CachedDocument{};
        document.notReadable = find.text(4);
        if (!document.notReadable.empty())
            return Found::Text;
        if (!mayHold(find.blob(5)))
            return Found::RuledOut;
        Statement places(m_findPlaces);
        places.bind(1, id * placesPerDocument).bind(2, id * placesPerDocument + placesPerDocument - 1);
        while (places.step())
            document.places.push_back({int(places.integer(0)), int(places.integer(1)), places.text(2), places.text(3)});
        return Found::Text;
    } catch (const CacheError &) {
        m_failed = true;
        closeLookup();
        return Found::Nothing;
    }
}

int64_t TextCache::usedBytes()
{
    const std::lock_guard lock(m_mutex);
    if (!open())
        return 0;
    try {
        return (pragmaValue(m_db, "PRAGMA page_count") - pragmaValue(m_db, "PRAGMA freelist_count"))
               * pragmaValue(m_db, "PRAGMA page_size");
    } catch (const CacheError &) {
        fail();
        return 0;
    }
}

// Drops the least recently used documents until the rest fit in three quarters of the limit, so
// this happens seldom, then compacts the full-text index (a deletion alone only marks its words
// as gone there) and gives the freed pages back: the file itself stays within the limit.
void TextCache::evictOverLimit()
{
    for (int round = 0; round < 3 && usedBytes() > m_limit && m_db; ++round) {
        // How many bytes of file each byte of text takes, index included.
        const double textBytes = double(pragmaValue(m_db, "SELECT COALESCE(SUM(bytes), 0) + 1 FROM documents"));
        const double perTextByte = std::max(1.0, double(usedBytes()) / textBytes);
        double keep = textBytes * perTextByte;
        std::vector<std::pair<int64_t, int64_t>> oldest; // device, inode
        {
            Statement find(m_db, "SELECT device, inode, bytes FROM documents ORDER BY used");
            while (keep > double(m_limit) * 3 / 4 && find.step()) {
                oldest.emplace_back(find.integer(0), find.integer(1));
                keep -= double(find.integer(2)) * perTextByte;
            }
        }
        for (const auto &[device, inode] : oldest)
            dropEntry(uint64_t(device), uint64_t(inode));
        if (m_db)
            exec(m_db, "INSERT INTO places(places) VALUES('optimize')");
        if (m_db)
            exec(m_db, "PRAGMA incremental_vacuum");
    }
}

void TextCache::forget()
{
    const std::lock_guard lookups(m_lookupMutex);
    const std::lock_guard lock(m_mutex);
    {
        const std::lock_guard writes(m_writesMutex);
        m_pendingUses.clear();
        m_staleFiles.clear();
    }
    closeLookup();
    close();
    removeCacheFile(filePath());
    m_failed = false;
}
