// The maker's web service as a program: bad requests, the check answer, the operator's commands,
// clients that stall, several services on one database. Each test runs the real service on
// 127.0.0.1, once on an SQLite file and once on a database of the test PostgreSQL server.
#include "testenv.h"
#include "servicerunner.h"

#include "online/extracttag.h"
#include "online/postform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtConcurrent>
#include <QtTest>

#include <poll.h>

namespace {

// Builds a complete HTTP/1.1 request with a form content type and a Content-Length equal to the
// body's size. "Connection: close" asks the service to close the connection after its answer, so a
// raw read can end when the socket closes.
QByteArray request(const QByteArray &method, const QByteArray &path, const QByteArray &body)
{
    return method + ' ' + path
           + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

int statusOf(const QByteArray &answer)
{
    // "HTTP/1.1 400 Bad Request"
    return answer.startsWith("HTTP/1.") ? answer.mid(9, 3).toInt() : -1;
}

QByteArray bodyOf(const QByteArray &answer)
{
    // The body begins after the first blank line. An answer with no blank line, such as one that
    // was cut off, gives an empty body.
    const qsizetype end = answer.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : answer.mid(end + 4);
}

QByteArray count(const ServiceRunner &service, const char *table)
{
    // The table name goes straight into the SQL, so only fixed names are passed. The count comes
    // back as text, so callers compare it with byte strings such as "0".
    const QByteArray sql = "SELECT COUNT(*) FROM " + QByteArray(table);
    return ServiceRunner::query(service.database(), sql.constData()).value(0).value(0);
}

FormFields checkFields(const QString &version)
{
    // The guid is empty, and the checkAnswers test expects the last stored check to hold exactly
    // these appname, os, locale and guid values.
    return {QStringLiteral("cmd=check"),          QStringLiteral("appname=ZELMORA - Orvendale"),
            QStringLiteral("version=") + version, QStringLiteral("os=Debian (Version 6.1, Build 0, 64-bit Edition)"),
            QStringLiteral("local=en-US"),        QStringLiteral("guid=")};
}

// A raw connection to the service that sends and reads on the test's own schedule.
class RawClient {
public:
    explicit RawClient(int port)
    {
        // A failed socket leaves m_fd negative. Because of the short-circuit below, connect is
        // then never called.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(quint16(port));
        // The connect blocks until it succeeds or fails; on failure m_connected stays false, but
        // the descriptor is still closed by the destructor.
        m_connected = m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    }
    ~RawClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool connected() const { return m_connected; }
    bool send(const QByteArray &bytes)
    {
        // Loops until every byte is out, because one send may take only part of the buffer.
        // MSG_NOSIGNAL makes a connection the service has closed return an error here instead of
        // raising SIGPIPE in the test process.
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }
    // Sends what the socket takes within waitMs without blocking longer; false on an error.
    bool offer(const QByteArray &bytes, int waitMs, qsizetype *sent)
    {
        pollfd p{m_fd, POLLOUT, 0};
        *sent = 0;
        // If the socket does not become writable within waitMs, the result is true with *sent at
        // 0. The caller then simply offers again.
        if (::poll(&p, 1, waitMs) <= 0)
            return true;
        // MSG_DONTWAIT lets the send take only what fits in the socket buffer right now. The
        // caller advances its offset by *sent.
        const ssize_t n = ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        // EAGAIN means the buffer filled up, so the connection still counts as open. Any other
        // error, such as a reset from the service, reports it closed.
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
        *sent = n;
        return true;
    }
    // Reads what has arrived within waitMs; false once the service closed the connection.
    bool read(int waitMs)
    {
        pollfd p{m_fd, POLLIN, 0};
        // Only the first poll waits up to waitMs. Once data has arrived, waitMs becomes 0, so the
        // loop drains what is already there and stops without waiting again.
        while (::poll(&p, 1, waitMs) > 0) {
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            // A recv of 0 is the service's orderly close. Bytes read before it stay in m_received,
            // which grows across calls.
            if (n <= 0)
                return false;
            m_received.append(buffer, n);
            waitMs = 0;
        }
        return true;
    }
    const QByteArray &received() const { return m_received; }

private:
    int m_fd = -1;
    bool m_connected = false;
    QByteArray m_received;
};

// Runs "serve" on the database and returns its exit code and everything it wrote to standard error.
int serveOnce(const QString &database, QByteArray *errors)
{
    QProcess p;
    // Merged channels put standard output and standard error into one stream, so *errors holds
    // both. Listening on port 0 lets the system choose any free port.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(ServiceRunner::program(), {QStringLiteral("serve"), QStringLiteral("--listen"),
                                       QStringLiteral("127.0.0.1:0"), QStringLiteral("--db"), database});
    // A service that is refused at start should exit on its own. After 10 s it is killed and the
    // result is -1, as it is for a crash.
    const bool ended = p.waitForFinished(10000);
    *errors = p.readAll();
    if (!ended) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A file no one may write, not even root: read-only permissions, and for root the immutable flag.
bool makeUnwritable(const QString &path)
{
    // The permission bits alone do not stop root, so for root the immutable flag is added too. For
    // other users the result is true whatever setPermissions did. For root it is false when chattr
    // fails, for example on a filesystem without that flag.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (::geteuid() != 0)
        return true;
    return QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
}

} // namespace

