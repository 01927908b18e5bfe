#pragma once
// One document, from its open descriptor to the matcher: the format by the first bytes, then its
// reader.
#include <string>

class TextRecorder;
class WordMatcher;

enum class ReadOutcome { Read, NotReadable, Unrecognised };

struct ReadResult {
    ReadOutcome outcome = ReadOutcome::Read;
    std::string reason; // for NotReadable and Unrecognised
    // The answer belongs to the document as it is, whatever the moment: it was read to its end (or
    // its reason lies in its bytes, not in a failure of the disk or of the reader's memory). Only
    // such answers may be remembered.
    bool lasting = true;
};

// Reads the document into the matcher (reset first, finished after). Never throws.
// With a recorder, the whole document is read (stopping at the first hit only when the matcher is
// told to, and then its text is not whole) and its text kept there; a failure after the matcher
// was satisfied then still answers as the matcher says, as a reading that had stopped there would
// have, but that answer is not lasting.
// With ownOutcome, a document that fails is answered with its failure even after the matcher was
// satisfied (the preview's reading, whose query is empty and so satisfied from the start).
ReadResult readDocument(int fd, WordMatcher &matcher, TextRecorder *recorder = nullptr, bool ownOutcome = false);
