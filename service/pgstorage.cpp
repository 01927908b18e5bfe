// The PostgreSQL engine through libpq: several service processes may share one database. Each
// Storage holds one connection, made again after it was lost, with its statements prepared.
#include "storage.h"

#include <libpq-fe.h>

#include <memory>
#include <type_traits>

namespace {

// The version of the tables this service makes; an older database is brought up to it at start.
constexpr int SchemaVersion = 1;
// Held while one process makes or upgrades the tables, so processes starting together take turns.
constexpr const char *SchemaLock = "SELECT pg_advisory_xact_lock(5139287461)";

struct Prepared {
    const char *name;
    const char *sql;
};

// "COLLATE \"C\"": versions sort by their bytes, as in the SQLite file.
constexpr Prepared Statements[] = {
    {"insert_check", "INSERT INTO checks (time, appname, version, os, locale, guid) VALUES ($1, $2, $3, $4, $5, $6)"},
    {"insert_feedback", "INSERT INTO feedback (time, appname, version, text, email) VALUES ($1, $2, $3, $4, $5)"},
    {"release", "SELECT version, url, important, time FROM release WHERE id = 1"},
    {"set_release", "INSERT INTO release (id, version, url, important, time) VALUES (1, $1, $2, $3, $4)"
                    " ON CONFLICT (id) DO UPDATE SET version = excluded.version, url = excluded.url,"
                    " important = excluded.important, time = excluded.time"},
    {"feedback", "SELECT id, time, appname, version, email, text FROM feedback ORDER BY id"},
    {"feedback_count", "SELECT COUNT(*) FROM feedback"},
    {"check_counts",
     "SELECT version, COUNT(*) AS n FROM checks GROUP BY version ORDER BY n DESC, version COLLATE \"C\""},
    {"probe", "INSERT INTO checks (time, appname, version, os, guid) VALUES ('', '', '', '', '')"},
};

struct ResultFree {
    void operator()(PGresult *result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// Where the database is, for messages: never the password.
std::string describe(const std::string &connection)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(connection.c_str(), &error);
    PQfreemem(error);
    std::string host, port, dbname;
    for (PQconninfoOption *o = options; o && o->keyword; ++o) {
        const std::string key = o->keyword;
        const std::string value = o->val ? o->val : "";
        if (key == "host" || (key == "hostaddr" && host.empty()))
            host = value;
        else if (key == "port")
            port = value;
        else if (key == "dbname")
            dbname = value;
    }
    PQconninfoFree(options);
    return "PostgreSQL database " + (dbname.empty() ? std::string("(default)") : dbname) + " at "
           + (host.empty() ? std::string("(default host)") : host) + (port.empty() ? "" : ":" + port);
}

std::string firstLine(const char *message)
{
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

class PostgresStorage : public Storage {
public:
    explicit PostgresStorage(std::string connection)
        : m_connection(std::move(connection))
        , m_where(describe(m_connection))
    {
        try {
            connect();
        } catch (...) {
            // A constructor that throws runs no destructor: the failed connection is closed here.
            PQfinish(m_conn);
            throw;
        }
    }
    ~PostgresStorage() override { PQfinish(m_conn); }

    void commit(const std::vector<StoredRow> &rows) override
    {
        for (const StoredRow &row : rows)
            requireNoNul(row);
        // A batch that surely reached no server (the connection was found lost before COMMIT
        // went out, or at BEGIN) committed nothing: it is tried once more on a new connection.
        // Lost later, the outcome is unknown and reported as a failure.
        for (int attempt = 0;; ++attempt) {
            ensureConnected();
            const Outcome outcome = sendBatch(rows);
            if (outcome == Outcome::Committed)
                return;
            const bool lost = !m_conn || PQstatus(m_conn) != CONNECTION_OK;
            if (!lost)
                Result(PQexec(m_conn, "ROLLBACK"));
            if (outcome == Outcome::NotStarted && lost && attempt == 0)
                continue;
            throw DatabaseError(m_where + ": commit: " + m_lastError);
        }
    }

    std::optional<Release> release() override
    {
        std::optional<Release> found;
        reading([&] {
            const Result r = run("release", {});
            found = PQntuples(r.get()) == 0
                        ? std::nullopt
                        : std::optional<Release>(Release{text(r, 0, 0), text(r, 0, 1), text(r, 0, 2), text(r, 0, 3)});
        });
        return found;
    }

    void setRelease(const Release &release) override
    {
        reading([&] { run("set_release", {&release.version, &release.url, &release.important, &release.time}); });
    }

    void requireWritable() override
    {
        reading([&] {
            execute("BEGIN");
            try {
                run("probe", {});
                execute("ROLLBACK");
            } catch (...) {
                if (PQstatus(m_conn) == CONNECTION_OK)
                    Result(PQexec(m_conn, "ROLLBACK"));
                throw;
            }
        });
    }

    void eachFeedback(const std::function<void(const StoredFeedback &)> &take) override
    {
        Result r;
        reading([&] { r = run("feedback", {}); });
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            take(StoredFeedback{std::stoll(text(r, i, 0)), text(r, i, 1), text(r, i, 2), text(r, i, 3),
                                PQgetisnull(r.get(), i, 4) ? std::nullopt : std::optional<std::string>(text(r, i, 4)),
                                text(r, i, 5)});
        }
    }

    long long feedbackCount() override
    {
        long long count = 0;
        reading([&] { count = std::stoll(text(run("feedback_count", {}), 0, 0)); });
        return count;
    }

    std::vector<std::pair<std::string, long long>> checkCounts() override
    {
        std::vector<std::pair<std::string, long long>> counts;
        reading([&] {
            counts.clear();
            const Result r = run("check_counts", {});
            for (int i = 0; i < PQntuples(r.get()); ++i)
                counts.emplace_back(text(r, i, 0), std::stoll(text(r, i, 1)));
        });
        return counts;
    }

private:
    enum class Outcome { Committed, Failed, NotStarted };

    // BEGIN, the inserts and COMMIT go to the server together (libpq's pipeline mode), so a batch
    // costs one round trip, not one per row; then the answers are read in order.
    Outcome sendBatch(const std::vector<StoredRow> &rows)
    {
        m_lastError.clear();
        bool sent = PQenterPipelineMode(m_conn) == 1 && sendFixed("BEGIN");
        for (const StoredRow &row : rows)
            sent = sent && sendInsert(row);
        sent = sent && sendFixed("COMMIT") && PQpipelineSync(m_conn) == 1;
        if (!sent) {
            // COMMIT never went out: nothing of the batch can have been committed.
            m_lastError = firstLine(PQerrorMessage(m_conn));
            dropConnection();
            return Outcome::NotStarted;
        }
        const size_t statements = rows.size() + 2;
        bool committed = false;
        bool beginFailed = false;
        bool ended = false; // the connection ended before every answer came
        for (size_t i = 0; i < statements && !ended; ++i) {
            const Result r(PQgetResult(m_conn));
            if (!r) {
                ended = true;
                break;
            }
            const bool ok = PQresultStatus(r.get()) == PGRES_COMMAND_OK;
            if (!ok && m_lastError.empty())
                m_lastError = firstLine(PQresultErrorMessage(r.get()));
            beginFailed = beginFailed || (i == 0 && !ok);
            committed = i + 1 == statements && ok;
            // Each statement's answers end with a null result.
            ended = Result(PQgetResult(m_conn)) != nullptr;
        }
        const Result sync(ended ? nullptr : PQgetResult(m_conn));
        if (ended || !sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC || PQexitPipelineMode(m_conn) != 1) {
            if (m_lastError.empty())
                m_lastError = firstLine(PQerrorMessage(m_conn));
            dropConnection();
        }
        if (committed)
            return Outcome::Committed;
        if (m_lastError.empty())
            m_lastError = "the batch was not committed";
        return beginFailed ? Outcome::NotStarted : Outcome::Failed;
    }

    bool sendFixed(const char *sql)
    {
        return PQsendQueryParams(m_conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    }

    bool sendInsert(const StoredRow &row)
    {
        if (const auto *check = std::get_if<CheckRow>(&row)) {
            const char *values[] = {check->time.c_str(),
                                    check->appname.c_str(),
                                    check->version.c_str(),
                                    check->os.c_str(),
                                    check->locale ? check->locale->c_str() : nullptr,
                                    check->guid.c_str()};
            return PQsendQueryPrepared(m_conn, "insert_check", 6, values, nullptr, nullptr, 0) == 1;
        }
        const auto &feedback = std::get<FeedbackRow>(row);
        const char *values[] = {feedback.time.c_str(), feedback.appname.c_str(), feedback.version.c_str(),
                                feedback.text.c_str(), feedback.email ? feedback.email->c_str() : nullptr};
        return PQsendQueryPrepared(m_conn, "insert_feedback", 5, values, nullptr, nullptr, 0) == 1;
    }

    // libpq takes texts up to their first NUL; the requests never let one through.
    void requireNoNul(const StoredRow &row) const
    {
        const auto check = [this](const std::string &text) {
            if (text.find('\0') != std::string::npos)
                throw DatabaseError(m_where + ": a text holds a NUL character");
        };
        std::visit(
            [&](const auto &r) {
                check(r.time);
                check(r.appname);
                check(r.version);
                if constexpr (std::is_same_v<std::decay_t<decltype(r)>, CheckRow>) {
                    check(r.os);
                    check(r.guid);
                    check(r.locale.value_or(""));
                } else {
                    check(r.text);
                    check(r.email.value_or(""));
                }
            },
            row);
    }

    // A connection in a state not known for sure is not used again.
    void dropConnection()
    {
        PQfinish(m_conn);
        m_conn = nullptr;
    }

    static std::string text(const Result &r, int row, int column)
    {
        return std::string(PQgetvalue(r.get(), row, column), size_t(PQgetlength(r.get(), row, column)));
    }

    [[noreturn]] void fail(const std::string &what, const char *message) const
    {
        throw DatabaseError(m_where + ": " + what + ": " + firstLine(message));
    }

    void connect()
    {
        PQfinish(m_conn);
        m_conn = nullptr;
        // The caller's own settings override the first two; the client encoding is always UTF-8,
        // which is what the service stores.
        const char *keys[] = {"connect_timeout", "application_name", "dbname", "client_encoding", nullptr};
        const char *values[] = {"5", "orvendale-service", m_connection.c_str(), "UTF8", nullptr};
        m_conn = PQconnectdbParams(keys, values, 1);
        if (!m_conn)
            throw DatabaseError(m_where + ": out of memory");
        if (PQstatus(m_conn) != CONNECTION_OK)
            fail("cannot connect", PQerrorMessage(m_conn));
        // The server's notices ("relation already exists, skipping") are no news to the operator.
        PQsetNoticeProcessor(
            m_conn, [](void *, const char *) {}, nullptr);
        if (!m_tablesReady) {
            createTables();
            m_tablesReady = true;
        }
        for (const Prepared &p : Statements) {
            const Result r(PQprepare(m_conn, p.name, p.sql, 0, nullptr));
            if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
                fail(std::string("prepare ") + p.name, PQresultErrorMessage(r.get()));
        }
    }

    void ensureConnected()
    {
        if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
            connect();
    }

    // Runs a read (or a single statement) once more on a new connection when the old one was lost.
    template <class Work> void reading(Work work)
    {
        for (int attempt = 0;; ++attempt) {
            ensureConnected();
            try {
                work();
                return;
            } catch (const DatabaseError &) {
                if (PQstatus(m_conn) == CONNECTION_OK || attempt > 0)
                    throw;
            }
        }
    }

    void createTables()
    {
        execute("BEGIN");
        try {
            execute(SchemaLock);
            execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            const Result r(PQexec(m_conn, "SELECT max(version) FROM schema_version"));
            if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
                fail("read the tables' version", PQresultErrorMessage(r.get()));
            const int found = PQgetisnull(r.get(), 0, 0) ? 0 : std::stoi(PQgetvalue(r.get(), 0, 0));
            if (found > SchemaVersion)
                throw DatabaseError(m_where + ": made by a newer version of the service (tables version "
                                    + std::to_string(found) + ")");
            if (found < 1) {
                execute("CREATE TABLE IF NOT EXISTS checks (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
                        " time TEXT NOT NULL, appname TEXT NOT NULL, version TEXT NOT NULL, os TEXT NOT NULL,"
                        " locale TEXT, guid TEXT NOT NULL)");
                execute("CREATE TABLE IF NOT EXISTS feedback (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
                        " time TEXT NOT NULL, appname TEXT NOT NULL, version TEXT NOT NULL, text TEXT NOT NULL,"
                        " email TEXT)");
                execute("CREATE TABLE IF NOT EXISTS release (id INTEGER PRIMARY KEY CHECK (id = 1),"
                        " version TEXT NOT NULL, url TEXT NOT NULL, important TEXT NOT NULL, time TEXT NOT NULL)");
                execute("INSERT INTO schema_version (version) VALUES (1)");
            }
            execute("COMMIT");
        } catch (...) {
            if (PQstatus(m_conn) == CONNECTION_OK)
                Result(PQexec(m_conn, "ROLLBACK"));
            throw;
        }
    }

    // A fixed statement without values (transactions, tables).
    void execute(const char *sql)
    {
        const Result r(PQexec(m_conn, sql));
        const ExecStatusType status = PQresultStatus(r.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            fail(sql, PQresultErrorMessage(r.get()));
    }

    // A prepared statement; a null value is SQL NULL.
    Result run(const char *statement, std::initializer_list<const std::string *> values)
    {
        std::vector<const char *> texts;
        for (const std::string *value : values) {
            // libpq takes texts up to their first NUL; the requests never let one through.
            if (value && value->find('\0') != std::string::npos)
                throw DatabaseError(m_where + ": a text holds a NUL character");
            texts.push_back(value ? value->c_str() : nullptr);
        }
        Result r(PQexecPrepared(m_conn, statement, int(texts.size()), texts.data(), nullptr, nullptr, 0));
        const ExecStatusType status = PQresultStatus(r.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            fail(statement, PQresultErrorMessage(r.get()));
        return r;
    }

    std::string m_connection;
    std::string m_where;
    PGconn *m_conn = nullptr;
    bool m_tablesReady = false;
    std::string m_lastError;
};

} // namespace

std::unique_ptr<Storage> openPostgresStorage(const std::string &connection)
{
    return std::make_unique<PostgresStorage>(connection);
}
