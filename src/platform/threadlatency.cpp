#include "platform/threadlatency.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

namespace {
// The kernel's sched_attr (its first version); the C library offers no declaration of it.
struct SchedAttr {
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime; // for the normal policy: the length of the thread's time slice
    uint64_t deadline;
    uint64_t period;
};
} // namespace

void preferShortTimeSlices()
{
    // The normal policy and the nice value stay, so the thread keeps its fair share; only its slice
    // gets shorter, which gives the thread an earlier deadline whenever it becomes runnable.
    constexpr uint64_t kSliceNanoseconds = 500 * 1000;
    SchedAttr attr{};
    attr.size = sizeof attr;
    attr.policy = SCHED_OTHER;
    attr.nice = ::getpriority(PRIO_PROCESS, 0);
    attr.runtime = kSliceNanoseconds;
    ::syscall(SYS_sched_setattr, 0, &attr, 0u);
}

} // namespace platform
