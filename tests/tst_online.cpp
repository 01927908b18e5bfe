// The web request helpers against the project's own service on 127.0.0.1, and the identity texts.
#include "testenv.h"
#include "servicerunner.h"
#include "testhttpserver.h"
#include "testtlsserver.h"

#include "online/extracttag.h"
#include "online/identity.h"
#include "online/postform.h"
#include "online/onlineconfig.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

namespace {

const QString FeedbackPath = QStringLiteral("/php/feedback.php");

// Builds the four feedback fields in a fixed order. It appends an email field only when the
// argument is non-null, so the default null QString leaves the field out entirely.
FormFields feedbackFields(const QString &text, const QString &email = QString())
{
    FormFields fields{QStringLiteral("cmd=feedback"), QStringLiteral("appname=ZELMORA - Orvendale"),
                      QStringLiteral("version=1.6"), QStringLiteral("feedback=") + text};
    if (!email.isNull())
        fields << QStringLiteral("email=") + email;
    return fields;
}

} // namespace

// Each test gets a fresh ServiceRunner over an emptied database file in init, and cleanup destroys
// it. The self-signed certificate and key are made once in initTestCase and shared by the https
// service, the openssl server and the TLS test server.
class TestOnline : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void extractTag_data();
    void extractTag();
    void encodesFormInOrderWithPlusForSpaces();

    void httpsAnswered();
    void httpsCertificateIsVerified();
    void secureRequestOnTheWire();
    void httpsRefusedThenHttpAnswered();
    void nothingListeningRaisesSecondError();
    void errorStatusOverHttpsReturnedOverHttpRaised();
    void emptyFieldStillSent();
    void specialCharactersArriveUnchanged();
    void limitsHonouredAgainstSilentServer_data();
    void limitsHonouredAgainstSilentServer();
    void secureRedirects_data();
    void secureRedirects();

    void machineGuidIsAppSpecific_data();
    void machineGuidIsAppSpecific();
    void machineGuidOfThisMachine();
    void osReleasePrettyName_data();
    void osReleasePrettyName();
    void osVersionText_data();
    void osVersionText();
    void serviceAddressesHaveNoScheme();

private:
    // Starts the current runner over https with the shared certificate and key, or over plain http
    // without them. A false result is turned into a test failure by the callers' QVERIFY.
    bool startService(bool tls);

    // Holds the certificate, the key and every service database for the whole run. If it cannot be
    // created, initTestCase fails before any test runs.
    QTemporaryDir m_dir;
    QString m_certificate;
    QString m_key;
    // Replaced in each init. errorStatusOverHttpsReturnedOverHttpRaised also swaps it mid-test for
    // a runner on a second database file.
    std::unique_ptr<ServiceRunner> m_service;
};

void TestOnline::initTestCase()
{
    // The tests talk to 127.0.0.1 only; a proxy from the environment must not stand in between.
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    QVERIFY(m_dir.isValid());
    // Stops the run at once when the service program is missing, instead of letting every test
    // fail later at start.
    QVERIFY2(QFile::exists(ServiceRunner::program()), "the service is built in the same tree");
    // Writes the certificate and key into the temporary folder and fills both paths. Every TLS
    // test and the openssl server depend on them.
    QVERIFY(makeCertificate(m_dir.path(), &m_certificate, &m_key));
}

void TestOnline::init()
{
    // Removing the database before each test lets the COUNT(*) and row comparisons start from zero
    // rows. The new runner is created over the same file name.
    QFile::remove(m_dir.filePath(QStringLiteral("service.db")));
    m_service = std::make_unique<ServiceRunner>(m_dir.filePath(QStringLiteral("service.db")));
}

void TestOnline::cleanup()
{
    // Destroys the runner between tests; the next init builds a new one.
    m_service.reset();
}

bool TestOnline::startService(bool tls)
{
    return tls ? m_service->start(m_certificate, m_key) : m_service->start();
}

