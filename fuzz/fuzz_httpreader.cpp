// The service's HTTP request reader on arbitrary connection bytes. The first byte sets how many
// bytes each read of the connection delivers; the rest is the connection. Whatever the split, the
// reader must see the same requests and end in the same state as when all bytes arrive at once, and
// no request may exceed the limits.
#include "fuzzsupport.h"
#include "httpreader.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

struct Outcome {
    std::vector<std::string> requests; // each request flattened, for comparison
    HttpReader::State state = HttpReader::State::Incomplete;
    int errorStatus = 0;
    bool operator==(const Outcome &) const = default;
};

// Small limits, so that short inputs reach every limit.
HttpLimits smallLimits()
{
    HttpLimits limits;
    limits.requestLine = 64;
    limits.headerBytes = 256;
    limits.headerCount = 8;
    limits.bodyBytes = 512;
    return limits;
}

std::string flatten(const HttpRequest &request, const HttpLimits &limits)
{
    FUZZ_CHECK(request.body.size() <= limits.bodyBytes);
    FUZZ_CHECK(request.headers.size() <= limits.headerCount);
    FUZZ_CHECK(request.method.size() + request.target.size() <= limits.requestLine);
    std::string flat = request.method + ' ' + request.target + ' ' + std::to_string(request.minorVersion) + '\n';
    for (const auto &[name, value] : request.headers)
        flat += name + ": " + value + '\n';
    flat += request.keepAlive ? "keep-alive\n" : "close\n";
    return flat + request.body;
}

// Takes every complete request the reader holds, as the server's loop does.
void takeRequests(HttpReader &reader, const HttpLimits &limits, Outcome &outcome)
{
    while (reader.state() == HttpReader::State::Complete) {
        outcome.requests.push_back(flatten(reader.request(), limits));
        reader.next();
    }
}

Outcome read(std::string_view bytes, size_t step, const HttpLimits &limits)
{
    HttpReader reader(limits);
    Outcome outcome;
    for (size_t at = 0; at < bytes.size() && reader.state() != HttpReader::State::Failed; at += step) {
        reader.feed(bytes.substr(at, step));
        reader.takeContinueRequest();
        takeRequests(reader, limits, outcome);
    }
    outcome.state = reader.state();
    if (outcome.state == HttpReader::State::Failed) {
        outcome.errorStatus = reader.errorStatus();
        FUZZ_CHECK(outcome.errorStatus >= 400 && outcome.errorStatus < 600);
        FUZZ_CHECK(!reader.errorReason().empty());
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t step = size_t(data[0]) + 1;
    const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    const HttpLimits limits = smallLimits();
    const Outcome whole = read(bytes, bytes.size() + 1, limits);
    const Outcome pieces = read(bytes, step, limits);
    FUZZ_CHECK(whole == pieces);
    // The service's own limits as well.
    read(bytes, step, HttpLimits());
    return 0;
}
