#pragma once
// What the service answers to a request, apart from sockets: routing, validation, the answers.
#include "records.h"

#include <optional>
#include <string>
#include <string_view>

// The largest form the feedback window can send: 10,000 characters that each take three UTF-8
// bytes, percent-encoded to nine, plus the other fields, stays below this.
constexpr size_t MaxBodyBytes = 128 * 1024;
// The feedback window takes at most this many characters of message.
constexpr size_t MaxFeedbackCharacters = 10000;

struct Reply {
    int status = 200;
    std::string body;
};

// Where requests store their rows and find the release; the server passes the real storage, so
// the logic here stays free of threads and sockets.
class Backend {
public:
    virtual ~Backend() = default;
    // True once the check is accepted for storage (it is committed with the next batch).
    virtual bool storeCheck(CheckRow row) = 0;
    // True once the feedback row is committed.
    virtual bool storeFeedback(FeedbackRow row) = 0;
    virtual std::optional<Release> currentRelease() = 0;
};

// The answer to one request. Only POST to "/php/check2.php" (cmd=check) and "/php/feedback.php"
// (cmd=feedback) is served; everything else gets a 4xx status and a body beginning with "ERROR".
Reply handleRequest(std::string_view method, std::string_view path, std::string_view body, Backend &backend,
                    const std::string &now);

// The six-line answer of the update check (CR LF between lines).
std::string checkAnswer(const Release &release, const std::string &clientVersion, const std::string &now);

// The length of a feedback message in characters, not counting the "I like it!" / "I dislike it!"
// line that the feedback window puts in front of the user's text.
size_t feedbackMessageLength(std::string_view feedback);
