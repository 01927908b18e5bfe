// The name filter without a window: folding, words, wildcards, narrowing and rows added later.
#include "testenv.h"

#include "search/namefolding.h"
#include "search/namefilter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The names of the rows a result shows, in row order.
QStringList shownNames(const NameFilter::Rows &rows, const QStringList &names)
{
    // Each row in the result is an index into names, so the result must only hold rows below
    // names.size().
    QStringList shown;
    for (const uint32_t row : rows)
        shown.append(names.at(row));
    return shown;
}

// Many varied names (with non-ASCII letters and every case), enough for the scan to be cut into
// parts on several threads.
QStringList manyNames(int count)
{
    // Mixes ASCII, sharp s in both spellings, accents, Greek capitals and fullwidth letters, so
    // folding and multi-byte matching take part in the large scans.
    const QStringList stems{QStringLiteral("Report"), QStringLiteral("budget"),    QStringLiteral("STRASSE"),
                            QStringLiteral("straße"), QStringLiteral("Übersicht"), QStringLiteral("résumé"),
                            QStringLiteral("ΣΧΈΔΙΟ"), QStringLiteral("notes"),     QStringLiteral("Ａｂｃ"),
                            QStringLiteral("file")};
    const QStringList suffixes{QStringLiteral(".pdf"), QStringLiteral(".DOCX"), QStringLiteral(".xls"),
                               QStringLiteral(""), QStringLiteral(".tar.gz")};
    QStringList names;
    names.reserve(count);
    // Row 8, for example, becomes stems[8] + " " + stems[8 / 7 = 1] + "8" + suffixes[8 / 3 = 2],
    // that is "Ａｂｃ budget8.xls".
    for (int i = 0; i < count; ++i)
        names.append(stems[i % stems.size()] + QLatin1Char(' ') + stems[(i / 7) % stems.size()]
                     + QString::number(i % 1000) + suffixes[(i / 3) % suffixes.size()]);
    return names;
}

} // namespace

// Each slot builds its own NameFilter, so no state is carried between tests.
class TestNameFilter : public QObject {
    Q_OBJECT
private slots:
    void folding_data();
    void folding();
    void matching_data();
    void matching();
    void emptyTextShowsEveryRow();
    void folderNeverTakesPart();
    void typingNarrowsAsAFullScanWould_data();
    void typingNarrowsAsAFullScanWould();
    void rowsArrivingDuringASearch();
    void prepareReplacesEveryRow();
    void keepRowsRenumbers();
    void memoryPerRow();
};

// Each row pairs a text with its expected full case folding, compared after decoding the UTF-8
// that caseFoldedUtf8 returns.
void TestNameFilter::folding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("ascii") << QStringLiteral("Report.PDF") << QStringLiteral("report.pdf");
    // Full folding turns one letter into two, so the folded text can be longer than the input.
    QTest::newRow("sharp s") << QStringLiteral("Straße") << QStringLiteral("strasse");
    QTest::newRow("capital sharp s") << QStringLiteral("STRAẞE") << QStringLiteral("strasse");
    QTest::newRow("ligature") << QStringLiteral("ﬁle") << QStringLiteral("file");
    QTest::newRow("accents") << QStringLiteral("ÀÉÎÕÜ") << QStringLiteral("àéîõü");
    // Both the capital sigma and the final small sigma fold to the same small sigma, so names
    // match whichever form they use.
    QTest::newRow("greek final sigma") << QStringLiteral("ΣΟΦΟΣ σοφος") << QStringLiteral("σοφοσ σοφοσ");
    QTest::newRow("cyrillic") << QStringLiteral("ПРИВЕТ") << QStringLiteral("привет");
    QTest::newRow("dotted capital I") << QStringLiteral("İ") << QStringLiteral("i̇");
    QTest::newRow("fullwidth") << QStringLiteral("ＡＢＣ") << QStringLiteral("ａｂｃ");
    // Letters outside the Basic Multilingual Plane are folded too, taking both UTF-16 halves of
    // the pair as one character; characters without a case pass through unchanged.
    QTest::newRow("outside the BMP") << QStringLiteral("𐐀x😀") << QStringLiteral("𐐨x😀");
    // An unpaired surrogate becomes the replacement character, and folding carries on with the
    // following letter.
    QTest::newRow("unpaired surrogate") << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("B"))
                                        << QStringLiteral("a\uFFFDb");
    QTest::newRow("empty") << QString() << QString();
}

void TestNameFilter::folding()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(QString::fromStdString(caseFoldedUtf8(text)), folded);
}