// The rows pin down an exact-match rule. The whole line must be <tag>content</tag>, with the tag
// in lower case inside the line, while the tag argument may be in any case. Blanks around the
// line, text before the tag, a missing closing tag or another tag all give an empty result.
void TestOnline::extractTag_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("expected");
    QTest::newRow("version") << "<version>1.7</version>"
                             << "version"
                             << "1.7";
    QTest::newRow("empty url") << "<url></url>"
                               << "url"
                               << "";
    QTest::newRow("tag name in capitals in the line") << "<VERSION>1.7</VERSION>"
                                                      << "version"
                                                      << "";
    QTest::newRow("blank in front") << " <version>1.7</version>"
                                    << "version"
                                    << "";
    QTest::newRow("blank behind") << "<version>1.7</version> "
                                  << "version"
                                  << "";
    QTest::newRow("no closing tag") << "<version>1.7"
                                    << "version"
                                    << "";
    QTest::newRow("tag argument in capitals") << "<version>1.7</version>"
                                              << "Version"
                                              << "1.7";
    QTest::newRow("other tag") << "<url>1.7</url>"
                               << "version"
                               << "";
    QTest::newRow("empty line") << ""
                                << "version"
                                << "";
    // An empty tag argument matches nothing, not even a line shaped like an empty tag. So an empty
    // result cannot tell empty content apart from no match.
    QTest::newRow("empty tag") << "<>x</>"
                               << ""
                               << "";
    // Inner blanks and nested tags are returned unchanged, with no trimming and no stripping of
    // markup.
    QTest::newRow("content kept as it is") << "<important> a <b>c</b> </important>"
                                           << "important"
                                           << " a <b>c</b> ";
    QTest::newRow("tags inside only") << "x<version>1.7</version>"
                                      << "version"
                                      << "";
}

void TestOnline::extractTag()
{
    QFETCH(QString, line);
    QFETCH(QString, tag);
    QFETCH(QString, expected);
    QCOMPARE(ExtractTag(line, tag), expected);
}

// Spaces become '+'. Any '&', '=', '+', '%', '/' and non-ASCII character inside a value is
// percent-encoded as UTF-8 bytes: ä becomes %C3%A4. Only the first '=' of each field stays as the
// separator, so x==y becomes x=%3Dy. Fields keep their order, and an empty value still yields
// guid=.
void TestOnline::encodesFormInOrderWithPlusForSpaces()
{
    const FormFields fields{QStringLiteral("cmd=check"), QStringLiteral("appname=ZELMORA - Orvendale"),
                            QStringLiteral("guid="), QStringLiteral("t=a&b=c+d%e/ä"), QStringLiteral("x==y")};
    QCOMPARE(EncodeFormBody(fields),
             QByteArray("cmd=check&appname=ZELMORA+-+Orvendale&guid=&t=a%26b%3Dc%2Bd%25e%2F%C3%A4&x=%3Dy"));
    // No fields at all give an empty byte array, not a lone separator.
    QCOMPARE(EncodeFormBody({}), QByteArray());
}

// Posts twice over https with the test certificate: once through PostForm and once through
// TwoStepSend. The https attempt answers, so second_attempt stays false, and the database then
// holds both rows.
void TestOnline::httpsAnswered()
{
    QVERIFY(startService(true));
    const QString url = QStringLiteral("https://") + m_service->host() + FeedbackPath;
    QCOMPARE(PostForm(url, feedbackFields(QStringLiteral("over https")), 3000, m_certificate), QStringLiteral("OK"));

    // TwoStepSend gets the address without a scheme. second_attempt reports whether the answer
    // came from its second try.
    const TwoStepAnswer answer = TwoStepSend(m_service->host() + FeedbackPath, feedbackFields(QStringLiteral("two")),
                                             3000, m_certificate);
    QCOMPARE(answer.answer, QStringLiteral("OK"));
    QCOMPARE(answer.second_attempt, false);
    // query returns rows of byte-array columns. value(0).value(0) is the first column of the first
    // row, here the count as text.
    QCOMPARE(ServiceRunner::query(m_service->database(), "SELECT COUNT(*) FROM feedback").value(0).value(0),
             QByteArray("2"));
}

