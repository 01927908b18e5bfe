#include "server.h"

#include "commitqueue.h"
#include "release.h"
#include "requestcheck.h"
#include "requests.h"
#include "storage.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A connection waiting for its next request, or whose client stops sending, is closed after this
// long without a byte in either direction (the library's own time-out).
constexpr unsigned IdleSeconds = 5;
// From the start of a request to its last byte: a client that trickles loses its connection.
constexpr auto RequestLimit = 10s;
// After a refusal the rest of the body is read and dropped up to this much, so that the client is
// still reading when the refusal comes; a longer body ends the connection without an answer.
constexpr size_t DrainBytes = 1024 * 1024;
// A stopping service waits this long for the answers it is still preparing.
constexpr auto StopLimit = 5s;
constexpr size_t MaxRequestsPerConnection = 100;
// Each open connection holds at most one request (under 150 KiB); this bounds the memory too.
constexpr unsigned MaxConnections = 4096;
// The library keeps the request line and header section in a pool of this size per connection:
// room for the largest accepted head (8 KiB line, 16 KiB of headers) with their bookkeeping, so
// the limits above are checked by the service and answered with its own refusals.
constexpr size_t ConnectionMemory = 48 * 1024;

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

std::string peerText(const sockaddr *address)
{
    char host[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (address && address->sa_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(address);
        inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
        port = ntohs(v4->sin_port);
    } else if (address && address->sa_family == AF_INET6) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(address);
        inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
        port = ntohs(v6->sin6_port);
    }
    return std::string(host) + ":" + std::to_string(port);
}

class StorageBackend : public Backend {
public:
    explicit StorageBackend(const std::string &database)
        : m_queue(openStorage(database))
        , m_release(openStorage(database))
    {
    }
    // A check is a statistic, answered without waiting for the disk; feedback is answered "OK"
    // only once it is committed.
    bool storeCheck(CheckRow row) override { return m_queue.storeLater(std::move(row)); }
    bool storeFeedback(FeedbackRow row) override { return m_queue.store(std::move(row)); }
    std::optional<Release> currentRelease() override { return m_release.current(); }

private:
    CommitQueue m_queue;
    ReleaseCache m_release;
};

// What the service knows of one connection, shared with the watchdog that ends requests which
// take too long: the library's own time-out only counts silence, not a client that trickles.
struct ConnectionState {
    int fd = -1;
    std::string peer;
    size_t served = 0;
    bool reading = false;   // a request has begun and is not read whole yet
    bool answering = false; // the request is read (or refused): its answer is on its way
    bool cut = false;
    Clock::time_point since; // when the request began, or when the connection last fell idle
};

// One request, from its request line to its answer.
struct RequestState {
    std::string target; // as the client sent it, not decoded
    bool headRead = false;
    std::optional<Reply> refused; // answered once the body is dropped
    std::string body;
    size_t dropped = 0;
};

class HttpService {
public:
    HttpService(Backend &backend, bool tls)
        : m_backend(backend)
        , m_tls(tls)
    {
    }
    ~HttpService() { stopWatchdog(); }

    bool start(int listener, const ServeOptions &options, const std::string &certificate, const std::string &key);
    // Stops taking connections, waits for the answers under way, then ends every connection.
    void stop();

private:
    static void *onRequestLine(void *cls, const char *uri, MHD_Connection *connection);
    static MHD_Result onRequest(void *cls, MHD_Connection *connection, const char *url, const char *method,
                                const char *version, const char *upload, size_t *uploadSize, void **context);
    static void onCompleted(void *cls, MHD_Connection *connection, void **context, MHD_RequestTerminationCode);
    static void onConnection(void *cls, MHD_Connection *connection, void **socketContext,
                             MHD_ConnectionNotificationCode code);
    static size_t keepEscapes(void *, MHD_Connection *, char *text) { return std::strlen(text); }
    static void logLibrary(void *, const char *format, va_list args);

    MHD_Result readHead(MHD_Connection *connection, RequestState &request, const char *method, const char *version);
    MHD_Result answer(MHD_Connection *connection, RequestState &request, const char *method, const Reply &reply);
    Reply respond(MHD_Connection *connection, RequestState &request, const char *method);
    ConnectionState *stateOf(MHD_Connection *connection);
    void watch();
    void stopWatchdog();

