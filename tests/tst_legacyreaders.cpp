// The readers of the 97-2003 Office formats and of PDF, called directly with a recording sink:
// text and places of files saved by a real office suite, the reasons a file is not readable, and
// damaged or hostile files, which must end as "not readable" or a clean answer, never a crash or
// a hang.
#include "testenv.h"

#include "legacy/legacyoffice.h"
#include "notreadable.h"
#include "paragraphwriter.h"
#include "pdf/pagelines.h"
#include "pdf/pagetext.h"
#include "pdf/pdfreader.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One place a reader announced, or the leading place that gathers text sent before any beginPlace;
// kind holds the PlaceKind as an int so rows of test data can compare it with plain ints.
struct Place {
    int kind = -1; // -1: the whole document (formats without places)
    int number = 0;
    QString name;
    QStringList paragraphs;
};

// Keeps everything a reader hands over; done() once a chosen word has arrived.
class RecordingSink : public TextSink {
public:
    // An empty stopWord means the sink is never done, so the reader runs to the end of the file.
    explicit RecordingSink(QString stopWord = {})
        : m_stopWord(std::move(stopWord))
    {
        // Seeds the list with a kind -1 place, so places[0] is always the text that came before
        // any beginPlace. For the Word reader, which begins no place, that is the whole document;
        // every count of places in the tests includes it.
        places.append(Place{});
    }

    void beginPlace(PlaceKind kind, int number, std::string_view name) override
    {
        // QVERIFY2 returns from this method on failure, so the place is then not appended and
        // later checks also fail.
        QVERIFY2(m_open.isEmpty(), "a place begins inside a paragraph");
        places.append(Place{int(kind), number, QString::fromUtf8(name.data(), qsizetype(name.size())), {}});
    }
    void text(std::string_view utf8) override
    {
        // Readers must not send empty pieces; an empty piece fails the test here.
        QVERIFY(!utf8.empty());
        m_open += QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        // Only the paragraph still open is searched, so a stop word split across two paragraphs
        // never sets done. Once set, m_done stays true for the rest of the reading.
        if (!m_stopWord.isEmpty() && m_open.contains(m_stopWord))
            m_done = true;
    }
    void endParagraph() override
    {
        // Files the finished paragraph under the most recent place; places is never empty, because
        // of the place added in the constructor.
        places.last().paragraphs.append(m_open);
        m_open.clear();
    }
    bool done() const override { return m_done; }

    // Public so that Reading can copy it and tests can look at it after the reader returns.
    QList<Place> places;

private:
    QString m_stopWord;
    // The paragraph built so far from text() pieces; endParagraph() empties it.
    QString m_open;
    bool m_done = false;
};

// What one call of read() produced: the places collected, the reason from a NotReadable, if one
// was thrown, and whether the legacy reader took the file as its own.
struct Reading {
    QList<Place> places;
    // Empty unless the reader threw NotReadable; then it holds e.what(), such as "encrypted" or
    // "damaged".
    QString notReadable;
    // Only readLegacyOffice sets this; a PDF reading leaves it true.
    bool ours = true;

    // The places whose text contains the phrase.
    QList<Place> placesWith(const QString &phrase) const
    {
        QList<Place> found;
        // Paragraphs are joined with '\n', so a phrase without a newline matches inside one
        // paragraph only, never across two.
        for (const Place &place : places)
            if (place.paragraphs.join(QLatin1Char('\n')).contains(phrase))
                found.append(place);
        return found;
    }
};

// Hands the bytes to the PDF reader if they start with "%PDF", otherwise to the legacy Office
// reader, and records what the sink received. Only NotReadable is caught; any other exception
// leaves this function and fails the test.
Reading read(const QByteArray &bytes, const QString &stopWord = {})
{
    RecordingSink sink(stopWord);
    Reading reading;
    // The view borrows the bytes of the caller's QByteArray, which stays alive for the whole
    // reading.
    const std::string_view view(bytes.constData(), size_t(bytes.size()));
    try {
        if (bytes.startsWith("%PDF"))
            pdf::readPdf(view, sink);
        else
            reading.ours = legacy::readLegacyOffice(view, sink);
    } catch (const NotReadable &e) {
        reading.notReadable = QString::fromUtf8(e.what());
    }
    // Copied even after a NotReadable, so text sent before the failure stays visible to the test.
    reading.places = sink.places;
    return reading;
}

