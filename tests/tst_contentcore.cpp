// What the window and the reader program share, linked as each of them links it: the messages
// between them, sent and received over a real socket pair, UTF-8, and the case folding.
#include <QtTest>

#include "contentcore/casefold.h"
#include "contentcore/contentquery.h"
#include "contentcore/protocol.h"
#include "contentcore/utf8.h"
#include "contentcore/wordmatcher.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace extractprotocol;

namespace {

// Builds the QString from the view's pointer and explicit length, because a string_view need not
// end in a NUL and may hold NULs of its own. The quotes keep an empty field visible in the
// expected lines, as "".
QString inQuotes(std::string_view s)
{
    return QLatin1Char('"') + QString::fromUtf8(s.data(), qsizetype(s.size())) + QLatin1Char('"');
}

// What every decoder of either side makes of a message, one line per decoder that takes it: a
// message must be taken by exactly the decoder of its own type, with every field as sent.
QStringList describe(std::string_view bytes)
{
    // Every decoder is tried on the same bytes, whatever the earlier ones did. A message that two
    // decoders accept yields two lines, and the comparison with the one expected line then fails.
    QStringList taken;
    std::vector<std::string> terms;
    bool flag = false;
    // The flag filled here is reused below for the end message's whole flag. That is harmless,
    // because each value is printed only right after the decoder that set it succeeds.
    if (decodeQuery(bytes, terms, flag)) {
        QStringList termTexts;
        for (const std::string &term : terms)
            termTexts << inQuotes(term);
        taken << QStringLiteral("query record=%1 terms=%2").arg(flag).arg(termTexts.join(QLatin1Char(',')));
    }
    // The id is shared by the document, text and end decoders, each of which writes it only for
    // itself.
    uint64_t id = 0;
    Reading reading = Reading::Whole;
    if (decodeDocument(bytes, id, reading))
        taken << QStringLiteral("document %1 reading=%2").arg(id).arg(int(reading));
    // Only the byte length of the answer's text goes into the line, so rows with long snippets
    // keep short expected strings. The place name is quoted so that an empty name shows.
    Answer a;
    if (decodeAnswer(bytes, a))
        taken << QStringLiteral("answer %1 status=%2 place=%3/%4/%5 hits=%6 text=%7 bytes")
                     .arg(a.id)
                     .arg(int(a.status))
                     .arg(a.placeKind)
                     .arg(a.placeNumber)
                     .arg(inQuotes(a.placeName))
                     .arg(a.hits)
                     .arg(a.text.size());
    std::string piece;
    if (decodeText(bytes, id, piece))
        taken << QStringLiteral("text %1 %2").arg(id).arg(inQuotes(piece));
    if (decodeTextEnd(bytes, id, flag))
        taken << QStringLiteral("end %1 whole=%2").arg(id).arg(flag);
    uint32_t call = 0;
    std::string name;
    if (decodeRefused(bytes, call, name))
        taken << QStringLiteral("refused %1 %2").arg(call).arg(inQuotes(name));
    return taken;
}

// The count that writeRefused returns is taken as the message length. The long-name row expects a
// 100-character name to come back as 55 characters.
std::string refusedMessage(uint32_t call, const char *name)
{
    char out[64];
    return std::string(out, writeRefused(out, call, name));
}

// Owns both ends of an AF_UNIX SOCK_SEQPACKET pair, which keeps message boundaries, so one receive
// returns exactly one sent message. If socketpair fails, both ends stay -1, which the tests check
// through window before sending.
struct SocketPair {
    int window = -1;
    int reader = -1;
    SocketPair()
    {
        int pair[2];
        // socketpair returns 0 on success and fills pair with the two connected ends.
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0) {
            window = pair[0];
            reader = pair[1];
        }
    }
    // Both ends are closed when the test function returns. With a failed pair this is close(-1),
    // which only fails with EBADF.
    ~SocketPair()
    {
        close(window);
        close(reader);
    }
};

// The code points of UTF-8 text as decodeUtf8 reads them, as hex.
QString codePoints(std::string_view s)
{
    QStringList out;
    for (size_t i = 0; i < s.size();)
        out << QString::number(uint(decodeUtf8(s, i)), 16).toUpper();
    return out.join(QLatin1Char(' '));
}

} // namespace

