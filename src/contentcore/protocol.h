#pragma once
// The messages between the window and a reader, over a local datagram socket pair (one message per
// datagram, so no message is ever read in parts).
//
//   window → reader   Query    the folded terms of a search, and whether to record documents' text
//                              for the text cache; holds until the next Query
//                     Document a document's id and how far to read it (to its end, or until the
//                              whole query is found), with its open descriptor attached (SCM_RIGHTS)
//   reader → window   Answer   the id with hit + snippet (+ place of the first hit, number of places
//                              with every word, or HitsPending when the reading stopped at the
//                              first hit and places were left unread), no hit, not readable +
//                              reason, or not a document of a known format + reason
//                     Text     while recording, after each Answer: a piece of the document's
//                              recorded text (a CachedDocument, encoded as below, cut into pieces)
//                     TextEnd  ends the pieces; says whether they make the whole document, which
//                              may then be remembered (a reading that failed, or text over the
//                              recording limit, sends no pieces and an end that says no)
//                     Refused  the system call its filter refused, just before the reader ends, so
//                              that the window's log names it
//
// No message is larger than MaxMessage: the receiver treats a longer one, which arrives cut, as an
// error, and a reader ends on any message it cannot decode rather than go on with an older query.
//
// Integers are little endian; texts are a 32-bit length and UTF-8 bytes.
#include "contentcore/cacheddocument.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace extractprotocol {

constexpr size_t MaxMessage = 64 * 1024;

enum class Type : uint8_t { Query = 'Q', Document = 'D', Answer = 'A', Text = 'T', TextEnd = 'E', Refused = 'R' };
enum class Status : uint8_t { Hit = 0, NoHit = 1, NotReadable = 2, Unrecognised = 3 };

// How far a reader reads a document. UntilFirstHit lets the window list a long document as soon as
// the query is found in it; the count of places then needs a second, whole reading. A document
// stopped early is never recorded for the text cache: its text is not whole.
enum class Reading : uint8_t { Whole = 0, UntilFirstHit = 1 };

// Answer::hits of a hit whose reading stopped before the document's end.
constexpr int32_t HitsPending = -1;

struct Answer {
    uint64_t id = 0;
    Status status = Status::NoHit;
    int32_t placeKind = -1; // a PlaceKind, -1 when the hit has no place
    int32_t placeNumber = 0;
    int32_t hits = 0; // places where every word occurs (the whole document is one without places),
                      // or HitsPending
    std::string placeName;
    std::string text; // the snippet of a hit, or the reason
};

// The bytes a Query takes: its type, the recording flag and the count, then each term with its length.
inline constexpr size_t QueryHeaderBytes = 1 + 1 + 4;
inline constexpr size_t queryTermBytes(size_t termBytes)
{
    return 4 + termBytes;
}

std::string encodeQuery(const std::vector<std::string> &terms, bool record = false);
bool decodeQuery(std::string_view bytes, std::vector<std::string> &terms, bool &record);

std::string encodeDocument(uint64_t id, Reading reading = Reading::Whole);
bool decodeDocument(std::string_view bytes, uint64_t &id, Reading &reading);

// The snippet is cut to 4,096 bytes and the place's name to 1,024, so an answer always fits.
std::string encodeAnswer(const Answer &a);
bool decodeAnswer(std::string_view bytes, Answer &a);

// A recorded document as one run of bytes: its reason (empty when it was read), the number of
// places, then each place's kind, number, name and text.
std::string encodeCachedDocument(const CachedDocument &document);
bool decodeCachedDocument(std::string_view bytes, CachedDocument &document);

// A piece of recorded text, at most this many bytes, so a Text message stays within MaxMessage.
constexpr size_t TextPieceBytes = MaxMessage - 64;

std::string encodeText(uint64_t id, std::string_view piece);
bool decodeText(std::string_view bytes, uint64_t &id, std::string &piece);
// The same without a copy: piece points into bytes.
bool decodeText(std::string_view bytes, uint64_t &id, std::string_view &piece);

std::string encodeTextEnd(uint64_t id, bool whole);
bool decodeTextEnd(std::string_view bytes, uint64_t &id, bool &whole);

// A Refused message, written into out without allocating: it is sent from the reader's signal
// handler. The name is cut to what fits. Returns the message's size.
size_t writeRefused(char (&out)[64], uint32_t call, const char *name);
bool decodeRefused(std::string_view bytes, uint32_t &call, std::string &name);

// Sends one message, with fd attached when it is not -1. False when the other side is gone.
bool sendMessage(int socket, std::string_view message, int fd = -1);

// Receives one message; *fd gets an attached descriptor (else -1; any others are closed).
// Returns the message's size, 0 when the other side is gone, -1 on an error. A message longer than
// MaxMessage, or with more descriptors than room for them, arrives cut: that is an error too
// (EMSGSIZE), never a shorter message.
ssize_t receiveMessage(int socket, std::string &message, int *fd);

} // namespace extractprotocol
