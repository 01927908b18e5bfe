/*
 * Picks the storage engine from the database string and formats the current UTC time. A string
 * that begins with a PostgreSQL URI scheme, or that libpq parses as known connection keys, opens
 * PostgreSQL; any other string is taken as a SQLite file path.
 */
#include "storage.h"

#include <libpq-fe.h>

#include <chrono>
#include <ctime>

bool isPostgresDatabase(const std::string &database)
{
    if (database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0)
        return true;
    // A file name may hold "=" too: only a string that libpq reads as known keys counts.
    if (database.find('=') == std::string::npos)
        return false;
    char *error = nullptr;
    // libpq refuses unknown keywords, so "host=db dbname=app" counts as PostgreSQL while a name
    // like "a=b.db" fails to parse and falls back to SQLite; the error text is freed either way.
    PQconninfoOption *options = PQconninfoParse(database.c_str(), &error);
    PQfreemem(error);
    if (!options)
        return false;
    PQconninfoFree(options);
    return true;
}

std::unique_ptr<Storage> openStorage(const std::string &database)
{
    return isPostgresDatabase(database) ? openPostgresStorage(database) : openSqliteStorage(database);
}

std::string utcNow()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // Only the sub-second part is kept, because the seconds come from the time_t above; for
    // instance, 1234567 ms since the epoch gives 567.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    // ISO 8601 in UTC with three fractional digits and a trailing Z; tm_year counts from 1900 and
    // tm_mon from 0, hence the offsets.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, int(millis));
    return text;
}
