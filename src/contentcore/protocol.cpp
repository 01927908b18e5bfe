/*
 * Encodes and decodes the messages between the window and the reader program, and sends and
 * receives them over a socket. Every message starts with one type byte; integers follow in
 * little-endian order at a fixed width, and texts as a 4-byte length and their bytes. Each decoder
 * checks the type, the ranges of flags and enumerations, and that no bytes are left over,
 * returning false on any mismatch. sendMessage and receiveMessage move one whole message per call
 * and can carry a file descriptor alongside it.
 */
#include "contentcore/protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace extractprotocol {

namespace {

class Writer {
public:
    // encodeCachedDocument uses this form, so a stored document has no type byte in front.
    Writer() = default; // bytes without a message type, for a part of a message
    explicit Writer(Type type) { m_bytes.push_back(char(type)); }
    // Lowest byte first: 0x0102 written with 2 bytes gives 0x02 then 0x01; bits above the width
    // given are dropped.
    Writer &integer(uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            m_bytes.push_back(char((value >> (8 * i)) & 0xFF));
        return *this;
    }
    Writer &text(std::string_view s)
    {
        integer(s.size(), 4);
        m_bytes.append(s);
        return *this;
    }
    const std::string &bytes() const { return m_bytes; }
    std::string take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

class Reader {
public:
    explicit Reader(std::string_view bytes)
        : m_bytes(bytes)
    {
    }
    // The byte is consumed even on a mismatch; a failed decode is abandoned anyway.
    bool type(Type expected) { return m_at < m_bytes.size() && uint8_t(m_bytes[m_at++]) == uint8_t(expected); }
    bool integer(uint64_t &value, int bytes)
    {
        // Comparing the bytes left rather than m_at + bytes cannot overflow, since m_at never
        // passes the end.
        if (m_bytes.size() - m_at < size_t(bytes))
            return false;
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= uint64_t(uint8_t(m_bytes[m_at++])) << (8 * i);
        return true;
    }
    bool text(std::string &s)
    {
        std::string_view view;
        if (!text(view))
            return false;
        s.assign(view);
        return true;
    }
    bool text(std::string_view &s)
    {
        uint64_t size = 0;
        if (!integer(size, 4) || m_bytes.size() - m_at < size)
            return false;
        // The view points into the bytes the Reader was given and is valid only while they are.
        s = m_bytes.substr(m_at, size);
        m_at += size;
        return true;
    }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    std::string_view m_bytes;
    size_t m_at = 0;
};

} // namespace

std::string encodeQuery(const std::vector<std::string> &terms, bool record)
{
    Writer w(Type::Query);
    w.integer(record ? 1 : 0, 1).integer(terms.size(), 4);
    for (const std::string &term : terms)
        w.text(term);
    return w.bytes();
}

bool decodeQuery(std::string_view bytes, std::vector<std::string> &terms, bool &record)
{
    Reader r(bytes);
    uint64_t flag = 0, count = 0;
    // Bounding count before terms.assign keeps a forged count from allocating without limit; each
    // term still has to be read in full.
    if (!r.type(Type::Query) || !r.integer(flag, 1) || flag > 1 || !r.integer(count, 4) || count > MaxMessage)
        return false;
    record = flag == 1;
    terms.assign(size_t(count), {});
    for (std::string &term : terms) {
        if (!r.text(term))
            return false;
    }
    return r.atEnd();
}

std::string encodeDocument(uint64_t id, Reading reading)
{
    return Writer(Type::Document).integer(id, 8).integer(uint8_t(reading), 1).bytes();
}

bool decodeDocument(std::string_view bytes, uint64_t &id, Reading &reading)
{
    Reader r(bytes);
    uint64_t how = 0;
    // Only the values 0 and 1 are accepted before the conversion to Reading.
    if (!r.type(Type::Document) || !r.integer(id, 8) || !r.integer(how, 1) || !r.atEnd() || how > 1)
        return false;
    reading = Reading(how);
    return true;
}

std::string encodeAnswer(const Answer &a)
{
    Writer w(Type::Answer);
    // Signed fields travel as their 32-bit two's complement: a place kind of -1 is sent as
    // 0xFFFFFFFF and turned back by decodeAnswer.
    w.integer(a.id, 8).integer(uint8_t(a.status), 1).integer(uint32_t(a.placeKind), 4);
    w.integer(uint32_t(a.placeNumber), 4).integer(uint32_t(a.hits), 4);
    // The place name is cut to 1,024 bytes and the snippet to 4,096 bytes.
    w.text(a.placeName.substr(0, 1024)).text(a.text.substr(0, 4096));
    return w.bytes();
}

bool decodeAnswer(std::string_view bytes, Answer &a)
{
    Reader r(bytes);
    uint64_t status = 0, kind = 0, number = 0, hits = 0;
    // Only four statuses, 0 to 3, are accepted.
    if (!r.type(Type::Answer) || !r.integer(a.id, 8) || !r.integer(status, 1) || !r.integer(kind, 4)
        || !r.integer(number, 4) || !r.integer(hits, 4) || !r.text(a.placeName) || !r.text(a.text) || !r.atEnd()
        || status > 3)
        return false;
    a.status = Status(status);
    a.placeKind = int32_t(uint32_t(kind));
    a.placeNumber = int32_t(uint32_t(number));
    a.hits = int32_t(uint32_t(hits));
    // A count is never negative; only a hit may leave it to follow.
    return a.hits >= 0 || (a.hits == HitsPending && a.status == Status::Hit);
}

std::string encodeCachedDocument(const CachedDocument &document)
{
    Writer w;
    w.text(document.notReadable).integer(document.places.size(), 4);
    for (const CachedPlace &place : document.places)
        w.integer(uint32_t(place.kind), 4).integer(uint32_t(place.number), 4).text(place.name).text(place.text);
    return w.take();
}

bool decodeCachedDocument(std::string_view bytes, CachedDocument &document)
{
    Reader r(bytes);
    uint64_t count = 0;
    // Each place needs at least 16 bytes (kind, number and the two text lengths), so a count
    // beyond bytes.size() / 16 cannot be met and is refused before the places are allocated.
    if (!r.text(document.notReadable) || !r.integer(count, 4) || count > bytes.size() / 16)
        return false;
    document.places.assign(size_t(count), {});
    for (CachedPlace &place : document.places) {
        uint64_t kind = 0, number = 0;
        if (!r.integer(kind, 4) || !r.integer(number, 4) || !r.text(place.name) || !r.text(place.text))
            return false;
        place.kind = int32_t(uint32_t(kind));
        place.number = int32_t(uint32_t(number));
        // Kinds from -1 (the document as a whole) to 2 are accepted.
        if (place.kind < -1 || place.kind > 2)
            return false;
    }
    return r.atEnd();
}

std::string encodeText(uint64_t id, std::string_view piece)
{
    return Writer(Type::Text).integer(id, 8).text(piece).bytes();
}

bool decodeText(std::string_view bytes, uint64_t &id, std::string &piece)
{
    std::string_view view;
    if (!decodeText(bytes, id, view))
        return false;
    piece.assign(view);
    return true;
}

bool decodeText(std::string_view bytes, uint64_t &id, std::string_view &piece)
{
    Reader r(bytes);
    return r.type(Type::Text) && r.integer(id, 8) && r.text(piece) && r.atEnd();
}

std::string encodeTextEnd(uint64_t id, bool whole)
{
    return Writer(Type::TextEnd).integer(id, 8).integer(whole ? 1 : 0, 1).bytes();
}

bool decodeTextEnd(std::string_view bytes, uint64_t &id, bool &whole)
{
    Reader r(bytes);
    uint64_t flag = 0;
    if (!r.type(Type::TextEnd) || !r.integer(id, 8) || !r.integer(flag, 1) || flag > 1 || !r.atEnd())
        return false;
    whole = flag == 1;
    return true;
}

// Builds the message in the caller's fixed array without allocating, in the same layout
// decodeRefused reads: type byte, 4-byte call number, 4-byte length, name. The name is cut to the
// 55 bytes left after the 9-byte header.
size_t writeRefused(char (&out)[64], uint32_t call, const char *name)
{
    size_t length = 0;
    while (name && name[length] && length < sizeof out - 9)
        ++length;
    out[0] = char(Type::Refused);
    for (int i = 0; i < 4; ++i)
        out[1 + i] = char((call >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i)
        out[5 + i] = char((length >> (8 * i)) & 0xFF);
    if (length > 0) // a call without a name passes no name at all, which memcpy may not take
        std::memcpy(out + 9, name, length);
    return 9 + length;
}

bool decodeRefused(std::string_view bytes, uint32_t &call, std::string &name)
{
    Reader r(bytes);
    uint64_t number = 0;
    if (!r.type(Type::Refused) || !r.integer(number, 4) || !r.text(name) || !r.atEnd())
        return false;
    call = uint32_t(number);
    return true;
}

bool sendMessage(int socket, std::string_view message, int fd)
{
    // iovec takes a non-const pointer; sendmsg only reads from it.
    iovec iov{const_cast<char *>(message.data()), message.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // The control block is attached only when a descriptor is passed; otherwise msg carries none.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (fd >= 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr *c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
    }
    for (;;) {
        // MSG_NOSIGNAL makes a vanished peer an error return instead of SIGPIPE; a partial send
        // also counts as failure.
        const ssize_t sent = sendmsg(socket, &msg, MSG_NOSIGNAL);
        if (sent == ssize_t(message.size()))
            return true;
        if (sent < 0 && errno == EINTR)
            continue;
        return false;
    }
}

ssize_t receiveMessage(int socket, std::string &message, int *fd)
{
    // Room for exactly MaxMessage bytes: anything longer sets MSG_TRUNC and is refused below.
    message.resize(MaxMessage);
    iovec iov{message.data(), message.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // Room for four descriptors: the first one received is kept, any further ones are closed.
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    *fd = -1;
    ssize_t n;
    do {
        // MSG_CMSG_CLOEXEC sets close-on-exec on every descriptor received.
        n = recvmsg(socket, &msg, MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    // Descriptors are collected before the truncation check so that a refused message still closes
    // them.
    for (cmsghdr *c = n >= 0 ? CMSG_FIRSTHDR(&msg) : nullptr; c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int received;
            std::memcpy(&received, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
            if (*fd < 0)
                *fd = received;
            else
                close(received);
        }
    }
    // A cut message or cut control data is not handed on: its descriptor is closed, message
    // emptied and errno set to EMSGSIZE.
    if (n >= 0 && (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
        message.clear();
        errno = EMSGSIZE;
        return -1;
    }
    // On an error of recvmsg, or when no bytes arrive, message is left empty and n is returned.
    message.resize(n > 0 ? size_t(n) : 0);
    return n;
}

} // namespace extractprotocol
