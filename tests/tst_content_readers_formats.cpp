// The readers of web pages, e-books, archives and mail in this process, without the reader program
// around them: files written by the programs that make them, character sets, the names of places
// inside containers, members that cannot be read, and hostile files that must end as an answer
// within the limits.
#include "testenv.h"

#include "contentfixtures.h"

#include "readdocument.h"
#include "contentcore/wordmatcher.h"

#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

using contentfixtures::writeFile;
using contentfixtures::writeZip;

namespace {

// Fixtures for these formats sit under the source tree's tests/data/formats.
QString formatsFixture(const QString &name)
{
    return QStringLiteral(ORVENDALE_SOURCE_DIR "/tests/data/formats/") + name;
}

// This Outcome keeps only the name of the hit's place, "-" when there is none.
struct Outcome {
    ReadResult result;
    bool found = false;
    std::string snippet;
    std::string place;
};

Outcome readFile(const QString &path, const QStringList &terms)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open test file");
    std::vector<std::string> folded;
    for (const QString &term : terms)
        folded.push_back(WordMatcher::foldForMatching(term.toStdString()));
    WordMatcher matcher(folded);
    const ReadResult result = readDocument(fd, matcher);
    close(fd);
    // A hit without a place reads "hit at -", the answer that web pages and mail expect.
    return {result, matcher.allFound(), matcher.snippet(), matcher.hitPlace() ? matcher.hitPlace()->name : "-"};
}

// "hit at PLACE", "no hit" or the reason.
QString outcomeText(const Outcome &o)
{
    switch (o.result.outcome) {
    case ReadOutcome::Read:
        return o.found ? QStringLiteral("hit at ") + QString::fromStdString(o.place) : QStringLiteral("no hit");
    case ReadOutcome::NotReadable: return QStringLiteral("not readable: ") + QString::fromStdString(o.result.reason);
    case ReadOutcome::Unrecognised: return QStringLiteral("unrecognised: ") + QString::fromStdString(o.result.reason);
    }
    return {};
}

