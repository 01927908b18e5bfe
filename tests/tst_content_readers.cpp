// The readers of content search in this process, without the reader program around them: every
// format's text from files saved by a real office suite, the word and phrase rules, the snippet,
// and documents that must end as "not readable" instead of a miss or a crash.
#include "testenv.h"

#include "contentfixtures.h"

#include "contentcore/cacheddocument.h"
#include "readdocument.h"
#include "contentcore/wordmatcher.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using contentfixtures::encryptedOfficeFile;
using contentfixtures::fixture;
using contentfixtures::fixtureBytes;
using contentfixtures::HostileDocument;
using contentfixtures::officeRelationships;
using contentfixtures::officeTypes;
using contentfixtures::wordBody;
using contentfixtures::writeDocx;
using contentfixtures::writeFile;
using contentfixtures::writeHostileDocuments;
using contentfixtures::writeZip;

namespace {

// What one reading answered: the reader's result plus the matcher's answers, taken after reading.
// The place is empty where the format has no places, and hits counts the places that hold every
// word.
struct Outcome {
    ReadResult result;
    bool found = false;
    std::string snippet;
    std::optional<MatchPlace> place;
    int hits = 0;
};

// Terms reach the matcher already folded and in their given order. Every test here folds them this
// way, so a term in capitals such as "STRASSE" meets the folded document text.
std::vector<std::string> foldedTerms(const QStringList &terms)
{
    std::vector<std::string> folded;
    for (const QString &term : terms)
        folded.push_back(WordMatcher::foldForMatching(term.toStdString()));
    return folded;
}

// A package's content types, with the main part's type given.
Outcome outcomeOf(const WordMatcher &matcher, ReadResult result = {})
{
    // A snapshot of the matcher once the reading is over. The result defaults to a default-built
    // ReadResult for a matcher fed by replay, which only summary reads, and summary never looks at
    // the result.
    return {std::move(result), matcher.allFound(), matcher.snippet(), matcher.hitPlace(), matcher.hits()};
}

// Reads one file as the reader would, with a recorder or without one. Given a recorder, the
// reading goes on past the first hit so that the recorder gets the whole text.
Outcome readFile(const QString &path, const QStringList &terms, TextRecorder *recorder = nullptr)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // A fixture that cannot be opened throws, so a wrong path fails the test instead of reading as
    // a miss.
    if (fd < 0)
        throw std::runtime_error("cannot open test file");
    WordMatcher matcher(foldedTerms(terms));
    const ReadResult result = readDocument(fd, matcher, recorder);
    close(fd);
    return outcomeOf(matcher, result);
}

// What a search shows of an outcome: hit or not, the snippet, the place of the first hit, the count.
QString summary(const Outcome &o)
{
    // "-" stands for no place. Otherwise the kind is written as its integer, then the number and
    // name, so a hit on the second sheet named Archive ends in "/2/Archive".
    QString place = QStringLiteral("-");
    if (o.place)
        place = QStringLiteral("%1/%2/%3")
                    .arg(int(o.place->kind))
                    .arg(o.place->number)
                    .arg(QString::fromStdString(o.place->name));
    // The count is part of the line, so a replay that counts places differently from reading the
    // file fails the comparison even when hit and snippet agree.
    return QStringLiteral("%1 [%2] %3 hits %4")
        .arg(o.found ? "hit" : "no hit", QString::fromStdString(o.snippet), place)
        .arg(o.hits);
}

QString outcomeText(const Outcome &o)
{
    // Only a Read outcome tells hit from no hit. The other two carry the reader's reason, and the
    // tests compare that exact text.
    switch (o.result.outcome) {
    case ReadOutcome::Read: return o.found ? QStringLiteral("hit") : QStringLiteral("no hit");
    case ReadOutcome::NotReadable: return QStringLiteral("not readable: ") + QString::fromStdString(o.result.reason);
    case ReadOutcome::Unrecognised: return QStringLiteral("unrecognised: ") + QString::fromStdString(o.result.reason);
    }
    // Reached only for a value outside the three enumerators; the empty string then fails every
    // comparison.
    return {};
}

} // namespace