void TestNameFilter::matching_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // Each word is matched as a piece anywhere in the folded name, so "port" finds both "passport"
    // and "Report".
    QTest::newRow("one word anywhere") << QStringLiteral("port")
                                       << QStringList{"Annual Report 2023.docx", "passport.pdf", "report.txt"};
    QTest::newRow("words in any order") << QStringLiteral("2023 annual") << QStringList{"Annual Report 2023.docx"};
    QTest::newRow("words reversed") << QStringLiteral("report annual") << QStringList{"Annual Report 2023.docx"};
    QTest::newRow("every word must occur") << QStringLiteral("report budget") << QStringList{};
    QTest::newRow("blanks around and between")
        << QStringLiteral("  \tANNUAL   report ") << QStringList{"Annual Report 2023.docx"};
    QTest::newRow("letter case") << QStringLiteral("PASSPORT") << QStringList{"passport.pdf"};
    QTest::newRow("full folding finds sharp s")
        << QStringLiteral("STRASSE") << QStringList{"Hauptstraße 5.odt", "STRASSE.txt"};
    QTest::newRow("sharp s finds ss") << QStringLiteral("straße") << QStringList{"Hauptstraße 5.odt", "STRASSE.txt"};
    QTest::newRow("accented capitals") << QStringLiteral("ÜBERSICHT") << QStringList{"übersicht.xls"};
    QTest::newRow("greek") << QStringLiteral("σχέδιο") << QStringList{"ΣΧΈΔΙΟ.pdf"};
    QTest::newRow("accent is not ignored") << QStringLiteral("ubersicht") << QStringList{};
    QTest::newRow("star suffix") << QStringLiteral("*.pdf") << QStringList{"passport.pdf", "ΣΧΈΔΙΟ.pdf"};
    // A word with * or ? must match the whole folded name, so "report*" skips "Annual Report
    // 2023.docx" even though it contains "report".
    QTest::newRow("star is whole name") << QStringLiteral("report*") << QStringList{"report.txt"};
    QTest::newRow("stars both sides") << QStringLiteral("*report*")
                                      << QStringList{"Annual Report 2023.docx", "report.txt"};
    QTest::newRow("question mark one letter") << QStringLiteral("report.t?t") << QStringList{"report.txt"};
    // ? stands for one character, not one byte, so it matches the two-byte ü.
    QTest::newRow("question mark one non-ASCII letter")
        << QStringLiteral("?bersicht.xls") << QStringList{"übersicht.xls"};
    QTest::newRow("question mark too short") << QStringLiteral("report.??") << QStringList{};
    QTest::newRow("pattern and plain word") << QStringLiteral("*.pdf pass") << QStringList{"passport.pdf"};
    // A lone star matches every name, and rows come back in their original order.
    QTest::newRow("only a star") << QStringLiteral(
        "*") << QStringList{"Annual Report 2023.docx", "passport.pdf", "Hauptstraße 5.odt", "STRASSE.txt",
                            "übersicht.xls",           "ΣΧΈΔΙΟ.pdf",   "report.txt",        "a*b?.txt"};
    QTest::newRow("stars only") << QStringLiteral(
        "** *") << QStringList{"Annual Report 2023.docx", "passport.pdf", "Hauptstraße 5.odt", "STRASSE.txt",
                               "übersicht.xls",           "ΣΧΈΔΙΟ.pdf",   "report.txt",        "a*b?.txt"};
    QTest::newRow("pattern start and end") << QStringLiteral("h*5.odt") << QStringList{"Hauptstraße 5.odt"};
    QTest::newRow("pattern end differs") << QStringLiteral("h*5.od") << QStringList{};
    // A pattern also matches a name holding the wildcard characters themselves, since * and ? each
    // match any character.
    QTest::newRow("star and question mark are literal too") << QStringLiteral("a*b?.txt") << QStringList{"a*b?.txt"};
    QTest::newRow("no row") << QStringLiteral("zzz") << QStringList{};
}

void TestNameFilter::matching()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    const QStringList names{"Annual Report 2023.docx", "passport.pdf", "Hauptstraße 5.odt", "STRASSE.txt",
                            "übersicht.xls",           "ΣΧΈΔΙΟ.pdf",   "report.txt",        "a*b?.txt"};
    NameFilter filter;
    filter.prepare(names);
    QCOMPARE(shownNames(filter.apply(text), names), expected);
    // Any text with a word in it makes the filter active, even when no row matches.
    QVERIFY(filter.isActive());
}