    Backend &m_backend;
    bool m_tls;
    MHD_Daemon *m_daemon = nullptr;
    std::mutex m_mutex; // guards the connection states and the watchdog's stop flag
    std::unordered_map<MHD_Connection *, std::unique_ptr<ConnectionState>> m_connections;
    std::condition_variable m_watchWake;
    bool m_watchStop = false;
    std::thread m_watchdog;
    std::atomic<int> m_answering{0};
};

bool HttpService::start(int listener, const ServeOptions &options, const std::string &certificate,
                        const std::string &key)
{
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC | MHD_USE_ERROR_LOG;
    if (m_tls)
        flags |= MHD_USE_TLS;
    std::vector<MHD_OptionItem> items{
        {MHD_OPTION_LISTEN_SOCKET, listener, nullptr},
        {MHD_OPTION_THREAD_POOL_SIZE, options.threads, nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, MaxConnections, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, IdleSeconds, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, intptr_t(ConnectionMemory), nullptr},
        {MHD_OPTION_URI_LOG_CALLBACK, intptr_t(&HttpService::onRequestLine), this},
        {MHD_OPTION_NOTIFY_COMPLETED, intptr_t(&HttpService::onCompleted), this},
        {MHD_OPTION_NOTIFY_CONNECTION, intptr_t(&HttpService::onConnection), this},
        {MHD_OPTION_UNESCAPE_CALLBACK, intptr_t(&HttpService::keepEscapes), nullptr},
        {MHD_OPTION_EXTERNAL_LOGGER, intptr_t(&HttpService::logLibrary), nullptr},
        // Header lines that other parsers read differently (blanks before the colon, folding) are refused.
        {MHD_OPTION_STRICT_FOR_CLIENT, 1, nullptr},
    };
    if (options.perAddress > 0)
        items.push_back({MHD_OPTION_PER_IP_CONNECTION_LIMIT, options.perAddress, nullptr});
    if (m_tls) {
        items.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char *>(certificate.c_str())});
        items.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char *>(key.c_str())});
    }
    items.push_back({MHD_OPTION_END, 0, nullptr});
    m_daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &HttpService::onRequest, this, MHD_OPTION_ARRAY,
                                items.data(), MHD_OPTION_END);
    if (!m_daemon)
        return false;
    m_watchdog = std::thread([this] { watch(); });
    return true;
}

void HttpService::stop()
{
    if (!m_daemon)
        return;
    const MHD_socket listener = MHD_quiesce_daemon(m_daemon);
    const Clock::time_point deadline = Clock::now() + StopLimit;
    while (m_answering > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    stopWatchdog();
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
    if (listener != MHD_INVALID_SOCKET)
        ::close(listener);
}

void HttpService::stopWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_watchStop = true;
    }
    m_watchWake.notify_all();
    if (m_watchdog.joinable())
        m_watchdog.join();
}

ConnectionState *HttpService::stateOf(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<ConnectionState *>(info->socket_context) : nullptr;
}

void HttpService::onConnection(void *cls, MHD_Connection *connection, void **socketContext,
                               MHD_ConnectionNotificationCode code)
{
    auto *self = static_cast<HttpService *>(cls);
    std::lock_guard lock(self->m_mutex);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        auto state = std::make_unique<ConnectionState>();
        if (const MHD_ConnectionInfo *fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD))
            state->fd = fd->connect_fd;
        if (const MHD_ConnectionInfo *a = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS))
            state->peer = peerText(a->client_addr);
        state->since = Clock::now();
        *socketContext = state.get();
        self->m_connections[connection] = std::move(state);
    } else {
        // The library closes the socket only after this: the watchdog never touches a reused one.
        self->m_connections.erase(connection);
        *socketContext = nullptr;
    }
}

