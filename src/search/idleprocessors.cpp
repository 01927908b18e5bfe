#include "search/idleprocessors.h"

#include <algorithm>
#include <charconv>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <utility>

std::optional<ProcessorTimes> parseProcessorTimes(std::string_view line)
{
    constexpr std::string_view prefix = "cpu ";
    if (!line.starts_with(prefix))
        return std::nullopt;
    line.remove_prefix(prefix.size());
    // user nice system idle iowait irq softirq steal guest guest_nice: guest time is already in user
    // and nice, so only the first eight count.
    ProcessorTimes times;
    int fields = 0;
    while (fields < 8) {
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        if (line.empty() || line.front() == '\n')
            break;
        uint64_t value = 0;
        const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        if (error != std::errc())
            return std::nullopt;
        line.remove_prefix(std::size_t(end - line.data()));
        times.total += value;
        if (fields == 3 || fields == 4) // idle, iowait
            times.idle += value;
        ++fields;
    }
    if (fields < 4) // user, nice, system and idle are always there
        return std::nullopt;
    return times;
}

std::optional<double> idleProcessorsBetween(const ProcessorTimes &before, const ProcessorTimes &after,
                                            unsigned processors)
{
    if (after.total <= before.total || after.idle < before.idle)
        return std::nullopt;
    const double idle = double(after.idle - before.idle);
    return idle / double(after.total - before.total) * double(processors);
}

IdleProcessors::IdleProcessors()
    : m_processors(std::max(1u, std::thread::hardware_concurrency()))
{
}

std::optional<double> IdleProcessors::sinceLastLook()
{
    std::optional<ProcessorTimes> now = read();
    if (!now)
        return std::nullopt;
    const std::optional<ProcessorTimes> before = std::exchange(m_last, now);
    return before ? idleProcessorsBetween(*before, *now, m_processors) : std::nullopt;
}

// The first line only: one short read, as the walk looks every tenth of a second.
std::optional<ProcessorTimes> IdleProcessors::read()
{
    const int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[256];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got <= 0)
        return std::nullopt;
    std::string_view text(buffer, std::size_t(got));
    return parseProcessorTimes(text.substr(0, text.find('\n')));
}