// The header of a tar member, as tar writes it.
QByteArray tarHeader(const QByteArray &name, qint64 size)
{
    // Builds a ustar header of 512 bytes, with the name cut to 100 bytes and the size as 11 octal
    // digits. For example, 18 bytes give "00000000022".
    QByteArray header(512, '\0');
    header.replace(0, qMin<qsizetype>(name.size(), 100), name.left(100));
    header.replace(100, 7, "0000644");
    header.replace(108, 7, "0000000");
    header.replace(116, 7, "0000000");
    header.replace(124, 11, QByteArray::number(size, 8).rightJustified(11, '0'));
    header.replace(136, 11, "00000000000");
    // Type '0' marks a regular file.
    header[156] = '0';
    header.replace(257, 6, QByteArray("ustar\0", 6));
    header.replace(263, 2, "00");
    // The checksum is summed with its own field as eight blanks. It is then written as 6 octal
    // digits and a NUL, and the eighth byte stays a blank.
    header.replace(148, 8, "        ");
    unsigned sum = 0;
    for (const char c : header)
        sum += static_cast<unsigned char>(c);
    header.replace(148, 7, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0');
    return header;
}

// One member of a tar archive: its header, the content padded to 512 bytes.
QByteArray tarMember(const QByteArray &name, const QByteArray &content)
{
    QByteArray padded = content;
    // For 18 bytes this adds 494 zeros. The outer % 512 keeps content that is already a multiple
    // of 512, including none, from gaining a whole block.
    padded.append(QByteArray((512 - content.size() % 512) % 512, '\0'));
    return tarHeader(name, content.size()) + padded;
}

QByteArray tarEnd()
{
    // Two zero blocks end a tar archive.
    return QByteArray(1024, '\0');
}

// What gzip writes for bytes, followed by zeros more zero bytes (a bomb packs them about 1000:1).
QByteArray gzipped(const QByteArray &bytes, qint64 zeros = 0)
{
    z_stream stream{};
    // A window of 31 is 15 plus 16, which tells zlib to write a gzip wrapper at level 9.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    QByteArray out;
    char buffer[65536];
    // deflate is called until it leaves room in the 64 KiB buffer, so all output for this input is
    // appended before the next call.
    auto pump = [&](const char *data, size_t size, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        stream.avail_in = uInt(size);
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    pump(bytes.constData(), size_t(bytes.size()), Z_NO_FLUSH);
    // The zeros go in as 1 MiB blocks, the last one cut to what is left, so 256 MiB never sits in
    // memory unpacked.
    const QByteArray block(1 << 20, '\0');
    for (qint64 left = zeros; left > 0; left -= block.size())
        pump(block.constData(), size_t(qMin<qint64>(left, block.size())), Z_NO_FLUSH);
    // Finishing with no input writes the end of the stream and the gzip trailer.
    pump(nullptr, 0, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// The reports fixture's 7z written with LZMA, its coder's dictionary said to be 4 GiB.
QByteArray hugeDictionary7z()
{
    QFile file(formatsFixture("notes-lzma.7z"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read notes-lzma.7z");
    QByteArray bytes = file.readAll();
    // Coder flags (id of 3 bytes, with properties), the LZMA id 03 01 01, 5 bytes of properties.
    const qsizetype at = bytes.lastIndexOf(QByteArray("\x23\x03\x01\x01\x05", 5));
    if (at < 0)
        throw std::runtime_error("no LZMA coder in notes-lzma.7z");
    // Skips the matched bytes and the first property byte, then sets the four dictionary-size
    // bytes to all ones.
    bytes.replace(at + 6, 4, "\xFF\xFF\xFF\xFF");
    return bytes;
}

QByteArray zipOf(const QString &dir, const std::vector<std::pair<const char *, QByteArray>> &parts)
{
    const QString path = dir + QStringLiteral("/part.zip");
    writeZip(path, parts);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read part.zip");
    return file.readAll();
}

} // namespace

class TestContentReadersFormats : public QObject {
    Q_OBJECT
private slots:
    void fixtures_data();
    void fixtures();
    void outlookMessage_data();
    void outlookMessage();
    void webPages_data();
    void webPages();
    void hostile_data();
    void hostile();

private:
    QTemporaryDir m_dir;
};

void TestContentReadersFormats::fixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<QString>("outcome");
    // A web page has no places, so hits read "hit at -".
    QTest::newRow("web page") << "book.html" << QStringList{"quince jelly"} << "hit at -";
    QTest::newRow("web page title") << "book.html" << QStringList{"orchard"} << "hit at -";
    // A heading and the text after it are two paragraphs, so a phrase across them misses.
    QTest::newRow("web page: heading and text are two paragraphs")
        << "book.html" << QStringList{"quinces the"} << "no hit";
    for (const char *book : {"book.epub", "book-epub2.epub"}) {
        // The place is the chapter's title from the book's contents, not its file name.
        QTest::addRow("%s: chapter named by the contents", book) << book << QStringList{"damson"} << "hit at Plums";
        QTest::addRow("%s: first chapter", book) << book << QStringList{"quince jelly"} << "hit at Pears and Quinces";
        // Style sheets in the book are not searched.
        QTest::addRow("%s: style sheet is no text", book) << book << QStringList{"smallcaps"} << "no hit";
    }
    for (const char *archive : {"reports.zip", "reports.tar", "reports.tar.gz", "reports.tar.bz2", "reports.tar.xz",
                                "reports.tar.zst", "reports.7z"}) {
        // Each archive form holds the same members, and the place of a hit is the member's path as
        // stored.
        QTest::addRow("%s: document inside", archive)
            << archive << QStringList{"golden retriever"} << "hit at 2023/report.docx";
        QTest::addRow("%s: text inside", archive) << archive << QStringList{"plain notes"} << "hit at notes.txt";
        QTest::addRow("%s: words of two members", archive)
            << archive << QStringList{"plain", "quokka"} << "hit at 2023/report.docx";
        QTest::addRow("%s: missing word", archive) << archive << QStringList{"unicorn"} << "no hit";
    }
    // A place inside a container inside another joins their names with ": ".
    QTest::newRow("zip in a zip") << "nested.zip" << QStringList{"quokka"} << "hit at reports.zip: 2023/report.docx";
    QTest::newRow("encrypted member passed over")
        << "mixed.zip" << QStringList{"plain notes"} << "hit at notes-utf8.txt";
    // The words are found in no readable member, so the encrypted one may hold them and the answer
    // names it. When a readable member holds them, as in the row before, the encrypted one is
    // passed over.
    QTest::newRow("words maybe in the encrypted member")
        << "mixed.zip" << QStringList{"quokka"} << "not readable: encrypted member secret-report.docx";
    QTest::newRow("mail: quoted-printable Latin-1 text")
        << "message.eml" << QStringList{"straße", "pflaumenmus"} << "hit at -";
    QTest::newRow("mail: base64 HTML part") << "message.eml" << QStringList{"quince jelly"} << "hit at -";
    QTest::newRow("mail: script of the HTML part") << "message.eml" << QStringList{"hiddenscriptword"} << "no hit";
    QTest::newRow("mail: encoded subject") << "message.eml" << QStringList{"ernte für die küche"} << "hit at -";
    // Names and addresses from the headers count as the message's text.
    QTest::newRow("mail: addresses") << "message.eml" << QStringList{"hedda blom", "ivo@example.org", "orchard team"}
                                     << "hit at -";
    QTest::newRow("mail: date") << "message.eml" << QStringList{"03 oct 2023"} << "hit at -";
    QTest::newRow("mail: attached document")
        << "message.eml" << QStringList{"quokka"} << "hit at attachment report.docx";
    QTest::newRow("mail: document in an attached archive")
        << "message.eml" << QStringList{"plain notes"} << "hit at attachment reports.zip: notes.txt";
    QTest::newRow("mailbox: second message")
        << "mailbox.mbox" << QStringList{"cider barrels"} << "hit at message 2: From the cellar";
    QTest::newRow("mailbox: last message") << "mailbox.mbox" << QStringList{"damson"} << "hit at message 3: Last frost";
    QTest::newRow("mailbox: quoted From line")
        << "mailbox.mbox" << QStringList{"from here on"} << "hit at message 2: From the cellar";
}

void TestContentReadersFormats::fixtures()
{
    QFETCH(QString, file);
    QFETCH(QStringList, terms);
    QFETCH(QString, outcome);
    QCOMPARE(outcomeText(readFile(formatsFixture(file), terms)), outcome);
}

void TestContentReadersFormats::outlookMessage_data()
{
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("subject") << QStringList{"quarterly orchard"} << "hit at -";
    QTest::newRow("sender and recipient") << QStringList{"hedda blom <hedda@example.org>", "ivo marsh"} << "hit at -";
    QTest::newRow("body") << QStringList{"pear harvest"} << "hit at -";
    QTest::newRow("attachment") << QStringList{"quokka"} << "hit at attachment report.docx";
    QTest::newRow("missing word") << QStringList{"unicorn"} << "no hit";
}

void TestContentReadersFormats::outlookMessage()
{
    QFETCH(QStringList, terms);
    QFETCH(QString, outcome);
    QCOMPARE(outcomeText(readFile(formatsFixture(QStringLiteral("message.msg")), terms)), outcome);
}

void TestContentReadersFormats::webPages_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<bool>("found");
    const QByteArray page = "<!DOCTYPE html><html><head><title>t</title></head><body>";
    // Named, decimal and hex entities all decode, and &nbsp; is a blank, so the phrase is found.
    QTest::newRow("entities") << page + "<p>caf&eacute; &amp; cr&#232;me&nbsp;br&ucirc;l&#xE9;e</p>"
                              << QStringList{"café & crème brûlée"} << true;
    QTest::newRow("script is no text") << page + "<script>var hiddenword = 1;</script><p>x</p>"
                                       << QStringList{"hiddenword"} << false;
    QTest::newRow("style is no text") << page + "<style>.hiddenword{}</style>x" << QStringList{"hiddenword"} << false;
    QTest::newRow("inline elements join a word")
        << page + "<p>mar<b>mala</b>de</p>" << QStringList{"marmalade"} << true;
    QTest::newRow("cells are apart") << page + "<table><tr><td>one</td><td>two</td></tr></table>"
                                     << QStringList{"onetwo"} << false;
    // The declared charset decides how the bytes after it are read.
    QTest::newRow("meta charset") << QByteArray(
        "<html><head><meta charset=\"windows-1251\"></head><body>\xCF\xF0\xE8\xE2\xE5\xF2")
                                  << QStringList{"привет"} << true;
    QTest::newRow("http-equiv") << QByteArray("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                              "charset=ISO-8859-15\"></head><body>\xA4uro")
                                << QStringList{"€uro"} << true;
    // HTML's rules read the label iso-8859-1 as windows-1252, so bytes 0x80 to 0x9F read as that
    // code page's letters.
    QTest::newRow("latin-1 is read as Windows-1252")
        << QByteArray("<html><head><meta charset=iso-8859-1></head><body>\x93quoted\x94") << QStringList{"“quoted”"}
        << true;
    QTest::newRow("undeclared UTF-8") << page + "Straße" << QStringList{"strasse"} << true;
    QTest::newRow("undeclared and not UTF-8") << page
                                                     + "Stra\xDF"
                                                       "e caf\xE9"
                                              << QStringList{"straße", "café"} << true;
    // The 24 UTF-16 units of the markup are 48 bytes; the literal's closing NUL is left out, and
    // the byte order mark decides the encoding.
    QTest::newRow("byte order mark") << QByteArray("\xFF\xFE", 2)
                                            + QByteArray(reinterpret_cast<const char *>(u"<html><body>Grüße</body>"),
                                                         48)
                                     << QStringList{"grüße"} << true;
    // The XML declaration's encoding is followed, as a meta charset is in HTML.
    QTest::newRow("XHTML") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<html "
                                         "xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>gr\xFC\xDF"
                                         "e</p></body></html>")
                           << QStringList{"grüße"} << true;
    QTest::newRow("comment first") << QByteArray("<!-- made by hand -->\n<html><body>quokka</body></html>")
                                   << QStringList{"quokka"} << true;
    // An entity declared by the page itself is not expanded, so its text is never searched.
    QTest::newRow("no entity of the page's own")
        << QByteArray("<!DOCTYPE html [<!ENTITY e \"expanded\">]><html><body>&e;</body></html>")
        << QStringList{"expanded"} << false;
}

void TestContentReadersFormats::webPages()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, terms);
    QFETCH(bool, found);
    const QString path = m_dir.filePath(QStringLiteral("page.html"));
    writeFile(path, bytes);
    QCOMPARE(outcomeText(readFile(path, terms)), found ? QStringLiteral("hit at -") : QStringLiteral("no hit"));
}

