#pragma once
// A document that cannot be read, with the reason the user is shown.
#include <stdexcept>
#include <string>

class NotReadable : public std::runtime_error {
public:
    explicit NotReadable(const std::string &reason)
        : std::runtime_error(reason)
    {
    }
};

// A file whose format no reader knows: passed over where every file is tried, "not readable"
// where its name says it is a document.
class Unrecognised : public std::runtime_error {
public:
    explicit Unrecognised(const std::string &reason)
        : std::runtime_error(reason)
    {
    }
};