// Each slot with a _data twin runs once for every row that twin adds. The other slots loop over
// their own cases.
class TestContentCore : public QObject {
    Q_OBJECT

private slots:
    void messagesCrossTheSocket_data();
    void messagesCrossTheSocket();
    void documentCarriesItsDescriptor();
    void utf8_data();
    void utf8();
    void foldingAgreesWithUnicodeData();
    void querySeparatorsAreUnicodeBlanks();
    void matcherStopsAtTheFirstHit_data();
    void matcherStopsAtTheFirstHit();
    void matching_data();
    void matching();
    void queryParsing_data();
    void queryParsing();
    void foldingDropsOnlyAccents_data();
    void foldingDropsOnlyAccents();
};

// The lambda copies the message with its explicit size, because encoded messages contain NUL
// bytes. Each such row expects exactly one decoder to take the message.
void TestContentCore::messagesCrossTheSocket_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QStringList>("expected");
    const auto row = [](const char *name, const std::string &message, const QString &expected) {
        QTest::newRow(name) << QByteArray(message.data(), qsizetype(message.size())) << QStringList{expected};
    };

    row("query", encodeQuery({"budget", "second quarter"}),
        QStringLiteral("query record=0 terms=\"budget\",\"second quarter\""));
    row("query that records", encodeQuery({"ünïcode"}, true), QStringLiteral("query record=1 terms=\"ünïcode\""));
    row("query without terms", encodeQuery({}), QStringLiteral("query record=0 terms="));
    // The longest query the window ever sends: one term filling the message.
    const std::string longest(MaxMessage - QueryHeaderBytes - queryTermBytes(0), 'x');
    row("query filling a message", encodeQuery({longest}),
        QStringLiteral("query record=0 terms=%1").arg(inQuotes(longest)));

    // An id with its top bit set checks that all 64 bits cross and are printed unsigned.
    // 18364758544493064720 is 0xFEDCBA9876543210 in decimal.
    row("document", encodeDocument(0xFEDCBA9876543210ull), QStringLiteral("document 18364758544493064720 reading=0"));
    row("document read until its first hit", encodeDocument(3, Reading::UntilFirstHit),
        QStringLiteral("document 3 reading=1"));
    // A way of reading the reader does not know: it ends rather than guess.
    QTest::newRow("document read in an unknown way")
        << QByteArray::fromStdString(std::string(1, char(Type::Document)).append(8, '\0').append(1, '\2'))
        << QStringList{};

    // The snippet holds a multi-byte ellipsis, so the expected length is hit.text.size() in bytes,
    // not in characters.
    Answer hit;
    hit.id = 7;
    hit.status = Status::Hit;
    hit.placeKind = 1;
    hit.placeNumber = 3;
    hit.placeName = "Sheet 3";
    hit.hits = 2;
    hit.text = "…the second quarter…";
    row("hit with its place", encodeAnswer(hit),
        QStringLiteral("answer 7 status=0 place=1/3/\"Sheet 3\" hits=2 text=%1 bytes").arg(hit.text.size()));
    Answer early = hit;
    // The expected line prints HitsPending as -1. The row after it shows that no other negative
    // count is accepted.
    early.hits = HitsPending;
    row("hit whose count follows", encodeAnswer(early),
        QStringLiteral("answer 7 status=0 place=1/3/\"Sheet 3\" hits=-1 text=%1 bytes").arg(hit.text.size()));
    Answer negative = hit;
    negative.hits = -2;
    // Expects an empty list: the answer encodes, but no decoder takes a count of -2.
    QTest::newRow("hit with a negative count") << QByteArray::fromStdString(encodeAnswer(negative)) << QStringList{};
    // A pending count with Status::NoHit is also taken by no decoder. Within these rows, a pending
    // count goes only with a hit.
    Answer pendingMiss;
    pendingMiss.id = 9;
    pendingMiss.status = Status::NoHit;
    pendingMiss.hits = HitsPending;
    QTest::newRow("no hit whose count follows")
        << QByteArray::fromStdString(encodeAnswer(pendingMiss)) << QStringList{};
    // Fields left unset print as place -1/0/"" and hits 0. The text "encrypted" is the 9 bytes
    // expected.
    Answer notReadable;
    notReadable.id = 8;
    notReadable.status = Status::NotReadable;
    notReadable.text = "encrypted";
    row("not readable", encodeAnswer(notReadable),
        QStringLiteral("answer 8 status=2 place=-1/0/\"\" hits=0 text=9 bytes"));
    // A snippet or place name longer than an answer carries is cut, so the answer still fits.
    Answer oversized = hit;
    // With 100000 bytes of text and 5000 bytes of place name, the expected line shows the text cut
    // to 4096 bytes and the name to 1024.
    oversized.text.assign(100000, 'y');
    oversized.placeName.assign(5000, 'z');
    row("answer cut to fit", encodeAnswer(oversized),
        QStringLiteral("answer 7 status=0 place=1/3/%1 hits=2 text=4096 bytes").arg(inQuotes(std::string(1024, 'z'))));

    row("text", encodeText(9, "Page one\nline two"), QStringLiteral("text 9 \"Page one\nline two\""));
    // A piece of exactly TextPieceBytes must still be accepted by the text decoder.
    const std::string fullPiece(TextPieceBytes, 't');
    row("text of a whole piece", encodeText(9, fullPiece), QStringLiteral("text 9 %1").arg(inQuotes(fullPiece)));
    row("end, whole", encodeTextEnd(9, true), QStringLiteral("end 9 whole=1"));
    row("end, not whole", encodeTextEnd(10, false), QStringLiteral("end 10 whole=0"));

    row("refused", refusedMessage(41, "socket"), QStringLiteral("refused 41 \"socket\""));
    // A null name is accepted and arrives as an empty name.
    row("refused without a name", refusedMessage(999, nullptr), QStringLiteral("refused 999 \"\""));
    row("refused, long name cut", refusedMessage(1, std::string(100, 'n').c_str()),
        QStringLiteral("refused 1 %1").arg(inQuotes(std::string(55, 'n'))));
}