void TestOnline::httpsCertificateIsVerified()
{
    QVERIFY(startService(true));
    // Without the test's own CA the self-signed certificate is not trusted: the post fails.
    const QString url = QStringLiteral("https://") + m_service->host() + FeedbackPath;
    QVERIFY_THROWS_EXCEPTION(PostFormError, PostForm(url, feedbackFields(QStringLiteral("x")), 3000));
    // A count of 0 shows the service stored nothing once the certificate check failed.
    QCOMPARE(ServiceRunner::query(m_service->database(), "SELECT COUNT(*) FROM feedback").value(0).value(0),
             QByteArray("0"));
}

// Starts openssl s_server on a free loopback port with the test certificate, accepting one
// connection. The test then posts with a 500 ms limit to a server that never answers, so PostForm
// must throw. What the server printed must then contain the request line, the Connection: close
// header, the form content type and the encoded body.
void TestOnline::secureRequestOnTheWire()
{
    // openssl's test server shows what arrives and never answers.
    const int port = freeLoopbackPort();
    QProcess server;
    server.start(QStringLiteral("openssl"),
                 {QStringLiteral("s_server"), QStringLiteral("-accept"), QStringLiteral("127.0.0.1:%1").arg(port),
                  QStringLiteral("-cert"), m_certificate, QStringLiteral("-key"), m_key, QStringLiteral("-naccept"),
                  QStringLiteral("1")});
    QByteArray shown;
    // Polls up to 100 times with 100 ms waits, about 10 s at most, for the ACCEPT line that shows
    // the server is listening. A post sent before that would find the port closed.
    for (int i = 0; i < 100 && !shown.contains("ACCEPT"); ++i) {
        server.waitForReadyRead(100);
        shown += server.readAllStandardOutput();
    }
    QVERIFY2(shown.contains("ACCEPT"), shown.constData());
    // The short 500 ms limit keeps this expected failure quick.
    QVERIFY_THROWS_EXCEPTION(PostFormError, PostForm(QStringLiteral("https://127.0.0.1:%1/php/feedback.php").arg(port),
                                                     feedbackFields(QStringLiteral("a b&c")), 500, m_certificate));
    // Gives the server up to a second to print what it received before it is killed.
    server.waitForReadyRead(1000);
    shown += server.readAllStandardOutput();
    server.kill();
    server.waitForFinished(5000);
    QVERIFY2(shown.contains("POST /php/feedback.php HTTP/1.1\r\n"), shown.constData());
    QVERIFY2(shown.contains("\r\nConnection: close\r\n"), shown.constData());
    QVERIFY2(shown.contains("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), shown.constData());
    // The text a b&c arrives as a+b%26c, the same form EncodeFormBody gives. The leading blank
    // line means the body follows the header block directly.
    QVERIFY2(shown.contains("\r\n\r\ncmd=feedback&appname=ZELMORA+-+Orvendale&version=1.6&feedback=a+b%26c"),
             shown.constData());
}

// The service speaks plain http only, so the https attempt fails and the plain attempt answers;
// second_attempt is therefore true.
void TestOnline::httpsRefusedThenHttpAnswered()
{
    QVERIFY(startService(false));
    const TwoStepAnswer answer = TwoStepSend(m_service->host() + FeedbackPath, feedbackFields(QStringLiteral("plain")),
                                             3000, m_certificate);
    QCOMPARE(answer.answer, QStringLiteral("OK"));
    QCOMPARE(answer.second_attempt, true);
    // The one post arrived once: the failed https attempt stored nothing.
    QCOMPARE(ServiceRunner::query(m_service->database(), "SELECT text FROM feedback"),
             (QList<QList<QByteArray>>{{QByteArray("plain")}}));
}

void TestOnline::nothingListeningRaisesSecondError()
{
    const QString address = QStringLiteral("127.0.0.1:%1").arg(freeLoopbackPort()) + FeedbackPath;
    try {
        TwoStepSend(address, feedbackFields(QStringLiteral("x")), 3000);
        // Reached only if TwoStepSend returns normally instead of throwing.
        QFAIL("a send to a port where nothing listens must raise");
    } catch (const PostFormError &e) {
        QCOMPARE(e.url(), QStringLiteral("http://") + address);
        QVERIFY(!QByteArray(e.what()).isEmpty());
        QCOMPARE(e.httpStatus(), 0);
    }
}

// Over https an error status is not raised: the error page comes back as the answer text, starting
// with ERROR. Over plain http a 404 raises PostFormError, which carries the status and names it in
// what().
void TestOnline::errorStatusOverHttpsReturnedOverHttpRaised()
{
    QVERIFY(startService(true));
    // Secure branch, chosen also when the scheme is written in capitals: the error page is the answer.
    const QString page = PostForm(QStringLiteral("HTTPS://") + m_service->host() + QStringLiteral("/no/such/page"),
                                  feedbackFields(QStringLiteral("x")), 3000, m_certificate);
    QVERIFY2(page.startsWith(QLatin1String("ERROR")), qPrintable(page));

    // A runner on a separate database file replaces the https one. The old runner is destroyed
    // when reset installs the new one.
    m_service.reset(new ServiceRunner(m_dir.filePath(QStringLiteral("plain.db"))));
    QVERIFY(startService(false));
    try {
        PostForm(QStringLiteral("http://") + m_service->host() + QStringLiteral("/no/such/page"),
                 feedbackFields(QStringLiteral("x")), 3000);
        QFAIL("an error status over plain http must raise");
    } catch (const PostFormError &e) {
        QCOMPARE(e.httpStatus(), 404);
        QVERIFY2(QByteArray(e.what()).contains("404"), e.what());
    }
}

void TestOnline::emptyFieldStillSent()
{
    QVERIFY(startService(false));
    const QString url = QStringLiteral("http://") + m_service->host();
    // QString(QLatin1String("")) is empty but not null, so feedbackFields still appends email=
    // with no value.
    QCOMPARE(PostForm(url + FeedbackPath, feedbackFields(QStringLiteral("hello"), QString(QLatin1String(""))), 3000),
             QStringLiteral("OK"));
    // An empty e-mail arrives as an empty value, not as a missing field.
    const auto feedback = ServiceRunner::query(m_service->database(), "SELECT email IS NULL, email FROM feedback");
    // Column 0 is the SQL test email IS NULL, read back as the text 0. It proves an empty string
    // was stored rather than NULL.
    QCOMPARE(feedback, (QList<QList<QByteArray>>{{QByteArray("0"), QByteArray("")}}));

    // A check request with an empty guid and a fixed locale.
    const FormFields check{QStringLiteral("cmd=check"),   QStringLiteral("appname=ZELMORA - Orvendale"),
                           QStringLiteral("version=1.6"), QStringLiteral("os=") + GetOSVersionString(),
                           QStringLiteral("local=de-DE"), QStringLiteral("guid=")};
    // No release is set yet, so the answer is an error; the check itself is stored all the same.
    try {
        PostForm(url + QStringLiteral("/php/check2.php"), check, 3000);
    } catch (const PostFormError &) {
    }
    // Waits until the checks table holds a row instead of reading at once, and requires exactly
    // one.
    QCOMPARE(m_service->waitForRows("checks", 1), 1);
    const auto checks = ServiceRunner::query(m_service->database(), "SELECT guid IS NULL, guid, locale FROM checks");
    QCOMPARE(checks, (QList<QList<QByteArray>>{{QByteArray("0"), QByteArray(""), QByteArray("de-DE")}}));
}

void TestOnline::specialCharactersArriveUnchanged()
{
    QVERIFY(startService(true));
    // Covers a lone CR, CRLF, a lone LF, form-syntax characters, a double blank, non-ASCII
    // letters, an emoji and literal %20 and %2B sequences. If the stored bytes equal the UTF-8 of
    // the text, nothing was decoded twice, trimmed or line-end converted on the way.
    const QString text = QStringLiteral("I like it!\r& = + % a b  c\r\nline\nzwei Zeilen: äöüß € 日本語 😀 %20+%2B");
    const QString email = QStringLiteral("a+b.c@example.com");
    QCOMPARE(PostForm(QStringLiteral("https://") + m_service->host() + FeedbackPath, feedbackFields(text, email), 3000,
                      m_certificate),
             QStringLiteral("OK"));
    const auto rows = ServiceRunner::query(m_service->database(), "SELECT appname, version, text, email FROM feedback");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0], QByteArray("ZELMORA - Orvendale"));
    QCOMPARE(rows[0][1], QByteArray("1.6"));
    QCOMPARE(rows[0][2], text.toUtf8());
    QCOMPARE(rows[0][3], email.toUtf8());
}

