#pragma once
// A small HTTP server on 127.0.0.1 for answers the real service never gives. It runs on a thread of
// its own, so a test may post to it from the test's own thread. Every request is answered with the
// configured status and body and recorded with its decoded form fields. A TLS handshake is refused at
// once (the connection is closed), so an https attempt against it fails fast.
#include "testserverbase.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QTimer>

#include <memory>

class TestHttpServer : public TestServerBase {
public:
    TestHttpServer() { startServing(m_server, &QTcpServer::newConnection); }
    ~TestHttpServer() override { stopServing(); }

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

    void setAnswer(const QByteArray &body, int status = 200)
    {
        QMutexLocker lock(&m_mutex);
        m_body = body;
        m_status = status;
    }
    // Answers this many milliseconds after the request arrived.
    void setDelay(int ms)
    {
        QMutexLocker lock(&m_mutex);
        m_delayMs = ms;
    }
    // The decoded fields of every request so far, in arrival order.
    QList<QStringList> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }
    // Forgets the requests so far, the ones given up too.
    void clearRequests()
    {
        QMutexLocker lock(&m_mutex);
        m_requests.clear();
        m_givenUp = 0;
    }
    // How many requests the client gave up (closed its connection) before their answer was sent.
    int requestsGivenUp() const
    {
        QMutexLocker lock(&m_mutex);
        return m_givenUp;
    }

    static QStringList decodeForm(const QByteArray &body)
    {
        QStringList fields;
        if (body.isEmpty())
            return fields;
        for (const QByteArray &pair : body.split('&')) {
            const qsizetype eq = pair.indexOf('=');
            auto decode = [](QByteArray part) {
                part.replace('+', ' ');
                return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
            };
            fields.append(eq < 0 ? decode(pair) : decode(pair.left(eq)) + QLatin1Char('=') + decode(pair.mid(eq + 1)));
        }
        return fields;
    }

private:
    void serve(QTcpSocket *socket) override
    {
        const QByteArray &buffer = received(socket);
        if (!buffer.isEmpty() && static_cast<unsigned char>(buffer[0]) == 0x16) { // TLS handshake
            forget(socket);
            socket->abort();
            socket->deleteLater();
            return;
        }
        QByteArray head, body;
        if (!takeRequest(socket, &head, &body))
            return;
        QByteArray answer;
        int status = 200;
        int delayMs = 0;
        {
            QMutexLocker lock(&m_mutex);
            m_requests.append(decodeForm(body));
            answer = m_body;
            status = m_status;
            delayMs = m_delayMs;
        }
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error")
                           + "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: "
                           + QByteArray::number(answer.size()) + "\r\n\r\n" + answer;
        auto answered = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::disconnected, socket, [this, answered] {
            if (*answered)
                return;
            QMutexLocker lock(&m_mutex);
            ++m_givenUp;
        });
        QTimer::singleShot(delayMs, socket, [socket, reply, answered] {
            *answered = true;
            socket->write(reply);
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    mutable QMutex m_mutex;
    QByteArray m_body = "OK";
    int m_status = 200;
    int m_delayMs = 0;
    QList<QStringList> m_requests;
    int m_givenUp = 0;
};
