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

// A failure of the moment rather than of the document (the disk, the reader's memory or its
// descriptors): "not readable" like the others, but never remembered for the file.
class ReadFailure : public NotReadable {
public:
    using NotReadable::NotReadable;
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