// Runs the silent-server test once over http and once over https.
void TestOnline::limitsHonouredAgainstSilentServer_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("plain") << "http://";
    QTest::newRow("secure") << "https://";
}

void TestOnline::limitsHonouredAgainstSilentServer()
{
    QFETCH(QString, scheme);
    // A listener that accepts connections but never answers, so only the limit can end the call.
    SilentListener silent;
    QVERIFY(silent.port() > 0);
    const int limit = 1000;
    QElapsedTimer timer;
    timer.start();
    QVERIFY_THROWS_EXCEPTION(PostFormError,
                             PostForm(scheme + QStringLiteral("127.0.0.1:%1").arg(silent.port()) + FeedbackPath,
                                      feedbackFields(QStringLiteral("x")), limit, m_certificate));
    const qint64 elapsed = timer.elapsed();
    // The connection stands at once, so the call ends when the limit runs out: not before, and well
    // before the connection limit and the response limit together would have run out.
    QVERIFY2(elapsed >= limit - 50, qPrintable(QString::number(elapsed)));
    // It must also end under 1900 ms, clear of the 2000 ms that a 1000 ms connection limit and a
    // 1000 ms response limit would take together.
    QVERIFY2(elapsed < 2 * limit - 100, qPrintable(QString::number(elapsed)));
}