// Data functions write hostile files into m_dir and the matching test functions read them back by
// name. The directory therefore has to outlive both, and being a member it lasts as long as the
// test object.
class TestContentReaders : public QObject {
    Q_OBJECT
private slots:
    void fixtures_data();
    void fixtures();
    void places_data();
    void places();
    void snippet();
    void matcherRules_data();
    void matcherRules();
    void placesWithEveryWord_data();
    void placesWithEveryWord();
    void recordedTextAnswersAsTheFile_data();
    void recordedTextAnswersAsTheFile();
    void recordingGivesUpPastItsLimit();
    void recordingKeepsAHitFoundBeforeAFailure();
    void longParagraphSeams();
    void hostile_data();
    void hostile();
    void formatByFirstBytes_data();
    void formatByFirstBytes();

private:
    QTemporaryDir m_dir;
};

void TestContentReaders::fixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<bool>("found");
    // Templates, shows and macro-enabled files keep their text as the plain documents do.
    const QStringList documents{"report.docx", "report.odt", "report.rtf", "report.docm", "report.dotx"};
    const QStringList workbooks{"budget.xlsx", "budget.ods", "budget.xlsm", "budget.xltx"};
    const QStringList presentations{"slides.pptx", "slides.odp", "slides.pptm", "slides.potx", "slides.ppsx"};
    const QStringList texts{"notes-utf8.txt", "notes-utf16.txt", "notes-1252.txt"};
    // Adds one row per file, tagged "file: what", each with the same terms and expected answer.
    auto rows = [](const QStringList &files, const char *what, const QStringList &terms, bool found) {
        for (const QString &file : files)
            QTest::addRow("%s: %s", qPrintable(file), what) << file << terms << found;
    };
    const QStringList all = documents + workbooks + presentations + texts;
    rows(documents + workbooks + presentations, "word bold in its middle", {"marmalade"}, true);
    rows(all, "sharp s found by SS", {"STRASSE"}, true);
    // notes-1252.txt is left out because Windows-1252 has no Greek letters; the next row checks
    // letters that code page does hold.
    rows(documents + workbooks + presentations + QStringList{"notes-utf8.txt", "notes-utf16.txt"}, "final sigma",
         {"σοφος"}, true);
    // Both terms are in the document only if every one of them occurs, whatever case the search
    // gives them.
    rows({"notes-1252.txt"}, "windows-1252 letters", {"übersicht", "CAFÉ"}, true);
    rows(all, "words of two paragraphs", {"banana", "apricot"}, true);
    // Both words are present, but a phrase must lie within one paragraph, so this misses while the
    // row before hits.
    rows(all, "phrase split across paragraphs", {"apricot banana"}, false);
    rows(all, "a word missing", {"apricot", "unicorn"}, false);
    rows(documents, "header", {"zephyrword"}, true);
    rows(documents, "footer", {"yodelling"}, true);
    rows(documents, "footnote", {"quokka"}, true);
    rows(documents, "phrase", {"golden retriever"}, true);
    rows(documents, "phrase in the wrong order", {"retriever golden"}, false);
    // In plain text a line break is a blank, not a paragraph end, so the phrase spans it. The
    // snippet test shows the break coming out as one space.
    rows(texts, "phrase across a line break", {"golden retriever"}, true);
    rows(workbooks, "text on the second sheet", {"xylophone"}, true);
    rows(workbooks, "a sheet's name", {"archive"}, true);
    rows(workbooks, "a number", {"4711"}, true);
    rows(presentations, "speaker notes", {"narwhal"}, true);
    rows(all, "the footnote's number is no text", {"quokka1"}, false);
}