// Each message is written by the side that sends it, crosses a real socket pair and is read by the
// other side's decoders; none but its own takes it, and no part of it is taken by any.
void TestContentCore::messagesCrossTheSocket()
{
    QFETCH(QByteArray, message);
    QFETCH(QStringList, expected);
    // Every row must fit in one message. Otherwise the send and the single receive below could not
    // carry it whole.
    QVERIFY(message.size() <= qsizetype(MaxMessage));

    SocketPair pair;
    QVERIFY(pair.window >= 0);
    QVERIFY(sendMessage(pair.window, std::string_view(message.constData(), size_t(message.size()))));
    std::string received;
    // Starts at -2 so that the comparison below proves receiveMessage wrote -1 when no descriptor
    // came with the message.
    int fd = -2;
    // The receive must return every byte that was sent, in one call.
    QCOMPARE(receiveMessage(pair.reader, received, &fd), ssize_t(message.size()));
    QCOMPARE(fd, -1);
    QCOMPARE(describe(received), expected);

    // A message cut anywhere is refused by every decoder, never read as a shorter one.
    for (size_t length = 0; length < received.size(); length += std::max<size_t>(1, received.size() / 97))
        QVERIFY2(describe(std::string_view(received).substr(0, length)).isEmpty(), qPrintable(QString::number(length)));
    // So is one with bytes after its end.
    QVERIFY(describe(received + '\0').isEmpty());
}

