#pragma once
// What the tests' small servers share: a server of their own on 127.0.0.1 (a free port), run on a
// thread of its own so that a test may post to it from the test's own thread, and the reading of one
// request (its head and a body of Content-Length bytes) from what a connection has sent so far.
#include "common/queuedcall.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

class TestServerBase : public QObject {
protected:
    // A derived server stops its server in its destructor (stopServing) while the thread still runs.
    ~TestServerBase() override = default;

    // Moves `server` to the thread and makes it listen there; each connection that `ready` announces
    // is served (serve) on that thread whenever it sends more, and whatever it sent before that.
    template <typename Server, typename Signal> void startServing(Server &server, Signal ready)
    {
        m_server = &server;
        m_thread.start();
        server.moveToThread(&m_thread);
        onServerThread([this, &server, ready] {
            server.listen(QHostAddress::LocalHost, 0);
            connect(&server, ready, &server, [this] { acceptAll(); });
        });
    }

    // Closes the server on its thread and ends the thread.
    void stopServing()
    {
        if (!m_thread.isRunning())
            return;
        onServerThread([this] { m_server->close(); });
        m_thread.quit();
        m_thread.wait();
    }

    // Answers what a connection has sent; runs on the server's thread.
    virtual void serve(QTcpSocket *socket) = 0;

    // Everything the connection has sent and that no request has taken yet, with what just arrived.
    QByteArray &received(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        return buffer;
    }
    // Forgets what the connection sent.
    void forget(QTcpSocket *socket) { m_buffers.remove(socket); }

    // True once a whole request has arrived (call after received): its head, up to the blank line,
    // and its body of Content-Length bytes; what the connection sent is forgotten then.
    bool takeRequest(QTcpSocket *socket, QByteArray *head, QByteArray *body)
    {
        const QByteArray &buffer = m_buffers[socket];
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return false;
        qsizetype length = 0;
        for (const QByteArray &line : buffer.left(headerEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() < headerEnd + 4 + length)
            return false;
        *head = buffer.left(headerEnd);
        *body = buffer.mid(headerEnd + 4, length);
        forget(socket);
        return true;
    }

public:
    quint16 port() const { return m_server ? m_server->serverPort() : 0; }
    bool isListening() const { return m_server && m_server->isListening(); }

private:
    // Runs `call` on the server's thread and waits for it (announced to ThreadSanitizer, which cannot
    // see Qt's own lock: see queuedcall.h).
    template <typename Call> void onServerThread(Call call)
    {
        QMetaObject::invokeMethod(m_server, queuedcall::HandedOver<Call>(std::move(call)),
                                  Qt::BlockingQueuedConnection);
    }

    void acceptAll()
    {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            if (socket->bytesAvailable() > 0)
                serve(socket);
        }
    }

    QThread m_thread;
    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