// Reads a file from tests/data/legacy under the source tree; qFatal stops the whole test run if it
// is absent, instead of letting every row fail one by one.
QByteArray fixture(const QString &name)
{
    // ORVENDALE_SOURCE_DIR is joined to the literal at compile time, so it has to be a string
    // literal.
    QFile file(QStringLiteral(ORVENDALE_SOURCE_DIR "/tests/data/legacy/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Reads four bytes at `at` as a little-endian unsigned value: for the bytes 01 02 00 00 it returns
// 0x201, that is 513. Each byte goes through uint8_t first, so a byte of 0x80 or above is not
// sign-extended into the higher bits.
uint32_t le32(const QByteArray &b, qsizetype at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16
           | uint32_t(uint8_t(b[at + 3])) << 24;
}

// The inverse of le32: writes the low byte first. For the value 513 it writes 01 02 00 00.
void setLe32(QByteArray &b, qsizetype at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(value >> (8 * i) & 0xFF);
}

// The compound file's sector n and its entry in the first sector of the allocation table.
qsizetype sectorOffset(uint32_t n)
{
    // Sector 0 starts right after the 512-byte header, so sector 3 starts at 512 + 3 * 512 = 2048;
    // the helpers assume 512-byte sectors.
    return 512 + qsizetype(n) * 512;
}
qsizetype fatEntry(const QByteArray &b, uint32_t n)
{
    // The header value at 0x4C gives the first sector of the allocation table, which holds one
    // 4-byte entry per sector. If that value is 1, the entry for sector 5 is at 1024 + 20 = 1044;
    // only the 128 sectors that table sector covers can be reached this way.
    return sectorOffset(le32(b, 0x4C)) + 4 * n;
}
// Offset of directory entry i (the directory's first sector holds entries 0..3).
qsizetype directoryEntry(const QByteArray &b, int i)
{
    // Each directory entry is 128 bytes long. With the directory in sector 1, entry 2 is at 1024 +
    // 256 = 1280; an i of 4 or more would land outside that first sector.
    return sectorOffset(le32(b, 0x30)) + 128 * i;
}

// The first place, aligned to `alignment`, where a stream starting with `head` lies.
qsizetype findStream(const QByteArray &b, const QByteArray &head, int alignment)
{
    // The search starts after the 512-byte header and checks only offsets that are multiples of
    // `alignment` counted from there, so a match in the middle of a sector is passed over. It
    // returns -1 when there is no match, and the callers check that the result is positive.
    for (qsizetype at = 512; at + head.size() <= b.size(); at += alignment)
        if (b.mid(at, head.size()) == head)
            return at;
    return -1;
}

// A PDF made of the given object bodies (object i + 1 is bodies[i]), with a correct table of
// object offsets, so the engine reads exactly what is written rather than repairing it.
QByteArray makePdf(const QList<QByteArray> &bodies)
{
    // The header "%PDF-1.4\n" is 9 bytes long, so object 1 always starts at offset 9.
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    // Each object's offset is recorded before the object is written, so offsets[i] is where "i+1 0
    // obj" begins.
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The section covers objects 0 to n; entry 0 is the free head that the table format requires,
    // so two bodies give "0 3".
    pdf += "xref\n0 " + QByteArray::number(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // /Root always names object 1, so bodies[0] has to be the catalog; startxref points at the
    // "xref" keyword recorded above.
    pdf += "trailer\n<< /Size " + QByteArray::number(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray pageContent(const QByteArray &word)
{
    // Draws one word with font F1 at 20,100; the text is not escaped, so the word must not contain
    // parentheses or backslashes.
    const QByteArray content = "BT /F1 12 Tf 20 100 Td (" + word + ") Tj ET";
    return "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

const QByteArray font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
// The page expects a fixed numbering: its parent is object 2, its content stream is object 4 and
// its font F1 is object 5. Every PDF built with it keeps that order.
const QByteArray pageBody
    = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>";
const QByteArray catalog = "<< /Type /Catalog /Pages 2 0 R >>";
const QByteArray onePage = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";

// /Length is the exact byte count of the content, so the stream ends right where "endstream"
// follows.
QByteArray stream(const QByteArray &content)
{
    return "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// One page drawn by the content given, with font F1 (and the objects after it) as given.
QByteArray onePagePdf(const QByteArray &content, const QList<QByteArray> &fontObjects = {font})
{
    // Lays out the objects as catalog 1, page tree 2, page 3, content 4 and fonts from 5 on, the
    // numbering that pageBody relies on.
    return makePdf(QList<QByteArray>{catalog, onePage, pageBody, stream(content)} + fontObjects);
}

// A Japanese font the file names but does not carry: the engine draws it with a font of its own.
const QList<QByteArray> cjkFont{
    "<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3 /Encoding /UniJIS-UCS2-H /DescendantFonts [6 0 R] >>",
    "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiMin-W3 /CIDSystemInfo << /Registry (Adobe) /Ordering "
    "(Japan1) /Supplement 2 >> /FontDescriptor 7 0 R >>",
    "<< /Type /FontDescriptor /FontName /HeiseiMin-W3 /Flags 6 /FontBBox [0 -141 1000 859] /ItalicAngle 0 /Ascent 859 "
    "/Descent -141 /CapHeight 709 /StemV 69 >>"};

// words.pdf encrypted by qpdf with the arguments of its --encrypt option.
QByteArray encryptedByQpdf(const QStringList &encryption)
{
    // The directory and out.pdf are removed when dir goes out of scope, which happens only after
    // the file has been read.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    const QString in = QStringLiteral(ORVENDALE_SOURCE_DIR "/tests/data/legacy/words.pdf");
    QProcess qpdf;
    // Following qpdf's --encrypt syntax, the list holds the user password, the owner password, the
    // key length and optional restrictions, and "--" ends them. An empty user password gives a
    // file that opens without one. --allow-weak-crypto lets qpdf write the RC4 and 40-bit rows.
    qpdf.start(QStringLiteral("qpdf"),
               QStringList{"--allow-weak-crypto", "--encrypt"} + encryption + QStringList{"--", in, out});
    // Waits up to 60 seconds. A timeout or a non-zero exit code stops the whole run, since the
    // data functions call this and the rows depend on it.
    if (!qpdf.waitForFinished(60000) || qpdf.exitCode() != 0)
        qFatal("qpdf failed (the test set-up installs it): %s", qpdf.readAllStandardError().constData());
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("qpdf wrote nothing");
    return file.readAll();
}

} // namespace

// Each slot with a _data partner runs once per row added there; the other slots run once.
class TestLegacyReaders : public QObject {
    Q_OBJECT
private slots:
    void textAndPlace_data();
    void textAndPlace();
    void paragraphsStayApart_data();
    void paragraphsStayApart();
    void pdfText_data();
    void pdfText();
    void notReadable_data();
    void notReadable();
    void stopsWhenTheAnswerIsSettled_data();
    void stopsWhenTheAnswerIsSettled();
    void pdfPageAfterTheAnswerIsNotRead();
    void otherCompoundFilesArePassedOver();
    void pageText_data();
    void pageText();
    void rightToLeftReadingOrder_data();
    void rightToLeftReadingOrder();
    void hostile_data();
    void hostile();
};

void TestLegacyReaders::textAndPlace_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<int>("kind"); // -1: no place
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");

    // -1 marks the leading place: words.doc is read into it whole, so its rows expect number 0 and
    // an empty name.
    const int none = -1, page = int(PlaceKind::Page), sheet = int(PlaceKind::Sheet), slide = int(PlaceKind::Slide);
    QTest::newRow("doc body") << "words.doc"
                              << "mentions quetzalplume and" << none << 0 << "";
    QTest::newRow("doc word bold in its middle") << "words.doc"
                                                 << "a bold middleword here" << none << 0 << "";
    QTest::newRow("doc footnote") << "words.doc"
                                  << "A footnote naming footnotewren." << none << 0 << "";
    QTest::newRow("doc header") << "words.doc"
                                << "Running head with headerlark" << none << 0 << "";
    QTest::newRow("doc non-ASCII") << "words.doc"
                                   << "Straße und ΣΊΣΥΦΟΣ stay" << none << 0 << "";
    QTest::newRow("doc optional hyphen dropped") << "words.doc"
                                                 << "long word transmogrification break" << none << 0 << "";
    QTest::newRow("doc second page") << "words.doc"
                                     << "marzipanvault" << none << 0 << "";
    QTest::newRow("xls first sheet") << "budget.xls"
                                     << "Straße" << sheet << 1 << "Summary";
    QTest::newRow("xls number") << "budget.xls"
                                << "42" << sheet << 1 << "Summary";
    QTest::newRow("xls non-ASCII") << "budget.xls"
                                   << "ΣΊΣΥΦΟΣ" << sheet << 1 << "Summary";
    QTest::newRow("xls second sheet") << "budget.xls"
                                      << "marzipanvault repairs" << sheet << 2 << "Budget";
    QTest::newRow("xls sheet name is text") << "budget.xls"
                                            << "Budget" << sheet << 2 << "Budget";
    QTest::newRow("xls decimal") << "budget.xls"
                                 << "1250.5" << sheet << 2 << "Budget";
    QTest::newRow("ppt title") << "slides.ppt"
                               << "Opening slide about quetzalplume" << slide << 1 << "";
    QTest::newRow("ppt notes belong to their slide") << "slides.ppt"
                                                     << "Speaker notes mention nightingalenote." << slide << 2 << "";
    QTest::newRow("ppt text box on slide 3") << "slides.ppt"
                                             << "A free text box holds marzipanvault" << slide << 3 << "";
    QTest::newRow("ppt non-ASCII") << "slides.ppt"
                                   << "Straße and ΣΊΣΥΦΟΣ" << slide << 3 << "";
    QTest::newRow("pdf first page") << "words.pdf"
                                    << "mentions quetzalplume and" << page << 1 << "";
    QTest::newRow("pdf second page") << "words.pdf"
                                     << "marzipanvault" << page << 2 << "";
    QTest::newRow("pdf hyphenated word joined") << "words.pdf"
                                                << "word transmogrification break" << page << 1 << "";
    QTest::newRow("pdf ligatures spelled out") << "words.pdf"
                                               << "firewood and flagstone" << page << 1 << "";
    QTest::newRow("pdf footnote") << "words.pdf"
                                  << "footnotewren" << page << 1 << "";
    QTest::newRow("pdf non-ASCII") << "words.pdf"
                                   << "Straße und ΣΊΣΥΦΟΣ" << page << 1 << "";
    QTest::newRow("pdf protected against changes only") << "protected.pdf"
                                                        << "marzipanvault" << page << 2 << "";
}

void TestLegacyReaders::textAndPlace()
{
    QFETCH(QString, file);
    QFETCH(QString, phrase);
    QFETCH(int, kind);
    QFETCH(int, number);
    QFETCH(QString, name);

    // The empty expected reason checks that the reader threw no NotReadable.
    const Reading reading = read(fixture(file));
    QCOMPARE(reading.notReadable, QString());
    const QList<Place> found = reading.placesWith(phrase);
    // Exactly one place may hold the phrase, so text read twice, or notes and footnotes filed
    // under a second place, fail this check.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].kind, kind);
    QCOMPARE(found[0].number, number);
    QCOMPARE(found[0].name, name);
}

void TestLegacyReaders::paragraphsStayApart_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("doc paragraphs") << "words.doc"
                                    << "A phrase split here ends with open"
                                    << "sesame on the next paragraph.";
    QTest::newRow("xls cells") << "budget.xls"
                               << "marzipanvault repairs"
                               << "1250.5";
    QTest::newRow("ppt paragraphs of one text box") << "slides.ppt"
                                                    << "A free text box holds marzipanvault"
                                                    << "Straße and ΣΊΣΥΦΟΣ";
}

// Neighbouring paragraphs arrive as paragraphs of their own, so a phrase never spans them.
void TestLegacyReaders::paragraphsStayApart()
{
    QFETCH(QString, file);
    QFETCH(QString, first);
    QFETCH(QString, second);
    const Reading reading = read(fixture(file));
    // Places are flattened in the order they arrived, so the paragraph right after `first` may
    // belong to the next place.
    QStringList all;
    for (const Place &place : reading.places)
        all += place.paragraphs;
    // The expected paragraphs must match whole paragraphs exactly, not parts of one; on failure
    // every paragraph is printed, joined with '|'.
    const qsizetype at = all.indexOf(first);
    QVERIFY2(at >= 0, qPrintable(all.join(QLatin1Char('|'))));
    // value() returns an empty string when `first` is the last paragraph, so the comparison fails
    // rather than reading past the end.
    QCOMPARE(all.value(at + 1), second);
}

void TestLegacyReaders::pdfText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QString>("absent"); // text that must not be read, if any
    QTest::newRow("font named, not embedded")
        << onePagePdf("BT /F1 12 Tf 20 100 Td (helveticaword) Tj ET") << "helveticaword"
        << "";
    QTest::newRow("japanese font named, not embedded")
        << onePagePdf("BT /F1 12 Tf 20 100 Td <65E5672C8A9E> Tj ET", cjkFont) << "日本語"
        << "";
    // The text layer a recogniser lays under a scanned page is drawn invisibly, and searched.
    // TeX's older fonts draw an accent as a glyph of its own over the letter (kerned back onto it).
    QTest::newRow("accent drawn on its letter")
        << onePagePdf("BT /F1 12 Tf 20 100 Td [(caf) (\\302) 333 (e au lait)] TJ ET") << "café au lait"
        << "";
    QTest::newRow("accent drawn after its letter")
        << onePagePdf("BT /F1 12 Tf 20 100 Td [(gar) (c) 500 (\\313) -167 (on)] TJ ET") << "garçon"
        << "";
    QTest::newRow("invisible text") << onePagePdf("BT 3 Tr /F1 12 Tf 20 100 Td (hiddenword) Tj ET") << "hiddenword"
                                    << "";
    QTest::newRow("text beside the page is not seen")
        << onePagePdf("BT /F1 12 Tf 20 100 Td (inside) Tj 400 0 Td (outside) Tj ET") << "inside"
        << "outside";
    const QString secondPage = QStringLiteral("The second page holds marzipanvault near its top.");
    QTest::newRow("qpdf aes-256, protected against changes only")
        << encryptedByQpdf({"", "owner", "256", "--modify=none", "--extract=n"}) << secondPage << "";
    QTest::newRow("qpdf rc4 128-bit, protected against changes only")
        << encryptedByQpdf({"", "owner", "128", "--use-aes=n", "--modify=none"}) << secondPage << "";
}

// Text that depends on the engine: fonts it must stand in for, and encryption it must undo.
void TestLegacyReaders::pdfText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, phrase);
    QFETCH(QString, absent);
    const Reading reading = read(bytes);
    QCOMPARE(reading.notReadable, QString());
    QStringList all;
    for (const Place &place : reading.places)
        all += place.paragraphs;
    // NFC joins a letter with a combining accent drawn after it, so "café" given as e plus an
    // accent still matches the precomposed phrase.
    const QString text = all.join(QLatin1Char('|')).normalized(QString::NormalizationForm_C);
    QVERIFY2(text.contains(phrase), qPrintable(text));
    if (!absent.isEmpty())
        QVERIFY2(!text.contains(absent), qPrintable(text));
}

void TestLegacyReaders::notReadable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    QTest::newRow("doc with password") << fixture("encrypted.doc") << "encrypted";
    QTest::newRow("pdf with password") << fixture("encrypted.pdf") << "encrypted";
    QTest::newRow("pdf of a scanned page") << fixture("scanned.pdf") << "no text (scanned?)";
    QTest::newRow("pdf of a drawing") << onePagePdf("0 0 m 100 100 l S") << "no text (scanned?)";
    QTest::newRow("pdf with password, by qpdf, aes-256") << encryptedByQpdf({"secret", "owner", "256"}) << "encrypted";
    QTest::newRow("pdf with password, by qpdf, rc4 40-bit")
        << encryptedByQpdf({"secret", "owner", "40"}) << "encrypted";

    // The flags of a Word file's header: fast-saved, encrypted, and an older version number.
    const QByteArray doc = fixture("words.doc");
    // The Word stream must begin on a sector boundary; the offsets below are counted from where
    // this match starts.
    const qsizetype fib = findStream(doc, QByteArray::fromHex("eca5"), 512);
    QVERIFY(fib > 0);
    QByteArray fastSaved = doc;
    // Sets bit 0x04 of the byte at fib + 0x0A and keeps the other bits, so only this one flag
    // changes.
    fastSaved[fib + 0x0A] = char(uint8_t(fastSaved[fib + 0x0A]) | 0x04);
    QTest::newRow("doc fast-saved") << fastSaved << "fast-saved";
    QByteArray flagged = doc;
    flagged[fib + 0x0B] = char(uint8_t(flagged[fib + 0x0B]) | 0x01);
    QTest::newRow("doc marked encrypted") << flagged << "encrypted";
    QByteArray word95 = doc;
    // The two bytes at fib + 2 become the little-endian value 0x0068.
    word95[fib + 2] = char(0x68);
    word95[fib + 3] = 0;
    QTest::newRow("doc of Word 95") << word95 << "Word 95 or older";

    // A workbook whose globals carry the record that announces encryption.
    const QByteArray xls = fixture("budget.xls");
    // Searched in steps of 64, the small-stream sector size, because a workbook this small may be
    // kept as a small stream rather than in whole sectors.
    const qsizetype bof = findStream(xls, QByteArray::fromHex("0908100000060500"), 64);
    QVERIFY(bof > 0);
    QByteArray encryptedXls = xls;
    // The match is 8 bytes long, but the record it begins takes 4 + 16 bytes, so the record after
    // it starts 20 bytes on. Its first two bytes are overwritten with the little-endian value
    // 0x2F.
    const qsizetype second = bof + 4 + 16; // the record after the workbook's BOF
    encryptedXls[second] = 0x2F;
    encryptedXls[second + 1] = 0;
    QTest::newRow("xls encrypted") << encryptedXls << "encrypted";
    QByteArray biff5 = xls;
    // Changes one byte inside the matched bytes, at bof + 5, so the reader sees a different
    // version in the same record.
    biff5[bof + 5] = 0x05;
    QTest::newRow("xls of Excel 95") << biff5 << "Excel 95 or older";

    // A presentation whose current-user record carries the token of an encrypted one.
    const QByteArray ppt = fixture("slides.ppt");
    // Searched anywhere in the file with no alignment; a positive result is required so that
    // replace() below has something to overwrite.
    const qsizetype token = ppt.indexOf(QByteArray::fromHex("5fc091e3"));
    QVERIFY(token > 0);
    QByteArray encryptedPpt = ppt;
    // Replaces exactly four bytes, so the file keeps its length and every offset in it stays
    // valid.
    encryptedPpt.replace(token, 4, QByteArray::fromHex("dfc4d1f3"));
    QTest::newRow("ppt encrypted") << encryptedPpt << "encrypted";
}

void TestLegacyReaders::notReadable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // The reason must match exactly, so the texts of NotReadable are part of what the readers
    // promise.
    QCOMPARE(read(bytes).notReadable, reason);
}