void TestContentReaders::fixtures()
{
    QFETCH(QString, file);
    QFETCH(QStringList, terms);
    QFETCH(bool, found);
    const Outcome o = readFile(fixture(file), terms);
    // Comparing texts rather than booleans means a file that turned out not readable or
    // unrecognised shows its reason in the failure.
    QCOMPARE(outcomeText(o), found ? QStringLiteral("hit") : QStringLiteral("no hit"));
}

void TestContentReaders::places_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("term");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("hits"); // places with every word
    // Kinds are held as int to fit the column; -1 means the hit has no place at all.
    const int sheet = int(PlaceKind::Sheet), slide = int(PlaceKind::Slide), page = int(PlaceKind::Page);
    QTest::newRow("xlsx first sheet") << "budget.xlsx"
                                      << "revenue" << sheet << 1 << "Budget" << 1;
    QTest::newRow("xlsx second sheet") << "budget.xlsx"
                                       << "xylophone" << sheet << 2 << "Archive" << 1;
    QTest::newRow("ods second sheet") << "budget.ods"
                                      << "xylophone" << sheet << 2 << "Archive" << 1;
    // Speaker notes count as part of their slide, so a word found only in the notes is placed on
    // slide 2.
    QTest::newRow("pptx notes") << "slides.pptx"
                                << "narwhal" << slide << 2 << "" << 1;
    QTest::newRow("pptx first slide") << "slides.pptx"
                                      << "welcome" << slide << 1 << "" << 1;
    // The name is whatever the format stores for the slide: an odp page carries one, while these
    // pptx slides have none.
    QTest::newRow("odp notes") << "slides.odp"
                               << "narwhal" << slide << 2 << "page2" << 1;
    QTest::newRow("docx has no places") << "report.docx"
                                        << "quokka" << -1 << 0 << "" << 1;
    QTest::newRow("pdf second page") << "../legacy/words.pdf"
                                     << "marzipanvault" << page << 2 << "" << 1;
    // The word is on both pages, so two places hold every word and the place is the first of them.
    QTest::newRow("pdf every page") << "../legacy/words.pdf"
                                    << "headerlark" << page << 1 << "" << 2;
    // The word is the name of sheet 2, and the hit must be placed on that sheet, so a sheet's name
    // is read as part of its own sheet.
    QTest::newRow("xls sheet named like a word") << "../legacy/budget.xls"
                                                 << "budget" << sheet << 2 << "Budget" << 1;
    QTest::newRow("ppt third slide") << "../legacy/slides.ppt"
                                     << "marzipanvault" << slide << 3 << "" << 1;
    QTest::newRow("doc has no places") << "../legacy/words.doc"
                                       << "marzipanvault" << -1 << 0 << "" << 1;
}

void TestContentReaders::places()
{
    QFETCH(QString, file);
    QFETCH(QString, term);
    QFETCH(int, kind);
    QFETCH(int, number);
    QFETCH(QString, name);
    QFETCH(int, hits);
    const Outcome o = readFile(fixture(file), {term});
    QCOMPARE(outcomeText(o), QStringLiteral("hit"));
    // A missing place becomes -1. Number and name are checked only when there is a place, so the 0
    // and "" of the rows without places are never compared.
    QCOMPARE(o.place ? int(o.place->kind) : -1, kind);
    if (o.place) {
        QCOMPARE(o.place->number, number);
        QCOMPARE(QString::fromStdString(o.place->name), name);
    }
    // Formats without places still expect 1, because the whole document counts as one place.
    QCOMPARE(o.hits, hits);
}

void TestContentReaders::snippet()
{
    // The first hit in reading order, with its neighbours, as the document writes it.
    Outcome o = readFile(fixture("report.docx"), {"MARMALADE"});
    QCOMPARE(QString::fromStdString(o.snippet), QStringLiteral("The budget for the year covers marmalade and bread."));
    o = readFile(fixture("notes-utf16.txt"), {"retriever"});
    // The leading "…" marks text before the snippet that was left out, and the line break inside
    // it has become one space.
    QCOMPARE(QString::fromStdString(o.snippet), QStringLiteral("…A line with golden retriever across a line break."));
}

