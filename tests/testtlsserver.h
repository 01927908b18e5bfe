#pragma once
// A small https server on 127.0.0.1 with the test's own certificate, for answers the real service
// never gives, such as redirects. It runs on a thread of its own, so a test may post to it from the
// test's own thread. Each path has its configured answer (404 for any other path); every request is
// recorded with its method, path and body.
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QThread>

class TestTlsServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray location; // sent as the "Location" header when not empty
        QByteArray body;
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray body;
    };

    TestTlsServer(const QString &certificateFile, const QString &keyFile)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate::fromPath(certificateFile).value(0));
        QFile key(keyFile);
        if (key.open(QIODevice::ReadOnly))
            tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(tls);
        m_thread.start();
        m_server.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_server,
            [this] {
                m_server.listen(QHostAddress::LocalHost, 0);
                connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] { acceptAll(); });
            },
            Qt::BlockingQueuedConnection);
    }
    ~TestTlsServer() override
    {
        QMetaObject::invokeMethod(
            &m_server, [this] { m_server.close(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString &path) const { return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path); }

    void setAnswer(const QByteArray &path, const Answer &answer)
    {
        QMutexLocker lock(&m_mutex);
        m_answers.insert(path, answer);
    }
    QList<Request> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }

private:
    void acceptAll()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            if (socket->bytesAvailable() > 0)
                serve(socket);
        }
    }

    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        qsizetype length = 0;
        for (const QByteArray &line : lines) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() < headerEnd + 4 + length)
            return;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        const Request request{requestLine.value(0), requestLine.value(1), buffer.mid(headerEnd + 4, length)};
        m_buffers.remove(socket);
        Answer answer{404, {}, "not here"};
        {
            QMutexLocker lock(&m_mutex);
            m_requests.append(request);
            answer = m_answers.value(request.path, answer);
        }
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\nContent-Type: text/plain\r\n";
        if (!answer.location.isEmpty())
            reply += "Location: " + answer.location + "\r\n";
        reply += "Connection: close\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n"
                 + answer.body;
        socket->write(reply);
        socket->disconnectFromHost();
    }

    QThread m_thread;
    QSslServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    mutable QMutex m_mutex;
    QHash<QByteArray, Answer> m_answers;
    QList<Request> m_requests;
};
