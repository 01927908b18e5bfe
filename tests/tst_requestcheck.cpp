// What the service refuses from a request's head before it reads the body: limits of the request
// line and header section, framing that two parsers could read differently, expectations.
#include "testenv.h"

#include "requestcheck.h"

#include <QCoreApplication>
#include <QtTest>

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Every row from post gets a Host line put ahead of the caller's headers, which keep their given
// order. That order is what separates rows such as "length and chunked" from "chunked and length".
RequestHead post(Headers headers, const std::string &version = "HTTP/1.1")
{
    headers.insert(headers.begin(), {"Host", "127.0.0.1"});
    return RequestHead{"POST", "/php/feedback.php", version, std::move(headers)};
}

// Header names run from X-Filler-0 upward, so they are all distinct. Each line costs its name plus
// 2 + valueSize + 2 bytes, counting ": " and CRLF the way the accepted row below counts them.
Headers fillers(int count, size_t valueSize = 1)
{
    Headers lines;
    for (int i = 0; i < count; ++i)
        lines.emplace_back("X-Filler-" + std::to_string(i), std::string(valueSize, 'x'));
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(RequestHead)

class TestRequestCheck : public QObject {
    Q_OBJECT

private slots:
    void acceptedHeads_data()
    {
        QTest::addColumn<RequestHead>("head");
        QTest::newRow("length") << post({{"Content-Length", "5"}});
        QTest::newRow("no body") << RequestHead{"GET", "/", "HTTP/1.1", {{"Host", "x"}}};
        QTest::newRow("chunked") << post({{"Transfer-Encoding", "chunked"}});
        QTest::newRow("chunked in capitals") << post({{"transfer-encoding", "Chunked"}});
        QTest::newRow("same length twice") << post({{"Content-Length", "2"}, {"content-length", "2"}});
        QTest::newRow("HTTP/1.0") << post({{"Content-Length", "1"}}, "HTTP/1.0");
        QTest::newRow("body of exactly 128 KiB") << post({{"Content-Length", "131072"}});
        QTest::newRow("100-continue") << post({{"Expect", "100-Continue"}, {"Content-Length", "3"}});
        QTest::newRow("tab in a value") << post({{"User-Agent", "a\tb"}});
        // The largest head within the limits: 99 lines besides Host, 16 KiB in all.
        RequestHead full = post(fillers(98));
        // With fillers(98), used comes to 1575 bytes: 17 for the Host line, ten 15-byte lines for
        // X-Filler-0 to 9, and 88 16-byte lines for the two-digit ones.
        size_t used = 0;
        for (const auto &[name, value] : full.headers)
            used += name.size() + 2 + value.size() + 2;
        // The 10 subtracted covers "X-Last", ": " and CRLF, so the header section totals exactly
        // 16384 bytes. The line count is 98 fillers plus X-Last plus Host, which is 100.
        full.headers.emplace_back("X-Last", std::string(16384 - used - 10, 'a'));
        QTest::newRow("head at both limits") << full;
        QTest::newRow("request line of 8 KiB")
            << RequestHead{"POST", "/" + std::string(8192 - 4 - 8 - 2 - 1, 'a'), "HTTP/1.1", {}};
    }
    void acceptedHeads()
    {
        QFETCH(RequestHead, head);
        const std::optional<Reply> refused = refuseHead(head);
        // A failing row prints the refusal's body; the empty string is only used when nothing was
        // refused.
        QVERIFY2(!refused, refused ? refused->body.c_str() : "");
    }

    void refusedHeads_data()
    {
        QTest::addColumn<RequestHead>("head");
        QTest::addColumn<int>("status");
        // This is 131073, one byte over the 131072 that the accepted row "body of exactly 128 KiB"
        // uses.
        const std::string big = std::to_string(128 * 1024 + 1);
        QTest::newRow("length and chunked") << post({{"Content-Length", "3"}, {"Transfer-Encoding", "chunked"}}) << 400;
        QTest::newRow("chunked and length") << post({{"Transfer-Encoding", "chunked"}, {"Content-Length", "3"}}) << 400;
        QTest::newRow("two lengths") << post({{"Content-Length", "3"}, {"Content-Length", "4"}}) << 400;
        QTest::newRow("two lengths in one header") << post({{"Content-Length", "3, 4"}}) << 400;
        QTest::newRow("length with a sign") << post({{"Content-Length", "+3"}}) << 400;
        QTest::newRow("length not a number") << post({{"Content-Length", "three"}}) << 400;
        QTest::newRow("empty length") << post({{"Content-Length", ""}}) << 400;
        QTest::newRow("unknown coding") << post({{"Transfer-Encoding", "gzip"}}) << 400;
        QTest::newRow("identity coding") << post({{"Transfer-Encoding", "identity"}}) << 400;
        QTest::newRow("chunked after another coding") << post({{"Transfer-Encoding", "gzip, chunked"}}) << 400;
        QTest::newRow("chunked twice") << post({{"Transfer-Encoding", "chunked"}, {"Transfer-Encoding", "chunked"}})
                                       << 400;
        QTest::newRow("coding in HTTP/1.0") << post({{"Transfer-Encoding", "chunked"}}, "HTTP/1.0") << 400;
        QTest::newRow("length over the limit, before the body") << post({{"Content-Length", big}}) << 413;
        // The expected status is 413 rather than the 400 for a malformed length, because a number
        // too large for any integer type must still count as over the limit.
        QTest::newRow("huge length") << post({{"Content-Length", "99999999999999999999999999"}}) << 413;
        // fillers(100) plus Host makes 101 lines, one more than the 100 lines of "head at both
        // limits".
        QTest::newRow("101 header lines") << post(fillers(100)) << 431;
        QTest::newRow("header section over 16 KiB") << post({{"X-Big", std::string(17000, 'a')}}) << 431;
        // The lines are 204 or 205 bytes each, so 90 of them come to 18440 bytes. That is over the
        // 16384-byte limit although the head stays well under 101 lines.
        QTest::newRow("16 KiB in many lines") << post(fillers(90, 190)) << 431;
        QTest::newRow("request line over 8 KiB")
            << RequestHead{"GET", "/" + std::string(9000, 'a'), "HTTP/1.1", {}} << 414;
        QTest::newRow("HTTP/2") << RequestHead{"GET", "/", "HTTP/2.0", {}} << 505;
        QTest::newRow("unknown method") << RequestHead{"BREW", "/", "HTTP/1.1", {}} << 400;
        QTest::newRow("method in lower case") << RequestHead{"post", "/", "HTTP/1.1", {}} << 400;
        QTest::newRow("control character in a value") << post({{"X-A", "a\x01b"}}) << 400;
        QTest::newRow("carriage return in a value") << post({{"X-A", "a\rb"}}) << 400;
        QTest::newRow("blank in a name") << post({{"X A", "b"}}) << 400;
        QTest::newRow("control character in the target") << RequestHead{"GET", "/a\x1b", "HTTP/1.1", {}} << 400;
        QTest::newRow("unknown expectation") << post({{"Expect", "coffee"}, {"Content-Length", "1"}}) << 417;
    }
    void refusedHeads()
    {
        QFETCH(RequestHead, head);
        QFETCH(int, status);
        const std::optional<Reply> refused = refuseHead(head);
        QVERIFY(refused.has_value());
        QCOMPARE(refused->status, status);
        // What the client is sent begins with ERROR and the status, like every refusal.
        QVERIFY2(refused->body.rfind("ERROR " + std::to_string(status) + " ", 0) == 0, refused->body.c_str());
    }
};

ORVENDALE_TEST_MAIN(TestRequestCheck)
#include "tst_requestcheck.moc"