void TestContentReaders::matcherRules_data()
{
    QTest::addColumn<QStringList>("pieces"); // "|" ends a paragraph
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("snippet");
    // Calls to text() with no paragraph end between them make one run, so a word split over three
    // calls is found whole.
    QTest::newRow("pieces join") << QStringList{"mar", "mala", "de"} << QStringList{"marmalade"} << true << "marmalade";
    QTest::newRow("any order") << QStringList{"beta alpha"} << QStringList{"alpha", "beta"} << true << "beta alpha";
    QTest::newRow("runs of blanks") << QStringList{"one \t\n  two"} << QStringList{"one two"} << true << "one two";
    // A phrase needs a blank between its words; "onetwo" holds both only as one word.
    QTest::newRow("no blank, no phrase") << QStringList{"onetwo"} << QStringList{"one two"} << false << "";
    QTest::newRow("phrase stops at a paragraph")
        << QStringList{"one", "|", "two"} << QStringList{"one two"} << false << "";
    QTest::newRow("words across paragraphs")
        << QStringList{"one", "|", "two"} << QStringList{"two", "one"} << true << "one";
    // A term matches inside a longer word, and the snippet shows the whole word.
    QTest::newRow("substring of a word") << QStringList{"Budgetplanung"} << QStringList{"planung"} << true
                                         << "Budgetplanung";
    // The ligature folds to two letters for matching, but the snippet keeps the single ligature
    // character.
    QTest::newRow("ligature folds") << QStringList{"ﬁle"} << QStringList{"FILE"} << true << "ﬁle";
    QTest::newRow("no-break space is a blank")
        << QStringList{"one\u00A0two"} << QStringList{"one two"} << true << "one two";
    QTest::newRow("snippet after folded letters")
        << QStringList{QString(40, QChar(0xDF)) + " needle end"} << QStringList{"NEEDLE"} << true << "…needle end";
    QTest::newRow("snippet keeps the document's letters")
        << QStringList{"ΣΟΦΟΣ STRAẞE needle"} << QStringList{"strasse"} << true << "ΣΟΦΟΣ STRAẞE needle";
    // The expected snippet keeps 80 characters, the 7 of "needle " and then 73 b's, with an
    // ellipsis where the 40 a's before and the 27 b's after were left out.
    QTest::newRow("long snippet is cut") << QStringList{QString(40, 'a') + " needle " + QString(100, 'b')}
                                         << QStringList{"needle"} << true << "…needle " + QString(73, 'b') + "…";
}

void TestContentReaders::matcherRules()
{
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, terms);
    QFETCH(bool, found);
    QFETCH(QString, snippet);
    WordMatcher matcher(foldedTerms(terms));
    // Each piece goes in as its own text() call, and "|" calls endParagraph instead, which lets a
    // row show how pieces and paragraphs join.
    for (const QString &piece : pieces) {
        if (piece == QLatin1String("|"))
            matcher.endParagraph();
        else
            matcher.text(piece.toStdString());
    }
    // The last piece has no "|" after it, so finish() closes the input before the answers are
    // read.
    matcher.finish();
    QCOMPARE(matcher.allFound(), found);
    QCOMPARE(QString::fromStdString(matcher.snippet()), snippet);
}