class TestService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();

    void badRequestsAnswerError_data();
    void badRequestsAnswerError();
    void longestFeedbackOfTheWindowAccepted_data();
    void longestFeedbackOfTheWindowAccepted();
    void checkAnswersTheReleaseTheOperatorSet();
    void setReleaseRefusesWhatWouldBreakTheAnswer_data();
    void setReleaseRefusesWhatWouldBreakTheAnswer();
    void operatorReadsFeedbackAndCounts();
    void stalledClientNeitherBlocksNorHangs();
    void endlessChunkedBodyEndsAtTheLimit();
    void tricklingAndIdleClientsDoNotHoldTheService();
    void tricklingClientIsCutOff();
    void storageThatCannotTakeWritesRefusedAtStart_data();
    void storageThatCannotTakeWritesRefusedAtStart();
    void twoServicesShareOneDatabase();
    void databaseAwayAnswers503ThenRecovers();

private:
    // Holds the SQLite files of all runs and is removed with the test object.
    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_database;
    // cleanup() resets the service before the database, so the service has stopped before its
    // database is dropped.
    std::unique_ptr<ServiceRunner> m_service;
    // Counts init() calls, so each test function and data row gets its own database name:
    // service1, service2 and so on.
    int m_run = 0;
};

void TestService::initTestCase_data()
{
    // Global data: every test function runs once per engine row and reads it with QFETCH_GLOBAL.
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestService::initTestCase()
{
    // Clears the proxy variables so that no proxy setting from the environment reaches the
    // requests made to 127.0.0.1.
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFile::exists(ServiceRunner::program()), "the service is built in the same tree");
}

void TestService::init()
{
    QFETCH_GLOBAL(QString, engine);
    // Without a configured server, the PostgreSQL rows are skipped rather than failed.
    if (engine == QLatin1String("postgresql") && TestDatabase::server().isEmpty())
        QSKIP("no PostgreSQL server: run the tests through scripts/with-postgres.sh");
    m_database = std::make_unique<TestDatabase>(engine, m_dir.path(), QStringLiteral("service%1").arg(++m_run));
    QVERIFY2(m_database->isValid(), "the test database could not be made");
    m_service = std::make_unique<ServiceRunner>(m_database->connection());
    QVERIFY(m_service->start());
}

void TestService::cleanup()
{
    m_service.reset();
    m_database.reset();
}

