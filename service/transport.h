#pragma once
// One accepted connection's socket, non-blocking, plain or TLS: reading and writing report when
// they would block (and, for TLS, in which direction the socket must get ready first).
#include <openssl/ssl.h>

#include <cstddef>
#include <memory>
#include <string>

class TlsContext {
public:
    // Loads the certificate chain and its key; error() says why when that failed.
    TlsContext(const std::string &certificate, const std::string &key);
    ~TlsContext();
    TlsContext(const TlsContext &) = delete;
    TlsContext &operator=(const TlsContext &) = delete;

    SSL_CTX *get() const { return m_ctx; }
    const std::string &error() const { return m_error; }

private:
    SSL_CTX *m_ctx = nullptr;
    std::string m_error;
};

class Transport {
public:
    enum class Io { Done, WouldBlock, Closed, Failed };

    // Takes ownership of the socket; tls null: plain HTTP.
    Transport(int fd, SSL_CTX *tls);
    ~Transport();
    Transport(const Transport &) = delete;
    Transport &operator=(const Transport &) = delete;

    int fd() const { return m_fd; }
    Io read(char *buffer, size_t capacity, size_t &got);
    Io write(const char *data, size_t length, size_t &written);
    // Sends the end of the stream (TLS close_notify, then FIN); reading stays possible.
    void shutdownWrite();
    // After WouldBlock: TLS may need the socket writable to go on reading, or the reverse.
    bool needsWritable() const { return m_needsWritable; }
    bool needsReadable() const { return m_needsReadable; }

private:
    Io tlsResult(int result);

    int m_fd;
    bool m_tls;
    SSL *m_ssl = nullptr;
    bool m_needsWritable = false;
    bool m_needsReadable = false;
};