void TestLegacyReaders::stopsWhenTheAnswerIsSettled_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("pdf") << "words.pdf";
    QTest::newRow("xls") << "budget.xls";
    QTest::newRow("ppt") << "slides.ppt";
}

// The sink is satisfied by a word of the first place: the reader begins no further place.
void TestLegacyReaders::stopsWhenTheAnswerIsSettled()
{
    QFETCH(QString, file);
    // "quetzalplume" appears in the first place of each of these files, so the sink reports done
    // while that place is being read.
    const Reading reading = read(fixture(file), QStringLiteral("quetzalplume"));
    QCOMPARE(reading.notReadable, QString());
    // Two places mean the reader began no place after the first once done() turned true.
    QCOMPARE(reading.places.size(), 2); // the place before any place, and the first one
    QCOMPARE(reading.places.last().number, 1);
}

// An answer settled as a page begins (the first hit is answered once the next page begins): that
// page's text is never made, so nothing of it arrives.
void TestLegacyReaders::pdfPageAfterTheAnswerIsNotRead()
{
    class DoneAtSecondPage : public RecordingSink {
    public:
        // Becomes true the moment beginPlace adds page 2, since places[0] is the leading place and
        // places[1] is page 1.
        bool done() const override { return places.size() > 2; }
    } sink;
    const QByteArray bytes = fixture("words.pdf");
    // Called without read()'s try block, so a NotReadable thrown here fails the test.
    pdf::readPdf(std::string_view(bytes.constData(), size_t(bytes.size())), sink);
    // Page 2 is still begun, but no paragraph of it may arrive.
    QCOMPARE(sink.places.size(), 3); // before any place, page 1, page 2
    QCOMPARE(sink.places[2].number, 2);
    QVERIFY(!sink.places[1].paragraphs.isEmpty());
    QCOMPARE(sink.places[2].paragraphs, QStringList());
}