void TestContentCore::documentCarriesItsDescriptor()
{
    // The temporary file is removed when the test ends, and its handle stays valid until then.
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write("contents");
    // Without the flush the bytes could still sit in the QFile buffer, and pread through the
    // received descriptor would read fewer than 8.
    file.flush();

    SocketPair pair;
    // The file's descriptor travels with the document message. The id 5 and the default reading
    // must arrive unchanged.
    QVERIFY(sendMessage(pair.window, encodeDocument(5), int(file.handle())));
    std::string received;
    // Starts at -1, so fd >= 0 below shows that a descriptor did arrive.
    int fd = -1;
    QVERIFY(receiveMessage(pair.reader, received, &fd) > 0);
    QCOMPARE(describe(received), QStringList{QStringLiteral("document 5 reading=0")});
    QVERIFY(fd >= 0);
    // The received descriptor has a new number that refers to the same open file, and it must
    // carry close-on-exec. The test owns it, hence the close at the end.
    QVERIFY(fd != file.handle());
    QVERIFY(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    char bytes[8] = {};
    // pread reads at offset 0 whatever the file position is; after the write, that position is at
    // the end.
    QCOMPARE(pread(fd, bytes, sizeof bytes, 0), ssize_t(8));
    QCOMPARE(QByteArray(bytes, 8), QByteArray("contents"));
    close(fd);
}

// Each row gives validity for a whole text, validity as the first of several pieces, and the code
// points decodeUtf8 reads.
void TestContentCore::utf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("validAsFirstPiece"); // cut at its end by the piece
    QTest::addColumn<QString>("decoded");

    QTest::newRow("ascii") << QByteArray("abc") << true << true << "61 62 63";
    // é, € and 😀 take two, three and four bytes, so each length of sequence is read once.
    QTest::newRow("two to four bytes") << QByteArray("é€😀") << true << true << "E9 20AC 1F600";
    QTest::newRow("largest code point") << QByteArray("\xF4\x8F\xBF\xBF") << true << true << "10FFFF";
    QTest::newRow("empty") << QByteArray() << true << true << "";
    QTest::newRow("stray continuation") << QByteArray("a\x80"
                                                      "b")
                                        << false << false << "61 FFFD 62";
    // Each byte of a rejected sequence becomes its own U+FFFD, so the number of FFFDs equals the
    // number of bytes, as in the rows that follow.
    QTest::newRow("overlong two bytes") << QByteArray("\xC0\xAF") << false << false << "FFFD FFFD";
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << false << false << "FFFD FFFD FFFD";
    QTest::newRow("overlong four bytes") << QByteArray("\xF0\x80\x80\xAF") << false << false << "FFFD FFFD FFFD FFFD";
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false << false << "FFFD FFFD FFFD";
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false << false << "FFFD FFFD FFFD FFFD";
    QTest::newRow("never a lead byte") << QByteArray("\xFF"
                                                     "a")
                                       << false << false << "FFFD 61";
    // The ASCII byte after a lone lead byte is still read as itself, not swallowed into the broken
    // sequence.
    QTest::newRow("lead byte, then ascii") << QByteArray("\xC3"
                                                         "a")
                                           << false << false << "FFFD 61";
    // A sequence cut at the end counts as valid in the first-piece mode, since the next piece may
    // complete it. The surrogate and overlong rows below stay invalid, because their bytes so far
    // already rule out any completion.
    QTest::newRow("cut by the end") << QByteArray("a\xE2\x82") << false << true << "61 FFFD FFFD";
    QTest::newRow("only a lead byte at the end") << QByteArray("a\xF0") << false << true << "61 FFFD";
    QTest::newRow("cut surrogate at the end") << QByteArray("a\xED\xA0") << false << false << "61 FFFD FFFD";
    QTest::newRow("cut overlong at the end") << QByteArray("a\xE0\x80") << false << false << "61 FFFD FFFD";
    QTest::newRow("cut, then more text") << QByteArray("\xE2\x82"
                                                       "a")
                                         << false << false << "FFFD FFFD 61";
}

// isValidUtf8 with true is the first-piece mode the third column describes.
void TestContentCore::utf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(bool, validAsFirstPiece);
    QFETCH(QString, decoded);
    const std::string_view s(bytes.constData(), size_t(bytes.size()));
    QCOMPARE(isValidUtf8(s), valid);
    QCOMPARE(isValidUtf8(s, true), validAsFirstPiece);
    QCOMPARE(codePoints(s), decoded);
    // Writing what was read gives the text back when it was valid.
    std::string written;
    for (size_t i = 0; i < s.size();)
        appendUtf8(written, decodeUtf8(s, i));
    if (valid)
        QCOMPARE(written, std::string(s));
    QVERIFY(isValidUtf8(written));
}

