/*
 * Parses HTTP/1.x requests incrementally from the raw bytes of a connection. feed appends to
 * m_pending, and parse drives a phase machine through the request line, the headers, then a
 * Content-Length body or chunk size, data, end and trailer. It consumes whole lines through
 * takeLine starting at m_offset. Parsing stops when bytes run out, when a request is Complete, or
 * when fail makes the reader Failed for good. headersEnded settles framing, connection reuse and
 * Expect before any body byte is taken. next() resets per-request state and reads on from the
 * bytes kept after the request.
 */
#include "httpreader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace {

// A length with more digits than this is over every limit; stopping there avoids overflow.
constexpr size_t MaxLengthDigits = 15;
// Chunk sizes with their extensions; real clients send a few hex digits.
constexpr size_t MaxChunkSizeLine = 1024;

// A token character is visible ASCII other than the listed separators; space, control bytes and
// bytes from 0x80 up are refused.
bool isTokenChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F)
        return false;
    return std::string_view("\"(),/:;<=>?@[\\]{}").find(c) == std::string_view::npos;
}

bool isToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Control characters other than a tab never belong in a header value or the request target.
bool hasControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t') || u == 0x7F;
    });
}

std::string lower(std::string_view text)
{
    std::string out(text);
    // ASCII-only lowering that ignores the locale, so header names compare the same whatever the
    // environment.
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
    return out;
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The comma-separated elements of every header of that name, trimmed; empty elements dropped.
std::vector<std::string> listElements(const HttpRequest &request, std::string_view name)
{
    std::vector<std::string> out;
    for (const auto &[headerName, value] : request.headers) {
        if (headerName != name)
            continue;
        std::string_view rest = value;
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            const std::string_view element = trim(rest.substr(0, comma));
            if (!element.empty())
                out.emplace_back(element);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    return out;
}

// Decimal digits only, without sign or blanks; nullopt-like SIZE_MAX when not a number.
size_t decimalLength(std::string_view text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return SIZE_MAX;
    // Leading zeros are removed before the digit count, so a long run of zeros before 5 still
    // reads as 5. Returning SIZE_MAX - 1 keeps "too large" distinct from the SIZE_MAX that
    // headersEnded treats as malformed.
    while (text.size() > 1 && text.front() == '0')
        text.remove_prefix(1);
    if (text.size() > MaxLengthDigits)
        return SIZE_MAX - 1; // a number, larger than any limit
    size_t n = 0;
    for (char c : text)
        n = n * 10 + size_t(c - '0');
    return n;
}

bool knownMethod(std::string_view method)
{
    static constexpr std::array<std::string_view, 9> methods{"GET",     "HEAD",    "POST",  "PUT",  "DELETE",
                                                             "CONNECT", "OPTIONS", "TRACE", "PATCH"};
    return std::find(methods.begin(), methods.end(), method) != methods.end();
}

} // namespace

const std::string *HttpRequest::header(std::string_view name) const
{
    // The search is linear and stops at the first match. Names are stored lower-case, so the
    // argument must be lower-case too.
    for (const auto &[headerName, value] : headers) {
        if (headerName == name)
            return &value;
    }
    return nullptr;
}

HttpReader::State HttpReader::feed(std::string_view bytes)
{
    // Failed is final: neither feed nor next leaves it, and later bytes are not kept.
    if (m_state == State::Failed)
        return m_state;
    m_pending.append(bytes);
    // In state Complete, bytes only pile up; they are parsed once next() is called.
    return m_state == State::Complete ? m_state : parse();
}

bool HttpReader::takeContinueRequest()
{
    // Returns the flag and clears it, so the continue request is reported at most once per
    // request.
    return std::exchange(m_continueRequested, false);
}

HttpReader::State HttpReader::next()
{
    if (m_state == State::Failed)
        return m_state;
    // Only per-request state is reset; m_pending and m_offset carry pipelined bytes over to the
    // new request.
    m_request = HttpRequest();
    m_headerBytes = 0;
    m_headerCount = 0;
    m_remaining = 0;
    m_continueRequested = false;
    m_phase = Phase::RequestLine;
    m_state = State::Incomplete;
    return parse();
}

HttpReader::State HttpReader::parse()
{
    bool progress = true;
    // Each step returns false when it needs more bytes or has failed, so the loop runs until then
    // or until a request completes.
    while (progress && m_state == State::Incomplete) {
        std::string_view line;
        switch (m_phase) {
        case Phase::RequestLine:
            progress = takeLine(m_limits.requestLine, line, 414, "request line too long") && readRequestLine(line);
            break;
        case Phase::Headers:
        case Phase::Trailer:
            // The header budget is what is left of headerBytes after earlier header and trailer
            // lines. min keeps the subtraction from wrapping once those lines have used all of it.
            progress = takeLine(m_limits.headerBytes - std::min(m_headerBytes, m_limits.headerBytes), line, 431,
                                "header section too large")
                       && readHeaderLine(line);
            break;
        case Phase::Body:
        case Phase::ChunkData: progress = readBody(); break;
        case Phase::ChunkSize:
            progress = takeLine(MaxChunkSizeLine, line, 400, "chunk size line too long") && readChunkSize(line);
            break;
        case Phase::ChunkEnd:
            // A limit of 0 means the chunk data must be followed at once by an empty line (CR LF
            // or LF); any other byte there fails.
            progress = takeLine(0, line, 400, "chunk longer than its size")
                       && (line.empty() || fail(400, "chunk longer than its size"));
            if (progress && m_state == State::Incomplete)
                m_phase = Phase::ChunkSize;
            break;
        case Phase::Done: progress = false; break;
        }
    }
    // Bytes already read are dropped once they make up most of the buffer.
    if (m_offset > 0 && m_offset * 2 >= m_pending.size()) {
        m_pending.erase(0, m_offset);
        m_offset = 0;
    }
    return m_state;
}

bool HttpReader::takeLine(size_t limit, std::string_view &line, int statusWhenLong, const char *whatWhenLong)
{
    const size_t end = m_pending.find('\n', m_offset);
    const size_t available = (end == std::string::npos ? m_pending.size() : end) - m_offset;
    // The line ending (CR LF or a bare LF) does not count against the limit.
    const size_t length = available > 0 && end != std::string::npos && m_pending[end - 1] == '\r' ? available - 1
                                                                                                  : available;
    // While no LF has arrived, one byte beyond the limit is tolerated because it may be the CR of
    // the ending. For example, with limit 8192 and 8193 bytes whose last is CR, the reader waits
    // for the LF instead of failing.
    if (length > limit && (end != std::string::npos || available > limit + 1))
        return fail(statusWhenLong, whatWhenLong);
    if (end == std::string::npos)
        return false;
    line = std::string_view(m_pending).substr(m_offset, length);
    m_offset = end + 1;
    // Only header and trailer lines count against headerBytes, each with its full ending
    // (available plus the LF). The request line is checked against its own limit.
    if (m_phase == Phase::Headers || m_phase == Phase::Trailer)
        m_headerBytes += available + 1;
    return true;
}

bool HttpReader::readRequestLine(std::string_view line)
{
    // Empty lines before a request are allowed (some clients end a body with an extra CR LF).
    if (line.empty())
        return true;
    const size_t first = line.find(' ');
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    // The line needs exactly two spaces, so a doubled space or a trailing space leaves a third
    // space and is refused.
    if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos)
        return fail(400, "malformed request line");
    const std::string_view method = line.substr(0, first);
    const std::string_view target = line.substr(first + 1, second - first - 1);
    const std::string_view version = line.substr(second + 1);
    // Checks run in this order: "HTTP/2.0" with a valid method gets 505, while "HTTP/x" or a bad
    // target gets 400. A well-formed but unlisted method gets its 400 only after the version has
    // passed.
    if (!isToken(method) || target.empty() || hasControl(target) || version.substr(0, 5) != "HTTP/")
        return fail(400, "malformed request line");
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return fail(505, "HTTP version not supported");
    if (!knownMethod(method))
        return fail(400, "unknown method");
    m_request.method = std::string(method);
    m_request.target = std::string(target);
    // Only "HTTP/1.0" and "HTTP/1.1" reach here, so the last character is the minor version, 0 or
    // 1.
    m_request.minorVersion = version.back() - '0';
    m_phase = Phase::Headers;
    return true;
}

