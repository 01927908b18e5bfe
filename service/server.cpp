#include "server.h"

#include "commitqueue.h"
#include "httpanswer.h"
#include "httpreader.h"
#include "release.h"
#include "requests.h"
#include "transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A connection waiting for its next request is closed after this long.
constexpr auto IdleLimit = 5s;
// From the first byte of a request to its last: a client that trickles loses its connection.
constexpr auto RequestLimit = 10s;
// A client that does not read its answer loses its connection.
constexpr auto WriteLimit = 10s;
// After a refusal the rest of what the client still sends is read and dropped for a moment, so the
// closing socket does not reset the connection before the client has read the refusal.
constexpr auto DrainLimit = 2s;
constexpr size_t DrainBytes = 1024 * 1024;
// A stopping service waits this long for the answers its workers are still preparing.
constexpr auto StopLimit = 5s;
constexpr size_t MaxRequestsPerConnection = 100;
// Each open connection holds at most one request (under 150 KiB); this bounds the memory too.
constexpr size_t MaxConnections = 4096;
constexpr size_t ReadChunk = 16384;
constexpr uint64_t ListenerId = 0;
constexpr uint64_t WakeId = 1;

class StorageBackend : public Backend {
public:
    explicit StorageBackend(const std::string &database)
        : m_queue(database)
        , m_release(database)
    {
    }
    // A check is a statistic, answered without waiting for the disk; feedback is answered "OK"
    // only once it is on the disk.
    bool storeCheck(CheckRow row) override { return m_queue.storeLater(std::move(row)); }
    bool storeFeedback(FeedbackRow row) override { return m_queue.store(std::move(row)); }
    std::optional<Release> currentRelease() override { return m_release.current(); }

private:
    CommitQueue m_queue;
    ReleaseCache m_release;
};

