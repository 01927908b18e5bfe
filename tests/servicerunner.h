#pragma once
// Starts the project's own web service (built in the same tree) on 127.0.0.1 for a test, on a port
// the service picks itself, and reads its database: an SQLite file, or a database of its own on the
// PostgreSQL server that scripts/with-postgres.sh starts for the tests (ORVENDALE_TEST_PG).
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <csignal>
#include <sys/time.h>
#include <unistd.h>

class ServiceRunner {
public:
    // The service of the same build tree, or ORVENDALE_TEST_SERVICE: the ThreadSanitizer stage runs
    // these tests from an uninstrumented tree against the service of its own tree (scripts/sanitize.sh).
    static QString program()
    {
        const QString chosen = qEnvironmentVariable("ORVENDALE_TEST_SERVICE");
        return chosen.isEmpty() ? QStringLiteral(ORVENDALE_BINARY_DIR "/bin/orvendale-service") : chosen;
    }

    explicit ServiceRunner(const QString &databasePath)
        : m_database(databasePath)
    {
    }
    ~ServiceRunner() { stop(); }

    // Starts serving; with a certificate and key over TLS. Returns false when it did not come up.
    bool start(const QString &certificate = QString(), const QString &key = QString())
    {
        QStringList args{QStringLiteral("serve"),
                         QStringLiteral("--listen"),
                         QStringLiteral("127.0.0.1:0"),
                         QStringLiteral("--db"),
                         m_database,
                         QStringLiteral("--threads"),
                         QStringLiteral("4")};
        if (!certificate.isEmpty())
            args << QStringLiteral("--cert") << certificate << QStringLiteral("--key") << key;
        m_process.setReadChannel(QProcess::StandardError);
        // The service ends with the test, even when the test itself is killed or crashes.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start(program(), args);
        if (!m_process.waitForStarted(10000))
            return false;
        static const QRegularExpression listening(QStringLiteral("listening on \\w+://127\\.0\\.0\\.1:(\\d+)"));
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            m_log += m_process.readAllStandardError();
            const QRegularExpressionMatch m = listening.match(QString::fromUtf8(m_log));
            if (m.hasMatch()) {
                m_port = m.captured(1).toInt();
                return true;
            }
            if (m_process.state() != QProcess::Running)
                return false;
            m_process.waitForReadyRead(200);
        }
        return false;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    int port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString database() const { return m_database; }
    QProcess &process() { return m_process; }

    // Runs a subcommand of the service on the same database; returns its exit code.
    static int command(const QStringList &args, QByteArray *out = nullptr)
    {
        QProcess p;
        p.start(program(), args);
        if (!p.waitForFinished(30000))
            return -1;
        if (out)
            *out = p.readAllStandardOutput();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // True when the service's --db names a PostgreSQL database rather than a file.
    static bool isPostgres(const QString &database)
    {
        return database.startsWith(QLatin1String("postgresql://")) || database.contains(QLatin1String("dbname="));
    }

    // The rows of a query on the service's database, each column as raw UTF-8 (NULL as a null array).
    static QList<QList<QByteArray>> query(const QString &databasePath, const char *sql)
    {
        if (isPostgres(databasePath))
            return postgresQuery(databasePath, sql);
        QList<QList<QByteArray>> rows;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
            != SQLITE_OK) {
            sqlite3_close(db);
            return rows;
        }
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                QList<QByteArray> row;
                for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                    const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, c));
                    row << (sqlite3_column_type(stmt, c) == SQLITE_NULL
                                ? QByteArray()
                                : QByteArray(data ? data : "", sqlite3_column_bytes(stmt, c)));
                }
                rows << row;
            }
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return rows;
    }

    // The same on PostgreSQL; a statement without rows gives none. Empty when it failed.
    static QList<QList<QByteArray>> postgresQuery(const QString &connection, const char *sql, bool *ok = nullptr)
    {
        QList<QList<QByteArray>> rows;
        PGconn *conn = PQconnectdb(connection.toUtf8().constData());
        PGresult *result = PQstatus(conn) == CONNECTION_OK ? PQexec(conn, sql) : nullptr;
        const ExecStatusType status = PQresultStatus(result);
        if (ok)
            *ok = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
        if (status == PGRES_TUPLES_OK) {
            for (int r = 0; r < PQntuples(result); ++r) {
                QList<QByteArray> row;
                for (int c = 0; c < PQnfields(result); ++c)
                    row << (PQgetisnull(result, r, c)
                                ? QByteArray()
                                : QByteArray(PQgetvalue(result, r, c), PQgetlength(result, r, c)));
                rows << row;
            }
        } else if (!ok) {
            qWarning("PostgreSQL: %s", conn ? PQerrorMessage(conn) : "no connection");
        }
        PQclear(result);
        PQfinish(conn);
        return rows;
    }

    // Waits (at most 10 s) until `table` holds `rows` rows: checks are committed shortly after
    // they are answered. Returns the number of rows seen last.
    int waitForRows(const char *table, int rows) const
    {
        const QByteArray sql = "SELECT COUNT(*) FROM " + QByteArray(table);
        int seen = -1;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            seen = query(m_database, sql.constData()).value(0).value(0).toInt();
            if (seen == rows)
                break;
            QTest::qWait(20);
        }
        return seen;
    }