// Every character folds as the Unicode data says: where the full folding is one character it is
// the simple folding Qt's tables hold, and a character Qt folds is folded here too. A table built from
// another Unicode version or a lookup that misses a block shows here.
void TestContentCore::foldingAgreesWithUnicodeData()
{
    // Walks every code point, skipping the surrogate range because it cannot appear in valid
    // UTF-8.
    int multiCharacter = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::string folded;
        appendCaseFolded(c, folded);
        std::vector<char32_t> codes;
        for (size_t i = 0; i < folded.size();)
            codes.push_back(decodeUtf8(folded, i));
        // QChar::toCaseFolded yields the simple folding, always one code point, so only
        // single-character folds are compared with it.
        const char32_t simple = QChar::toCaseFolded(c);
        if (codes.size() == 1) {
            if (codes.front() != simple)
                QFAIL(qPrintable(QStringLiteral("U+%1 folds to U+%2, Qt to U+%3")
                                     .arg(uint(c), 4, 16, QLatin1Char('0'))
                                     .arg(uint(codes.front()), 4, 16, QLatin1Char('0'))
                                     .arg(uint(simple), 4, 16, QLatin1Char('0'))));
        } else {
            // Counts folds longer than one character. The check below also rejects a fold that
            // produced no character at all.
            ++multiCharacter;
            QVERIFY2(codes.size() > 1, qPrintable(QString::number(uint(c), 16)));
        }
    }
    // CaseFolding.txt has about a hundred full foldings longer than one character (ß, ﬁ, İ ...).
    QVERIFY(multiCharacter > 90);
    // ß becomes ss, ﬁ becomes fi, and İ becomes i followed by U+0307, whose UTF-8 is CC 87.
    QCOMPARE(caseFoldedUtf16(u"Straße ﬁle İ K"), std::string("strasse file i\xCC\x87 k"));
}

// The query splits words where Qt's notion of a blank does, for every character of the basic plane.
void TestContentCore::querySeparatorsAreUnicodeBlanks()
{
    // Starts at 1, skipping NUL. The quote is skipped because it would open a phrase, and
    // surrogates because appendUtf8 cannot encode them on their own. A character splits when
    // "left", the character and "right" parse into two terms.
    for (char32_t c = 1; c < 0x10000; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || c == '"')
            continue;
        std::string text = "left";
        appendUtf8(text, c);
        text += "right";
        const bool split = parseContentQuery(text).terms.size() == 2;
        if (split != QChar::isSpace(c))
            QFAIL(qPrintable(QStringLiteral("U+%1 splits: %2").arg(uint(c), 4, 16, QLatin1Char('0')).arg(split)));
    }
}

// A reader of pages ('|' between them) that looks at done() before each page and after its
// beginning, as the readers do, and stops there.
void TestContentCore::matcherStopsAtTheFirstHit_data()
{
    // Each expected line gives the pages read, whether every term was found, whether a count is
    // pending, and the hits. In "hit on the first page", reading stops after page 1, so the count
    // stays pending.
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<QString>("expected");
    QTest::newRow("hit on the first page")
        << "x|y x|x" << QStringList{"x"} << true << "read 1 found 1 pending 1 hits 1";
    // Read whole, every page holding x is a hit: three pages give hits 3, with nothing pending.
    QTest::newRow("read whole") << "x|y x|x" << QStringList{"x"} << false << "read 3 found 1 pending 0 hits 3";
    QTest::newRow("hit on the last page") << "a|b|x" << QStringList{"x"} << true << "read 3 found 1 pending 0 hits 1";
    // Pages 1 and 2 each hold one word, and page 3 holds both. Reading stops there with one hit,
    // pending because page 4 is unread.
    QTest::newRow("words spread: read on to a page holding both")
        << "x|y|x y|x y" << QStringList{"x", "y"} << true << "read 3 found 1 pending 1 hits 1";
    QTest::newRow("words spread, read whole")
        << "x|y|x y" << QStringList{"x", "y"} << false << "read 3 found 1 pending 0 hits 1";
    QTest::newRow("no hit") << "a|b" << QStringList{"x"} << true << "read 2 found 0 pending 0 hits 0";
    // Only page 2 has the two words next to each other, so it is the first hit.
    QTest::newRow("phrase on the second page") << "second|second quarter|quarter" << QStringList{"second quarter"}
                                               << true << "read 2 found 1 pending 1 hits 1";
}