// A compound file that is no Word, Excel or PowerPoint file (here: the Word stream renamed).
void TestLegacyReaders::otherCompoundFilesArePassedOver()
{
    QByteArray doc = fixture("words.doc");
    // The stream's name is stored as UTF-16LE, so every letter is followed by a zero byte; the
    // explicit length of 24 keeps those zero bytes, which would otherwise end the string at the
    // first one.
    const QByteArray name = QByteArray("W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0", 24);
    const qsizetype at = doc.indexOf(name);
    QVERIFY(at > 0);
    // Changing the first letter renames the stream to "XordDocument", and the file keeps its size
    // and layout.
    doc[at] = 'X';
    const Reading reading = read(doc);
    QCOMPARE(reading.notReadable, QString());
    QVERIFY(!reading.ours);
    // Only the leading place remains, and it stays empty, so nothing at all was read from the
    // file.
    QCOMPARE(reading.places.size(), 1);
    QVERIFY(reading.places[0].paragraphs.isEmpty());
}

void TestLegacyReaders::pageText_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("paragraphs");
    QTest::newRow("line breaks are blanks") << "one line\nnext line" << QStringList{"one line next line"};
    QTest::newRow("blank line ends a paragraph") << "first\n\nsecond\n" << QStringList{"first", "second"};
    QTest::newRow("hyphenated word joined")
        << "a transmog-\nrification here" << QStringList{"a transmogrification here"};
    QTest::newRow("optional hyphen at the end joined") << "trans\u00AD\nport" << QStringList{"transport"};
    QTest::newRow("capital after hyphen is a new word") << "North-\nEast" << QStringList{"North- East"};
    QTest::newRow("word in capitals hyphenated joined")
        << "OF MER-\nCHANTABILITY OR" << QStringList{"OF MERCHANTABILITY OR"};
    QTest::newRow("single capital before the hyphen stays") << "an X-\nRAY" << QStringList{"an X- RAY"};
    QTest::newRow("number ranges stay") << "1990-\n2000" << QStringList{"1990- 2000"};
    QTest::newRow("dash alone stays") << "yes -\nno" << QStringList{"yes - no"};
    QTest::newRow("non-ASCII letters") << "über-\nsetzung" << QStringList{"übersetzung"};
    QTest::newRow("ligatures") << "\uFB01ne \uFB02ow e\uFB00ort o\uFB03ce ba\uFB04e"
                               << QStringList{"fine flow effort office baffle"};
    QTest::newRow("spaces and tabs at line ends") << "  left \t\n\tright  " << QStringList{"left right"};
    QTest::newRow("form feed ends a line") << "end\fstart" << QStringList{"end start"};
    QTest::newRow("blank page") << " \n \n" << QStringList{};
}