private:
    QString m_database;
    QProcess m_process;
    QByteArray m_log;
    int m_port = 0;
};

// A fresh, empty database for one test: an SQLite file in a folder, or a new database on the test
// PostgreSQL server (ORVENDALE_TEST_PG), dropped again when the object goes.
class TestDatabase {
public:
    // The PostgreSQL server of the tests, or an empty text when none was started.
    static QString server() { return qEnvironmentVariable("ORVENDALE_TEST_PG"); }

    TestDatabase(const QString &engine, const QString &folder, const QString &name)
    {
        if (engine != QLatin1String("postgresql")) {
            m_connection = folder + QLatin1Char('/') + name + QStringLiteral(".db");
            return;
        }
        static int made = 0;
        m_name = QStringLiteral("orvendale_test_%1_%2").arg(::getpid()).arg(++made);
        bool ok = false;
        ServiceRunner::postgresQuery(server(), ("CREATE DATABASE " + m_name.toLatin1()).constData(), &ok);
        if (ok)
            m_connection = withDatabase(m_name);
    }
    ~TestDatabase()
    {
        // FORCE: connections the service left behind end with it.
        if (!m_name.isEmpty())
            ServiceRunner::postgresQuery(
                server(), ("DROP DATABASE IF EXISTS " + m_name.toLatin1() + " WITH (FORCE)").constData());
    }
    bool isValid() const { return !m_connection.isEmpty(); }
    // What the service takes as --db.
    QString connection() const { return m_connection; }
    // The server's own name of a PostgreSQL database; empty for a file.
    QString name() const { return m_name; }

    // The test server's connection string with another database (or user) in it.
    static QString withDatabase(const QString &database, const QString &user = QString())
    {
        char *error = nullptr;
        PQconninfoOption *options = PQconninfoParse(server().toUtf8().constData(), &error);
        PQfreemem(error);
        QStringList parts;
        for (PQconninfoOption *o = options; o && o->keyword; ++o) {
            const QString key = QString::fromLatin1(o->keyword);
            if (!o->val || key == QLatin1String("dbname") || (key == QLatin1String("user") && !user.isEmpty()))
                continue;
            parts << key + QStringLiteral("='")
                         + QString::fromUtf8(o->val)
                               .replace(QLatin1String("\\"), QLatin1String("\\\\"))
                               .replace(QLatin1String("'"), QLatin1String("\\'"))
                         + QLatin1Char('\'');
        }
        PQconninfoFree(options);
        parts << QStringLiteral("dbname=") + database;
        if (!user.isEmpty())
            parts << QStringLiteral("user=") + user;
        return parts.join(QLatin1Char(' '));
    }

private:
    QString m_connection;
    QString m_name;
};

// A socket listening on 127.0.0.1 that never accepts and never answers: the system completes the
// connection from its backlog, and then nothing more happens.
class SilentListener {
public:
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 && ::listen(m_fd, 16) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &length) == 0)
            m_port = ntohs(addr.sin_port);
    }
    ~SilentListener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A port on 127.0.0.1 where nothing listens (taken from the system, then given back).
inline int freeLoopbackPort()
{
    int port = 0;
    {
        SilentListener probe;
        port = probe.port();
    }
    return port;
}

// Sends raw bytes to 127.0.0.1:port and returns everything the peer sends until it closes (or
// 15 s pass), for requests no well-behaved client would make.
inline QByteArray rawExchange(int port, const QByteArray &request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return QByteArray();
    timeval timeout{15, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(quint16(port));
    QByteArray answer;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
        qsizetype sent = 0;
        while (sent < request.size()) {
            const ssize_t n = ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            answer.append(buffer, n);
        }
    }
    ::close(fd);
    return answer;
}

// A self-signed certificate for 127.0.0.1 made with the openssl command; false when that failed.
inline bool makeCertificate(const QString &folder, QString *certificate, QString *key)
{
    *certificate = folder + QStringLiteral("/cert.pem");
    *key = folder + QStringLiteral("/key.pem");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), *key, QStringLiteral("-out"), *certificate, QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    return openssl.waitForFinished(30000) && openssl.exitCode() == 0 && QFile::exists(*certificate);
}
