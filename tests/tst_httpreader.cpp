// How the service reads requests from the bytes a client sends: framing, limits as the bytes
// arrive, refusals of ambiguous framing, pipelined and byte-by-byte requests.
#include "testenv.h"

#include "httpanswer.h"
#include "httpreader.h"
#include "requests.h"

#include <QGuiApplication>
#include <QtTest>

namespace {

// Turns a reader state into a word for QVERIFY2's failure message, so a failed check shows which
// state the reader reached; "?" is returned only for a value outside the three named states.
const char *stateName(HttpReader::State state)
{
    switch (state) {
    case HttpReader::State::Incomplete: return "incomplete";
    case HttpReader::State::Complete: return "complete";
    case HttpReader::State::Failed: return "failed";
    }
    return "?";
}

QByteArray post(const QByteArray &headers, const QByteArray &body = QByteArray())
{
    return "POST /php/feedback.php HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n" + body;
}

// Makes count distinct filler header lines numbered from 0, used to push a header section or
// trailer past the line limit: headerLines(2) gives "X-Filler-0: x\r\nX-Filler-1: x\r\n".
QByteArray headerLines(int count)
{
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += "X-Filler-" + QByteArray::number(i) + ": x\r\n";
    return lines;
}

} // namespace

// Data-driven checks pair a _data slot that fills rows with a slot that QFETCHes each row; the
// reader is given raw bytes through feed() and read back through state(), request(), errorStatus()
// and errorReason().
class TestHttpReader : public QObject {
    Q_OBJECT

private slots:
    // Keep-alive is expected on for HTTP/1.1 unless Connection: close is sent, and off for
    // HTTP/1.0 unless Connection: Keep-Alive is sent. Chunk extensions after ";" and trailer lines
    // are accepted and left out of the body.
    void completeRequests_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("keepAlive");
        QTest::newRow("length") << post("Content-Length: 5\r\n", "a=b&c") << QByteArray("a=b&c") << true;
        QTest::newRow("no body") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << QByteArray() << true;
        QTest::newRow("bare line feeds") << QByteArray("POST / HTTP/1.1\nContent-Length: 2\n\nab") << QByteArray("ab")
                                         << true;
        // Chunk sizes are hex: 3 + 2 gives the 5 bytes "abcde", and the "0" chunk followed by an
        // empty line ends the body. In the next row "A" is 10 bytes.
        QTest::newRow("chunked") << post("Transfer-Encoding: chunked\r\n", "3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\n\r\n")
                                 << QByteArray("abcde") << true;
        QTest::newRow("chunked in capitals with a trailer")
            << post("Transfer-Encoding: Chunked\r\n", "A\r\n0123456789\r\n0\r\nX-Sum: 1\r\n\r\n")
            << QByteArray("0123456789") << true;
        // A repeated Content-Length with the same value is accepted; differing values are refused
        // with 400 in refusedRequests.
        QTest::newRow("same length twice")
            << post("Content-Length: 2\r\nContent-Length: 2\r\n", "ab") << QByteArray("ab") << true;
        QTest::newRow("connection close")
            << post("Content-Length: 1\r\nConnection: close\r\n", "a") << QByteArray("a") << false;
        QTest::newRow("HTTP/1.0") << QByteArray("POST / HTTP/1.0\r\nContent-Length: 1\r\n\r\na") << QByteArray("a")
                                  << false;
        QTest::newRow("HTTP/1.0 keep-alive")
            << QByteArray("POST / HTTP/1.0\r\nConnection: Keep-Alive\r\nContent-Length: 1\r\n\r\na") << QByteArray("a")
            << true;
        // 128 * 1024 = 131072 is the largest body accepted; one byte more is refused with 413.
        QTest::newRow("body of exactly 128 KiB")
            << post("Content-Length: 131072\r\n", QByteArray(128 * 1024, 'a')) << QByteArray(128 * 1024, 'a') << true;
    }
    void completeRequests()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, body);
        QFETCH(bool, keepAlive);
        // All at once, and one byte at a time: the same request.
        for (const bool byteByByte : {false, true}) {
            HttpReader reader;
            if (byteByByte) {
                for (const char c : raw)
                    reader.feed(std::string_view(&c, 1));
            } else {
                // QByteArray::size() is a signed qsizetype, while string_view takes a size_t.
                reader.feed(std::string_view(raw.constData(), size_t(raw.size())));
            }
            QVERIFY2(reader.state() == HttpReader::State::Complete, stateName(reader.state()));
            QCOMPARE(QByteArray::fromStdString(reader.request().body), body);
            QCOMPARE(reader.request().keepAlive, keepAlive);
        }
    }

    // Rows pair raw bytes with the status of the refusal: 400 for malformed or ambiguous framing,
    // 413 for a body over 128 KiB, 431 for a header section or trailer that is too large, 414 for
    // a long request line, 505 for HTTP/2.0 and 417 for an unknown Expect.
    void refusedRequests_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("status");
        // 131073, one byte past the body limit.
        const QByteArray big = QByteArray::number(128 * 1024 + 1);
        // Content-Length with Transfer-Encoding is refused in either order, so neither header is
        // allowed to win.
        QTest::newRow("length and chunked") << post("Content-Length: 3\r\nTransfer-Encoding: chunked\r\n") << 400;
        QTest::newRow("chunked and length") << post("Transfer-Encoding: chunked\r\nContent-Length: 3\r\n") << 400;
        QTest::newRow("two lengths") << post("Content-Length: 3\r\nContent-Length: 4\r\n") << 400;
        QTest::newRow("two lengths in one header") << post("Content-Length: 3, 4\r\n") << 400;
        QTest::newRow("length with a sign") << post("Content-Length: +3\r\n") << 400;
        QTest::newRow("length not a number") << post("Content-Length: three\r\n") << 400;
        QTest::newRow("empty length") << post("Content-Length: \r\n") << 400;
        QTest::newRow("unknown coding") << post("Transfer-Encoding: gzip\r\n") << 400;
        QTest::newRow("chunked after another coding") << post("Transfer-Encoding: gzip, chunked\r\n") << 400;
        QTest::newRow("chunked twice") << post("Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n") << 400;
        QTest::newRow("coding with a blank") << post("Transfer-Encoding : chunked\r\n") << 400;
        QTest::newRow("coding in HTTP/1.0")
            << QByteArray("POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n") << 400;
        QTest::newRow("length over the limit, before the body") << post("Content-Length: " + big + "\r\n") << 413;
        // A length too long for any integer is expected to give 413, as over the limit, rather
        // than 400.
        QTest::newRow("huge length") << post("Content-Length: 99999999999999999999999999\r\n") << 413;
        // Hex 20001 is 131073, one over 128 KiB, so the refusal comes on the size line alone,
        // before any chunk data is sent.
        QTest::newRow("chunk over the limit, before its data")
            << post("Transfer-Encoding: chunked\r\n", "20001\r\n") << 413;
        // Two chunks of 0x10000 = 65536 bytes reach exactly 131072; the next size line "1" would
        // make 131073, so the limit applies to the running total over all chunks.
        QTest::newRow("chunks over the limit together")
            << post("Transfer-Encoding: chunked\r\n",
                    "10000\r\n" + QByteArray(0x10000, 'a') + "\r\n10000\r\n" + QByteArray(0x10000, 'a') + "\r\n1\r\n")
            << 413;
        // An overlong hex chunk size is expected to give 400, unlike the 413 for an overlong
        // decimal Content-Length.
        QTest::newRow("huge chunk size") << post("Transfer-Encoding: chunked\r\n", "fffffffffffffffffffff\r\n") << 400;
        QTest::newRow("chunk size not hex") << post("Transfer-Encoding: chunked\r\n", "xyz\r\n") << 400;
        // "2" announces two bytes, so "c" stands where the CR LF after the chunk data must be.
        QTest::newRow("chunk longer than its size") << post("Transfer-Encoding: chunked\r\n", "2\r\nabc\r\n") << 400;
        // The Host line plus 100 fillers makes 101 header lines.
        QTest::newRow("101 header lines") << post(headerLines(100)) << 431;
        QTest::newRow("header section over 16 KiB") << post("X-Big: " + QByteArray(17000, 'a') + "\r\n") << 431;
        // The line has no end yet, so the size limit must trip while the reader is still waiting
        // for the line to end.
        QTest::newRow("header section over 16 KiB, line not ended") << post("X-Big: " + QByteArray(17000, 'a')) << 431;
        // Trailer lines after the last chunk are held to a line limit as well: 101 fillers alone
        // trip it.
        QTest::newRow("trailer over the line limit")
            << post("Transfer-Encoding: chunked\r\n", "0\r\n" + headerLines(101)) << 431;
        // 9000 bytes of target with no line end yet exceed the 8 KiB request-line limit.
        QTest::newRow("request line over 8 KiB") << QByteArray("GET /" + QByteArray(9000, 'a')) << 414;
        // A line that starts with a blank (obsolete folding) is refused, not joined to the line
        // before it.
        QTest::newRow("folded header line") << post("X-A: 1\r\n continued\r\n") << 400;
        QTest::newRow("header without a colon") << post("X-A\r\n") << 400;
        QTest::newRow("control character in a value") << post(QByteArray("X-A: a\x01"
                                                                         "b\r\n"))
                                                      << 400;
        QTest::newRow("carriage return inside a value") << post("X-A: a\rb\r\n") << 400;
        QTest::newRow("not HTTP") << QByteArray("hello there\r\n") << 400;
        QTest::newRow("HTTP/2") << QByteArray("GET / HTTP/2.0\r\n") << 505;
        QTest::newRow("unknown method") << QByteArray("BREW / HTTP/1.1\r\n") << 400;
        QTest::newRow("unknown expectation") << post("Expect: coffee\r\nContent-Length: 1\r\n") << 417;
    }
    void refusedRequests()
    {
        QFETCH(QByteArray, raw);
        QFETCH(int, status);
        HttpReader reader;
        reader.feed(std::string_view(raw.constData(), size_t(raw.size())));
        QVERIFY2(reader.state() == HttpReader::State::Failed, stateName(reader.state()));
        QCOMPARE(reader.errorStatus(), status);
        QVERIFY(!reader.errorReason().empty());
        // The refusal is final: more bytes change nothing.
        QVERIFY(reader.feed("GET / HTTP/1.1\r\n\r\n") == HttpReader::State::Failed);
        // What the client is sent.
        const std::string answer = httpAnswer(refusal(status, reader.errorReason()), false, false);
        // rfind(..., 0) == 0 checks that the answer starts with the status line. With keepAlive
        // passed as false the answer carries Connection: close, and its body starts "ERROR
        // <status> ".
        QVERIFY(answer.rfind("HTTP/1.1 " + std::to_string(status) + " ", 0) == 0);
        QVERIFY(answer.find("Connection: close\r\n") != std::string::npos);
        QVERIFY(answer.find("\r\n\r\nERROR " + std::to_string(status) + " ") != std::string::npos);
    }

    // Each chunk is 4096 bytes of data plus 8 framing bytes ("1000\r\n" and "\r\n"), 4104 bytes in
    // all. The loop stops once the state leaves Incomplete; the 64 MiB cap only ends the loop for
    // a reader that never refuses.
    void endlessChunkedBodyStopsAtTheLimit()
    {
        HttpReader reader;
        const QByteArray head = post("Transfer-Encoding: chunked\r\n");
        reader.feed(std::string_view(head.constData(), size_t(head.size())));
        const QByteArray chunk = "1000\r\n" + QByteArray(0x1000, 'z') + "\r\n";
        // At most 64 MiB are offered; the reader gives up right after 128 KiB.
        size_t fed = 0;
        while (reader.state() == HttpReader::State::Incomplete && fed < 64u * 1024 * 1024) {
            reader.feed(std::string_view(chunk.constData(), size_t(chunk.size())));
            fed += size_t(chunk.size());
        }
        QVERIFY2(reader.state() == HttpReader::State::Failed, stateName(reader.state()));
        QCOMPARE(reader.errorStatus(), 413);
        // After 32 chunks the data reaches 131072; the 33rd size line trips the limit at fed =
        // 135432, under the bound 131072 + 2 * 4104 = 139280, which leaves room for the framing
        // bytes.
        QVERIFY2(fed <= 128 * 1024 + 2 * size_t(chunk.size()), qPrintable(QString::number(fed)));
    }

    // Each "X: y\r\n" is 6 bytes; whichever header limit trips first, the refusal must come within
    // 16 KiB of fed header bytes, and the 40 MiB cap only ends the loop.
    void endlessHeadersStopAtTheLimit()
    {
        HttpReader reader;
        reader.feed("GET / HTTP/1.1\r\n");
        size_t fed = 0;
        while (reader.state() == HttpReader::State::Incomplete && fed < 40u * 1024 * 1024) {
            reader.feed("X: y\r\n");
            fed += 6;
        }
        QCOMPARE(reader.errorStatus(), 431);
        QVERIFY(fed <= 16 * 1024);
    }

    // One feed holds two whole requests and the start of a third. feed() reports the first
    // request, and the other bytes stay buffered. next() drops the current request and parses what
    // remains. idle() tells "nothing buffered" apart from "part of a request waiting".
    void pipelinedRequestsOneAfterTheOther()
    {
        HttpReader reader;
        const QByteArray raw = post("Content-Length: 3\r\n", "one")
                               + post("Transfer-Encoding: chunked\r\n", "3\r\ntwo\r\n0\r\n\r\n")
                               + "GET /three HTTP/1.1\r\n";
        QVERIFY(reader.feed(std::string_view(raw.constData(), size_t(raw.size()))) == HttpReader::State::Complete);
        QCOMPARE(reader.request().body, std::string("one"));
        // The second request is parsed from buffered bytes, with no new input.
        QVERIFY(reader.next() == HttpReader::State::Complete);
        QCOMPARE(reader.request().body, std::string("two"));
        QVERIFY(reader.next() == HttpReader::State::Incomplete);
        // Incomplete but not idle: "GET /three HTTP/1.1\r\n" waits for the end of its header
        // section.
        QVERIFY(!reader.idle());
        QVERIFY(reader.feed("\r\n") == HttpReader::State::Complete);
        QCOMPARE(reader.request().target, std::string("/three"));
        QVERIFY(reader.next() == HttpReader::State::Incomplete);
        // Incomplete and idle: every byte has been used.
        QVERIFY(reader.idle());
    }

    // The Expect value is matched in any letter case ("100-Continue"), and Content-Length: 0 asks
    // for no continue, since no body follows.
    void continueRequestedOnceBeforeTheBody_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<bool>("requested");
        QTest::newRow("body follows") << QByteArray("Expect: 100-continue\r\nContent-Length: 3\r\n") << true;
        QTest::newRow("chunked body follows")
            << QByteArray("Expect: 100-Continue\r\nTransfer-Encoding: chunked\r\n") << true;
        QTest::newRow("no body") << QByteArray("Expect: 100-continue\r\nContent-Length: 0\r\n") << false;
        QTest::newRow("not asked") << QByteArray("Content-Length: 3\r\n") << false;
    }
    // takeContinueRequest() clears what it reports, so it is true at most once for a request and
    // the interim answer is sent once.
    void continueRequestedOnceBeforeTheBody()
    {
        QFETCH(QByteArray, headers);
        QFETCH(bool, requested);
        HttpReader reader;
        const QByteArray raw = post(headers);
        reader.feed(std::string_view(raw.constData(), size_t(raw.size())));
        QCOMPARE(reader.takeContinueRequest(), requested);
        QVERIFY(!reader.takeContinueRequest());
    }

    // Content-Length counts the 2 bytes of "OK". Connection: close appears only when keepAlive is
    // false, and 405 adds Allow: POST. A HEAD answer keeps the Content-Length of the body it
    // leaves out.
    void answersCarryTheirLength_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("keepAlive");
        QTest::addColumn<bool>("head");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("OK")
            << 200 << true << false
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 2\r\n\r\nOK");
        QTest::newRow("closing") << 200 << false << false
                                 << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n"
                                               "Content-Length: 2\r\nConnection: close\r\n\r\nOK");
        QTest::newRow("405 with Allow") << 405 << true << false
                                        << QByteArray("HTTP/1.1 405 Method Not Allowed\r\nContent-Type: text/plain; "
                                                      "charset=utf-8\r\nContent-Length: 2\r\nAllow: POST\r\n\r\nOK");
        QTest::newRow("HEAD: no body") << 405 << true << true
                                       << QByteArray("HTTP/1.1 405 Method Not Allowed\r\nContent-Type: text/plain; "
                                                     "charset=utf-8\r\nContent-Length: 2\r\nAllow: POST\r\n\r\n");
    }
    void answersCarryTheirLength()
    {
        QFETCH(int, status);
        QFETCH(bool, keepAlive);
        QFETCH(bool, head);
        QFETCH(QByteArray, expected);
        // The reason phrase comes from the status code, not from the reply's text: row 405 reads
        // "Method Not Allowed" while its body is "OK".
        QCOMPARE(QByteArray::fromStdString(httpAnswer(Reply{status, "OK"}, keepAlive, head)), expected);
    }
};

ORVENDALE_TEST_MAIN(TestHttpReader)
#include "tst_httpreader.moc"
