/*
 * Checks an operator-set release, stores it stamped with the current time, and serves the stored
 * release through a cache that reads storage at most once a second. releaseProblem returns an
 * empty string on success, otherwise the first problem found. ReleaseCache::current keeps the
 * message of a failed read and raises it again until the second has passed, so a good result and a
 * bad one are each reused for that long.
 */
#include "release.h"

#include <regex>

namespace {

bool hasControlCharacter(const std::string &text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return true;
    }
    return false;
}

} // namespace

std::string releaseProblem(const Release &release)
{
    static const std::regex version("[0-9]+(\\.[0-9]+)*");
    if (!std::regex_match(release.version, version))
        return "the version must be digits and full stops, such as 1.7";
    if (!release.url.empty()) {
        static const std::regex url("https?://[^\\s]+", std::regex::icase);
        if (!std::regex_match(release.url, url))
            return "the url must begin with http:// or https:// and hold no blanks";
    }
    if (hasControlCharacter(release.version) || hasControlCharacter(release.url)
        || hasControlCharacter(release.important))
        return "no value may hold a line break or another control character";
    return std::string();
}

void writeRelease(Storage &storage, Release release)
{
    release.time = utcNow();
    storage.setRelease(release);
}

std::optional<Release> ReleaseCache::current()
{
    std::lock_guard lock(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    // Within a second of the last attempt the answer comes from memory: the kept failure is raised
    // again, or the cached release is returned, which is nullopt when none is stored.
    if (m_everRead && now - m_readAt < std::chrono::seconds(1)) {
        if (!m_failure.empty())
            throw DatabaseError(m_failure);
        return m_release;
    }
    // The time is taken before the read, so a failing read also starts a fresh one-second wait.
    m_readAt = now;
    m_everRead = true;
    try {
        m_release = m_storage->release();
        m_failure.clear();
    } catch (const DatabaseError &e) {
        m_failure = e.what();
        throw;
    }
    return m_release;
}