void logLine(const std::string &line)
{
    // One write per line: lines of concurrent requests never mix.
    const std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

std::string pathOf(const std::string &target)
{
    return target.substr(0, target.find('?'));
}

void logRequest(const std::string &peer, const std::string &method, const std::string &target, const Reply &reply)
{
    const std::string path = pathOf(target);
    const std::string shown = path.size() > 200 ? path.substr(0, 200) + "..." : path;
    logLine(utcNow() + " " + peer + " " + printable(method.empty() ? "-" : method) + " "
            + printable(shown.empty() ? "-" : shown) + " " + std::to_string(reply.status) + " "
            + std::to_string(reply.body.size()));
}

bool startsWithNoCase(const std::string &text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

Reply answerRequest(const HttpRequest &request, Backend &backend)
{
    const std::string *type = request.header("content-type");
    if (type && startsWithNoCase(*type, "multipart/form-data"))
        return Reply{415, "ERROR multipart forms are not accepted\r\n"};
    // Every method and path reaches handleRequest, which alone decides what is served.
    return handleRequest(request.method, pathOf(request.target), request.body, backend, utcNow());
}

// Threads that answer complete requests; a request reaches them only once it has been read whole.
class WorkerPool {
public:
    explicit WorkerPool(int threads)
    {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    // Finishes the jobs already posted.
    ~WorkerPool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }
    void post(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

private:
    void work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

struct Connection {
    enum class Step { Reading, Working, Writing, Draining };

    uint64_t id = 0;
    std::unique_ptr<Transport> io;
    std::string peer;
    HttpReader reader;
    Step step = Step::Reading;
    bool requestStarted = false;
    Clock::time_point deadline;
    std::string out;
    size_t written = 0;
    bool readAfterWrite = false; // the answer was "100 Continue": the body follows
    bool closeAfterWrite = false;
    size_t served = 0;
    size_t drained = 0;
    uint32_t watched = 0; // epoll events registered; 0: not registered
};

// One thread reads every connection without blocking and hands complete requests to the workers,
// so slow, idle or oversized requests never hold a worker, and every request has a deadline.
class EventLoop {
public:
    EventLoop(int listener, SSL_CTX *tls, Backend &backend, int threads)
        : m_listener(listener)
        , m_tls(tls)
        , m_backend(backend)
        , m_epoll(epoll_create1(EPOLL_CLOEXEC))
        , m_wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
        , m_spare(::open("/dev/null", O_RDONLY | O_CLOEXEC))
        , m_workers(std::make_unique<WorkerPool>(threads))
    {
        add(m_listener, ListenerId, EPOLLIN);
        add(m_wake, WakeId, EPOLLIN);
    }
    ~EventLoop()
    {
        // The workers finish first: their answers are posted to this loop.
        m_workers.reset();
        m_connections.clear();
        ::close(m_spare);
        ::close(m_wake);
        ::close(m_epoll);
    }

    bool valid() const { return m_epoll >= 0 && m_wake >= 0; }
    // From any thread: the loop stops accepting, finishes the answers in progress and returns.
    void requestStop()
    {
        m_stopRequested = true;
        wake();
    }
    void run();

private:
    void add(int fd, uint64_t id, uint32_t events);
    void watch(Connection &c, uint32_t events);
    void wake()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
    }
    void acceptAll();
    void progress(Connection &c);
    void readRequest(Connection &c);
    void dispatch(Connection &c);
    void refuse(Connection &c);
    void startWriting(Connection &c, std::string bytes, bool close);
    void writeAnswer(Connection &c);
    void nextRequest(Connection &c);
    void drain(Connection &c);
    void collectFinished();
    void sweep();
    void beginStop();
    void close(Connection &c);

    struct Finished {
        uint64_t id;
        std::string answer;
        bool close;
    };

    int m_listener;
    SSL_CTX *m_tls;
    Backend &m_backend;
    int m_epoll;
    int m_wake;
    int m_spare; // given up for a moment to refuse a connection when no descriptor is left
    std::unique_ptr<WorkerPool> m_workers;
    std::unordered_map<uint64_t, std::unique_ptr<Connection>> m_connections;
    std::vector<uint64_t> m_closing;
    uint64_t m_nextId = 2;
    std::atomic<bool> m_stopRequested{false};
    bool m_stopping = false;
    Clock::time_point m_stopDeadline;
    std::mutex m_finishedMutex;
    std::vector<Finished> m_finished;
};

void EventLoop::add(int fd, uint64_t id, uint32_t events)
{
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = id;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
}

void EventLoop::watch(Connection &c, uint32_t events)
{
    if (events == c.watched)
        return;
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = c.id;
    // A connection at a worker is not watched at all: a peer that hangs up meanwhile must not wake
    // the loop again and again.
    const int op = events == 0 ? EPOLL_CTL_DEL : c.watched == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
    epoll_ctl(m_epoll, op, c.io->fd(), &ev);
    c.watched = events;
}

void EventLoop::run()
{
    epoll_event events[256];
    Clock::time_point lastSweep = Clock::now();
    while (!m_stopping || (!m_connections.empty() && Clock::now() < m_stopDeadline)) {
        const int n = epoll_wait(m_epoll, events, 256, 100);
        for (int i = 0; i < n; ++i) {
            const uint64_t id = events[i].data.u64;
            if (id == ListenerId) {
                acceptAll();
            } else if (id == WakeId) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t r = ::read(m_wake, &count, sizeof count);
                collectFinished();
            } else if (const auto it = m_connections.find(id); it != m_connections.end()) {
                progress(*it->second);
            }
        }
        if (m_stopRequested && !m_stopping)
            beginStop();
        if (Clock::now() - lastSweep >= 100ms) {
            sweep();
            lastSweep = Clock::now();
        }
        for (uint64_t id : m_closing)
            m_connections.erase(id);
        m_closing.clear();
    }
}

std::string peerText(const sockaddr_storage &address)
{
    char host[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (address.ss_family == AF_INET) {
        const auto &v4 = reinterpret_cast<const sockaddr_in &>(address);
        inet_ntop(AF_INET, &v4.sin_addr, host, sizeof host);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, host, sizeof host);
        port = ntohs(v6.sin6_port);
    }
    return std::string(host) + ":" + std::to_string(port);
}

void EventLoop::acceptAll()
{
    for (;;) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd = accept4(m_listener, reinterpret_cast<sockaddr *>(&address), &length,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if ((errno == EMFILE || errno == ENFILE) && m_spare >= 0) {
                // Out of descriptors: the waiting connection is taken and closed at once, or the
                // listener would stay ready and the loop would spin.
                ::close(m_spare);
                const int refused = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (refused >= 0)
                    ::close(refused);
                m_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            }
            return;
        }
        if (m_connections.size() >= MaxConnections) {
            ::close(fd);
            continue;
        }
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto c = std::make_unique<Connection>();
        c->id = m_nextId++;
        c->io = std::make_unique<Transport>(fd, m_tls);
        c->peer = peerText(address);
        c->deadline = Clock::now() + IdleLimit;
        Connection &ref = *c;
        m_connections.emplace(c->id, std::move(c));
        watch(ref, EPOLLIN);
    }
}

void EventLoop::progress(Connection &c)
{
    switch (c.step) {
    case Connection::Step::Reading: readRequest(c); break;
    case Connection::Step::Writing: writeAnswer(c); break;
    case Connection::Step::Draining: drain(c); break;
    case Connection::Step::Working: break;
    }
}

void EventLoop::readRequest(Connection &c)
{
    char buffer[ReadChunk];
    while (c.reader.state() == HttpReader::State::Incomplete) {
        size_t got = 0;
        const Transport::Io result = c.io->read(buffer, sizeof buffer, got);
        if (result == Transport::Io::WouldBlock) {
            watch(c, EPOLLIN | (c.io->needsWritable() ? uint32_t(EPOLLOUT) : 0u));
            return;
        }
        if (result != Transport::Io::Done) {
            close(c);
            return;
        }
        c.reader.feed(std::string_view(buffer, got));
        if (!c.requestStarted && !c.reader.idle()) {
            c.requestStarted = true;
            c.deadline = Clock::now() + RequestLimit;
        }
        if (c.reader.takeContinueRequest()) {
            c.readAfterWrite = true;
            startWriting(c, continueAnswer(), false);
            return;
        }
    }
    if (c.reader.state() == HttpReader::State::Complete)
        dispatch(c);
    else
        refuse(c);
}

void EventLoop::dispatch(Connection &c)
{
    c.step = Connection::Step::Working;
    watch(c, 0);
    const bool close = m_stopping || !c.reader.request().keepAlive || c.served + 1 >= MaxRequestsPerConnection;
    m_workers->post([this, id = c.id, peer = c.peer, request = std::move(c.reader.request()), close] {
        Reply reply;
        try {
            reply = answerRequest(request, m_backend);
        } catch (const std::exception &e) {
            logLine(utcNow() + " " + peer + " request failed: " + e.what());
            reply = Reply{500, "ERROR internal error\r\n"};
        }
        logRequest(peer, request.method, request.target, reply);
        std::string answer = httpAnswer(reply, !close, request.method == "HEAD");
        {
            std::lock_guard lock(m_finishedMutex);
            m_finished.push_back(Finished{id, std::move(answer), close});
        }
        wake();
    });
}

void EventLoop::refuse(Connection &c)
{
    const Reply reply = refusal(c.reader.errorStatus(), c.reader.errorReason());
    logRequest(c.peer, c.reader.request().method, c.reader.request().target, reply);
    startWriting(c, httpAnswer(reply, false, false), true);
}

void EventLoop::collectFinished()
{
    std::vector<Finished> finished;
    {
        std::lock_guard lock(m_finishedMutex);
        finished.swap(m_finished);
    }
    for (Finished &f : finished) {
        const auto it = m_connections.find(f.id);
        if (it != m_connections.end())
            startWriting(*it->second, std::move(f.answer), f.close);
    }
}

void EventLoop::startWriting(Connection &c, std::string bytes, bool close)
{
    c.step = Connection::Step::Writing;
    c.out = std::move(bytes);
    c.written = 0;
    c.closeAfterWrite = close;
    if (!c.readAfterWrite)
        c.deadline = Clock::now() + WriteLimit;
    writeAnswer(c);
}

void EventLoop::writeAnswer(Connection &c)
{
    while (c.written < c.out.size()) {
        size_t written = 0;
        const Transport::Io result = c.io->write(c.out.data() + c.written, c.out.size() - c.written, written);
        if (result == Transport::Io::WouldBlock) {
            watch(c, EPOLLOUT | (c.io->needsReadable() ? uint32_t(EPOLLIN) : 0u));
            return;
        }
        if (result != Transport::Io::Done) {
            close(c);
            return;
        }
        c.written += written;
    }
    c.out.clear();
    if (std::exchange(c.readAfterWrite, false)) {
        c.step = Connection::Step::Reading;
        readRequest(c);
    } else if (m_stopping) {
        close(c);
    } else if (c.closeAfterWrite) {
        c.io->shutdownWrite();
        c.step = Connection::Step::Draining;
        c.deadline = Clock::now() + DrainLimit;
        drain(c);
    } else {
        nextRequest(c);
    }
}

void EventLoop::nextRequest(Connection &c)
{
    ++c.served;
    c.step = Connection::Step::Reading;
    c.requestStarted = false;
    c.deadline = Clock::now() + IdleLimit;
    // A request that came right behind the last one is already (partly) here.
    c.reader.next();
    if (!c.reader.idle()) {
        c.requestStarted = true;
        c.deadline = Clock::now() + RequestLimit;
    }
    readRequest(c);
}

void EventLoop::drain(Connection &c)
{
    char buffer[ReadChunk];
    for (;;) {
        size_t got = 0;
        const Transport::Io result = c.io->read(buffer, sizeof buffer, got);
        if (result == Transport::Io::WouldBlock) {
            watch(c, EPOLLIN | (c.io->needsWritable() ? uint32_t(EPOLLOUT) : 0u));
            return;
        }
        if (result != Transport::Io::Done) {
            close(c);
            return;
        }
        c.drained += got;
        if (c.drained > DrainBytes) {
            // Closing now, with more unread, would reset the connection and could wipe the
            // refusal from the client's side: it is left unread until the deadline instead.
            watch(c, 0);
            return;
        }
    }
}

void EventLoop::sweep()
{
    const Clock::time_point now = Clock::now();
    for (auto &[id, c] : m_connections) {
        if (c->step == Connection::Step::Working || now < c->deadline)
            continue;
        if (c->step == Connection::Step::Reading && c->requestStarted) {
            // Best effort: a client that trickles learns why the connection ends.
            const Reply reply = refusal(408, "request not received in time");
            const std::string answer = httpAnswer(reply, false, false);
            size_t written = 0;
            c->io->write(answer.data(), answer.size(), written);
            logRequest(c->peer, c->reader.request().method, c->reader.request().target, reply);
        }
        close(*c);
    }
}

void EventLoop::beginStop()
{
    m_stopping = true;
    m_stopDeadline = Clock::now() + StopLimit;
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_listener, nullptr);
    // Connections waiting for a request go now; answers in progress are still written.
    for (auto &[id, c] : m_connections) {
        if (c->step != Connection::Step::Working && c->step != Connection::Step::Writing)
            close(*c);
    }
}