void TestService::badRequestsAnswerError_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("status");
    // good ends at "feedback=", so each row below appends just the feedback value.
    const QByteArray fb = "/php/feedback.php";
    const QByteArray ck = "/php/check2.php";
    const QByteArray good = "cmd=feedback&appname=A&version=1.6&feedback=";
    QTest::newRow("unknown cmd") << request("POST", ck, "cmd=update&version=1.6") << 400;
    QTest::newRow("cmd of the other endpoint") << request("POST", ck, "cmd=feedback&feedback=x") << 400;
    QTest::newRow("cmd in capitals") << request("POST", fb, "cmd=FEEDBACK&feedback=x") << 400;
    QTest::newRow("missing cmd") << request("POST", fb, "appname=A&feedback=x") << 400;
    QTest::newRow("empty body") << request("POST", ck, "") << 400;
    QTest::newRow("missing feedback") << request("POST", fb, "cmd=feedback&appname=A") << 400;
    // The prefix plus 128 * 1024 = 131072 letters makes the whole body larger than 128 KiB.
    QTest::newRow("body over 128 KiB") << request("POST", fb, good + QByteArray(128 * 1024, 'a')) << 413;
    QTest::newRow("feedback over 10000 characters") << request("POST", fb, good + QByteArray(10001, 'a')) << 413;
    // Each "%C3%A4" decodes to one two-byte character, so 10001 characters (20002 bytes) are
    // refused. The limit counts characters rather than bytes, as the accepted 10000 three-byte
    // characters show.
    QTest::newRow("10001 non-ASCII characters")
        << request("POST", fb, good + QByteArray("%C3%A4").repeated(10001)) << 413;
    // The choice line is not counted against the limit, as the accepted cases show, but 10001
    // letters after it still are.
    QTest::newRow("choice line and 10001 characters")
        << request("POST", fb, good + "I+like+it%21%0D" + QByteArray(10001, 'a')) << 413;
    // These rows send byte sequences that are not valid UTF-8: a byte that never occurs, an
    // overlong two-byte form, an encoded UTF-16 surrogate, and a three-byte sequence missing its
    // last byte.
    QTest::newRow("invalid UTF-8 byte") << request("POST", fb, good + "%FF") << 400;
    QTest::newRow("overlong UTF-8") << request("POST", fb, good + "%C0%AF") << 400;
    QTest::newRow("UTF-8 surrogate") << request("POST", fb, good + "%ED%A0%80") << 400;
    QTest::newRow("truncated UTF-8") << request("POST", fb, good + "%E2%82") << 400;
    QTest::newRow("raw invalid byte") << request("POST", fb, good + "\xff\xfe") << 400;
    QTest::newRow("invalid UTF-8 in a name") << request("POST", ck, "cmd=check&%FF=1") << 400;
    QTest::newRow("malformed escape") << request("POST", fb, good + "%G1") << 400;
    QTest::newRow("cut escape") << request("POST", fb, good + "%2") << 400;
    // NUL is valid UTF-8 but is still refused.
    QTest::newRow("NUL character") << request("POST", fb, good + "a%00b") << 400;
    // A known method on a known path gets 405, while an unknown method such as BREW below gets
    // 400.
    QTest::newRow("GET") << request("GET", fb, "") << 405;
    QTest::newRow("PUT") << request("PUT", fb, good + "x") << 405;
    QTest::newRow("DELETE") << request("DELETE", ck, "") << 405;
    QTest::newRow("wrong path") << request("POST", "/php/other.php", good + "x") << 404;
    // The path must match exactly: an extra character or a look-alike gives 404.
    QTest::newRow("path with a suffix") << request("POST", fb + "x", good + "x") << 404;
    QTest::newRow("look-alike path") << request("POST", "/php/feedbackXphp", good + "x") << 404;
    QTest::newRow("root") << request("GET", "/", "") << 404;
    QTest::newRow("unknown method") << request("BREW", fb, good + "x") << 400;
    const QByteArray multipart = "--XX\r\nContent-Disposition: form-data; name=\"cmd\"\r\n\r\nfeedback\r\n--XX--\r\n";
    // The framing here is correct and only the content type is wrong, so the answer is 415.
    QTest::newRow("multipart form") << QByteArray("POST /php/feedback.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                                                  "multipart/form-data; boundary=XX\r\n"
                                                  "Connection: close\r\nContent-Length: ")
                                           + QByteArray::number(multipart.size()) + "\r\n\r\n" + multipart
                                    << 415;
    QTest::newRow("not HTTP") << QByteArray("hello there\r\n\r\n") << 400;
    const QByteArray head = "POST /php/feedback.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\nConnection: close\r\n";
    // The chunk size "10000" is hex, that is 65536 bytes. Three chunks make 196608 bytes, over the
    // 131072 allowed.
    const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, 'a') + "\r\n";
    QTest::newRow("chunked body over 128 KiB")
        << head + "Transfer-Encoding: chunked\r\n\r\n" + chunk + chunk + chunk + "0\r\n\r\n"
        << 413;
    // Together with Host, Content-Type, Connection and Content-Length, this makes 105 header
    // lines.
    QTest::newRow("101 header lines") << head + QByteArray("X-Filler: x\r\n").repeated(101)
                                             + "Content-Length: 0\r\n\r\n"
                                      << 431;
    // 17000 bytes of one value exceed the 16 * 1024 = 16384 bytes allowed.
    QTest::newRow("header section over 16 KiB") << head + "X-Filler: " + QByteArray(17000, 'x') + "\r\n\r\n" << 431;
    // Both framings at once leave the body length ambiguous, so the request is refused outright.
    QTest::newRow("Content-Length and Transfer-Encoding")
        << head + "Content-Length: 20\r\nTransfer-Encoding: chunked\r\n\r\n14\r\ncmd=feedback&feedback\r\n0\r\n\r\n"
        << 400;
    QTest::newRow("two different Content-Lengths")
        << head + "Content-Length: 21\r\nContent-Length: 12\r\n\r\ncmd=feedback&feedback=x" << 400;
    QTest::newRow("unknown Transfer-Encoding")
        << head + "Transfer-Encoding: identity\r\n\r\ncmd=feedback&feedback=x" << 400;
    // The declared length alone is over the limit, so 413 comes without any body being sent.
    QTest::newRow("length over the limit, body not sent") << head + "Content-Length: 999999999\r\n\r\n" << 413;
    // Only an expectation the service knows is accepted; "coffee" gets 417.
    QTest::newRow("unknown expectation") << head + "Expect: coffee\r\nContent-Length: 1\r\n\r\nx" << 417;
    // 9000 bytes exceed 8 KiB and 70000 exceed 64 KiB; both lengths get 414.
    QTest::newRow("request line over 8 KiB") << request("POST", "/php/" + QByteArray(9000, 'a'), good + "x") << 414;
    QTest::newRow("request line over 64 KiB") << request("POST", "/php/" + QByteArray(70000, 'a'), good + "x") << 414;
    QTest::newRow("control character in a header") << head
                                                          + "X-A: a\x01"
                                                            "b\r\nContent-Length: 23\r\n\r\ncmd=feedback&feedback=x"
                                                   << 400;
    QTest::newRow("header without a colon") << head + "X-A\r\nContent-Length: 0\r\n\r\n" << 400;
    QTest::newRow("HTTP/2") << QByteArray("POST /php/feedback.php HTTP/2.0\r\nHost: 127.0.0.1\r\n\r\n") << 505;
    QTest::newRow("chunk size not hex") << head + "Transfer-Encoding: chunked\r\n\r\nxyz\r\nabc\r\n0\r\n\r\n" << 400;
}

