#pragma once
// A small https server on 127.0.0.1 with the test's own certificate, for answers the real service
// never gives, such as redirects. It runs on a thread of its own, so a test may post to it from the
// test's own thread. Each path has its configured answer (404 for any other path); every request is
// recorded with its method, path and body.
#include "testserverbase.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

class TestTlsServer : public TestServerBase {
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
        startServing(m_server, &QTcpServer::pendingConnectionAvailable);
    }
    ~TestTlsServer() override { stopServing(); }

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
    void serve(QTcpSocket *socket) override
    {
        received(socket);
        QByteArray head, body;
        if (!takeRequest(socket, &head, &body))
            return;
        const QList<QByteArray> requestLine = head.split('\n').value(0).trimmed().split(' ');
        const Request request{requestLine.value(0), requestLine.value(1), body};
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

    QSslServer m_server;
    mutable QMutex m_mutex;
    QHash<QByteArray, Answer> m_answers;
    QList<Request> m_requests;
};