void TestContentReaders::placesWithEveryWord_data()
{
    QTest::addColumn<QStringList>("pieces"); // "|" ends a paragraph, "#" begins the next page
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("hits");
    QTest::addColumn<int>("firstPage"); // of the first hit, 0 for none
    QTest::newRow("no places: the document is one")
        << QStringList{"alpha", "|", "beta"} << QStringList{"beta", "alpha"} << true << 1 << 0;
    // Page 1 holds both words and page 2 neither. Page 3 holds both, though in separate
    // paragraphs, because words unlike phrases may span paragraphs. That makes 2 pages, and the
    // first of them is page 1.
    QTest::newRow("every word on two pages") << QStringList{"#", "alpha beta", "#", "gamma", "#", "beta", "|", "alpha"}
                                             << QStringList{"alpha", "beta"} << true << 2 << 1;
    // Every word is in the document, so it is a hit, but no page holds both. The count is 0 and
    // the place is the first hit's page.
    QTest::newRow("words spread over pages")
        << QStringList{"#", "alpha", "#", "beta"} << QStringList{"alpha", "beta"} << true << 0 << 1;
    QTest::newRow("first hit on a later page") << QStringList{"#", "gamma", "#", "gamma", "#", "x beta alpha"}
                                               << QStringList{"alpha", "beta"} << true << 1 << 3;
    QTest::newRow("a page with only some words")
        << QStringList{"#", "alpha", "#", "alpha beta"} << QStringList{"alpha", "beta"} << true << 1 << 2;
    // Expecting page 1 here only matters when the matcher kept a place without a hit; the final
    // check accepts 0 when it kept none.
    QTest::newRow("no hit") << QStringList{"#", "alpha", "#", "alpha"} << QStringList{"alpha", "beta"} << false << 0
                            << 1;
    // Page 2 splits the phrase over a paragraph end, so only pages 1 and 3 count.
    QTest::newRow("a phrase per page") << QStringList{"#", "one two", "#", "one", "|", "two", "#", "one two"}
                                       << QStringList{"one two"} << true << 2 << 1;
    QTest::newRow("one word on every page")
        << QStringList{"#", "x needle", "#", "needle", "#", "needle y"} << QStringList{"needle"} << true << 3 << 1;
}

// Pages count where every word occurs on them; the first of them is the hit's page (the first hit's
// when the words are only spread over pages). With places the whole document is read (the matcher
// is never satisfied early), without them it may stop at the hit.
void TestContentReaders::placesWithEveryWord()
{
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, terms);
    QFETCH(bool, found);
    QFETCH(int, hits);
    QFETCH(int, firstPage);
    WordMatcher matcher(foldedTerms(terms));
    // The first "#" begins page 1, and page stays 0 for rows with no "#", which tells the check
    // below whether places were used.
    int page = 0;
    for (const QString &piece : pieces) {
        if (piece == QLatin1String("|"))
            matcher.endParagraph();
        else if (piece == QLatin1String("#"))
            matcher.beginPlace(PlaceKind::Page, ++page, {});
        else
            matcher.text(piece.toStdString());
    }
    // Closes the last paragraph before done() is asked, so a hit in it counts.
    matcher.endParagraph();
    // done() is true only for a hit without places; with places the matcher must read on to count
    // every page.
    QCOMPARE(matcher.done(), found && page == 0);
    matcher.finish();
    QCOMPARE(matcher.allFound(), found);
    QCOMPARE(matcher.hits(), hits);
    // Without a hit, a kept place must still be the expected page, and no place compares as 0 with
    // 0.
    QCOMPARE(matcher.hitPlace() ? matcher.hitPlace()->number : 0, found || matcher.hitPlace() ? firstPage : 0);
}

void TestContentReaders::recordedTextAnswersAsTheFile_data()
{
    QTest::addColumn<QString>("file");
    // Formats with places and without them, legacy ones included, so a replay has to reproduce
    // sheets, slides and pages as well as plain text.
    const QStringList files{"report.docx",          "report.odt",          "report.rtf",          "budget.xlsx",
                            "budget.ods",           "slides.pptx",         "slides.odp",          "notes-utf8.txt",
                            "notes-utf16.txt",      "notes-1252.txt",      "../legacy/words.pdf", "../legacy/words.doc",
                            "../legacy/budget.xls", "../legacy/slides.ppt"};
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << file;
}

