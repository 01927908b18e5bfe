#pragma once
// The rows the service stores and the release it announces.
#include <optional>
#include <string>

struct CheckRow {
    std::string time; // UTC, ISO 8601 with milliseconds
    std::string appname;
    std::string version;
    std::string os;
    std::optional<std::string> locale; // the program leaves "local=" out when it has no locale
    std::string guid;
};

struct FeedbackRow {
    std::string time;
    std::string appname;
    std::string version;
    std::string text;
    std::optional<std::string> email; // only when the sender gave one
};

// What the update check answers; set by the operator (set-release), never by a request.
struct Release {
    std::string version;   // digits and full stops
    std::string url;       // download page, may be empty
    std::string important; // one-line notice, usually empty
    std::string time;      // when it was set
};