// The secure branch follows redirects while they stay on https, a few at most; a redirect to plain
// http or another scheme fails the attempt without any request leaving for that address.
void TestOnline::secureRedirects_data()
{
    QTest::addColumn<int>("status");
    // The location is filled in later with replace rather than arg. Some rows hold no marker at
    // all, or only %2, and arg would complain about the missing argument.
    QTest::addColumn<QString>("location"); // %1: the https server's port, %2: the plain server's port
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("secureRequests");
    QTest::addColumn<QByteArray>("finalMethod");
    // On answered rows, secureRequests counts every request the https server saw. One redirect to
    // /final makes 2; /start to /middle to /final makes 3.
    QTest::newRow("307 keeps the post") << 307 << "https://127.0.0.1:%1/final" << true << 2 << QByteArray("POST");
    QTest::newRow("308 to a path") << 308 << "/final" << true << 2 << QByteArray("POST");
    QTest::newRow("302 continues as a get") << 302 << "https://127.0.0.1:%1/final" << true << 2 << QByteArray("GET");
    QTest::newRow("303 continues as a get") << 303 << "https://127.0.0.1:%1/final" << true << 2 << QByteArray("GET");
    QTest::newRow("two hops") << 307 << "https://127.0.0.1:%1/middle" << true << 3 << QByteArray("POST");
    QTest::newRow("scheme in capitals") << 307 << "HTTPS://127.0.0.1:%1/final" << true << 2 << QByteArray("POST");
    // On refused rows the https server sees only the first request, so finalMethod is that first
    // POST.
    QTest::newRow("to http refused") << 302 << "http://127.0.0.1:%2/final" << false << 1 << QByteArray("POST");
    QTest::newRow("to http, 307, refused") << 307 << "http://127.0.0.1:%2/final" << false << 1 << QByteArray("POST");
    QTest::newRow("to ftp refused") << 302 << "ftp://127.0.0.1:%2/final" << false << 1 << QByteArray("POST");
    QTest::newRow("to a file refused") << 302 << "file:///etc/hostname" << false << 1 << QByteArray("POST");
    // The first request and five redirects; the sixth redirect is one too many.
    QTest::newRow("endless loop") << 302 << "https://127.0.0.1:%1/start" << false << 6 << QByteArray("GET");
}