// The text recorded while a document is read for one search answers every later search as reading
// the file would: same hit, snippet, place and count. The recording reads on past the first hit.
void TestContentReaders::recordedTextAnswersAsTheFile()
{
    QFETCH(QString, file);
    TextRecorder recorder;
    // The first search reads with a recorder, and its answer must equal a reading without one, so
    // recording changes nothing for the search that pays for it.
    const Outcome first = readFile(fixture(file), {"marmalade"}, &recorder);
    QCOMPARE(outcomeText(first), outcomeText(readFile(fixture(file), {"marmalade"})));
    // This answer is lasting, unlike the read where a failure came after the hit.
    QVERIFY(first.result.lasting);
    // The recorder did not give up, so its document holds the whole text that the later searches
    // replay.
    QVERIFY(!recorder.gaveUp());
    // Most of these terms belong to other fixtures and miss in a given file, so misses, snippets
    // and counts must agree as well as hits.
    const QList<QStringList> searches{{"marmalade"}, {"STRASSE"}, {"σοφος"},        {"banana", "apricot"},
                                      {"xylophone"}, {"narwhal"}, {"quetzalplume"}, {"marzipanvault"},
                                      {"yodelling"}, {"quokka"},  {"budget"},       {"apricot banana"},
                                      {"4711"},      {"unicorn"}, {"archive"},      {"golden retriever"}};
    for (const QStringList &terms : searches) {
        WordMatcher matcher(foldedTerms(terms));
        // Each search replays into a fresh matcher and then finishes it, as a reading does, before
        // the snapshot is compared.
        replayCachedDocument(recorder.document(), matcher);
        matcher.finish();
        // The terms are appended to both sides so a failing comparison names the search that
        // differed.
        QCOMPARE(summary(outcomeOf(matcher)) + ' ' + terms.join(' '),
                 summary(readFile(fixture(file), terms)) + ' ' + terms.join(' '));
    }
}

void TestContentReaders::recordingGivesUpPastItsLimit()
{
    // With a limit of 100, 60 characters and a paragraph end stay under it. A place followed by 30
    // more characters passes it.
    TextRecorder recorder(100);
    recorder.text(std::string(60, 'a'));
    recorder.endParagraph();
    QVERIFY(!recorder.gaveUp());
    recorder.beginPlace(PlaceKind::Page, 1, "x");
    recorder.text(std::string(30, 'b'));
    QVERIFY(recorder.gaveUp());
    // After giving up, the document keeps no places, not even the one begun before the limit was
    // passed.
    QVERIFY(recorder.document().places.empty());
}

// Recording reads on where a plain reading would have stopped at the hit. A failure further on then
// leaves the hit standing, as without recording, but such an answer is not remembered; where the
// words were not found before it, the failure is the document's answer.
void TestContentReaders::recordingKeepsAHitFoundBeforeAFailure()
{
    const QString path = m_dir.path() + QStringLiteral("/late-bomb.docx");
    // The second paragraph holds 64 << 20 = 67,108,864 spaces, which pack so densely that the
    // reader refuses them. The needle comes before them.
    writeDocx(path, wordBody("<w:p><w:r><w:t>needle first</w:t></w:r></w:p><w:p><w:r><w:t>" + QByteArray(64 << 20, ' ')
                             + "</w:t></w:r></w:p>"));
    // A plain reading stops at the hit and never reaches the dense part.
    QCOMPARE(outcomeText(readFile(path, {"needle"})), QStringLiteral("hit"));
    TextRecorder recorder;
    // A recording reads on into the dense part; the hit found before it still stands, but the
    // answer is not lasting.
    const Outcome early = readFile(path, {"needle"}, &recorder);
    QCOMPARE(outcomeText(early), QStringLiteral("hit"));
    QVERIFY(!early.result.lasting);
    TextRecorder another;
    // Nothing is found before the dense part, so the failure becomes the answer, and it is
    // lasting.
    const Outcome missing = readFile(path, {"unicorn"}, &another);
    QCOMPARE(outcomeText(missing), QStringLiteral("not readable: packed too densely (a zip bomb?)"));
    QVERIFY(missing.result.lasting);
}