void TestNameFilter::emptyTextShowsEveryRow()
{
    NameFilter filter;
    filter.prepare({"b.txt", "a.txt", "c.txt"});
    // Row numbers follow the order given to prepare, so "a.txt", the second name, is row 1.
    QCOMPARE(filter.apply(QStringLiteral("a")), NameFilter::Rows{1});
    // Text of blanks only has no words and shows every row, in order.
    QCOMPARE(filter.apply(QStringLiteral("   ")), (NameFilter::Rows{0, 1, 2}));
    // An active filter is switched off by text without words.
    QVERIFY(!filter.isActive());
    QCOMPARE(filter.apply(QString()), (NameFilter::Rows{0, 1, 2}));
}

void TestNameFilter::folderNeverTakesPart()
{
    // Real files whose folders carry the word; only the file named after it is kept.
    QTemporaryDir dir;
    // The files are removed with the temporary folder when dir goes out of scope.
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    QVERIFY(QDir(root).mkpath(QStringLiteral("Invoices/2023")));
    const QStringList paths{root + "/Invoices/2023/scan.pdf", root + "/Invoices/notes.txt",
                            root + "/invoice-march.pdf"};
    QStringList names;
    for (const QString &path : paths) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Only the part after the last slash reaches the filter, so folder names can never match.
        names.append(fileNamePart(path).toString());
    }
    QCOMPARE(names, (QStringList{"scan.pdf", "notes.txt", "invoice-march.pdf"}));
    NameFilter filter;
    filter.prepare(names);
    QCOMPARE(filter.apply(QStringLiteral("invoice")), NameFilter::Rows{2});
    // "2023" occurs only in a folder name, and the filter never saw folder names, so nothing
    // matches.
    QCOMPARE(filter.apply(QStringLiteral("2023")), NameFilter::Rows{});
    QCOMPARE(filter.apply(QStringLiteral("/")), NameFilter::Rows{});
    QCOMPARE(fileNamePart(u"name-without-folder"), QStringView(u"name-without-folder"));
    // A path ending in a slash has an empty name part.
    QCOMPARE(fileNamePart(u"/"), QStringView());
}

void TestNameFilter::typingNarrowsAsAFullScanWould_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("letter by letter") << QStringList{"s", "st", "str", "stra", "stras", "strass", "strasse"};
    QTest::newRow("second word") << QStringList{"rep", "rep ", "rep b", "rep bu", "rep bud"};
    QTest::newRow("backspace widens again") << QStringList{"budget", "budge", "budg", "budgx", "budg"};
    QTest::newRow("pattern grows after a star") << QStringList{"r", "r*", "r*.", "r*.p", "r*.pdf"};
    QTest::newRow("star first") << QStringList{"*", "*.", "*.p", "*.pdf", "**.pdf", "*.pdf repo"};
    QTest::newRow("question mark then another") << QStringList{"*1?", "*1??", "*1???", "*1??.pdf"};
    QTest::newRow("plain word becomes a pattern") << QStringList{"notes", "notes?", "notes??", "notes*"};
    QTest::newRow("non-ASCII letters") << QStringList{"ü", "üb", "ÜBER", "übersicht 1"};
    QTest::newRow("words swapped") << QStringList{"file 12", "12 file", "12 file."};
    QTest::newRow("replaced text") << QStringList{"abc", "xyz", "σχ", "ΣΧΈ"};
}

void TestNameFilter::typingNarrowsAsAFullScanWould()
{
    QFETCH(QStringList, texts);
    // 70000 rows are enough for the scan to be split across threads, so the typed results are also
    // checked across those splits.
    const QStringList names = manyNames(70000);
    NameFilter typing;
    typing.prepare(names);
    bool someRowShown = false;
    for (const QString &text : texts) {
        NameFilter fresh;
        fresh.prepare(names);
        const NameFilter::Rows expected = fresh.apply(text);
        // The same filter takes each text in turn and must agree with a fresh filter that only
        // ever saw this text, whether the text grows, shrinks or is replaced.
        QCOMPARE(typing.apply(text), expected);
        someRowShown = someRowShown || !expected.empty();
    }
    // A comparison of empty results alone would prove nothing.
    QVERIFY(someRowShown);
}

