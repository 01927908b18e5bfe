// The SQLite engine: one file, written through WAL with full synchronous commits.
#include "database.h"
#include "storage.h"

namespace {

// A Storage over one SQLite Database. Inserts go through two prepared statements that are kept
// between commits; release and report queries prepare a fresh Statement on each call.
class SqliteStorage : public Storage {
public:
    explicit SqliteStorage(const std::string &path)
        : m_db(path)
    {
    }

    void commit(const std::vector<StoredRow> &rows) override
    {
        // Both insert statements are created together on the first commit, so testing one of them
        // is enough to know both exist.
        if (!m_insertCheck) {
            m_insertCheck = std::make_unique<Statement>(
                m_db, "INSERT INTO checks (time, appname, version, os, locale, guid) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
            m_insertFeedback = std::make_unique<Statement>(
                m_db, "INSERT INTO feedback (time, appname, version, text, email) VALUES (?1, ?2, ?3, ?4, ?5)");
        }
        // IMMEDIATE takes the write lock at the start, and the whole batch goes in as one
        // transaction: either every row is stored or none is.
        m_db.execute("BEGIN IMMEDIATE");
        try {
            for (const StoredRow &row : rows)
                insert(row);
            // A failing COMMIT also lands in the catch below, which rolls back and rethrows.
            m_db.execute("COMMIT");
        } catch (...) {
            // Nothing to undo when BEGIN itself failed.
            sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            // Rethrown so that the caller learns none of the batch's rows was stored.
            throw;
        }
    }

    std::optional<Release> release() override
    {
        Statement select(m_db, "SELECT version, url, important, time FROM release WHERE id = 1");
        // With no row of id 1, no release has been set yet.
        if (!select.step())
            return std::nullopt;
        return Release{select.text(0), select.text(1), select.text(2), select.text(3)};
    }

    void setRelease(const Release &release) override
    {
        // The release table keeps a single row, id 1. The first call inserts it, and each later
        // call overwrites all four fields.
        Statement upsert(m_db, "INSERT INTO release (id, version, url, important, time) VALUES (1, ?1, ?2, ?3, ?4)"
                               " ON CONFLICT (id) DO UPDATE SET version = excluded.version, url = excluded.url,"
                               " important = excluded.important, time = excluded.time");
        // Parameters ?1..?4 follow the column order of the INSERT.
        upsert.bind(1, release.version).bind(2, release.url).bind(3, release.important).bind(4, release.time).run();
    }

    void requireWritable() override { m_db.requireWritable(); }

    void eachFeedback(const std::function<void(const StoredFeedback &)> &take) override
    {
        // Rows come in ascending id. A NULL email becomes nullopt, so it stays distinct from an
        // empty address.
        Statement select(m_db, "SELECT id, time, appname, version, email, text FROM feedback ORDER BY id");
        while (select.step()) {
            take(StoredFeedback{select.integer(0), select.text(1), select.text(2), select.text(3),
                                select.isNull(4) ? std::nullopt : std::optional<std::string>(select.text(4)),
                                select.text(5)});
        }
    }

    long long feedbackCount() override
    {
        Statement count(m_db, "SELECT COUNT(*) FROM feedback");
        // COUNT(*) always yields one row; the 0 applies only if stepping produces none.
        return count.step() ? count.integer(0) : 0;
    }

    std::vector<std::pair<std::string, long long>> checkCounts() override
    {
        // Most frequent versions come first, with ties ordered by version text: five checks each
        // for "2.0" and "1.9" and two for "1.8" give ("1.9",5), ("2.0",5), ("1.8",2).
        Statement select(m_db, "SELECT version, COUNT(*) AS n FROM checks GROUP BY version ORDER BY n DESC, version");
        std::vector<std::pair<std::string, long long>> counts;
        while (select.step())
            counts.emplace_back(select.text(0), select.integer(1));
        return counts;
    }

private:
    void insert(const StoredRow &row)
    {
        // Any row that is not a CheckRow is read as a FeedbackRow; each bind index matches the ?N
        // of its statement's column list.
        if (const auto *check = std::get_if<CheckRow>(&row)) {
            m_insertCheck->bind(1, check->time)
                .bind(2, check->appname)
                .bind(3, check->version)
                .bind(4, check->os)
                .bind(5, check->locale)
                .bind(6, check->guid)
                .run();
        } else {
            const auto &feedback = std::get<FeedbackRow>(row);
            m_insertFeedback->bind(1, feedback.time)
                .bind(2, feedback.appname)
                .bind(3, feedback.version)
                .bind(4, feedback.text)
                .bind(5, feedback.email)
                .run();
        }
    }

    Database m_db;
    std::unique_ptr<Statement> m_insertCheck;
    std::unique_ptr<Statement> m_insertFeedback;
};

} // namespace

// Builds the SQLite engine for a file path.
std::unique_ptr<Storage> openSqliteStorage(const std::string &path)
{
    return std::make_unique<SqliteStorage>(path);
}
