#pragma once
// The release the update check announces: stored in the database, set by the operator.
#include "records.h"
#include "storage.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// Empty when the release can be announced; otherwise why not. The version is digits and full stops;
// the url is empty or an http(s) address without blanks; no value may hold a line break or other
// control character, since each one fills exactly one line of the answer.
std::string releaseProblem(const Release &release);

// Replaces the announced release (the time is set here). Raises DatabaseError.
void writeRelease(Storage &storage, Release release);

// The running service reads the release at most once a second, so a change made with set-release
// while it runs (on any node) is announced within a second without a query per request. While the
// database cannot be read, current() raises DatabaseError, trying the database again at most once
// a second so that requests do not queue behind attempts to reach it.
class ReleaseCache {
public:
    explicit ReleaseCache(std::unique_ptr<Storage> storage)
        : m_storage(std::move(storage))
    {
    }
    std::optional<Release> current();

private:
    std::unique_ptr<Storage> m_storage;
    std::mutex m_mutex;
    std::optional<Release> m_release;
    std::chrono::steady_clock::time_point m_readAt{};
    bool m_everRead = false;
    std::string m_failure; // why the last read failed; empty after a good one
};
