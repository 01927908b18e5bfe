#include "sandbox.h"

#include "contentcore/protocol.h"

#include <seccomp.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <ucontext.h>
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
    explicit Filter(uint32_t defaultAction)
        : m_context(seccomp_init(defaultAction))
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

// The registers of a trapped system call: its arguments and where its result goes.
#if defined(__x86_64__)
constexpr bool CanAnswerTrappedCalls = true;
long argumentOf(const ucontext_t *context, int index)
{
    static constexpr int registers[] = {REG_RDI, REG_RSI, REG_RDX, REG_R10, REG_R8, REG_R9};
    return long(context->uc_mcontext.gregs[registers[index]]);
}
void setResult(ucontext_t *context, long result)
{
    context->uc_mcontext.gregs[REG_RAX] = greg_t(result);
}
#elif defined(__aarch64__)
constexpr bool CanAnswerTrappedCalls = true;
long argumentOf(const ucontext_t *context, int index)
{
    return long(context->uc_mcontext.regs[index]);
}
void setResult(ucontext_t *context, long result)
{
    context->uc_mcontext.regs[0] = (unsigned long long)result;
}
#else
constexpr bool CanAnswerTrappedCalls = false;
long argumentOf(const ucontext_t *, int)
{
    return 0;
}
void setResult(ucontext_t *, long)
{
}
#endif

// What the signal handler needs, set up before the filter goes on (it may not allocate).
struct TrapState {
    int socket = -1;
    uint64_t memoryBytes = 0;
    static constexpr int NamedCalls = 512;
    char names[NamedCalls][24] = {};
};
TrapState trapState;

void nameCalls()
{
    for (int call = 0; call < TrapState::NamedCalls; ++call) {
        char *name = seccomp_syscall_resolve_num_arch(SCMP_ARCH_NATIVE, call);
        if (name)
            std::strncpy(trapState.names[call], name, sizeof trapState.names[call] - 1);
        std::free(name);
    }
}

// The machine as a reader may know it: its memory is the reader's own cap. glibc's qsort asks for
// the memory size before it sorts a large array (and would cope with an error, though by reading
// the unfilled answer).
long answerSysinfo(struct sysinfo *info)
{
    std::memset(info, 0, sizeof *info);
    info->totalram = trapState.memoryBytes;
    info->freeram = trapState.memoryBytes;
    info->mem_unit = 1;
    info->procs = 1;
    return 0;
}

// fstat() in glibc is newfstatat(fd, "", buffer, AT_EMPTY_PATH); the filter cannot look at the
// path, so the call comes here and only the empty path is answered, as fstat. A path is refused
// like opening a file: a library probing for a file carries on without it.
long answerFstatat(long fd, const char *path, long buffer, long flags)
{
    if (!path || path[0] != '\0' || !(flags & AT_EMPTY_PATH))
        return -EACCES;
    const long result = syscall(SYS_fstat, fd, buffer);
    return result < 0 ? -errno : result;
}

// Ends the process by SIGSYS, as the filter's own end would. Restoring the default action is a
// refused call too (made directly, past any library's wrapper), and as SIGSYS is blocked while its
// handler runs, the kernel then delivers it with the default action.
[[noreturn]] void endBySigsys()
{
    struct {
        void (*handler)(int);
        unsigned long flags;
        void (*restorer)();
        unsigned long mask;
    } defaultAction{SIG_DFL, 0, nullptr, 0};
    syscall(SYS_rt_sigaction, SIGSYS, &defaultAction, nullptr, sizeof defaultAction.mask);
    syscall(SYS_tgkill, getpid(), gettid(), SIGSYS);
    _exit(127);
}

// Names the refused call to the window, then ends.
[[noreturn]] void reportAndEnd(int call)
{
    char message[64];
    const char *name = call >= 0 && call < TrapState::NamedCalls ? trapState.names[call] : "";
    const size_t size = extractprotocol::writeRefused(message, uint32_t(call), name);
    iovec part{message, size};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    (void)!sendmsg(trapState.socket, &header, MSG_NOSIGNAL);
    endBySigsys();
}

// The si_code of a SIGSYS sent by the filter (SYS_SECCOMP in the kernel's headers).
constexpr int TrappedBySeccomp = 1;