void TestLegacyReaders::pageText()
{
    QFETCH(QString, page);
    QFETCH(QStringList, paragraphs);
    RecordingSink sink;
    // The text goes through a ParagraphWriter instead of straight to the sink, and finish() is
    // called before the sink is checked.
    ParagraphWriter out(sink);
    const QByteArray utf8 = page.toUtf8();
    pdf::writePageText(std::string_view(utf8.constData(), size_t(utf8.size())), out);
    out.finish();
    // writePageText begins no place, so all paragraphs land in the leading place. A blank page
    // leaves it with no paragraph at all.
    QCOMPARE(sink.places.size(), 1);
    QCOMPARE(sink.places[0].paragraphs, paragraphs);
}

void TestLegacyReaders::rightToLeftReadingOrder_data()
{
    QTest::addColumn<QString>("drawn"); // left to right, as a page draws it
    QTest::addColumn<QString>("read");
    QTest::newRow("hebrew word") << "םולש"
                                 << "שלום";
    QTest::newRow("two words") << "םלוע םולש"
                               << "שלום עולם";
    QTest::newRow("number inside stays left to right") << "ינשה 2022 רבמבונ"
                                                       << "נובמבר 2022 השני";
    QTest::newRow("left-to-right words around") << "see םולש here"
                                                << "see שלום here";
    QTest::newRow("arabic") << "ةيبرعلا ةغللا"
                            << "اللغة العربية";
    QTest::newRow("no right-to-left letter") << "plain (text) 42"
                                             << "plain (text) 42";
}

