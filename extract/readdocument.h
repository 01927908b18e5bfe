#pragma once
// One document, from its open descriptor to the matcher: the format by the first bytes, then its
// reader.
#include <string>

class WordMatcher;

enum class ReadOutcome { Read, NotReadable, Unrecognised };

struct ReadResult {
    ReadOutcome outcome = ReadOutcome::Read;
    std::string reason; // for NotReadable and Unrecognised
};

// Reads the document into the matcher (reset first, finished after). Never throws.
ReadResult readDocument(int fd, WordMatcher &matcher);
