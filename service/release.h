#pragma once
// The release the update check announces: stored in the database, set by the operator.
#include "database.h"
#include "records.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

// Empty when the release can be announced; otherwise why not. The version is digits and full stops;
// the url is empty or an http(s) address without blanks; no value may hold a line break or other
// control character, since each one fills exactly one line of the answer.
std::string releaseProblem(const Release &release);

std::optional<Release> readRelease(Database &db);
// Replaces the announced release (the time is set here). Raises DatabaseError.
void writeRelease(Database &db, Release release);

// The running service reads the release at most once a second, so a change made with set-release
// while it runs is announced within a second without a query per request.
class ReleaseCache {
public:
    explicit ReleaseCache(const std::string &databasePath)
        : m_db(databasePath)
    {
    }
    std::optional<Release> current();

private:
    Database m_db;
    std::mutex m_mutex;
    std::optional<Release> m_release;
    std::chrono::steady_clock::time_point m_readAt{};
    bool m_everRead = false;
};