// The terms go to WordMatcher as plain lowercase strings, without going through parseContentQuery.
void TestContentCore::matcherStopsAtTheFirstHit()
{
    QFETCH(QString, pages);
    QFETCH(QStringList, terms);
    QFETCH(bool, stop);
    QFETCH(QString, expected);
    std::vector<std::string> folded;
    for (const QString &term : terms)
        folded.push_back(term.toStdString());
    WordMatcher matcher(folded);
    matcher.setStopAtFirstHit(stop);
    // Both rounds must give the same line. That shows reset() clears the counts while the stop
    // rule set once survives it.
    for (int round = 0; round < 2; ++round) { // a second document starts afresh with the same rule
        matcher.reset();
        int read = 0;
        const QStringList texts = pages.split(QLatin1Char('|'));
        // done() is checked before each page and again after beginPlace, so a matcher that stops
        // on entering a place gets no text. Pages are numbered from 1.
        for (qsizetype i = 0; i < texts.size() && !matcher.done(); ++i) {
            matcher.beginPlace(PlaceKind::Page, int(i + 1), {});
            if (matcher.done())
                break;
            matcher.text(texts[i].toStdString());
            matcher.endParagraph();
            ++read;
        }
        // finish() comes after the last page and before the results are read.
        matcher.finish();
        QCOMPARE(QStringLiteral("read %1 found %2 pending %3 hits %4")
                     .arg(read)
                     .arg(int(matcher.allFound()))
                     .arg(int(matcher.countPending()))
                     .arg(matcher.hits()),
                 expected);
    }
}

