#pragma once
// Where the service keeps its rows: one SQLite file (the default, nothing to install) or a
// PostgreSQL database that several service processes share. Both hold the same tables and give the
// same answers; every value reaches the database as a bound parameter of a prepared statement.
#include "records.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using StoredRow = std::variant<CheckRow, FeedbackRow>;

struct StoredFeedback {
    long long id = 0;
    std::string time;
    std::string appname;
    std::string version;
    std::optional<std::string> email;
    std::string text;
};

// One connection to the database, used by one thread at a time. Every method raises DatabaseError
// when the database cannot do what is asked; a PostgreSQL connection that was lost is made again
// on the next call, so a service whose database comes back goes on by itself.
class Storage {
public:
    virtual ~Storage() = default;

    // Stores the rows in one transaction and returns once it is committed; on an error none of them
    // is stored.
    virtual void commit(const std::vector<StoredRow> &rows) = 0;
    virtual std::optional<Release> release() = 0;
    // Replaces the announced release.
    virtual void setRelease(const Release &release) = 0;
    // Throws unless a row can be written and committed (without leaving one behind): storage the
    // service may only read fails here rather than at every request.
    virtual void requireWritable() = 0;
    // Every stored feedback, oldest first.
    virtual void eachFeedback(const std::function<void(const StoredFeedback &)> &take) = 0;
    virtual long long feedbackCount() = 0;
    // The number of stored checks per version sent, most frequent first (then by version).
    virtual std::vector<std::pair<std::string, long long>> checkCounts() = 0;
};

// True when `database` names a PostgreSQL database: a postgresql:// (or postgres://) address, or a
// libpq "key=value ..." string of known keys. Anything else is the path of an SQLite file.
bool isPostgresDatabase(const std::string &database);

// Opens the database, creating or upgrading its tables in one transaction. Errors name the file or
// the server (never a password).
std::unique_ptr<Storage> openStorage(const std::string &database);
std::unique_ptr<Storage> openSqliteStorage(const std::string &path);
std::unique_ptr<Storage> openPostgresStorage(const std::string &connection);

// The current time in UTC as "2026-01-31T12:34:56.789Z".
std::string utcNow();