void TestService::badRequestsAnswerError()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, status);
    // Sends the bytes exactly as written, so malformed requests reach the service unchanged.
    const QByteArray answer = rawExchange(m_service->port(), raw);
    QCOMPARE(statusOf(answer), status);
    // The service's own refusals begin with ERROR; a request the HTTP library cannot read at all
    // gets the library's short HTML page instead.
    const bool byLibrary = !answer.contains("Content-Type: text/plain");
    QVERIFY2(bodyOf(answer).startsWith("ERROR") || (byLibrary && bodyOf(answer).startsWith("<html>")),
             answer.constData());
    // Nothing was stored, and the service is still there to answer the next request.
    QCOMPARE(count(*m_service, "feedback"), QByteArray("0"));
    QCOMPARE(count(*m_service, "checks"), QByteArray("0"));
    QCOMPARE(m_service->process().state(), QProcess::Running);
    // A normal request afterwards proves that the bad one neither crashed the service nor left it
    // stuck.
    QCOMPARE(PostForm(QStringLiteral("http://%1/php/feedback.php").arg(m_service->host()),
                      {QStringLiteral("cmd=feedback"), QStringLiteral("feedback=still here")}, 3000),
             QStringLiteral("OK"));
}

void TestService::longestFeedbackOfTheWindowAccepted_data()
{
    QTest::addColumn<QString>("feedback");
    // Exactly at the 10000-character limit.
    QTest::newRow("10000 letters") << QString(10000, QLatin1Char('a'));
    QTest::newRow("10000 letters after the choice line")
        << QStringLiteral("I like it!\r") + QString(10000, QLatin1Char('a'));
    QTest::newRow("translated choice line")
        << QStringLiteral("I dislike it! (Gefällt mir nicht)\r") + QString(10000, QChar(0x00E4));
    // URL-encoded, each three-byte character takes 9 bytes, so the body is about 90000 bytes,
    // still under 128 KiB.
    QTest::newRow("10000 three-byte characters") << QString(10000, QChar(0x65E5));
    QTest::newRow("5000 emoji") << QStringLiteral("😀").repeated(5000);
}

void TestService::longestFeedbackOfTheWindowAccepted()
{
    QFETCH(QString, feedback);
    // A 64-character non-ASCII local part is sent along, so a long email does not make an
    // otherwise valid post fail.
    const FormFields fields{QStringLiteral("cmd=feedback"), QStringLiteral("appname=ZELMORA - Orvendale"),
                            QStringLiteral("version=1.6"), QStringLiteral("feedback=") + feedback,
                            QStringLiteral("email=") + QString(64, QChar(0x00FC)) + QStringLiteral("@example.com")};
    QCOMPARE(PostForm(QStringLiteral("http://%1/php/feedback.php").arg(m_service->host()), fields, 3000),
             QStringLiteral("OK"));
    // The stored text must be the exact UTF-8 of what was sent.
    QCOMPARE(ServiceRunner::query(m_service->database(), "SELECT text FROM feedback").value(0).value(0),
             feedback.toUtf8());
}

