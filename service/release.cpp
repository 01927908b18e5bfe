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

std::optional<Release> readRelease(Database &db)
{
    Statement select(db, "SELECT version, url, important, time FROM release WHERE id = 1");
    if (!select.step())
        return std::nullopt;
    return Release{select.text(0), select.text(1), select.text(2), select.text(3)};
}

void writeRelease(Database &db, Release release)
{
    release.time = utcNow();
    Statement upsert(db, "INSERT INTO release (id, version, url, important, time) VALUES (1, ?1, ?2, ?3, ?4)"
                         " ON CONFLICT (id) DO UPDATE SET version = excluded.version, url = excluded.url,"
                         " important = excluded.important, time = excluded.time");
    upsert.bind(1, release.version).bind(2, release.url).bind(3, release.important).bind(4, release.time).run();
}

std::optional<Release> ReleaseCache::current()
{
    std::lock_guard lock(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    if (!m_everRead || now - m_readAt >= std::chrono::seconds(1)) {
        m_release = readRelease(m_db);
        m_readAt = now;
        m_everRead = true;
    }
    return m_release;
}