// Serves /start with the row's status and location, /middle with a fixed 307 to /final, and /final
// with a 200. It then posts to /start and inspects what the https server recorded. The first
// request must be the POST with the encoded form; the last must have the expected method and, if
// still POST, the same body.
void TestOnline::secureRedirects()
{
    QFETCH(int, status);
    QFETCH(QString, location);
    QFETCH(bool, answered);
    QFETCH(int, secureRequests);
    QFETCH(QByteArray, finalMethod);
    TestTlsServer secure(m_certificate, m_key);
    QVERIFY(secure.isListening());
    TestHttpServer plain;
    plain.setAnswer("plain answer");
    const QByteArray target = QString(location)
                                  .replace(QStringLiteral("%1"), QString::number(secure.port()))
                                  .replace(QStringLiteral("%2"), QString::number(plain.port()))
                                  .toUtf8();
    // In the endless-loop row, the location points /start back at itself.
    secure.setAnswer("/start", {status, target, "moved"});
    // Only the two-hop row reaches /middle.
    secure.setAnswer("/middle", {307, "/final", "moved again"});
    secure.setAnswer("/final", {200, {}, "final answer"});

    const FormFields fields = feedbackFields(QStringLiteral("over a redirect"));
    if (answered) {
        QCOMPARE(PostForm(secure.url(QStringLiteral("/start")), fields, 3000, m_certificate),
                 QStringLiteral("final answer"));
    } else {
        QVERIFY_THROWS_EXCEPTION(PostFormError,
                                 PostForm(secure.url(QStringLiteral("/start")), fields, 3000, m_certificate));
    }
    const QList<TestTlsServer::Request> requests = secure.requests();
    QCOMPARE(requests.size(), secureRequests);
    QCOMPARE(requests.first().method, QByteArray("POST"));
    QCOMPARE(requests.first().body, EncodeFormBody(fields));
    // A 302 or 303 turns the follow-up into a GET, so the method changes. A 307 or 308 keeps the
    // POST, and its body is compared next.
    QCOMPARE(requests.last().method, finalMethod);
    if (finalMethod == "POST")
        QCOMPARE(requests.last().body, EncodeFormBody(fields));
    // Nothing ever reached the plain server.
    QVERIFY(plain.requests().isEmpty());
}

// A valid id gives the same result whatever the case of its hex digits and with or without a
// trailing newline. Each malformed input below gives an empty string.
void TestOnline::machineGuidIsAppSpecific_data()
{
    QTest::addColumn<QByteArray>("machineId");
    QTest::addColumn<QString>("expected");
    // Reference value from: systemd-id128 machine-id --app-specific=3af878f527c441cd8955a2eb9409b14b -u
    QTest::newRow("machine id file") << QByteArray("3d1219c7c4c5404aaa1f6d2a48adfda4\n")
                                     << "1278401a-b60f-4bf7-83b5-9b3f3e7c856d";
    QTest::newRow("capital hex digits") << QByteArray("3D1219C7C4C5404AAA1F6D2A48ADFDA4")
                                        << "1278401a-b60f-4bf7-83b5-9b3f3e7c856d";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("uninitialized") << QByteArray("uninitialized\n") << "";
    QTest::newRow("too short") << QByteArray("3d1219c7c4c5404aaa1f6d2a48adfda") << "";
    QTest::newRow("not hex") << QByteArray("3d1219c7c4c5404aaa1f6d2a48adfdaz") << "";
    QTest::newRow("all zero") << QByteArray("00000000000000000000000000000000") << "";
}

void TestOnline::machineGuidIsAppSpecific()
{
    QFETCH(QByteArray, machineId);
    QFETCH(QString, expected);
    QCOMPARE(AppSpecificMachineGuid(machineId), expected);
}

