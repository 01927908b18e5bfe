#include "server.h"

#include "commitqueue.h"
#include "release.h"
#include "requests.h"

#include <httplib.h>

#include <pthread.h>
#include <sys/socket.h>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Seconds a client may take to send its request or read the answer; a client that goes silent
// loses its connection, so no request can hold a worker for long.
constexpr time_t IoTimeoutSeconds = 5;

class StorageBackend : public Backend
{
public:
    explicit StorageBackend(const std::string &database) : m_queue(database), m_release(database) {}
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

void logRequest(const httplib::Request &req, const httplib::Response &res)
{
    std::string path = req.path.size() > 200 ? req.path.substr(0, 200) + "..." : req.path;
    logLine(utcNow() + " " + req.remote_addr + ":" + std::to_string(req.remote_port) + " " + printable(req.method)
            + " " + printable(path) + " " + std::to_string(res.status) + " " + std::to_string(res.body.size()));
}

std::string statusText(int status)
{
    switch (status) {
    case 400: return "bad request";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 408: return "request time-out";
    case 413: return "request body too large";
    case 414: return "request target too long";
    case 416: return "range not satisfiable";
    case 417: return "expectation failed";
    case 431: return "request header fields too large";
    default: return "request refused";
    }
}

void sendReply(const Reply &reply, httplib::Response &res)
{
    res.status = reply.status;
    if (reply.status == 405)
        res.set_header("Allow", "POST");
    res.set_content(reply.body, "text/plain; charset=utf-8");
}

void installRoutes(httplib::Server &server, Backend &backend)
{
    const auto withoutBody = [&backend](const httplib::Request &req, httplib::Response &res) {
        sendReply(handleRequest(req.method, req.path, req.body, backend, utcNow()), res);
    };
    // Methods that carry a body read it here rather than in the library, whose own form parser
    // refuses form bodies over 8 KiB; the library still enforces the payload limit.
    const auto withBody = [&backend](const httplib::Request &req, httplib::Response &res,
                                     const httplib::ContentReader &reader) {
        std::string body;
        if (req.is_multipart_form_data()) {
            if (!reader([](const httplib::MultipartFormData &) { return true; },
                        [](const char *, size_t) { return true; }) && res.status >= 400)
                return;
            sendReply(Reply{415, "ERROR multipart forms are not accepted\r\n"}, res);
            return;
        }
        const bool complete = reader([&body](const char *data, size_t length) {
            body.append(data, length);
            return true;
        });
        if (!complete) {
            // Over the payload limit (the library has set 413) or cut off: the error handler
            // writes the answer.
            if (res.status < 400)
                res.status = 400;
            return;
        }
        sendReply(handleRequest(req.method, req.path, body, backend, utcNow()), res);
    };
    // Every method and path reaches handleRequest, which alone decides what is served.
    server.Get(".*", withoutBody);
    server.Options(".*", withoutBody);
    server.Post(".*", withBody);
    server.Put(".*", withBody);
    server.Patch(".*", withBody);
    server.Delete(".*", withBody);
    // Answers the library makes itself (a malformed request, a body over the limit) also begin
    // with "ERROR".
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        res.set_content("ERROR " + std::to_string(res.status) + " " + statusText(res.status) + "\r\n",
                        "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    }));
    server.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        res.status = 500;
        res.set_content("ERROR internal error\r\n", "text/plain; charset=utf-8");
    });
    server.set_logger(logRequest);
}

void configureLimits(httplib::Server &server, int threads)
{
    server.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    server.set_read_timeout(IoTimeoutSeconds, 0);
    server.set_write_timeout(IoTimeoutSeconds, 0);
    server.set_keep_alive_timeout(IoTimeoutSeconds);
    server.set_keep_alive_max_count(100);
    server.set_payload_max_length(MaxBodyBytes);
    // The library writes the status and headers apart from the body; without this, Nagle's
    // algorithm holds the body back until the client's delayed acknowledgement (about 40 ms).
    server.set_tcp_nodelay(true);
}

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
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

    StorageBackend backend(options.database);
    const bool tls = !options.certificate.empty();
    std::unique_ptr<httplib::Server> server;
    if (tls)
        server = std::make_unique<httplib::SSLServer>(options.certificate.c_str(), options.key.c_str());
    else
        server = std::make_unique<httplib::Server>();
    if (!server->is_valid()) {
        std::fprintf(stderr, "cannot use the certificate %s with the key %s\n", options.certificate.c_str(),
                     options.key.c_str());
        return 1;
    }
    configureLimits(*server, options.threads);
    installRoutes(*server, backend);

    // The library listens with a backlog of 5, which drops connection attempts of a burst of
    // clients (they retry only after a second); the socket is taken here to listen with a deep
    // backlog. Only SO_REUSEADDR, not SO_REUSEPORT: a second service on the same port must fail.
    int listeningSocket = -1;
    server->set_socket_options([&listeningSocket](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listeningSocket = sock;
    });
    int port = options.port;
    if (port == 0)
        port = server->bind_to_any_port(options.host);
    else if (!server->bind_to_port(options.host, port))
        port = -1;
    if (port <= 0) {
        std::fprintf(stderr, "cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    if (listeningSocket >= 0)
        ::listen(listeningSocket, SOMAXCONN);
    logLine(std::string("listening on ") + (tls ? "https://" : "http://") + options.host + ":" + std::to_string(port));

    std::thread stopper([&server, signals] {
        int received = 0;
        sigwait(&signals, &received);
        server->stop();
    });
    const bool ok = server->listen_after_bind();
    // Wakes the stopper when the server ended by itself.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    logLine("stopped");
    return ok ? 0 : 1;
}