// The document: places separated by '|' (none: one place for the whole), paragraphs by '\n'. The
// query is matched in the window's process and, through the query message, as the reader decodes
// it: both must agree.
void TestContentCore::matching_data()
{
    // A hits value of -1 means allFound() was false. An empty snippet means the snippet is not
    // checked.
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("exactAccents");
    QTest::addColumn<int>("hits"); // -1: not listed
    QTest::addColumn<QString>("snippet");
    const auto row = [](const char *name, const QString &document, const QString &query, bool exact, int hits,
                        const QString &snippet = {}) {
        QTest::newRow(name) << document << query << exact << hits << snippet;
    };
    // u followed by U+0308 is ü written in decomposed form.
    const QString combiningDiaeresis = QStringLiteral("Mu\u0308ller");
    // A word typed without accents matches with or without them; one typed with them only those.
    row("resume finds résumé", "Her résumé", "resume", false, 1, "Her résumé");
    row("resume finds resume", "a resume", "RESUME", false, 1);
    row("résumé misses resume", "a resume", "résumé", false, -1);
    row("résumé finds résumé", "a RÉSUMÉ", "résumé", false, 1);
    row("Muller finds Müller", "Herr Müller", "Muller", false, 1);
    row("Muller finds u and a combining diaeresis", combiningDiaeresis, "Muller", false, 1);
    row("Müller finds u and a combining diaeresis", combiningDiaeresis, "Müller", false, 1);
    row("Sao Paulo finds São Paulo", "São Paulo", "Sao Paulo", false, 1);
    row("naive finds naïve", "naïve", "naive", false, 1);
    row("dröge is not Droge", "Droge", "dröge", false, -1);
    row("per word: one accented, one not", "dröge Sao", "dröge são", false, -1);
    row("per word: the plain one still free", "dröge São", "dröge sao", false, 1);
    row("phrase without accents", "in São Paulo today", "\"sao paulo\"", false, 1);
    row("phrase with an accent matches exactly", "in Sao Paulo today", "\"São Paulo\"", false, -1);
    row("phrase with an accent, decomposed text", "in Sa\u0303o Paulo", "\"São Paulo\"", false, 1);
    // The text has the circumflex before the dot below. The query's ệ decomposes with the dot
    // below first, so the marks match only after canonical reordering.
    row("marks in another order are the same letter", "Vie\u0302\u0323t", "việt", false, 1);
    // Exact accents: every word only with the accents typed; canonical equivalents still match.
    row("exact: resume misses résumé", "Her résumé", "resume", true, -1);
    row("exact: résumé finds résumé", "Her résumé", "résumé", true, 1);
    // "caf" matching café shows that words match as prefixes. "cafe" fails in exact mode because é
    // is not e.
    row("exact: cafe is not the start of café", "un café", "cafe", true, -1);
    row("exact: caf is", "un café", "caf", true, 1);
    row("exact: Müller finds a combining diaeresis", combiningDiaeresis, "Müller", true, 1);
    row("exact: plain words still match plain text", "a resume", "resume", true, 1);
    // Letters that are not a base letter and a mark stay themselves.
    row("sharp s still matches SS", "STRASSE", "straße", false, 1);
    row("ø is not o", "Bjorn", "Bjørn", false, -1);
    row("o is not ø", "Bjørn", "Bjorn", false, -1);
    row("ł is not l", "Łódź", "lodz", false, -1);
    row("ł with its accents dropped", "Łódź", "łodz", false, 1);
    row("æ is not ae", "Cæsar", "caesar", false, -1);
    row("đ is not d", "đak", "dak", false, -1);
    row("a kana's voicing mark stays", "が", "か", false, -1);
    row("voiced kana, decomposed", "か\u3099", "が", false, 1);
    // OR and NOT.
    row("either of two", "the forecast", "budget OR forecast", false, 1);
    row("neither of two", "the plan", "budget OR forecast", false, -1);
    row("exclusion", "report draft", "report -draft", false, -1);
    row("exclusion absent", "report final", "report -draft", false, 1);
    row("exclusion of a phrase", "report, first draft", "report -\"first draft\"", false, -1);
    row("exclusion of a phrase absent", "report, first version draft", "report -\"first draft\"", false, 1);
    row("exclusion only in another sheet", "report|draft", "report -draft", false, -1);
    row("exclusion only in a header paragraph", "draft\nreport", "report -draft", false, -1);
    row("the whole example", "report\nsecond quarter", "report -draft \"second quarter\" OR Q2", false, 1);
    row("the whole example, other alternative", "report Q2", "report -draft \"second quarter\" OR Q2", false, 1);
    row("the whole example, excluded", "report Q2 draft", "report -draft \"second quarter\" OR Q2", false, -1);
    row("the whole example, no alternative", "report second", "report -draft \"second quarter\" OR Q2", false, -1);
    row("excluded alternatives", "report sketch", "report -draft OR sketch", false, -1);
    // Only upper-case OR between two words is an operator. Here "or" is a plain word that the text
    // must hold.
    row("or in small letters is a word", "a or b", "x or", false, -1);
    row("lone OR at the end is a word", "Q OR", "Q OR", false, 1);
    row("lone minus is a word", "a - b", "a -", false, 1);
    row("quoted OR is a word", "x", "x \"OR\" y", false, -1);
    // An excluded word with an accent excludes only accented text. An excluded plain word also
    // covers its accented forms.
    row("excluded accent is exact", "report resume", "report -résumé", false, 1);
    row("excluded plain word covers accents", "report résumé", "report -resume", false, -1);
    // Hits: places where the whole query holds; the snippet from the first of them.
    row("hits count places holding the query", "budget|forecast|budget plan|plan", "budget OR forecast", false, 3,
        "budget");
    row("snippet from the first place holding every word", "x one|y two|x y three", "x y", false, 1, "x y three");
    // The document holds both words, so allFound is true, but no single place holds both, giving 0
    // hits. The snippet then comes from the first place holding a word.
    row("spread words: one hit, snippet from the first", "x one|y two", "x y", false, 0, "x one");
}

void TestContentCore::matching()
{
    QFETCH(QString, document);
    QFETCH(QString, query);
    QFETCH(bool, exactAccents);
    QFETCH(int, hits);
    QFETCH(QString, snippet);
    // The reader side gets only the terms, through encodeQuery and decodeQuery. Whatever
    // exactAccents changes must therefore be carried in the terms, or the two matchers would
    // disagree.
    const ContentQuery parsed = parseContentQuery(query.toStdString(), exactAccents);
    QVERIFY(!parsed.isEmpty());
    std::vector<std::string> decoded;
    bool record = false;
    QVERIFY(extractprotocol::decodeQuery(extractprotocol::encodeQuery(parsed.terms), decoded, record));
    WordMatcher window(parsed.terms);
    WordMatcher reader(decoded);
    // Both matchers get the same text. A one-place document has no beginPlace call, so it is
    // matched as a single place.
    for (WordMatcher *matcher : {&window, &reader}) {
        const QStringList places = document.split(QLatin1Char('|'));
        for (qsizetype p = 0; p < places.size() && !matcher->done(); ++p) {
            if (places.size() > 1)
                matcher->beginPlace(PlaceKind::Sheet, int(p + 1), "sheet");
            for (const QString &paragraph : places[p].split(QLatin1Char('\n'))) {
                matcher->text(paragraph.toStdString());
                matcher->endParagraph();
            }
        }
        matcher->finish();
        // Maps "not all found" to -1 so that it compares against the table's marker.
        QCOMPARE(matcher->allFound() ? matcher->hits() : -1, hits);
        if (!snippet.isEmpty())
            QCOMPARE(QString::fromStdString(matcher->snippet()), snippet);
    }
}