void TestService::checkAnswersTheReleaseTheOperatorSet()
{
    const QString url = QStringLiteral("http://%1/php/check2.php").arg(m_service->host());
    // Before the operator sets a release the check is stored but answered with an error.
    QVERIFY_THROWS_EXCEPTION(PostFormError, PostForm(url, checkFields(QStringLiteral("1.6")), 3000));
    // The refused check is still stored. waitForRows returns the row count, which must reach 1.
    QCOMPARE(m_service->waitForRows("checks", 1), 1);

    QCOMPARE(ServiceRunner::command({QStringLiteral("set-release"), QStringLiteral("--db"), m_service->database(),
                                     QStringLiteral("--version"), QStringLiteral("1.7"), QStringLiteral("--url"),
                                     QStringLiteral("https://example.invalid/download"), QStringLiteral("--important"),
                                     QStringLiteral("Please update: the old version loses settings.")}),
             0);
    // The running service takes the new release within about a second.
    QString answer;
    // Starts at 1 for the refused check above. It is incremented before each attempt, so every
    // attempt is counted whether it is refused or answered.
    int checksSent = 1;
    QElapsedTimer timer;
    timer.start();
    // Retries every 200 ms for up to 10 s until the service has picked up the release. If time
    // runs out, answer stays empty and the line check below fails.
    while (timer.elapsed() < 10000) {
        try {
            ++checksSent;
            answer = PostForm(url, checkFields(QStringLiteral("1.6")), 3000);
            break;
        } catch (const PostFormError &) {
            QTest::qWait(200);
        }
    }
    const QStringList lines = answer.split(QStringLiteral("\r\n"));
    QVERIFY2(lines.size() >= 6, qPrintable(answer));
    QVERIFY(!answer.startsWith(QLatin1String("ERROR")));
    QCOMPARE(ExtractTag(lines[0], QStringLiteral("version")), QStringLiteral("1.7"));
    QCOMPARE(ExtractTag(lines[1], QStringLiteral("url")), QStringLiteral("https://example.invalid/download"));
    QCOMPARE(ExtractTag(lines[3], QStringLiteral("result")), QStringLiteral("1"));
    QCOMPARE(ExtractTag(lines[5], QStringLiteral("important")),
             QStringLiteral("Please update: the old version loses settings."));

    // A client that already has 1.7 gets result 0.
    const QStringList current = PostForm(url, checkFields(QStringLiteral("1.7")), 3000).split(QStringLiteral("\r\n"));
    QCOMPARE(ExtractTag(current.value(3), QStringLiteral("result")), QStringLiteral("0"));
    // Every check was stored, the refused ones too; none twice. A stopping service commits
    // what it still holds.
    m_service->stop();
    // Example: one refused check, then two retries of which the second is answered, gives
    // checksSent 3; the 1.7 check makes 4 rows.
    QCOMPARE(count(*m_service, "checks").toInt(), checksSent + 1);

    // The newest row is the 1.7 check; "local=en-US" is stored as its locale.
    const auto last = ServiceRunner::query(
        m_service->database(), "SELECT appname, version, os, locale, guid FROM checks ORDER BY id DESC LIMIT 1");
    QCOMPARE(last.value(0), (QList<QByteArray>{"ZELMORA - Orvendale", "1.7",
                                               "Debian (Version 6.1, Build 0, 64-bit Edition)", "en-US", ""}));
}

void TestService::setReleaseRefusesWhatWouldBreakTheAnswer_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("good") << QStringList{"--version", "2.0.1", "--url", "https://example.invalid/"} << 0;
    // The url is optional; only a version is required.
    QTest::newRow("no url") << QStringList{"--version", "2.0"} << 0;
    // A line break in the version would add a forged tag line to the check answer.
    QTest::newRow("version with a line break") << QStringList{"--version", "1.7\r\n<result>1</result>"} << 2;
    QTest::newRow("version not numeric") << QStringList{"--version", "beta"} << 2;
    QTest::newRow("no version") << QStringList{"--url", "https://example.invalid/"} << 2;
    QTest::newRow("url of another scheme") << QStringList{"--version", "2.0", "--url", "javascript:alert(1)"} << 2;
    QTest::newRow("url with a blank") << QStringList{"--version", "2.0", "--url", "https://a b/"} << 2;
    QTest::newRow("notice with a line break") << QStringList{"--version", "2.0", "--important", "a\nb"} << 2;
}

void TestService::setReleaseRefusesWhatWouldBreakTheAnswer()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QCOMPARE(ServiceRunner::command(
                 QStringList{QStringLiteral("set-release"), QStringLiteral("--db"), m_service->database()} + options),
             exitCode);
    const auto release = ServiceRunner::query(m_service->database(), "SELECT version FROM release");
    // Each test has a fresh database, so one release row means the command accepted and none means
    // it refused.
    QCOMPARE(release.size(), exitCode == 0 ? 1 : 0);
}

void TestService::operatorReadsFeedbackAndCounts()
{
    const QString base = QStringLiteral("http://%1/php/").arg(m_service->host());
    // Mixes SQL quoting, an ESC colour sequence and a CRLF, to test how the text is stored and
    // shown.
    const QString hostile = QStringLiteral("'); DROP TABLE feedback; --\x1b[31mred\r\nsecond line");
    for (const QString &text : {QStringLiteral("first"), hostile}) {
        QCOMPARE(PostForm(base + QStringLiteral("feedback.php"),
                          {QStringLiteral("cmd=feedback"), QStringLiteral("appname=ZELMORA - Orvendale"),
                           QStringLiteral("version=1.6"), QStringLiteral("feedback=") + text},
                          3000),
                 QStringLiteral("OK"));
    }
    // Two checks for 1.6 and one for 1.5. The errors are expected because no release is set.
    for (const QString &version : {QStringLiteral("1.6"), QStringLiteral("1.6"), QStringLiteral("1.5")}) {
        try {
            PostForm(base + QStringLiteral("check2.php"), checkFields(version), 3000);
        } catch (const PostFormError &) {
            // No release set: the answer is an error, the check is stored all the same.
        }
    }
    // Waits until all three checks are stored before the counts are read.
    QCOMPARE(m_service->waitForRows("checks", 3), 3);
    QByteArray out;
    QCOMPARE(ServiceRunner::command({QStringLiteral("list-feedback"), QStringLiteral("--db"), m_service->database(),
                                     QStringLiteral("--count")},
                                    &out),
             0);
    QCOMPARE(out.trimmed(), QByteArray("2"));

    QCOMPARE(
        ServiceRunner::command({QStringLiteral("list-feedback"), QStringLiteral("--db"), m_service->database()}, &out),
        0);
    QVERIFY2(out.contains("    first\n"), out.constData());
    // Each line of a feedback is indented by four spaces. ESC is printed as the text \x1b, and the
    // CRLF becomes a break onto a new indented line.
    QVERIFY2(out.contains("    '); DROP TABLE feedback; --\\x1b[31mred\n    second line\n"), out.constData());
    // No raw control character reaches the operator's terminal.
    QVERIFY(!out.contains('\x1b'));
    QVERIFY(!out.contains('\r'));

    QCOMPARE(
        ServiceRunner::command({QStringLiteral("check-counts"), QStringLiteral("--db"), m_service->database()}, &out),
        0);
    // Output is one version, a tab and its count per line, then the total. Here 1.6 with two
    // checks comes before 1.5 with one.
    QCOMPARE(out, QByteArray("1.6\t2\n1.5\t1\ntotal\t3\n"));
}