bool HttpReader::readHeaderLine(std::string_view line)
{
    if (line.empty())
        return m_phase == Phase::Trailer ? (complete(), true) : headersEnded();
    // m_headerCount is not reset between the headers and the trailer, so both share the
    // headerCount limit.
    if (++m_headerCount > m_limits.headerCount)
        return fail(431, "too many header lines");
    // A line that continues the one before (obsolete folding) is read differently by different
    // parsers; refused.
    if (line.front() == ' ' || line.front() == '\t')
        return fail(400, "folded header line");
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
        return fail(400, "malformed header line");
    // Blanks around the value are removed before the control check, so a tab inside the value
    // passes, but a CR or NUL does not.
    const std::string_view value = trim(line.substr(colon + 1));
    if (hasControl(value))
        return fail(400, "control character in a header");
    // Trailer fields are read for their limits only: nothing the service uses may come late.
    if (m_phase == Phase::Headers)
        m_request.headers.emplace_back(lower(line.substr(0, colon)), std::string(value));
    return true;
}

bool HttpReader::headersEnded()
{
    // listElements splits every occurrence of these headers at commas. So "Content-Length: 5" plus
    // a second "Content-Length: 5, 5" gives the three elements 5, 5, 5.
    const std::vector<std::string> codings = listElements(m_request, "transfer-encoding");
    const std::vector<std::string> lengths = listElements(m_request, "content-length");
    // Presence is tested apart from the elements, because a header with an empty value is present
    // but has no elements.
    const bool hasCoding = m_request.header("transfer-encoding") != nullptr;
    const bool hasLength = m_request.header("content-length") != nullptr;

    for (const std::string &token : listElements(m_request, "connection")) {
        const std::string option = lower(token);
        if (option == "close")
            m_request.keepAlive = false;
        else if (option == "keep-alive" && m_request.minorVersion == 0)
            m_request.keepAlive = true;
    }
    // "close" always ends reuse, and "keep-alive" turns it on only for HTTP/1.0. An HTTP/1.0
    // request with no Connection header at all is not kept alive.
    if (m_request.minorVersion == 0 && !m_request.header("connection"))
        m_request.keepAlive = false;

    bool bodyFollows = false;
    if (hasCoding) {
        if (hasLength)
            return fail(400, "both Content-Length and Transfer-Encoding");
        if (m_request.minorVersion == 0)
            return fail(400, "Transfer-Encoding in an HTTP/1.0 request");
        // The header must hold exactly one element, "chunked" in any case, so "gzip, chunked" or
        // "chunked, chunked" is refused.
        if (codings.size() != 1 || lower(codings.front()) != "chunked")
            return fail(400, "unsupported Transfer-Encoding");
        m_phase = Phase::ChunkSize;
        bodyFollows = true;
    } else if (hasLength) {
        if (lengths.empty())
            return fail(400, "malformed Content-Length");
        const size_t length = decimalLength(lengths.front());
        // Every element, the first included, must parse and equal the first. So "5, 05" passes,
        // "5, 6" is a conflict and "5, x" is malformed.
        for (const std::string &other : lengths) {
            if (decimalLength(other) == SIZE_MAX)
                return fail(400, "malformed Content-Length");
            if (decimalLength(other) != length)
                return fail(400, "conflicting Content-Length");
        }
        // A length of more than 15 digits comes back as SIZE_MAX - 1 and is refused here with 413.
        if (length > m_limits.bodyBytes)
            return fail(413, "request body larger than " + std::to_string(m_limits.bodyBytes / 1024) + " KiB");
        m_remaining = length;
        m_phase = Phase::Body;
        // A Content-Length of 0 means no body, so the request completes at once and no continue is
        // requested.
        bodyFollows = length > 0;
    }

    if (const std::string *expect = m_request.header("expect")) {
        if (lower(*expect) != "100-continue")
            return fail(417, "unsupported Expect");
        // An Expect value other than 100-continue is refused even without a body. An HTTP/1.0
        // client or a request with no body is never sent 100 Continue.
        m_continueRequested = bodyFollows && m_request.minorVersion == 1;
    }
    if (!bodyFollows)
        complete();
    return true;
}

