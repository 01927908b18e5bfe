#pragma once
// A small HTTP server on 127.0.0.1 for answers the real service never gives. It runs on a thread of
// its own, so a test may post to it from the test's own thread. Every request is answered with the
// configured status and body and recorded with its decoded form fields. A TLS handshake is refused at
// once (the connection is closed), so an https attempt against it fails fast.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

class TestHttpServer : public QObject {
public:
    TestHttpServer()
    {
        m_thread.start();
        m_server.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_server,
            [this] {
                m_server.listen(QHostAddress::LocalHost, 0);
                connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { acceptAll(); });
            },
            Qt::BlockingQueuedConnection);
    }
    ~TestHttpServer() override
    {
        QMetaObject::invokeMethod(
            &m_server, [this] { m_server.close(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_server.serverPort(); }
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
    void clearRequests()
    {
        QMutexLocker lock(&m_mutex);
        m_requests.clear();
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
    void acceptAll()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.isEmpty() && static_cast<unsigned char>(buffer[0]) == 0x16) { // TLS handshake
            m_buffers.remove(socket);
            socket->abort();
            socket->deleteLater();
            return;
        }
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray &line : buffer.left(headerEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() < headerEnd + 4 + length)
            return;
        const QByteArray body = buffer.mid(headerEnd + 4, length);
        m_buffers.remove(socket);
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
        QTimer::singleShot(delayMs, socket, [socket, reply] {
            socket->write(reply);
            socket->disconnectFromHost();
        });
    }

    QThread m_thread;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    mutable QMutex m_mutex;
    QByteArray m_body = "OK";
    int m_status = 200;
    int m_delayMs = 0;
    QList<QStringList> m_requests;
};
