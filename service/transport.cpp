/*
 * Wraps one non-blocking accepted socket so the caller reads and writes it the same way with or
 * without TLS. TlsContext loads the server certificate once, and each Transport makes its own SSL
 * object from it, which runs the server handshake inside the first reads and writes. Each read or
 * write first clears the two direction flags, then calls OpenSSL or recv/send and maps the outcome
 * to Done, WouldBlock, Closed or Failed. After a TLS WouldBlock the flags say whether the caller
 * must wait for the socket to become readable or writable.
 */
#include "transport.h"

#include <openssl/err.h>

#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

TlsContext::TlsContext(const std::string &certificate, const std::string &key)
{
    m_ctx = SSL_CTX_new(TLS_server_method());
    if (!m_ctx) {
        m_error = "cannot create a TLS context";
        return;
    }
    // Clients offering only older protocol versions are refused during the handshake.
    SSL_CTX_set_min_proto_version(m_ctx, TLS1_2_VERSION);
    // Answers are written from a buffer that may move between attempts, a part at a time.
    SSL_CTX_set_mode(m_ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_use_certificate_chain_file(m_ctx, certificate.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file(m_ctx, key.c_str(), SSL_FILETYPE_PEM) != 1
        || SSL_CTX_check_private_key(m_ctx) != 1) {
        // On failure error() becomes non-empty; the message uses the first error on OpenSSL's
        // queue, and the queue is then emptied so it cannot leak into a later SSL_get_error.
        char text[256];
        ERR_error_string_n(ERR_get_error(), text, sizeof text);
        m_error = "cannot use the certificate " + certificate + " with the key " + key + ": " + text;
        ERR_clear_error();
    }
}

TlsContext::~TlsContext()
{
    SSL_CTX_free(m_ctx);
}

Transport::Transport(int fd, SSL_CTX *tls)
    : m_fd(fd)
    , m_tls(tls != nullptr)
{
    // SSL_new can fail; m_ssl then stays null while m_tls is true, so every read and write returns
    // Failed.
    if (tls) {
        m_ssl = SSL_new(tls);
        if (m_ssl) {
            SSL_set_fd(m_ssl, fd);
            // Server side: the handshake happens inside the first SSL_read or SSL_write, not here.
            SSL_set_accept_state(m_ssl);
        }
    }
}

Transport::~Transport()
{
    SSL_free(m_ssl);
    ::close(m_fd);
}

Transport::Io Transport::read(char *buffer, size_t capacity, size_t &got)
{
    got = 0;
    // Flags left over from an earlier call must not steer the caller's next wait.
    m_needsWritable = m_needsReadable = false;
    if (m_tls && !m_ssl)
        return Io::Failed;
    if (m_ssl) {
        // The queue must be empty so that SSL_get_error in tlsResult reports this call's outcome
        // alone.
        ERR_clear_error();
        const int n = SSL_read(m_ssl, buffer, int(capacity));
        if (n > 0)
            got = size_t(n);
        return n > 0 ? Io::Done : tlsResult(n);
    }
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, capacity, 0);
        if (n > 0) {
            got = size_t(n);
            return Io::Done;
        }
        // A zero-byte recv means the peer closed its side.
        if (n == 0)
            return Io::Closed;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? Io::WouldBlock : Io::Failed;
    }
}

Transport::Io Transport::write(const char *data, size_t length, size_t &written)
{
    written = 0;
    m_needsWritable = m_needsReadable = false;
    if (m_tls && !m_ssl)
        return Io::Failed;
    if (m_ssl) {
        ERR_clear_error();
        const int n = SSL_write(m_ssl, data, int(length));
        if (n > 0)
            written = size_t(n);
        return n > 0 ? Io::Done : tlsResult(n);
    }
    for (;;) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
        // SIGPIPE.
        const ssize_t n = ::send(m_fd, data, length, MSG_NOSIGNAL);
        if (n >= 0) {
            written = size_t(n);
            return Io::Done;
        }
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? Io::WouldBlock : Io::Failed;
    }
}

void Transport::shutdownWrite()
{
    if (m_ssl) {
        ERR_clear_error();
        // The close_notify is best effort: its result is ignored and any error it queued is
        // cleared.
        SSL_shutdown(m_ssl);
        ERR_clear_error();
    }
    ::shutdown(m_fd, SHUT_WR);
}

Transport::Io Transport::tlsResult(int result)
{
    // WANT_READ can come from a write and WANT_WRITE from a read, since TLS may have to exchange
    // records first; ZERO_RETURN is the peer's close_notify.
    const int error = SSL_get_error(m_ssl, result);
    ERR_clear_error();
    switch (error) {
    case SSL_ERROR_WANT_READ: m_needsReadable = true; return Io::WouldBlock;
    case SSL_ERROR_WANT_WRITE: m_needsWritable = true; return Io::WouldBlock;
    case SSL_ERROR_ZERO_RETURN: return Io::Closed;
    default: return Io::Failed;
    }
}
