#pragma once
// Work the window waits for without blocking on it (sorting a large list) runs at a lower priority
// than the window's own thread: on a machine whose cores are all busy, the window keeps answering.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// Lowers the calling thread's priority (and that of the threads it starts) by `steps` nice steps.
inline void lowerThreadPriority(int steps = 5)
{
    const pid_t self = pid_t(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, id_t(self), ::getpriority(PRIO_PROCESS, id_t(self)) + steps);
}
