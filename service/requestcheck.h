#pragma once
// What the service refuses in a request before it reads the body, free of sockets: the HTTP library
// reads the bytes, this decides from the request line and headers it hands over. Framing that two
// HTTP parsers could read differently (a body length and a transfer coding, two different lengths, a
// coding other than "chunked") is refused, so a proxy in front of the service and the service always
// see the same requests.
#include "requests.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct HttpLimits {
    size_t requestLine = 8192;       // method, target and version
    size_t headerBytes = 16384;      // all header lines together
    size_t headerCount = 100;        // header lines
    size_t bodyBytes = MaxBodyBytes; // the body as the handler sees it (chunks decoded)
};

struct RequestHead {
    std::string method;
    std::string target;
    std::string version;                                      // "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers; // as received, in order

    // The value of the first header of that name (any case), or nullptr.
    const std::string *header(std::string_view name) const;
};

// The refusal for a request whose head breaks a limit or a framing rule, or nullopt when its body
// may be read. A declared body length over the limit is refused here, before a byte of it is read.
std::optional<Reply> refuseHead(const RequestHead &head, const HttpLimits &limits = HttpLimits());

// The answer to a request the service refuses before reading it whole; its body begins with "ERROR"
// like every other refusal.
Reply refusal(int status, const std::string &reason);