bool HttpReader::readChunkSize(std::string_view line)
{
    // Chunk extensions after ";" are ignored. find gives npos when there is no ";", and min turns
    // that into the whole line.
    const size_t end = std::min(line.find(';'), line.size());
    const std::string_view digits = trim(line.substr(0, end));
    // At most 15 hex digits (60 bits) are allowed, so stoull cannot overflow; for example,
    // "1a;name=x" gives 26.
    if (digits.empty() || digits.size() > MaxLengthDigits || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        }))
        return fail(400, "malformed chunk size");
    const size_t size = std::stoull(std::string(digits), nullptr, 16);
    // The decoded chunks together stay within bodyBytes. Since the body never grows past it, the
    // subtraction cannot wrap.
    if (size > m_limits.bodyBytes - m_request.body.size())
        return fail(413, "request body larger than " + std::to_string(m_limits.bodyBytes / 1024) + " KiB");
    m_remaining = size;
    // Size 0 marks the last chunk; trailer lines follow, ended by an empty line.
    m_phase = size == 0 ? Phase::Trailer : Phase::ChunkData;
    return true;
}

bool HttpReader::readBody()
{
    // Takes what is buffered, up to what the body or chunk still needs; the rest stays for the
    // next phase or request.
    const size_t take = std::min(m_remaining, m_pending.size() - m_offset);
    m_request.body.append(m_pending, m_offset, take);
    m_offset += take;
    m_remaining -= take;
    if (m_remaining > 0)
        return false;
    if (m_phase == Phase::Body)
        complete();
    else
        m_phase = Phase::ChunkEnd;
    return true;
}

bool HttpReader::fail(int status, std::string reason)
{
    m_state = State::Failed;
    m_errorStatus = status;
    m_errorReason = std::move(reason);
    // The buffered bytes are discarded, since nothing more is read in state Failed.
    m_pending.clear();
    m_offset = 0;
    return false;
}

void HttpReader::complete()
{
    m_phase = Phase::Done;
    m_state = State::Complete;
}