void TestNameFilter::rowsArrivingDuringASearch()
{
    // Rows come in batches while the same text stays applied, and the text changes in between.
    const QStringList names = manyNames(50000);
    NameFilter arriving;
    QStringList sofar;
    const QStringList texts{"report", "report", "report 1", "straße", "straße", "*.pdf"};
    // 50000 / 6 = 8333 rows per batch; the last batch takes the rest, 50000 - 5 * 8333 = 8335
    // rows.
    const int batch = names.size() / int(texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        // A length of -1 makes mid take every remaining name, so no row is left out.
        const QStringList more = names.mid(i * batch, i + 1 == texts.size() ? -1 : batch);
        arriving.append(more);
        sofar += more;
        NameFilter whole;
        whole.prepare(sofar);
        QCOMPARE(arriving.rowCount(), sofar.size());
        // Each arriving batch must give the same result as a filter prepared with all rows so far,
        // including when the text stays the same.
        QCOMPARE(arriving.apply(texts[i]), whole.apply(texts[i]));
    }
    // Appending without applying keeps the last result for the rows it covered.
    const NameFilter::Rows before = arriving.apply(QStringLiteral("file"));
    arriving.append(QStringList{"file-new.txt"});
    // The new row is number 50000, one past the first batch of names, and it must come last in the
    // result.
    QCOMPARE(arriving.apply(QStringLiteral("file")).back(), uint32_t(names.size()));
    QCOMPARE(arriving.apply(QStringLiteral("file")).size(), before.size() + 1);
}

void TestNameFilter::prepareReplacesEveryRow()
{
    NameFilter filter;
    filter.prepare({"old report.txt", "old notes.txt"});
    QCOMPARE(filter.apply(QStringLiteral("report")), NameFilter::Rows{0});
    // A second prepare drops the old rows, so "report" now finds row 1 and not the old row 0.
    filter.prepare({"new.txt", "another report.txt"});
    QCOMPARE(filter.rowCount(), 2);
    QCOMPARE(filter.apply(QStringLiteral("report")), NameFilter::Rows{1});
    // The folded name is kept as UTF-8 and can be read back by row.
    QCOMPARE(filter.foldedName(1), std::string_view("another report.txt"));
    // clear leaves no rows, so every text matches nothing.
    filter.clear();
    QCOMPARE(filter.rowCount(), 0);
    QCOMPARE(filter.apply(QStringLiteral("report")), NameFilter::Rows{});
}

// Rows kept in a new order, across the blocks the names are kept in, match as before.
void TestNameFilter::keepRowsRenumbers()
{
    const QStringList names = manyNames(20000);
    NameFilter filter;
    filter.prepare(names);
    std::vector<uint32_t> kept;
    QStringList keptNames;
    // Goes backward in steps of 3 from 19999 down to 1, which keeps 6667 rows in reverse order.
    for (int row = names.size() - 1; row >= 0; row -= 3) {
        kept.push_back(uint32_t(row));
        keptNames.append(names.at(row));
    }
    // After keepRows, new row k is the old row kept[k], so the filter must match as if prepared
    // with keptNames.
    filter.keepRows(kept);
    QCOMPARE(filter.rowCount(), keptNames.size());
    NameFilter fresh;
    fresh.prepare(keptNames);
    for (const QString &text : {QStringLiteral("strasse"), QStringLiteral("*.pdf"), QStringLiteral("report 1")}) {
        const std::vector<FilterWord> words = parseFilterWords(text);
        // matchingRows over the full range of kept rows, without apply, must give the same rows as
        // a fresh filter's apply.
        QCOMPARE(filter.matchingRows(words, 0, uint32_t(filter.rowCount())), fresh.apply(text));
        QCOMPARE(shownNames(filter.apply(text), keptNames), shownNames(fresh.apply(text), keptNames));
    }
}

void TestNameFilter::memoryPerRow()
{
    // Folded names once, one offset per row and the result: a little more than the names themselves.
    QStringList names;
    for (int i = 0; i < 100000; ++i)
        names.append(QStringLiteral("document-%1.pdf").arg(i, 6, 10, QLatin1Char('0')));
    NameFilter filter;
    filter.prepare(names);
    filter.apply(QStringLiteral("d"));
    // Each name is 19 ASCII characters, so 20 bytes with one extra per name; the bound allows 12
    // more per row, 3200000 bytes for 100000 rows.
    const size_t nameBytes = size_t(names.first().size()) + 1;
    // On failure the message gives the bytes used per row.
    QVERIFY2(filter.memoryBytes() <= size_t(names.size()) * (nameBytes + 12),
             qPrintable(QString::number(double(filter.memoryBytes()) / names.size())));
}

ORVENDALE_TEST_MAIN(TestNameFilter)
#include "tst_namefilter.moc"