void *HttpService::onRequestLine(void *cls, const char *uri, MHD_Connection *connection)
{
    auto *self = static_cast<HttpService *>(cls);
    auto request = std::make_unique<RequestState>();
    request->target = uri ? uri : "";
    std::lock_guard lock(self->m_mutex);
    if (ConnectionState *state = self->stateOf(connection)) {
        state->reading = true;
        state->since = Clock::now();
    }
    return request.release();
}

void HttpService::onCompleted(void *cls, MHD_Connection *connection, void **context, MHD_RequestTerminationCode)
{
    auto *self = static_cast<HttpService *>(cls);
    std::unique_ptr<RequestState> request(static_cast<RequestState *>(*context));
    *context = nullptr;
    std::lock_guard lock(self->m_mutex);
    if (ConnectionState *state = self->stateOf(connection)) {
        if (state->answering)
            --self->m_answering;
        state->reading = false;
        state->answering = false;
        state->since = Clock::now();
    }
}

void HttpService::logLibrary(void *, const char *format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string line = text;
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    logLine(utcNow() + " http: " + printable(line));
}

MHD_Result HttpService::onRequest(void *cls, MHD_Connection *connection, const char *url, const char *method,
                                  const char *version, const char *upload, size_t *uploadSize, void **context)
{
    auto *self = static_cast<HttpService *>(cls);
    if (!*context) // no request line was seen (cannot happen with the callback installed)
        *context = new RequestState{url ? url : "", false, std::nullopt, std::string(), 0};
    RequestState &request = *static_cast<RequestState *>(*context);
    if (!request.headRead)
        return self->readHead(connection, request, method, version);
    if (*uploadSize > 0) {
        // The body arrives in pieces; past the limit it is dropped as it comes.
        const size_t size = std::exchange(*uploadSize, 0);
        if (!request.refused && request.body.size() + size <= MaxBodyBytes) {
            request.body.append(upload, size);
            return MHD_YES;
        }
        if (!request.refused)
            request.refused = refusal(413, "request body larger than " + std::to_string(MaxBodyBytes / 1024) + " KiB");
        request.body.clear();
        request.dropped += size;
        // A client that goes on and on is not worth an answer: the connection ends.
        return request.dropped > DrainBytes ? MHD_NO : MHD_YES;
    }
    return self->answer(connection, request, method, self->respond(connection, request, method));
}

MHD_Result HttpService::readHead(MHD_Connection *connection, RequestState &request, const char *method,
                                 const char *version)
{
    request.headRead = true;
    RequestHead head{method ? method : "", request.target, version ? version : "", {}};
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void *cls, MHD_ValueKind, const char *key, const char *value) -> MHD_Result {
            static_cast<RequestHead *>(cls)->headers.emplace_back(key ? key : "", value ? value : "");
            return MHD_YES;
        },
        &head);
    request.refused = refuseHead(head);
    if (!request.refused) {
        const std::string *type = head.header("content-type");
        if (type && startsWithNoCase(*type, "multipart/form-data"))
            request.refused = Reply{415, "ERROR multipart forms are not accepted\r\n"};
    }
    if (!request.refused)
        return MHD_YES;
    // A body of a plain declared length up to DrainBytes is read and dropped before the refusal, so
    // that the client is still reading when it comes. Any other request is answered at once: one
    // that waits for "100 Continue", one with a longer body, and one whose framing is in doubt,
    // whose body is better not read at all.
    const std::string *length = head.header("content-length");
    const bool drained = length && !head.header("transfer-encoding") && !head.header("expect") && length->size() <= 9
                         && std::all_of(length->begin(), length->end(), [](char c) { return c >= '0' && c <= '9'; })
                         && std::strtoull(length->c_str(), nullptr, 10) <= DrainBytes;
    return drained ? MHD_YES : answer(connection, request, method, *request.refused);
}

Reply HttpService::respond(MHD_Connection *connection, RequestState &request, const char *method)
{
    if (request.refused)
        return *request.refused;
    try {
        // Every method and path reaches handleRequest, which alone decides what is served.
        return handleRequest(method, pathOf(request.target), request.body, m_backend, utcNow());
    } catch (const DatabaseError &e) {
        logLine(utcNow() + " storage unavailable: " + printable(e.what()));
        return Reply{503, "ERROR the database is unavailable\r\n"};
    } catch (const std::exception &e) {
        std::lock_guard lock(m_mutex);
        const ConnectionState *state = stateOf(connection);
        logLine(utcNow() + " " + (state ? state->peer : "?") + " request failed: " + printable(e.what()));
        return Reply{500, "ERROR internal error\r\n"};
    }
}