void TestService::stalledClientNeitherBlocksNorHangs()
{
    // A client that sends half a request and then nothing.
    QFuture<QByteArray> stalled = QtConcurrent::run([port = m_service->port()] {
        // Declares 50 body bytes but sends only the 4 of "cmd=".
        return rawExchange(port,
                           "POST /php/feedback.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 50\r\n\r\ncmd=");
    });
    // Gives the stalled connection time to open before the normal request is sent.
    QTest::qWait(200);
    // Meanwhile the service answers others.
    QCOMPARE(PostForm(QStringLiteral("http://%1/php/feedback.php").arg(m_service->host()),
                      {QStringLiteral("cmd=feedback"), QStringLiteral("feedback=meanwhile")}, 3000),
             QStringLiteral("OK"));
    // The stalled connection is dropped by the service's read time-out, not by the test's own
    // 15 s receive limit, and nothing of it is stored.
    QElapsedTimer timer;
    timer.start();
    stalled.waitForFinished();
    // 12 s is below the 15 s receive limit, so the end must come from the service's own time-out.
    QVERIFY2(timer.elapsed() < 12000, qPrintable(QString::number(timer.elapsed())));
    // Only the "meanwhile" post is stored.
    QCOMPARE(count(*m_service, "feedback"), QByteArray("1"));
}

void TestService::endlessChunkedBodyEndsAtTheLimit()
{
    // A chunked body that would go on for 500 MiB: the service drops what comes after the limit
    // for a while, then ends the connection, long before the client has sent 64 MiB. (The HTTP
    // library cannot answer while a body is still arriving; a body that ends soon after the limit
    // gets its 413, see badRequestsAnswerError.)
    RawClient client(m_service->port());
    QVERIFY(client.connected());
    // Headers without a Content-Length, so the chunked body has no declared end.
    QVERIFY(client.send("POST /php/feedback.php HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"));
    // The body is offered a piece at a time while the answer is looked for; at most 64 MiB.
    const QByteArray body = ("4000\r\n" + QByteArray(0x4000, 'a') + "\r\n").repeated(16);
    qsizetype total = 0;
    qsizetype offset = 0;
    bool open = true;
    // Stops after 2000 attempts, once the connection closes, or after 64 MiB, whichever comes
    // first.
    for (int attempt = 0; attempt < 2000 && open && total < 64 * 1024 * 1024; ++attempt) {
        qsizetype sent = 0;
        // read(0) only looks for a close or answer bytes without waiting, so body sending is not
        // slowed.
        open = client.offer(body.mid(offset), 50, &sent) && client.read(0);
        total += sent;
        offset = (offset + sent) % body.size();
    }
    QVERIFY2(!open, qPrintable(QStringLiteral("still open after %1 bytes").arg(total)));
    // The service must close the connection before 8 MiB has been sent.
    QVERIFY2(total < 8 * 1024 * 1024, qPrintable(QString::number(total)));
    QCOMPARE(count(*m_service, "feedback"), QByteArray("0"));
    QCOMPARE(m_service->process().state(), QProcess::Running);
}

