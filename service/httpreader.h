#pragma once
// Reads one HTTP/1.x request from the bytes a connection delivers, free of sockets. Every limit is
// checked as the bytes arrive, so a request that breaks one is refused before the rest of it is
// read: no header section, chunked body or declared length can make the service buffer more than
// the limits below. Framing that two HTTP parsers could read differently (a body length and a
// transfer coding, two different lengths, a coding other than "chunked") is refused, so a proxy in
// front of the service and the service always see the same requests.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct HttpLimits {
    size_t requestLine = 8192;     // method, target and version
    size_t headerBytes = 16384;    // all header lines (and the trailer of a chunked body) together
    size_t headerCount = 100;      // header lines (and trailer lines)
    size_t bodyBytes = 128 * 1024; // the body as the handler sees it (chunks decoded)
};

struct HttpRequest {
    std::string method;
    std::string target;
    int minorVersion = 1;                                     // HTTP/1.0 or HTTP/1.1
    std::vector<std::pair<std::string, std::string>> headers; // names in lower case, values trimmed
    std::string body;
    bool keepAlive = true;

    // The first header of that (lower-case) name, or nullptr.
    const std::string *header(std::string_view name) const;
};

class HttpReader {
public:
    enum class State { Incomplete, Complete, Failed };

    explicit HttpReader(HttpLimits limits = HttpLimits())
        : m_limits(limits)
    {
    }

    // Takes the next bytes of the connection and reads as far as they go. Bytes after a complete
    // request (a pipelined next request) are kept for next().
    State feed(std::string_view bytes);
    State state() const { return m_state; }

    // True once, when the headers of a request that waits for "100 Continue" have been read.
    bool takeContinueRequest();
    // The complete request; valid in state Complete.
    HttpRequest &request() { return m_request; }
    // Starts on the next request with the bytes kept from before; returns the new state.
    State next();
    // True when no byte of a next request has arrived yet.
    bool idle() const { return m_phase == Phase::RequestLine && m_pending.size() == m_offset; }

    // Why the request was refused: an HTTP status and a short English reason.
    int errorStatus() const { return m_errorStatus; }
    const std::string &errorReason() const { return m_errorReason; }

private:
    enum class Phase { RequestLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Done };

    State parse();
    bool takeLine(size_t limit, std::string_view &line, int statusWhenLong, const char *whatWhenLong);
    bool readRequestLine(std::string_view line);
    bool readHeaderLine(std::string_view line);
    bool headersEnded();
    bool readChunkSize(std::string_view line);
    bool readBody();
    bool fail(int status, std::string reason);
    void complete();

    HttpLimits m_limits;
    State m_state = State::Incomplete;
    Phase m_phase = Phase::RequestLine;
    std::string m_pending; // bytes not read yet start at m_offset
    size_t m_offset = 0;
    HttpRequest m_request;
    size_t m_headerBytes = 0;
    size_t m_headerCount = 0;
    size_t m_remaining = 0; // bytes left of the body or the current chunk
    bool m_continueRequested = false;
    int m_errorStatus = 0;
    std::string m_errorReason;
};