void TestContentReaders::longParagraphSeams()
{
    // One paragraph of several megabytes arrives in pieces; terms across the matcher's own seams
    // are still found, and memory stays at a piece.
    WordMatcher matcher(foldedTerms({"needle in the haystack"}));
    // Three pieces of 700,000 x's plus a blank, about 2.1 million characters, come before the
    // phrase. The phrase itself arrives over three calls, and the last call carries another
    // 700,000 characters.
    const std::string filler(700 * 1000, 'x');
    for (int i = 0; i < 3; ++i)
        matcher.text(filler + " ");
    matcher.text("needle in ");
    matcher.text("the ");
    matcher.text("HAYSTACK " + filler);
    matcher.endParagraph();
    QVERIFY(matcher.allFound());
    // The snippet keeps the document's capitals even though the search was in small letters.
    QVERIFY(QString::fromStdString(matcher.snippet()).contains(QStringLiteral("needle in the HAYSTACK")));
}

void TestContentReaders::hostile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("outcome");
    // Fails the data function before any file is written into a directory that could not be made.
    QVERIFY(m_dir.isValid());
    const QString dir = m_dir.path() + QLatin1Char('/');

    for (const HostileDocument &document : writeHostileDocuments(m_dir.path()))
        QTest::newRow(document.row) << document.name << document.outcome;

    const QByteArray docx = fixtureBytes("report.docx");
    // Only the first half is kept, which loses the zip's central directory at the end of the file.
    writeFile(dir + "truncated.docx", docx.left(docx.size() / 2));
    QTest::newRow("truncated zip") << "truncated.docx"
                                   << "not readable: damaged";

    // The packed bytes of every part damaged, the directory intact.
    QByteArray corrupt = docx;
    // Every 7th byte is flipped, from offset 200 up to 1500 bytes before the end. The start still
    // looks like a zip, so the answer must be "damaged", not "unrecognised".
    for (qsizetype i = 200; i < corrupt.size() - 1500; i += 7)
        corrupt[i] = char(corrupt[i] ^ 0x5A);
    writeFile(dir + "corrupt.docx", corrupt);
    QTest::newRow("corrupt zip") << "corrupt.docx"
                                 << "not readable: damaged";

    QByteArray random(20000, '\0');
    // The fixed seed gives the same 20,000 bytes on every run, so the expected answer stays the
    // same.
    QRandomGenerator generator(22);
    for (char &c : random)
        c = char(generator.bounded(256));
    writeFile(dir + "random.docx", random);
    QTest::newRow("random bytes") << "random.docx"
                                  << "unrecognised: not a document of a known format";

    // A binary workbook is an Office package too, of a kind not read: the user is told so.
    const char *binaryWorkbook = "application/vnd.ms-excel.sheet.binary.macroEnabled.main";
    // The content types name the main part with a binary workbook type. The part holds "needle",
    // but it must not be searched, and the reason quotes the type.
    writeZip(dir + "binary.xlsb", {{"[Content_Types].xml", officeTypes("/xl/workbook.bin", binaryWorkbook)},
                                   {"_rels/.rels", officeRelationships("xl/workbook.bin")},
                                   {"xl/workbook.bin", "needle"}});
    QTest::newRow("office package of a kind not read") << "binary.xlsb"
                                                       << "not readable: an Office document of a kind not read "
                                                          "(application/vnd.ms-excel.sheet.binary.macroEnabled.main)";

    // The macros' project is never read, whatever it holds.
    writeZip(dir + "macros.docm",
             {{"[Content_Types].xml",
               officeTypes("/word/document.xml", "application/vnd.ms-word.document.macroEnabled.main+xml")},
              {"_rels/.rels", officeRelationships("word/document.xml")},
              {"word/document.xml", wordBody("<w:p><w:r><w:t>haystack</w:t></w:r></w:p>")},
              {"word/vbaProject.bin", "needle"}});
    QTest::newRow("macro project is not read") << "macros.docm"
                                               << "no hit";

    // The document parts are packed with the password "secret", so even the needle in plain view
    // inside them is reported as encrypted.
    writeDocx(dir + "zipcrypto.docx", wordBody("<w:p><w:r><w:t>needle</w:t></w:r></w:p>"), "secret");
    QTest::newRow("encrypted zip parts") << "zipcrypto.docx"
                                         << "not readable: encrypted";

    writeFile(dir + "protected.docx", encryptedOfficeFile());
    QTest::newRow("encrypted office file") << "protected.docx"
                                           << "not readable: encrypted";

    // The manifest marks content.xml with encryption data, so its three unreadable bytes are
    // reported as encrypted, not damaged.
    writeZip(
        dir + "locked.odt",
        {{"mimetype", "application/vnd.oasis.opendocument.text"},
         {"META-INF/manifest.xml",
          R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">)"
          R"(<manifest:file-entry manifest:full-path="content.xml"><manifest:encryption-data/></manifest:file-entry>)"
          R"(</manifest:manifest>)"},
         {"content.xml", QByteArray("\x8F\x13\xAA", 3)}});
    QTest::newRow("encrypted opendocument") << "locked.odt"
                                            << "not readable: encrypted";

    // Read as the archive it is, whatever its name says.
    writeZip(dir + "archive.docx", {{"readme.txt", "needle"}});
    QTest::newRow("a zip that is no document") << "archive.docx"
                                               << "hit";
    // A member with no text gives no hit rather than an unrecognised file.
    writeZip(dir + "pictures.zip", {{"a.png", "\x89PNG\r\n\x1a\n\0\0"}});
    QTest::newRow("an archive of no document") << "pictures.zip"
                                               << "no hit";

    // An empty file is read, not refused: it simply holds no words.
    writeFile(dir + "empty.txt", {});
    QTest::newRow("empty file") << "empty.txt"
                                << "no hit";

    // Open groups and a dangling escape at the end still leave the text before them readable.
    writeFile(dir + "unclosed.rtf", "{\\rtf1{{{{{{ needle \\'");
    QTest::newRow("unclosed rtf") << "unclosed.rtf"
                                  << "hit";

    // 100,000 open groups come before the needle, and the reader refuses them instead of reporting
    // the word.
    writeFile(dir + "deep.rtf", "{\\rtf1 " + QByteArray("{").repeated(100000) + " needle");
    QTest::newRow("rtf nested deep") << "deep.rtf"
                                     << "not readable: nested too deeply";
}