void EventLoop::close(Connection &c)
{
    // Removed from the table after the current round of events, which may still refer to it.
    watch(c, 0);
    c.step = Connection::Step::Working;
    m_closing.push_back(c.id);
}

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// The listening socket with a deep backlog, so a burst of clients is not dropped. Only
// SO_REUSEADDR, not SO_REUSEPORT: a second service on the same port must fail. Returns the socket
// and sets port to the one in use (port 0 picks a free one); -1 when that failed.
int listenOn(const std::string &host, int &port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.empty() ? nullptr : host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0)
        return -1;
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length);
    port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 &>(bound).sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in &>(bound).sin_port);
    return fd;
}

// Every open connection takes a descriptor: the soft limit (often 1024) is raised to the hard one.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

std::string printable(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // C1 controls are U+0080..U+009F, in UTF-8 the byte 0xC2 followed by 0x80..0x9F.
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80
                        && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, c1 ? "\\u%04x" : "\\x%02x",
                          c1 ? unsigned(static_cast<unsigned char>(text[i + 1])) : unsigned(c));
            out += escaped;
            if (c1)
                ++i;
        } else {
            out += char(c);
        }
    }
    return out;
}

int runServer(const ServeOptions &options)
{
    // A peer that closes early must not end the process; stop signals are taken by one thread.
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    raiseDescriptorLimit();

    std::unique_ptr<TlsContext> tls;
    if (!options.certificate.empty()) {
        tls = std::make_unique<TlsContext>(options.certificate, options.key);
        if (!tls->error().empty()) {
            std::fprintf(stderr, "%s\n", tls->error().c_str());
            return 1;
        }
    }
    // Storage that cannot take writes would answer every feedback with an error: refused at once.
    Database(options.database).requireWritable();
    StorageBackend backend(options.database);
    int port = options.port;
    const int listener = listenOn(options.host, port);
    if (listener < 0) {
        std::fprintf(stderr, "cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    auto loop = std::make_unique<EventLoop>(listener, tls ? tls->get() : nullptr, backend, options.threads);
    if (!loop->valid()) {
        std::fprintf(stderr, "cannot set up the event loop: %s\n", std::strerror(errno));
        ::close(listener);
        return 1;
    }
    logLine(std::string("listening on ") + (tls ? "https://" : "http://") + options.host + ":" + std::to_string(port));

    std::atomic<bool> loopEnded{false};
    std::thread stopper([&loop, &loopEnded, signals] {
        int received = 0;
        sigwait(&signals, &received);
        if (!loopEnded)
            loop->requestStop();
    });
    loop->run();
    loopEnded = true;
    // Wakes the stopper when the loop ended by itself.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    loop.reset();
    ::close(listener);
    logLine("stopped");
    return 0;
}