void TestService::tricklingAndIdleClientsDoNotHoldTheService()
{
    // Four times as many trickling clients as the service has workers, and as many idle ones.
    std::vector<std::unique_ptr<RawClient>> trickling;
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 16; ++i) {
        trickling.push_back(std::make_unique<RawClient>(m_service->port()));
        idle.push_back(std::make_unique<RawClient>(m_service->port()));
        QVERIFY(trickling.back()->connected() && idle.back()->connected());
        // These clients never send the blank line that ends the headers. The idle clients send
        // nothing at all.
        QVERIFY(trickling.back()->send("POST /php/feedback.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }
    const QString url = QStringLiteral("http://%1/php/feedback.php").arg(m_service->host());
    for (int round = 0; round < 3; ++round) {
        // Each round adds one header line per trickling client, so none of them looks idle.
        for (auto &client : trickling)
            QVERIFY(client->send("X-Slow: " + QByteArray::number(round) + "\r\n"));
        // A normal request is answered within a second all the same.
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(PostForm(url, {QStringLiteral("cmd=feedback"), QStringLiteral("feedback=round %1").arg(round)}, 3000),
                 QStringLiteral("OK"));
        // The normal request must be answered within 1 s even while all these connections are
        // open.
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    }
    // One post from each of the three rounds.
    QCOMPARE(count(*m_service, "feedback"), QByteArray("3"));
}

void TestService::tricklingClientIsCutOff()
{
    // One header line every half second would go on for 30 s; the service ends it at its deadline
    // for a whole request, with a "408" refusal.
    RawClient client(m_service->port());
    QVERIFY(client.connected());
    QVERIFY(client.send("POST /php/feedback.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    bool open = true;
    // 60 lines, each followed by up to 500 ms of reading, would take 30 s. The loop ends as soon
    // as a send fails or read sees the close.
    for (int line = 0; line < 60 && open; ++line)
        open = client.send("X-Slow: " + QByteArray::number(line) + "\r\n") && client.read(500);
    QVERIFY2(!open, "the connection was still open after 30 s");
    // The 408 answer is read before the close and kept in received().
    QVERIFY2(client.received().startsWith("HTTP/1.1 408 "), client.received().constData());
}

void TestService::storageThatCannotTakeWritesRefusedAtStart_data()
{
    QTest::addColumn<QString>("caseEngine");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("unwritable");
    const QString sqlite = QStringLiteral("sqlite");
    const QString postgresql = QStringLiteral("postgresql");
    // Made from a real service database, then set read-only.
    QTest::newRow("read-only file") << sqlite << QStringLiteral("readonly.db") << true;
    // Neither an empty SQLite name nor ":memory:" keeps data after the connection closes, so the
    // service refuses both even though they take writes.
    QTest::newRow("empty name: a temporary database") << sqlite << QString() << false;
    QTest::newRow("in memory") << sqlite << QStringLiteral(":memory:") << false;
    // freeLoopbackPort gives a port where no server listens. connect_timeout keeps the failure
    // short.
    QTest::newRow("no server at the address")
        << postgresql << QStringLiteral("postgresql://127.0.0.1:%1/orvendale?connect_timeout=3").arg(freeLoopbackPort())
        << false;
    QTest::newRow("database that does not exist") << postgresql << QStringLiteral("missing") << false;
    QTest::newRow("user who may only read") << postgresql << QStringLiteral("reader") << true;
}

void TestService::storageThatCannotTakeWritesRefusedAtStart()
{
    QFETCH_GLOBAL(QString, engine);
    QFETCH(QString, caseEngine);
    QFETCH(QString, name);
    QFETCH(bool, unwritable);
    // The data table lists cases for both engines, but only those of the engine in the current
    // global row run.
    if (engine != caseEngine)
        QSKIP("a case of the other engine");
    if (engine == QLatin1String("postgresql")) {
        // A full connection URI is used as is; a bare name becomes a database on the test server.
        QString connection = name.startsWith(QLatin1String("postgresql:")) ? name : TestDatabase::withDatabase(name);
        if (unwritable) {
            // A role that may read the service's tables, made by the service started in init(), but not write them.
            const QString role = m_database->name() + QStringLiteral("_reader");
            for (const QString &sql : {QStringLiteral("CREATE ROLE %1 LOGIN").arg(role),
                                       QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(role)}) {
                bool ok = false;
                ServiceRunner::postgresQuery(m_database->connection(), sql.toLatin1().constData(), &ok);
                QVERIFY2(ok, qPrintable(sql));
            }
            connection = TestDatabase::withDatabase(m_database->name(), role);
        }
        QByteArray errors;
        // The role is dropped before the comparisons, so a failing comparison does not leave it on
        // the server.
        const int code = serveOnce(connection, &errors);
        if (unwritable) {
            ServiceRunner::postgresQuery(m_database->connection(),
                                         QStringLiteral("DROP OWNED BY %1; DROP ROLE %1")
                                             .arg(m_database->name() + QStringLiteral("_reader"))
                                             .toLatin1()
                                             .constData());
        }
        // Exit code 1 with no "listening on" line means the service refused before it began to
        // listen.
        QCOMPARE(code, 1);
        QVERIFY2(!errors.contains("listening on"), errors.constData());
        // The message names the database and says why, without a password.
        QVERIFY2(errors.contains("orvendale-service: PostgreSQL database "), errors.constData());
        return;
    }
    QString path = name;
    if (unwritable) {
        // A real database of the service, which then may no longer be written.
        path = m_dir.filePath(name);
        // Starting the service once creates its tables; stopping it closes the file before it is
        // made unwritable.
        ServiceRunner made(path);
        QVERIFY(made.start());
        made.stop();
        if (!makeUnwritable(path))
            QSKIP("the file cannot be made read-only here");
    }
    QByteArray errors;
    const int code = serveOnce(path, &errors);
    if (unwritable)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    QCOMPARE(code, 1);
    QVERIFY2(!errors.contains("listening on"), errors.constData());
    // The message names the file.
    QVERIFY2(errors.contains(("orvendale-service: " + path).toUtf8()) || errors.contains(("\"" + path + "\"").toUtf8()),
             errors.constData());
}

void TestService::twoServicesShareOneDatabase()
{
    // A second service on the same database, as behind a load balancer.
    ServiceRunner second(m_service->database());
    QVERIFY(second.start());
    const QList<const ServiceRunner *> nodes{m_service.get(), &second};
    QCOMPARE(ServiceRunner::command({QStringLiteral("set-release"), QStringLiteral("--db"), m_service->database(),
                                     QStringLiteral("--version"), QStringLiteral("2.1")}),
             0);
    // Posts alternate between the two; each is stored once, whichever answered it.
    constexpr int Posts = 20;
    for (int i = 0; i < Posts; ++i) {
        // Even-numbered posts go to the first service and odd-numbered posts to the second.
        const QString url = QStringLiteral("http://%1/php/feedback.php").arg(nodes[i % 2]->host());
        QCOMPARE(PostForm(url, {QStringLiteral("cmd=feedback"), QStringLiteral("feedback=post %1").arg(i)}, 3000),
                 QStringLiteral("OK"));
    }
    const auto stored = ServiceRunner::query(m_service->database(),
                                             "SELECT COUNT(*), COUNT(DISTINCT text) FROM feedback");
    // 20 rows with 20 distinct texts means no post was lost or stored twice.
    QCOMPARE(stored.value(0), (QList<QByteArray>{QByteArray::number(Posts), QByteArray::number(Posts)}));
    // Both announce the release the operator set (each reads it within about a second).
    for (const ServiceRunner *node : nodes) {
        QString version;
        QElapsedTimer timer;
        timer.start();
        // The client reports 2.0, and each service is polled for up to 10 s until it announces
        // 2.1.
        while (version != QLatin1String("2.1") && timer.elapsed() < 10000) {
            try {
                const QString answer = PostForm(QStringLiteral("http://%1/php/check2.php").arg(node->host()),
                                                checkFields(QStringLiteral("2.0")), 3000);
                version = ExtractTag(answer.split(QStringLiteral("\r\n")).value(0), QStringLiteral("version"));
            } catch (const PostFormError &) {
                QTest::qWait(200);
            }
        }
        QCOMPARE(version, QStringLiteral("2.1"));
    }
}

void TestService::databaseAwayAnswers503ThenRecovers()
{
    // The name is empty for SQLite, where the database cannot be taken away.
    if (m_database->name().isEmpty())
        QSKIP("an SQLite file does not go away while the service runs");
    const QString url = QStringLiteral("http://%1/php/feedback.php").arg(m_service->host());
    const FormFields post{QStringLiteral("cmd=feedback"), QStringLiteral("feedback=before")};
    QCOMPARE(PostForm(url, post, 3000), QStringLiteral("OK"));
    // The server ends the service's sessions and takes no new ones for this database.
    const QByteArray name = m_database->name().toLatin1();
    bool ok = false;
    // First new sessions are forbidden, then the existing ones are ended. In that order, the
    // service cannot reconnect in between.
    ServiceRunner::postgresQuery(TestDatabase::server(), "ALTER DATABASE " + name + " ALLOW_CONNECTIONS false", &ok);
    QVERIFY(ok);
    ServiceRunner::postgresQuery(
        TestDatabase::server(), "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name + "'",
        &ok);
    QVERIFY(ok);
    for (const char *path : {"/php/feedback.php", "/php/check2.php"}) {
        const QByteArray body = QByteArray(path).contains("feedback") ? "cmd=feedback&feedback=away"
                                                                      : "cmd=check&version=1.6&appname=A&os=B&guid=";
        // A raw exchange rather than PostForm, so the 503 status and the ERROR body can be
        // checked.
        const QByteArray answer = rawExchange(m_service->port(), request("POST", path, body));
        QCOMPARE(statusOf(answer), 503);
        QVERIFY2(bodyOf(answer).startsWith("ERROR"), answer.constData());
    }
    QCOMPARE(m_service->process().state(), QProcess::Running);
    // Back again: the service connects anew by itself.
    ServiceRunner::postgresQuery(TestDatabase::server(), "ALTER DATABASE " + name + " ALLOW_CONNECTIONS true", &ok);
    QVERIFY(ok);
    QCOMPARE(PostForm(url, {QStringLiteral("cmd=feedback"), QStringLiteral("feedback=after")}, 3000),
             QStringLiteral("OK"));
    // Only "before" and "after" are stored; the posts refused with 503 left no rows.
    QCOMPARE(ServiceRunner::query(m_service->database(), "SELECT text FROM feedback ORDER BY id"),
             (QList<QList<QByteArray>>{{"before"}, {"after"}}));
}

ORVENDALE_TEST_MAIN(TestService)
#include "tst_service.moc"