void onTrappedCall(int, siginfo_t *info, void *contextPointer)
{
    if (info->si_code != TrappedBySeccomp)
        endBySigsys(); // not the filter's: nothing to name
    const int savedErrno = errno;
    auto *context = static_cast<ucontext_t *>(contextPointer);
    const auto argument = [context](int index) { return argumentOf(context, index); };
    long result;
    switch (info->si_syscall) {
#ifdef SYS_newfstatat // the 64-bit architectures' name of fstatat
    case SYS_newfstatat:
        result = answerFstatat(argument(0), reinterpret_cast<const char *>(argument(1)), argument(2), argument(3));
        break;
#endif
    case SYS_sysinfo: result = answerSysinfo(reinterpret_cast<struct sysinfo *>(argument(0))); break;
    default: reportAndEnd(info->si_syscall);
    }
    setResult(context, result);
    errno = savedErrno;
}

void installTrapHandler(int socket, uint64_t memoryMiB)
{
    trapState.socket = socket;
    trapState.memoryBytes = memoryMiB << 20;
    nameCalls();
    struct sigaction action { };
    action.sa_sigaction = onTrappedCall;
    action.sa_flags = SA_SIGINFO;
    sigfillset(&action.sa_mask);
    if (sigaction(SIGSYS, &action, nullptr) != 0)
        throw std::runtime_error("sigaction failed");
    // A signal mask inherited with SIGSYS blocked would turn every trapped call into the end.
    sigset_t sigsys;
    sigemptyset(&sigsys);
    sigaddset(&sigsys, SIGSYS);
    sigprocmask(SIG_UNBLOCK, &sigsys, nullptr);
}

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
//   read, pread64, lseek, fstat: reading the document handed over (libzip reads through stdio,
//     which seeks and asks for the size)
//   dup, fcntl (F_GETFL / F_GETFD / F_SETFD), close: libzip takes a copy of the descriptor and
//     stdio checks its mode; every document's descriptor is closed after reading
//   recvmsg, sendmsg on the socket only: the queries, the documents and the answers
//   brk, mmap, munmap, mremap, madvise, mprotect (never executable): the process's own memory
//   futex, clock_gettime, gettimeofday, getrandom, sched_yield: what the C and C++ libraries and Qt
//     use for locks, clocks and hash seeds
//   rt_sigprocmask, rt_sigreturn, tgkill, getpid, gettid: abort() on a failed assertion, and the
//     return from the handler below
//   exit, exit_group
// Answered without the call being made (in the handler of trapped calls): newfstatat on a
// descriptor with an empty path, as fstat (glibc's fstat), and sysinfo, with the reader's own
// memory as the machine's. Opening a file or asking about a path fails with EACCES instead of
// ending the process, so a library that looks for an optional file carries on without it.
// Everything else (writing, sockets, processes, ptrace ...) ends the process by SIGSYS after it
// named the call to the window: the window reports the document it was reading as not readable.
void enterSandbox(int socket, uint64_t memoryMiB)
{
    // Without a way to answer a trapped call here, the filter ends the process itself.
    Filter filter(CanAnswerTrappedCalls ? SCMP_ACT_TRAP : SCMP_ACT_KILL_PROCESS);
    if (CanAnswerTrappedCalls)
        installTrapHandler(socket, memoryMiB);
    else {
        filter.allow(SCMP_SYS(newfstatat), SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH));
        filter.add(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(sysinfo));
    }
    const scmp_arg_cmp onSocket = SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(socket));
    for (const int call : {SCMP_SYS(read),         SCMP_SYS(pread64),   SCMP_SYS(lseek),       SCMP_SYS(fstat),
                           SCMP_SYS(dup),          SCMP_SYS(close),     SCMP_SYS(brk),         SCMP_SYS(munmap),
                           SCMP_SYS(mremap),       SCMP_SYS(madvise),   SCMP_SYS(futex),       SCMP_SYS(clock_gettime),
                           SCMP_SYS(gettimeofday), SCMP_SYS(getrandom), SCMP_SYS(sched_yield), SCMP_SYS(rt_sigprocmask),
                           SCMP_SYS(rt_sigreturn), SCMP_SYS(getpid),    SCMP_SYS(gettid),      SCMP_SYS(exit),
                           SCMP_SYS(exit_group)})
        filter.allow(call);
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
