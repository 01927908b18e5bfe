/*
 * Opens the service's SQLite file, sets it up once and wraps its statements. The constructor sets
 * the journal and makes the tables, and Statement prepares SQL on the Database's handle, binds it
 * and steps it. Every SQLite error becomes a DatabaseError through fail, which names the file.
 */
#include "database.h"

Database::Database(const std::string &path)
    : m_path(path)
{
    if (path.empty() || path == ":memory:")
        throw DatabaseError("the database must be a file: \"" + path
                            + "\" names a temporary database that vanishes on exit");
    // NOMUTEX drops SQLite's own locking of the connection, so one Database must not be used by
    // two threads at once.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        // A failed open may still leave a handle that holds the message, and it is closed; with no
        // handle, allocation failed.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError("cannot open " + path + ": " + message);
    }
    // Waits up to 5000 ms for a lock held by another connection before a statement fails as busy.
    sqlite3_busy_timeout(m_db, 5000);
    try {
        execute("PRAGMA journal_mode=WAL");
        // Every commit reaches the disk before the service says "OK".
        execute("PRAGMA synchronous=FULL");
        createTables();
    } catch (...) {
        sqlite3_close(m_db);
        throw;
    }
}

void Database::createTables()
{
    // The version of the tables this service makes; an older file is brought up to it here.
    constexpr int SchemaVersion = 1;
    auto versionFound = [this] {
        Statement version(*this, "PRAGMA user_version");
        return version.step() ? version.integer(0) : 0;
    };
    // A file that is up to date is not written at all (it may be one the operator can only read).
    if (versionFound() == SchemaVersion)
        return;
    // BEGIN IMMEDIATE takes the write lock before the version is read again, so two processes
    // opening a fresh file do not both build it. A fresh file reads 0, gets the three tables and
    // ends at version 1.
    execute("BEGIN IMMEDIATE");
    try {
        const long long found = versionFound();
        if (found > SchemaVersion)
            throw DatabaseError(m_path + ": made by a newer version of the service (tables version "
                                + std::to_string(found) + ")");
        execute("CREATE TABLE IF NOT EXISTS checks ("
                " id INTEGER PRIMARY KEY, time TEXT NOT NULL, appname TEXT NOT NULL, version TEXT NOT NULL,"
                " os TEXT NOT NULL, locale TEXT, guid TEXT NOT NULL)");
        execute("CREATE TABLE IF NOT EXISTS feedback ("
                " id INTEGER PRIMARY KEY, time TEXT NOT NULL, appname TEXT NOT NULL, version TEXT NOT NULL,"
                " text TEXT NOT NULL, email TEXT)");
        execute("CREATE TABLE IF NOT EXISTS release ("
                " id INTEGER PRIMARY KEY CHECK (id = 1), version TEXT NOT NULL, url TEXT NOT NULL,"
                " important TEXT NOT NULL, time TEXT NOT NULL)");
        execute("PRAGMA user_version = 1");
        execute("COMMIT");
    } catch (...) {
        // Undoes the tables made so far, so a failed upgrade leaves the file as it was.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

Database::~Database()
{
    sqlite3_close(m_db);
}

void Database::execute(const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw DatabaseError(m_path + ": " + message);
    }
}

void Database::requireWritable()
{
    // Returns 1 when the connection was opened read-only, which refuses early, before the test
    // write.
    if (sqlite3_db_readonly(m_db, "main") == 1)
        throw DatabaseError(m_path + ": the file can be read but not written");
    // A real write, undone: it needs the file, its journal and the folder to take writes.
    execute("BEGIN IMMEDIATE");
    try {
        // Empty strings satisfy the NOT NULL columns; the row is always rolled back.
        execute("INSERT INTO checks (time, appname, version, os, guid) VALUES ('', '', '', '', '')");
        execute("ROLLBACK");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void Database::fail(const std::string &what) const
{
    throw DatabaseError(m_path + ": " + what + ": " + sqlite3_errmsg(m_db));
}

Statement::Statement(Database &db, const char *sql)
    : m_db(db)
{
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        db.fail("prepare");
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be gone before step; indexes
// count from 1.
Statement &Statement::bind(int index, const std::string &text)
{
    // Explicit length: a text may hold NUL characters and is stored as it came.
    if (sqlite3_bind_text(m_stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        m_db.fail("bind");
    return *this;
}

Statement &Statement::bind(int index, const std::optional<std::string> &text)
{
    if (text)
        return bind(index, *text);
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
        m_db.fail("bind");
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other result code, such as busy after the time-out, throws with SQLite's message.
    m_db.fail("step");
}

void Statement::run()
{
    // The statement is reset even when the step throws, so a failed run leaves it ready for its
    // next use.
    try {
        step();
    } catch (...) {
        reset();
        throw;
    }
    reset();
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // Clearing the bindings makes a parameter left unbound read as NULL on the next run, not as
    // the last value.
    sqlite3_clear_bindings(m_stmt);
}

std::string Statement::text(int column) const
{
    // The text is fetched before its length, the order SQLite requires; a NULL column gives an
    // empty string.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return data ? std::string(data, size_t(sqlite3_column_bytes(m_stmt, column))) : std::string();
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

long long Statement::integer(int column) const
{
    // A NULL column reads as 0.
    return sqlite3_column_int64(m_stmt, column);
}
