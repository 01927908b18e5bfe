#pragma once
// A document that cannot be read: damaged, encrypted, in a format version we do not read, or
// without text. what() is the reason the user sees after "not readable".
#include <stdexcept>

class NotReadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