void TestContentReaders::hostile()
{
    QFETCH(QString, name);
    QFETCH(QString, outcome);
    // Every hostile row searches for "needle", so the expected text fixes what each file must
    // answer.
    const Outcome o = readFile(m_dir.path() + QLatin1Char('/') + name, {"needle"});
    QCOMPARE(outcomeText(o), outcome);
}

void TestContentReaders::formatByFirstBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("outcome");
    // The header alone marks the file as a PDF; with nothing after it, it is damaged.
    QTest::newRow("pdf header first") << QByteArray("%PDF-1.4\n") << "not readable: damaged";
    // The header at the start of the second line still makes the file a PDF.
    QTest::newRow("pdf header after a line before it")
        << QByteArray("From: a mail header\r\n%PDF-1.4\n") << "not readable: damaged";
    // As in a makefile of a TeX distribution's tests, shipped beside its manuals.
    QTest::newRow("text that mentions the pdf header")
        << QByteArray("# by default, first line should start with %PDF-1.\n\tsed 1q test.pdf | grep \"%PDF-1\"\n"
                      "needle\n")
        << "hit";
}

void TestContentReaders::formatByFirstBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, outcome);
    // The path comes from the data tag, so each row writes its own file.
    const QString path = m_dir.path() + QStringLiteral("/first-bytes-%1").arg(QTest::currentDataTag());
    writeFile(path, bytes);
    QCOMPARE(outcomeText(readFile(path, {"needle"})), outcome);
}

ORVENDALE_TEST_MAIN(TestContentReaders)
#include "tst_content_readers.moc"