// Skipped where /etc/machine-id cannot be opened. Otherwise the guid must equal the derivation
// from the trimmed file. It must be lower-case 8-4-4-4-12 hex with version digit 4 and variant
// digit 8, 9, a or b.
void TestOnline::machineGuidOfThisMachine()
{
    QFile file(QStringLiteral("/etc/machine-id"));
    if (!file.open(QIODevice::ReadOnly))
        QSKIP("this machine has no /etc/machine-id");
    const QByteArray machineId = file.readAll().trimmed();
    const QString guid = GetMachineGuid();
    QCOMPARE(guid, AppSpecificMachineGuid(machineId));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                .match(guid)
                .hasMatch());
    // The machine id itself never leaves the machine.
    QVERIFY(!QString(guid).remove(QLatin1Char('-')).contains(QString::fromLatin1(machineId), Qt::CaseInsensitive));
    // A second call must give the same value.
    QCOMPARE(GetMachineGuid(), guid);
}

// PRETTY_NAME is read in double quotes, single quotes or none, with backslash escapes resolved.
// Without it, NAME is used, and empty content gives the text Linux.
void TestOnline::osReleasePrettyName_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::newRow("double quotes") << QByteArray(
        "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n")
                                   << "Debian GNU/Linux 12 (bookworm)";
    QTest::newRow("single quotes") << QByteArray("PRETTY_NAME='Fedora Linux 40'\n") << "Fedora Linux 40";
    QTest::newRow("no quotes") << QByteArray("PRETTY_NAME=Alpine\n") << "Alpine";
    QTest::newRow("escapes") << QByteArray("PRETTY_NAME=\"A \\\"B\\\" \\\\ C\"\n") << "A \"B\" \\ C";
    QTest::newRow("only NAME") << QByteArray("NAME=Arch\n") << "Arch";
    QTest::newRow("nothing") << QByteArray() << "Linux";
}

void TestOnline::osReleasePrettyName()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QCOMPARE(::osReleasePrettyName(content), expected);
}

// The kernel release's first three numbers become Version major.minor and Build patch; whatever
// follows them is ignored. Example: 6.18.44-fc-v1607 gives Version 6.18, Build 44. The machine
// name decides the edition: x86_64 and aarch64 give 64-bit, i686 gives 32-bit.
void TestOnline::osVersionText_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("expected");
    QTest::newRow("debian kernel") << "6.1.0-18-amd64"
                                   << "x86_64"
                                   << "Debian 12 (Version 6.1, Build 0, 64-bit Edition)";
    QTest::newRow("three numbers and suffix") << "6.18.44-fc-v1607"
                                              << "x86_64"
                                              << "Debian 12 (Version 6.18, Build 44, 64-bit Edition)";
    QTest::newRow("32-bit") << "5.10.3"
                            << "i686"
                            << "Debian 12 (Version 5.10, Build 3, 32-bit Edition)";
    QTest::newRow("arm 64") << "6.6.20+rpt-rpi-v8"
                            << "aarch64"
                            << "Debian 12 (Version 6.6, Build 20, 64-bit Edition)";
    // Empty release and machine give zeros and the 32-bit edition.
    QTest::newRow("unreadable") << ""
                                << ""
                                << "Debian 12 (Version 0.0, Build 0, 32-bit Edition)";
}

void TestOnline::osVersionText()
{
    QFETCH(QString, release);
    QFETCH(QString, machine);
    QFETCH(QString, expected);
    QCOMPARE(::osVersionText(QStringLiteral("Debian 12"), release, machine), expected);
}

// The service host is stored without a scheme, and the check and feedback addresses are host plus
// path. This is the scheme-less form that TwoStepSend takes in the tests above.
void TestOnline::serviceAddressesHaveNoScheme()
{
    QVERIFY(!online::serviceHost().isEmpty());
    QVERIFY(!online::serviceHost().contains(QLatin1String("://")));
    QCOMPARE(online::checkAddress(), online::serviceHost() + QStringLiteral("/php/check2.php"));
    QCOMPARE(online::feedbackAddress(), online::serviceHost() + QStringLiteral("/php/feedback.php"));
    // The OS text sent with check requests carries the " (Version " part that osVersionText
    // builds.
    QVERIFY(GetOSVersionString().contains(QLatin1String(" (Version ")));
}

ORVENDALE_TEST_MAIN(TestOnline)
#include "tst_online.moc"
