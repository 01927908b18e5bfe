/*
 * Decides from the request line and headers alone whether a request is refused before its body is
 * read. refuseHead checks in a fixed order: request-line length, version, method, control
 * characters in the target, header count, header names and values, total header size, then framing
 * and Expect. The first rule broken gives the reply. Header names are matched after lowering ASCII
 * letters, so the names passed in must be lowercase. refuseFraming allows either one chunked
 * coding or Content-Length values that all agree and fit the body limit.
 */
#include "requestcheck.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// A length with more digits than this is over every limit; stopping there avoids overflow.
constexpr size_t MaxLengthDigits = 15;

std::string lower(std::string_view text)
{
    std::string out(text);
    // Only ASCII A to Z are lowered, and other bytes, UTF-8 ones included, stay as they are, so
    // the result never depends on the locale.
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
std::vector<std::string> listElements(const RequestHead &head, std::string_view name)
{
    std::vector<std::string> out;
    for (const auto &[headerName, value] : head.headers) {
        if (lower(headerName) != name)
            continue;
        std::string_view rest = value;
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            const std::string_view element = trim(rest.substr(0, comma));
            if (!element.empty())
                out.emplace_back(element);
            // After the last comma rest becomes empty and the loop ends; "a, ,b," yields just a
            // and b.
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    return out;
}

// Decimal digits only, without sign or blanks; SIZE_MAX when not a number.
size_t decimalLength(std::string_view text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return SIZE_MAX;
    // Leading zeros are dropped before the digits are counted, so "00012" gives 12 and "0" stays
    // 0.
    while (text.size() > 1 && text.front() == '0')
        text.remove_prefix(1);
    if (text.size() > MaxLengthDigits)
        return SIZE_MAX - 1; // a number, larger than any limit
    size_t n = 0;
    for (char c : text)
        n = n * 10 + size_t(c - '0');
    return n;
}

bool isTokenChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Space, control bytes, DEL and bytes 0x80 and above are never token characters; the search
    // below then rules out the separators.
    if (u <= 0x20 || u >= 0x7F)
        return false;
    return std::string_view("\"(),/:;<=>?@[\\]{}").find(c) == std::string_view::npos;
}

// Control characters other than a tab never belong in a header value or the request target.
bool hasControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // A tab passes because header values may hold one; bytes 0x80 and above pass too.
        return (u < 0x20 && c != '\t') || u == 0x7F;
    });
}

bool knownMethod(std::string_view method)
{
    static constexpr std::array<std::string_view, 9> methods{"GET",     "HEAD",    "POST",  "PUT",  "DELETE",
                                                             "CONNECT", "OPTIONS", "TRACE", "PATCH"};
    return std::find(methods.begin(), methods.end(), method) != methods.end();
}

std::optional<Reply> refuseFraming(const RequestHead &head, const HttpLimits &limits)
{
    const bool hasCoding = head.header("transfer-encoding") != nullptr;
    // A header that is present but empty still counts, so an empty Content-Length reaches the
    // malformed case below.
    const bool hasLength = head.header("content-length") != nullptr;
    if (hasCoding) {
        if (hasLength)
            return refusal(400, "both Content-Length and Transfer-Encoding");
        if (head.version == "HTTP/1.0")
            return refusal(400, "Transfer-Encoding in an HTTP/1.0 request");
        const std::vector<std::string> codings = listElements(head, "transfer-encoding");
        // Only a single chunked coding, in any case, is accepted; "gzip, chunked", or two headers
        // each saying chunked, give two elements and are refused.
        if (codings.size() != 1 || lower(codings.front()) != "chunked")
            return refusal(400, "unsupported Transfer-Encoding");
    } else if (hasLength) {
        const std::vector<std::string> lengths = listElements(head, "content-length");
        if (lengths.empty())
            return refusal(400, "malformed Content-Length");
        // The first value sets the length, and every value, the first included, must parse and
        // equal it: "5, 5" passes, "5, 6" conflicts, and "5, x" is malformed.
        const size_t length = decimalLength(lengths.front());
        for (const std::string &other : lengths) {
            if (decimalLength(other) == SIZE_MAX)
                return refusal(400, "malformed Content-Length");
            if (decimalLength(other) != length)
                return refusal(400, "conflicting Content-Length");
        }
        // An over-long number gives SIZE_MAX - 1 and so ends here with 413 rather than 400.
        if (length > limits.bodyBytes)
            return refusal(413, "request body larger than " + std::to_string(limits.bodyBytes / 1024) + " KiB");
    }
    return std::nullopt;
}

} // namespace

const std::string *RequestHead::header(std::string_view name) const
{
    for (const auto &[headerName, value] : headers) {
        // The first match wins; later headers of the same name are seen only through listElements.
        if (lower(headerName) == name)
            return &value;
    }
    return nullptr;
}

std::optional<Reply> refuseHead(const RequestHead &head, const HttpLimits &limits)
{
    // The 2 counts the two spaces between method, target and version; the CR LF that ends the line
    // is not counted.
    if (head.method.size() + head.target.size() + head.version.size() + 2 > limits.requestLine)
        return refusal(414, "request line too long");
    if (head.version != "HTTP/1.1" && head.version != "HTTP/1.0")
        return refusal(505, "HTTP version not supported");
    if (!knownMethod(head.method))
        return refusal(400, "unknown method");
    if (hasControl(head.target))
        return refusal(400, "control character in the request target");
    if (head.headers.size() > limits.headerCount)
        return refusal(431, "too many header lines");
    for (const auto &[name, value] : head.headers) {
        if (name.empty() || !std::all_of(name.begin(), name.end(), isTokenChar))
            return refusal(400, "malformed header name");
        if (hasControl(value))
            return refusal(400, "control character in a header");
    }
    size_t headerBytes = 0;
    for (const auto &[name, value] : head.headers)
        headerBytes += name.size() + 2 + value.size() + 2; // "name: value" CR LF
    if (headerBytes > limits.headerBytes)
        return refusal(431, "header section too large");
    if (std::optional<Reply> framing = refuseFraming(head, limits))
        return framing;
    // A request without Expect passes, and only 100-continue, in any case and with blanks around
    // it, is accepted.
    if (const std::string *expect = head.header("expect"); expect && lower(trim(*expect)) != "100-continue")
        return refusal(417, "unsupported Expect");
    return std::nullopt;
}

Reply refusal(int status, const std::string &reason)
{
    // The status appears in the body too: refusal(413, "x") gives "ERROR 413 x" followed by CR LF.
    return Reply{status, "ERROR " + std::to_string(status) + " " + reason + "\r\n"};
}
