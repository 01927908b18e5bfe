#pragma once
// What the calling thread has spent so far: the times it gave up the processor of its own accord
// (to wait, mostly for the disk or a share), its processor time and the clock. The row builder
// compares two readings to tell queries that wait from queries that work.
//
// A test puts a stand-in in its place, as it does for the status query (see filestatus.h): queries
// that wait or work exactly as much as the test says, whatever else the machine runs meanwhile (on a
// busy machine a thread that works also waits for a processor, and the clock alone cannot tell).
// Called on many threads at once; a stand-in must be safe for that and stay callable for as long as
// the process runs.
#include <cstdint>

struct ThreadTimes {
    long switches = 0;          // voluntary context switches
    std::int64_t cpuNanos = 0;  // processor time, user and system
    std::int64_t wallNanos = 0; // a monotonic clock
};

using ThreadTimesCall = ThreadTimes (*)();

// The calling thread's times, from the kernel (getrusage) and the monotonic clock, or the stand-in's.
ThreadTimes threadTimes();

// Puts `call` in place of the kernel's counts from now on; nullptr puts them back.
void setThreadTimesCall(ThreadTimesCall call);