// The rows show that a term already implied by another term is dropped. "a OR a" and "caf café"
// each leave one term, while "cafes café" keeps two.
void TestContentCore::queryParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("terms");
    QTest::addColumn<bool>("onlyExclusions");
    QTest::newRow("only an exclusion") << "-draft" << 0 << true;
    QTest::newRow("only exclusions, one a phrase") << "-draft -\"first copy\"" << 0 << true;
    // Every alternative here is excluded, so no term remains and the query is only exclusions.
    QTest::newRow("excluded alternatives only") << "-draft OR sketch" << 0 << true;
    QTest::newRow("a lone minus is a word") << "-" << 1 << false;
    QTest::newRow("a lone OR is a word") << "OR" << 1 << false;
    QTest::newRow("OR between words") << "a OR b" << 2 << false;
    QTest::newRow("OR after OR is a word") << "a OR OR b" << 3 << false;
    QTest::newRow("repeated alternative") << "a OR a" << 1 << false;
    QTest::newRow("plain word inside an accented one") << "caf café" << 1 << false;
    QTest::newRow("plain word found with an accented one") << "café cafe" << 1 << false;
    QTest::newRow("accented word not found with a plain one") << "cafes café" << 2 << false;
}

void TestContentCore::queryParsing()
{
    QFETCH(QString, text);
    QFETCH(int, terms);
    QFETCH(bool, onlyExclusions);
    const ContentQuery query = parseContentQuery(text.toStdString());
    QCOMPARE(int(query.terms.size()), terms);
    QCOMPARE(query.onlyExclusions, onlyExclusions);
}

// Folding with accents dropped, against the text as Unicode decomposes it.
void TestContentCore::foldingDropsOnlyAccents_data()
{
    // Each row compares the folded, accent-dropped text with the expected decomposition.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dropped");
    QTest::newRow("Latin accents") << "ÀÉÎÕÜÇŠŽ àéîõüçšž"
                                   << "aeioucsz aeioucsz";
    QTest::newRow("combining marks") << "a\u0301e\u0308\u0323"
                                     << "ae";
    QTest::newRow("letters of their own") << "ØøŁłÆæĐđŒœÞþ"
                                          << "øøłłææđđœœþþ";
    // ᾳ folds to α followed by ι, so its iota subscript stays as a letter while the tonos on Ά
    // drops.
    QTest::newRow("Greek tonos, iota subscript folds to iota") << "Άᾳ"
                                                               << "ααι";
    QTest::newRow("Cyrillic й and ё are и and е with a mark") << "Йё"
                                                              << "ие";
    // The kana voicing mark stays, as U+3099 after decomposition. It is not dropped as an accent.
    QTest::newRow("kana voicing is no accent") << "が"
                                               << "か\u3099";
    QTest::newRow("Hangul syllable decomposes") << "한"
                                                << "\u1112\u1161\u11AB";
    QTest::newRow("sharp s, ligature") << "Straße ﬁ"
                                       << "strasse fi";
    // Dropping the lone mark leaves two blanks side by side, which become one.
    QTest::newRow("blanks around a lone accent are one") << "a \u0301 b"
                                                         << "a b";
}

void TestContentCore::foldingDropsOnlyAccents()
{
    QFETCH(QString, text);
    QFETCH(QString, dropped);
    // foldForMatching is static: it takes UTF-8 and returns UTF-8, here with accents dropped.
    QCOMPARE(QString::fromStdString(WordMatcher::foldForMatching(text.toStdString(), Accents::Dropped)), dropped);
}

// No QApplication object is created: the tests use only QtCore and plain sockets.
QTEST_APPLESS_MAIN(TestContentCore)
#include "tst_contentcore.moc"