MHD_Result HttpService::answer(MHD_Connection *connection, RequestState &request, const char *method,
                               const Reply &reply)
{
    bool close = reply.status >= 400 && request.refused.has_value();
    std::string peer = "?";
    {
        std::lock_guard lock(m_mutex);
        if (ConnectionState *state = stateOf(connection)) {
            close = close || ++state->served >= MaxRequestsPerConnection;
            peer = state->peer;
            if (!state->answering) {
                state->answering = true;
                ++m_answering;
            }
        }
    }
    logRequest(peer, method ? method : "", request.target, reply);
    MHD_Response *response = MHD_create_response_from_buffer(reply.body.size(), const_cast<char *>(reply.body.data()),
                                                             MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=utf-8");
    if (reply.status == 405)
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "POST");
    if (close)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(connection, unsigned(reply.status), response);
    MHD_destroy_response(response);
    return queued;
}

void HttpService::watch()
{
    const std::string late = refusal(408, "request not received in time").body;
    const std::string lateAnswer = "HTTP/1.1 408 Request Timeout\r\nContent-Type: text/plain; charset=utf-8\r\n"
                                   "Content-Length: "
                                   + std::to_string(late.size()) + "\r\nConnection: close\r\n\r\n" + late;
    std::unique_lock lock(m_mutex);
    while (!m_watchWake.wait_for(lock, 100ms, [this] { return m_watchStop; })) {
        const Clock::time_point now = Clock::now();
        for (auto &[connection, state] : m_connections) {
            if (state->answering || state->cut || now - state->since < RequestLimit || state->fd < 0)
                continue;
            // Ending the socket from here makes the library see the end of the connection and close
            // it. Over plain HTTP the client first learns why (the library is only reading then);
            // over TLS the connection just ends.
            state->cut = true;
            if (!m_tls) {
                [[maybe_unused]] const ssize_t sent = ::send(state->fd, lateAnswer.data(), lateAnswer.size(),
                                                             MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            ::shutdown(state->fd, SHUT_RDWR);
            logLine(utcNow() + " " + state->peer + " - - 408 " + std::to_string(late.size()));
        }
    }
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

bool readWhole(const std::string &path, std::string &text)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return in.good() || in.eof();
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
    // A peer that closes early must not end the process; stop signals are taken by this thread.
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    raiseDescriptorLimit();

    const bool tls = !options.certificate.empty();
    std::string certificate, key;
    if (tls) {
        if (MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
            std::fprintf(stderr, "this build of libmicrohttpd has no TLS\n");
            return 1;
        }
        if (!readWhole(options.certificate, certificate) || certificate.empty()) {
            std::fprintf(stderr, "cannot read the certificate %s\n", options.certificate.c_str());
            return 1;
        }
        if (!readWhole(options.key, key) || key.empty()) {
            std::fprintf(stderr, "cannot read the key %s\n", options.key.c_str());
            return 1;
        }
    }
    // Storage that cannot take writes would answer every feedback with an error: refused at once.
    openStorage(options.database)->requireWritable();
    StorageBackend backend(options.database);
    int port = options.port;
    const int listener = listenOn(options.host, port);
    if (listener < 0) {
        std::fprintf(stderr, "cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    HttpService service(backend, tls);
    if (!service.start(listener, options, certificate, key)) {
        std::fprintf(stderr, "cannot start the HTTP service%s\n", tls ? " (is the certificate or key broken?)" : "");
        ::close(listener);
        return 1;
    }
    // The key is no longer needed in this process's memory.
    std::fill(key.begin(), key.end(), '\0');
    logLine(std::string("listening on ") + (tls ? "https://" : "http://") + options.host + ":" + std::to_string(port));

    int received = 0;
    sigwait(&signals, &received);
    service.stop();
    logLine("stopped");
    return 0;
}