void TestContentReadersFormats::hostile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<QString>("outcome");
    const QByteArray notes = "apricot and banana";
    // 64 MiB of blanks in one member pack far beyond 100:1, and the words sought are not found
    // before it.
    QTest::newRow("zip bomb") << zipOf(m_dir.path(), {{"notes.txt", notes + QByteArray(64 << 20, ' ')}})
                              << QStringList{"unicorn"} << "not readable: a member packed more than 100:1 (a bomb?)";
    // The header announces a member "zeros" of 256 MiB, and the stream carries that many zeros
    // plus 1024 more for the two blocks that end the archive. 256 MiB is a multiple of 512, so it
    // needs no padding.
    QTest::newRow("tar bomb") << gzipped(tarMember("notes.txt", notes) + tarHeader("zeros", 256 << 20),
                                         (256 << 20) + 1024)
                              << QStringList{"unicorn"} << "not readable: a member packed more than 100:1 (a bomb?)";
    // A plain gzip of the notes with 256 MiB of zeros after them, with no tar inside.
    QTest::newRow("packed bomb") << gzipped(notes, 256 << 20) << QStringList{"unicorn"}
                                 << "not readable: a member packed more than 100:1 (a bomb?)";
    // Member names with "../" and a leading "/" are kept as stored in the place, and the first
    // member's name is the hit's place.
    QTest::newRow("paths outside") << tarMember("../../escape.txt", notes) + tarMember("/etc/absolute.txt", "quokka")
                                          + tarEnd()
                                   << QStringList{"banana", "quokka"} << "hit at ../../escape.txt";
    QByteArray many;
    // i runs from 0 to 10,000 inclusive, making 10,001 empty members, one more than the count in
    // the reason.
    for (int i = 0; i <= 10000; ++i)
        many += tarMember("m" + QByteArray::number(i), QByteArray());
    QTest::newRow("too many members") << many + tarEnd() << QStringList{"unicorn"}
                                      << "not readable: more than 10,000 members";
    QByteArray nested = zipOf(m_dir.path(), {{"notes.txt", notes}});
    // Wraps the zip twice, so the result is three zips deep; one more wrap in the row after makes
    // four and is refused.
    for (int depth = 1; depth < 3; ++depth)
        nested = zipOf(m_dir.path(), {{"inner.zip", nested}});
    QTest::newRow("three deep") << nested << QStringList{"apricot"} << "hit at inner.zip: inner.zip: notes.txt";
    QTest::newRow("four deep") << zipOf(m_dir.path(), {{"inner.zip", nested}}) << QStringList{"apricot"}
                               << "not readable: containers nested more than 3 deep";
    // The announced dictionary of about 4 GiB makes the archive damaged.
    QTest::newRow("7z with a huge dictionary")
        << hugeDictionary7z() << QStringList{"apricot"} << "not readable: damaged";
    QTest::newRow("a million nested elements")
        << "<html><body>" + QByteArray("<div>").repeated(1000000) + "quokka" << QStringList{"quokka"} << "hit at -";
    QByteArray deep = "From: a@example.org\nSubject: deep\nMIME-Version: 1.0\n";
    // Each level declares a boundary and opens its first part with it, so the plain part lies
    // 10,000 multiparts deep.
    for (int i = 0; i < 10000; ++i)
        deep += "Content-Type: multipart/mixed; boundary=b" + QByteArray::number(i) + "\n\n--b" + QByteArray::number(i)
                + "\n";
    deep += "Content-Type: text/plain\n\nquokka\n";
    QTest::newRow("10,000 nested multiparts")
        << deep << QStringList{"quokka"} << "not readable: parts nested too deeply";
    // Headers read before the nesting is refused still answer a search, so a word in the subject
    // is a hit.
    QTest::newRow("10,000 nested multiparts, words in the headers") << deep << QStringList{"deep"} << "hit at -";
    // The boundary is never closed after 100,000 lines, yet the part's text is read.
    QTest::newRow("a boundary that never ends")
        << "From: a@example.org\nSubject: open\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=open\n\n"
           "--open\nContent-Type: text/plain\n\n"
               + QByteArray("quokka and more lines\n").repeated(100000)
        << QStringList{"quokka"} << "hit at -";
    // The first 40 bytes of the gzip stream are kept, ending it early.
    QTest::newRow("damaged archive") << gzipped(tarMember("notes.txt", notes)).left(40) << QStringList{"apricot"}
                                     << "not readable: damaged";
}

void TestContentReadersFormats::hostile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, terms);
    QFETCH(QString, outcome);
    // Every row writes the same file, so each one overwrites the last.
    const QString path = m_dir.filePath(QStringLiteral("hostile"));
    writeFile(path, bytes);
    QCOMPARE(outcomeText(readFile(path, terms)), outcome);
}

ORVENDALE_TEST_MAIN(TestContentReadersFormats)
#include "tst_content_readers_formats.moc"
