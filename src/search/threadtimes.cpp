/*
 * Reads the calling thread's voluntary switches and processor time from getrusage, and the time
 * from the steady clock. An installed replacement function, when there is one, answers every call
 * instead. The pointer is swapped atomically, so each call sees either the function or null.
 */
#include "search/threadtimes.h"

#include <atomic>
#include <chrono>
#include <sys/resource.h>

namespace {

std::atomic<ThreadTimesCall> timesCall{nullptr};

std::int64_t nanosOf(const struct timeval &t)
{
    return std::int64_t(t.tv_sec) * 1'000'000'000 + std::int64_t(t.tv_usec) * 1000;
}

ThreadTimes kernelThreadTimes()
{
    ThreadTimes times;
    struct rusage usage { };
    // If getrusage fails, the switches and processor time stay zero, but the clock is still read.
    if (::getrusage(RUSAGE_THREAD, &usage) == 0) {
        times.switches = usage.ru_nvcsw;
        times.cpuNanos = nanosOf(usage.ru_utime) + nanosOf(usage.ru_stime);
    }
    times.wallNanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
    return times;
}

} // namespace

ThreadTimes threadTimes()
{
    const ThreadTimesCall call = timesCall.load(std::memory_order_acquire);
    return call ? call() : kernelThreadTimes();
}

void setThreadTimesCall(ThreadTimesCall call)
{
    timesCall.store(call, std::memory_order_release);
}
