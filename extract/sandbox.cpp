#include "sandbox.h"

#include <seccomp.h>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

// GCC names a sanitizer build by macro, clang (before 15) only through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVENDALE_SANITIZER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORVENDALE_SANITIZER_BUILD 1
#endif
#endif
#ifndef ORVENDALE_SANITIZER_BUILD
#define ORVENDALE_SANITIZER_BUILD 0
#endif

namespace {

void setLimit(int resource, rlim_t value)
{
    const rlimit limit{value, value};
    if (setrlimit(resource, &limit) != 0)
        throw std::runtime_error("setrlimit failed");
}

class Filter {
public:
    Filter()
        : m_context(seccomp_init(SCMP_ACT_KILL_PROCESS))
    {
        if (!m_context)
            throw std::runtime_error("seccomp_init failed");
    }
    ~Filter() { seccomp_release(m_context); }

    template <typename... Conditions> void allow(int call, Conditions... conditions)
    {
        add(SCMP_ACT_ALLOW, call, conditions...);
    }
    template <typename... Conditions> void add(uint32_t action, int call, Conditions... conditions)
    {
        if (seccomp_rule_add(m_context, action, call, sizeof...(conditions), conditions...) != 0)
            throw std::runtime_error("seccomp_rule_add failed for call " + std::to_string(call));
    }
    void load()
    {
        if (seccomp_load(m_context) != 0)
            throw std::runtime_error("seccomp_load failed");
    }

private:
    scmp_filter_ctx m_context;
};

} // namespace

void limitResources(uint64_t memoryMiB)
{
    // A sanitizer build reserves terabytes of shadow memory, which a data limit would refuse.
#if !ORVENDALE_SANITIZER_BUILD
    if (memoryMiB > 0)
        setLimit(RLIMIT_DATA, rlim_t(memoryMiB) << 20);
#else
    (void)memoryMiB;
#endif
    setLimit(RLIMIT_FSIZE, 0);
    setLimit(RLIMIT_CORE, 0);
    setLimit(RLIMIT_NOFILE, 32);
    // No other process may attach to a reader or read its memory.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

// What stays allowed, and why:
//   read, pread64, lseek, fstat, newfstatat on a descriptor (AT_EMPTY_PATH): reading the document
//     handed over (libzip reads through stdio, which seeks and asks for the size)
//   dup, fcntl (F_GETFL / F_GETFD / F_SETFD), close: libzip takes a copy of the descriptor and
//     stdio checks its mode; every document's descriptor is closed after reading
//   recvmsg, sendmsg on the socket only: the queries, the documents and the answers
//   brk, mmap, munmap, mremap, madvise, mprotect (never executable): the process's own memory
//   futex, clock_gettime, gettimeofday, getrandom, sched_yield: what the C and C++ libraries and Qt
//     use for locks, clocks and hash seeds
//   rt_sigprocmask, rt_sigreturn, tgkill, getpid, gettid: abort() on a failed assertion
//   exit, exit_group
// Opening a file fails with EACCES instead of ending the process, so a library that looks for an
// optional file carries on without it. Everything else (writing, sockets, processes, ptrace ...)
// ends the process: the window then reports the document it was reading as not readable.
void enterSandbox(int socket)
{
    Filter filter;
    const scmp_arg_cmp onSocket = SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(socket));
    for (const int call : {SCMP_SYS(read),         SCMP_SYS(pread64),   SCMP_SYS(lseek),       SCMP_SYS(fstat),
                           SCMP_SYS(dup),          SCMP_SYS(close),     SCMP_SYS(brk),         SCMP_SYS(munmap),
                           SCMP_SYS(mremap),       SCMP_SYS(madvise),   SCMP_SYS(futex),       SCMP_SYS(clock_gettime),
                           SCMP_SYS(gettimeofday), SCMP_SYS(getrandom), SCMP_SYS(sched_yield), SCMP_SYS(rt_sigprocmask),
                           SCMP_SYS(rt_sigreturn), SCMP_SYS(getpid),    SCMP_SYS(gettid),      SCMP_SYS(exit),
                           SCMP_SYS(exit_group)})
        filter.allow(call);
    filter.allow(SCMP_SYS(newfstatat), SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH));
    for (const int command : {F_GETFL, F_GETFD, F_SETFD})
        filter.allow(SCMP_SYS(fcntl), SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(command)));
    filter.allow(SCMP_SYS(recvmsg), onSocket);
    filter.allow(SCMP_SYS(sendmsg), onSocket);
    filter.allow(SCMP_SYS(mmap), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    filter.allow(SCMP_SYS(mprotect), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    filter.allow(SCMP_SYS(tgkill), SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(getpid())));
    filter.add(SCMP_ACT_ERRNO(EACCES), SCMP_SYS(open));
    filter.add(SCMP_ACT_ERRNO(EACCES), SCMP_SYS(openat));
    filter.load();
}
