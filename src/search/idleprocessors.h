#pragma once
// How many of the machine's processors had nothing to do since the last look, from the kernel's
// counts in /proc/stat. A walk that waits for the disk starts more helpers only while processors
// sit idle: where reading a cold disk costs processor time rather than waiting (a virtual disk whose
// host has the data), more requests in flight only make the threads contend.
#include <cstdint>
#include <optional>
#include <string_view>

struct ProcessorTimes {
    uint64_t idle = 0;  // idle and waiting for the disk, in clock ticks, all processors together
    uint64_t total = 0; // every state, in clock ticks, all processors together
};

// The times of the "cpu" line of /proc/stat ("cpu  user nice system idle iowait irq ..."); nothing
// when the line is not one.
std::optional<ProcessorTimes> parseProcessorTimes(std::string_view line);

// Processors (not ticks) idle on average between two readings of `processors` processors; nothing
// when no time passed between them.
std::optional<double> idleProcessorsBetween(const ProcessorTimes &before, const ProcessorTimes &after,
                                            unsigned processors);

class IdleProcessors {
public:
    IdleProcessors();
    // Idle processors on average since the last call; nothing on the first call (it starts the
    // count, on the thread that will keep looking), when the counts cannot be read or no tick passed.
    std::optional<double> sinceLastLook();

private:
    static std::optional<ProcessorTimes> read();
    std::optional<ProcessorTimes> m_last;
    unsigned m_processors;
};