// MuPDF gives a line's glyphs in the order they are drawn; right-to-left words are read the other way.
void TestLegacyReaders::rightToLeftReadingOrder()
{
    QFETCH(QString, drawn);
    QFETCH(QString, read);
    // Works on UTF-32 code points, so every Hebrew or Arabic letter is one element whatever its
    // UTF-16 length.
    const std::u32string line = pdf::readingOrder(drawn.toStdU32String());
    QCOMPARE(QString::fromStdU32String(line), read);
}

void TestLegacyReaders::hostile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // empty: any answer, as long as it comes

    // Each fixture is cut to six lengths and also scrambled. 511 and 512 end just before and just
    // at the end of the 512-byte compound file header.
    for (const char *name : {"words.doc", "budget.xls", "slides.ppt", "words.pdf"}) {
        const QByteArray whole = fixture(QString::fromLatin1(name));
        // The last two lengths depend on the fixture: half the file, and all but its last byte.
        for (const qsizetype length :
             {qsizetype(8), qsizetype(511), qsizetype(512), qsizetype(1500), whole.size() / 2, whole.size() - 1})
            QTest::addRow("%s cut to %lld bytes", name, qlonglong(length)) << whole.left(length) << "";
        // Runs of bytes overwritten all over the file, the same every run.
        QByteArray scrambled = whole;
        // Starts from a fixed seed, and uint32_t arithmetic wraps modulo 2^32, so the scrambled
        // bytes are the same on every run.
        uint32_t state = 12345;
        // Starts at offset 64 and changes every 97th byte after it, so the first 64 bytes stay as
        // they were.
        for (qsizetype at = 64; at < scrambled.size(); at += 97) {
            state = state * 1103515245 + 12345;
            // Uses bits 16 to 23 of the state; the char() cast keeps only those eight bits.
            scrambled[at] = char(state >> 16);
        }
        QTest::addRow("%s scrambled", name) << scrambled << "";
    }

    const QByteArray xls = fixture("budget.xls");
    QByteArray directoryLoop = xls;
    // The directory's first sector, read from the header value at 0x30 as directoryEntry does.
    const uint32_t directory = le32(xls, 0x30);
    // That sector's allocation entry now names the sector itself, so following the directory's
    // chain would never reach its end.
    setLe32(directoryLoop, fatEntry(xls, directory), directory);
    QTest::newRow("directory sector points to itself") << directoryLoop << "damaged";

    const QByteArray doc = fixture("words.doc");
    const qsizetype fib = findStream(doc, QByteArray::fromHex("eca5"), 512);
    // fib is where the Word stream starts, so (fib - 512) / 512 is its first sector. For example,
    // fib at 2560 gives sector 4.
    const uint32_t wordSector = uint32_t((fib - 512) / 512);
    QByteArray streamLoop = doc;
    // The entry of the sector after the first one now points back to the first. If the stream runs
    // through consecutive sectors, as in the example 4, 5, 4, 5, ..., its chain loops.
    setLe32(streamLoop, fatEntry(doc, wordSector + 1), wordSector);
    QTest::newRow("stream sectors in a cycle") << streamLoop << "damaged";

    QByteArray miniLoop = xls;
    // The header value at 0x3C is taken as the sector where the small-stream table begins; that
    // table holds one 4-byte entry per 64-byte small sector.
    const qsizetype miniFat = sectorOffset(le32(xls, 0x3C));
    // Entry 1 sits 4 bytes into the table. Pointing it at 0 closes a loop if small sector 0 leads
    // to sector 1.
    setLe32(miniLoop, miniFat + 4, 0); // mini sector 1 leads back to mini sector 0
    QTest::newRow("small-stream sectors in a cycle") << miniLoop << "damaged";

    // Two directory entries that name each other as siblings.
    QByteArray siblings = xls;
    // The root entry, entry 0, gives its child at offset 0x4C; the sibling offset 0x44 used below
    // belongs to that child and to one other entry.
    const uint32_t child = le32(xls, directoryEntry(xls, 0) + 0x4C);
    // Picks an entry other than the child, 2 when the child is 1 and 1 otherwise, so the two
    // entries always differ.
    const int other = child == 1 ? 2 : 1;
    // Both entries are taken from the directory's first sector, so this assumes the child is below
    // 4.
    setLe32(siblings, directoryEntry(xls, int(child)) + 0x44, uint32_t(other));
    setLe32(siblings, directoryEntry(xls, other) + 0x44, child);
    QTest::newRow("directory entries in a cycle") << siblings << "damaged";

    QByteArray manyFat = xls;
    // 0xFFFFFFFF as a count would ask for over four billion sectors of allocation table.
    setLe32(manyFat, 0x2C, 0xFFFFFFFF);
    QTest::newRow("absurd count of allocation sectors") << manyFat << "damaged";

    QByteArray difatLoop = xls;
    // A count of 200 is more than the header itself can list, so the reader has to follow a chain
    // for the remaining sectors.
    setLe32(difatLoop, 0x2C, 200); // more than the header lists: the rest come from a chain...
    setLe32(difatLoop, 0x44, 0);   // ...that starts at sector 0
    setLe32(difatLoop, 0x48, 0xFFFFFFFF);
    QTest::newRow("absurd allocation sector chain") << difatLoop << "damaged";

    QByteArray bigStream = doc;
    const qsizetype wordEntry = doc.indexOf(QByteArray("W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0", 24));
    // The stream's size field lies 0x78 bytes after the start of its name in the entry; 0x7FFFFFF0
    // is close to 2 GiB, far larger than the fixture.
    setLe32(bigStream, wordEntry + 0x78, 0x7FFFFFF0);
    QTest::newRow("stream larger than the file") << bigStream << "damaged";

    QByteArray manyStrings = xls;
    // Takes the first place in the file where these two bytes appear; a positive offset is
    // required before writing.
    const qsizetype sst = manyStrings.indexOf(QByteArray::fromHex("fc00"));
    QVERIFY(sst > 0);
    // The reason is left empty: the reader may either stop or read on, as long as it comes back
    // with an answer.
    setLe32(manyStrings, sst + 8, 0xFFFFFFFF);
    QTest::newRow("absurd count of shared strings") << manyStrings << "";

    QByteArray longText = doc;
    // fib + 32 + 2 + 2 * 14 + 2 + 4 * 3 comes to fib + 76. The main text's length there is set to
    // 0x7FFFFFFF, the largest positive 32-bit value.
    setLe32(longText, fib + 32 + 2 + 2 * 14 + 2 + 4 * 3, 0x7FFFFFFF); // the main text's length
    QTest::newRow("absurd text length") << longText << "";

    // The page tree, object 2, lists itself as a kid next to the page, so a walk that follows
    // every kid never ends.
    QTest::newRow("pdf page tree that contains itself") << makePdf(
        {catalog, "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>", pageBody, pageContent("loopword"), font})
                                                        << "";
    // Objects 2 and 6 each list the other as their only kid, so the tree's cycle spans two levels.
    QTest::newRow("pdf page trees that contain each other")
        << makePdf({catalog, "<< /Type /Pages /Kids [6 0 R] /Count 1 >>", pageBody, pageContent("loopword"), font,
                    "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>"})
        << "";
    // The /Count claims two billion pages while only one page exists.
    QTest::newRow("pdf absurd page count") << makePdf(
        {catalog, "<< /Type /Pages /Kids [3 0 R] /Count 2000000000 >>", pageBody, pageContent("countword"), font})
                                           << "";
    // Only the header is present, with no objects and no table, and the expected answer is
    // "damaged".
    QTest::newRow("pdf header only") << QByteArray("%PDF-1.4\n") << "damaged";
    // The header is followed by 4000 copies of one byte that is no PDF syntax, and the expected
    // answer is "damaged".
    QTest::newRow("pdf of random bytes") << QByteArray("%PDF-1.7\n") + QByteArray(4000, '\x9c') << "damaged";
}

void TestLegacyReaders::hostile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // The test passes as long as the reader comes back; a crash or a hang shows up as a failed
    // test run rather than a failed comparison.
    const Reading reading = read(bytes);
    // An empty reason accepts any outcome, including text, no text or any NotReadable.
    if (!reason.isEmpty())
        QCOMPARE(reading.notReadable, reason);
}

ORVENDALE_TEST_MAIN(TestLegacyReaders)
#include "tst_legacyreaders.moc"
