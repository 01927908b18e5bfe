#pragma once
// A thin RAII layer over SQLite's C API. All SQL with outside values goes through prepared
// statements with bound parameters; no text is ever pasted into SQL.
#include "storage.h"

#include <sqlite3.h>

#include <optional>
#include <string>

class Statement;

class Database {
public:
    // Opens (creating when missing) the service's database: WAL journal, full synchronous commits,
    // a busy time-out so the subcommands and the running service can share the file, and the tables
    // (made or upgraded in one transaction).
    // An empty path or ":memory:" is refused: SQLite would keep the rows in a database that vanishes
    // when the program ends. Every error names the file.
    explicit Database(const std::string &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    sqlite3 *handle() const { return m_db; }
    const std::string &path() const { return m_path; }
    // Throws unless a row can be written and committed (without leaving one behind): a file the
    // service may only read, or in a folder where the journal cannot be made, fails here rather
    // than at every request.
    void requireWritable();
    // For fixed statements without parameters (pragmas, schema, BEGIN/COMMIT).
    void execute(const char *sql);
    [[noreturn]] void fail(const std::string &what) const;

private:
    void createTables();

    std::string m_path;
    sqlite3 *m_db = nullptr;
};

class Statement {
public:
    Statement(Database &db, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, const std::string &text);
    Statement &bind(int index, const std::optional<std::string> &text); // nullopt binds NULL
    // Steps once: true when a row is available.
    bool step();
    // Runs a statement that returns no rows, then makes it ready for the next use.
    void run();
    void reset();
    std::string text(int column) const;
    bool isNull(int column) const;
    long long integer(int column) const;

private:
    Database &m_db;
    sqlite3_stmt *m_stmt = nullptr;
};
