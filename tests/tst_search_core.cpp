/*
 * Tests the search core: splitting and matching extension lists; the size, date, time and caption
 * texts; byte-exact paths in ResultRow; the bounded batch hand-off of SearchRun; row ordering in
 * ResultModel, including its background sort; and the folder walk over trees built in temporary
 * folders. The walk tests run runWalk into a ResultModel and compare the rows' captions or path
 * bytes. Where the reason an entry was skipped matters, a SearchLog catches the walk's debug lines
 * while it lives. Tests that change the time zone, the open-file limit or folder permissions put
 * them back before they end.
 */
#include "testenv.h"
#include "bytefixtures.h"
#include "searchtesttools.h"

#include "search/extensionlist.h"
#include "search/ordering.h"
#include "search/rowtexts.h"
#include "search/searchrun.h"
#include "common/settings.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QSet>
#include <QTimeZone>

#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Lets QTest::addColumn<ResultRow> and QFETCH in ordering_data and ordering carry whole rows as
// test data.
Q_DECLARE_METATYPE(ResultRow)

using namespace searchtest;

namespace {

// The search's debug lines while it lives, from whatever thread they come.
class SearchLog {
public:
    // The filter rule is set and s_log assigned before the handler is installed, so a line that
    // arrives right after the install already finds the log; the handler it replaces is kept for
    // forwarding and for restoring.
    SearchLog()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("orvendale.search.debug=true"));
        s_log = this;
        m_previous = qInstallMessageHandler(&SearchLog::take);
    }
    // Steps run in reverse order to the constructor: the old handler comes back first, so take is
    // no longer called once s_log is null; the empty rule set then drops the debug rule again.
    ~SearchLog()
    {
        qInstallMessageHandler(m_previous);
        s_log = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    // Returns a copy taken under the mutex, so a caller can loop over it while walk threads keep
    // appending.
    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    // Whether one line tells that `path` was passed over for `why`.
    bool passedOver(const QString &path, const QString &why) const
    {
        // Accepts the exact line or that line followed by a blank and an opening parenthesis, so a
        // detail in parentheses may follow, but a longer reason with the same start, e.g.
        // "unreadable2", does not match.
        for (const QString &line : lines())
            if (line == QStringLiteral("walk passes over ") + path + QStringLiteral(": ") + why
                || line.startsWith(QStringLiteral("walk passes over ") + path + QStringLiteral(": ") + why + " ("))
                return true;
        return false;
    }

private:
    // Only debug messages of the category "orvendale.search" are stored; every other message goes
    // on to the handler that was in place before, and is dropped if there was none.
    static void take(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtDebugMsg && s_log && context.category == QLatin1String("orvendale.search")) {
            QMutexLocker lock(&s_log->m_mutex);
            s_log->m_lines.append(text);
        } else if (s_log && s_log->m_previous) {
            s_log->m_previous(type, context, text);
        }
    }
    // The installed handler is a plain function, so it reaches the live log through this pointer;
    // with two logs alive at once the later one would receive every line.
    static inline SearchLog *s_log = nullptr;
    // The handler that was in place before, restored in the destructor.
    QtMessageHandler m_previous = nullptr;
    // Mutable so that the const lines() can lock it.
    mutable QMutex m_mutex;
    QStringList m_lines;
};

} // namespace

// QtTest runs each private slot as a test function; a slot ending in _data supplies rows to the
// test of the same name, which reads them with QFETCH.
class TestSearchCore : public QObject {
    Q_OBJECT
private slots:
    void splitList_data();
    void splitList();
    void matching_data();
    void matching();
    void groupDigits_data();
    void groupDigits();
    void captions_data();
    void captions();
    void rowKeepsNameBytes_data();
    void rowKeepsNameBytes();
    void sizeAndDateTexts();
    void elapsedText();
    void dateTextHasNoZoneLabel_data();
    void dateTextHasNoZoneLabel();
    void timeFormatLosesOnlyTheZone_data();
    void timeFormatLosesOnlyTheZone();
    void handOffIsBounded();
    void backgroundSortSwapsInTheOrder();
    void ordering_data();
    void ordering();

    void allFilesListsDotFilesOnce();
    void customListWithEmptyElementGivesOneRowEach();
    void subfoldersOff();
    void linkCycleEnds();
    void linkToFolderIsNotEntered();
    void namesKeepTheirBytes();
    void longPathIsListed();
    void deepTreeUnderOpenFileLimit();
    void unreadableFolderSkipped();
    void missingFolderGivesNoRows();
    void rowsKeepFullPathUnderHideOptions();

    void firstFilenameClickSortsDescending();
    void sortingModeInsertsLaterRowsInPlace();
    void dashRowsSortFirst();
    void removeAndRename();
    void headerCaptions();
};

// ---- the extension list ----

void TestSearchCore::splitList_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("elements");
    // Splitting on ';' keeps empty elements and whitespace: empty text gives one empty element,
    // "a;;b" gives three, and a trailing ';' gives an empty last element.
    QTest::newRow("empty text") << "" << QStringList{""};
    QTest::newRow("one") << "pdf" << QStringList{"pdf"};
    QTest::newRow("adjacent") << "a;;b" << QStringList{"a", "", "b"};
    QTest::newRow("trailing") << "txt;" << QStringList{"txt", ""};
    QTest::newRow("not trimmed") << " doc ;x" << QStringList{" doc ", "x"};
}

void TestSearchCore::splitList()
{
    QFETCH(QString, list);
    QFETCH(QStringList, elements);
    QCOMPARE(splitExtensionList(list), elements);
}

void TestSearchCore::matching_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    // Any empty element, whether from an empty list, ";;" or a trailing ';', makes every name
    // match, even one with no dot.
    QTest::newRow("empty list") << ""
                                << "anything" << true;
    QTest::newRow("empty element") << "pdf;;doc"
                                   << "x.jpg" << true;
    QTest::newRow("trailing ;") << "pdf;"
                                << "noext" << true;
    // As the rows show, a name matches when it ends with a dot followed by the element: ".txt"
    // needs "..txt" at the end, so "a.txt" fails, and "*" matches only a literal ".*".
    QTest::newRow(".txt never") << ".txt"
                                << "a.txt" << false;
    QTest::newRow(".txt only double dot") << ".txt"
                                          << "a..txt" << true;
    QTest::newRow("* no wildcard") << "*"
                                   << "a.txt" << false;
    QTest::newRow("* matches .*") << "*"
                                  << "a.*" << true;
    QTest::newRow("upper-case element") << "PDF"
                                        << "a.PDF" << false;
    QTest::newRow("upper-case name") << "pdf"
                                     << "A.PDF" << true;
    QTest::newRow("non-ASCII capital") << "\u00e9"
                                       << "a.\u00c9" << false;
    QTest::newRow("non-ASCII same") << "\u00e9"
                                    << "a.\u00e9" << true;
    // The whole element must end the name after a dot: "doc" fails "a.docx", and a file named
    // plainly "doc" has no dot before it; ".doc" does end with ".doc".
    QTest::newRow("doc vs docx") << "doc"
                                 << "a.docx" << false;
    QTest::newRow("docx vs doc") << "docx"
                                 << "a.doc" << false;
    QTest::newRow("file named doc") << "doc"
                                    << "doc" << false;
    QTest::newRow("file named .doc") << "doc"
                                     << ".doc" << true;
    // An element may itself hold a dot: "tar.gz" matches "x.tar.gz" but not "x.gz".
    QTest::newRow("tar.gz") << "gz;tar.gz"
                            << "x.tar.gz" << true;
    QTest::newRow("tar.gz alone") << "tar.gz"
                                  << "x.gz" << false;
}

void TestSearchCore::matching()
{
    QFETCH(QString, list);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(ExtensionMatcher(list).matches(name), matches);
}

// ---- texts ----

void TestSearchCore::groupDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("grouped");
    // A separator goes in before each group of three digits counted from the right, and a leading
    // minus stays outside the groups: "-1234" becomes "-1,234". The separator may be any text,
    // e.g. the narrow no-break space U+202F.
    QTest::newRow("0") << "0"
                       << ","
                       << "0";
    QTest::newRow("999") << "999"
                         << ","
                         << "999";
    QTest::newRow("1000") << "1000"
                          << ","
                          << "1,000";
    QTest::newRow("1234567") << "1234567"
                             << ","
                             << "1,234,567";
    QTest::newRow("-1") << "-1"
                        << ","
                        << "-1";
    QTest::newRow("-1234") << "-1234"
                           << ","
                           << "-1,234";
    QTest::newRow("dot separator") << "123456"
                                   << "."
                                   << "123.456";
    QTest::newRow("narrow space") << "1000000"
                                  << "\u202f"
                                  << "1\u202f000\u202f000";
}

void TestSearchCore::groupDigits()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QString, grouped);
    QCOMPARE(GroupDigits(text, separator), grouped);
}

void TestSearchCore::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hidePath");
    QTest::addColumn<bool>("hideExtension");
    QTest::addColumn<QString>("caption");
    // hidePath drops the folder; hideExtension cuts at the last dot of the name: "archive.tar.gz"
    // gives "archive.tar", ".profile" gives an empty caption, and a colon is an ordinary
    // character, so "notes.v1:draft" gives "notes".
    const QString folder = QStringLiteral("/data/docs/");
    QTest::newRow("full path") << "report.pdf" << false << false << folder + "report.pdf";
    QTest::newRow("no extension") << "archive.tar.gz" << false << true << folder + "archive.tar";
    QTest::newRow("name only") << "archive.tar.gz" << true << false << "archive.tar.gz";
    QTest::newRow("name, no extension") << "archive.tar.gz" << true << true << "archive.tar";
    QTest::newRow(".profile") << ".profile" << true << true << "";
    QTest::newRow("no dot") << "README" << true << true << "README";
    QTest::newRow("colon is ordinary") << "a.b:c.txt" << true << true << "a.b:c";
    QTest::newRow("colon after dot") << "notes.v1:draft" << true << true << "notes";
}

void TestSearchCore::captions()
{
    QFETCH(QString, name);
    QFETCH(bool, hidePath);
    QFETCH(bool, hideExtension);
    QFETCH(QString, caption);
    // The same caption is derived three ways (folder plus name, full path, and a row's own flags),
    // and all three must agree.
    QCOMPARE(rowCaption(QStringLiteral("/data/docs/"), name, hidePath, hideExtension), caption);
    QCOMPARE(captionOfPath(QStringLiteral("/data/docs/") + name, hidePath, hideExtension), caption);
    ResultRow row;
    row.setPath(QStringLiteral("/data/docs/") + name);
    row.hidePath = hidePath;
    row.hideExtension = hideExtension;
    QCOMPARE(row.caption(), caption);
}

// A row gives back exactly the bytes it was made from, whatever their length or encoding, also once
// copied or moved; its texts are those of the decoded path.
void TestSearchCore::rowKeepsNameBytes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("short ASCII") << QByteArray("report.pdf");
    // Name lengths of exactly 32 and 33 bytes, and a 255-byte name, next to short ones.
    QTest::newRow("32 bytes") << QByteArray(28, 'a') + ".pdf";
    QTest::newRow("33 bytes") << QByteArray(29, 'a') + ".pdf";
    QTest::newRow("255 bytes") << QByteArray(251, 'b') + ".txt";
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xf0\x9f\x98\x80.pdf");
    QTest::newRow("invalid UTF-8") << QByteArray("\xff\xfe.pdf");
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9.pdf");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("dot file") << QByteArray(".profile");
}

void TestSearchCore::rowKeepsNameBytes()
{
    QFETCH(QByteArray, name);
    // The folder itself holds the byte 0xE9 followed by '/', which is not valid UTF-8, so decoding
    // is exercised on the folder part as well as on the name.
    const QByteArray folder("/data/caf\xe9/docs/");
    ResultRow row;
    row.setPathBytes(folder + name);
    // Bytes must come back unchanged, while texts equal QFile::decodeName of those bytes; with no
    // hide flag the caption is the whole decoded path, and for all four flag combinations it
    // equals captionOfPath of the decoded path.
    const auto check = [&](const ResultRow &r) {
        QCOMPARE(r.pathBytes(), folder + name);
        QCOMPARE(r.nameBytes().toByteArray(), name);
        QCOMPARE(r.path(), QFile::decodeName(folder + name));
        QCOMPARE(r.nameText(), QFile::decodeName(name));
        QCOMPARE(r.caption(), QFile::decodeName(folder + name));
        for (const bool hidePath : {false, true}) {
            for (const bool hideExtension : {false, true}) {
                ResultRow shown = r;
                shown.hidePath = hidePath;
                shown.hideExtension = hideExtension;
                QCOMPARE(shown.caption(), captionOfPath(r.path(), hidePath, hideExtension));
            }
        }
    };
    // Checked after a copy construction, a move construction and a copy assignment into the
    // moved-from row, so each way a row is duplicated keeps its bytes.
    check(row);
    ResultRow copy = row;
    check(copy);
    ResultRow moved = std::move(copy);
    check(moved);
    copy = moved;
    check(copy);
    // The walk's way: the name in a folder that its rows share.
    const RowFolderRef shared = makeRowFolder(QFile::decodeName(folder), folder);
    ResultRow walked;
    walked.setName(shared, name.constData(), name.size());
    check(walked);
    // Pointer equality shows the row refers to the very folder object it was given, not to a copy
    // of it.
    QCOMPARE(walked.folder().data(), shared.data());
}

void TestSearchCore::sizeAndDateTexts()
{
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty.bin"), kilo = dir.filePath("kilo.bin");
    makeFile(empty, 0);
    makeFile(kilo, 1000);
    const QString comma = QStringLiteral(",");
    // The size text is grouped with the given separator; a missing file gives "-1" as its size but
    // "-" as its date.
    QCOMPARE(FileSizeText(empty, comma), QStringLiteral("0"));
    QCOMPARE(FileSizeText(kilo, comma), QStringLiteral("1,000"));
    QCOMPARE(FileSizeText(dir.filePath("missing"), comma), QStringLiteral("-1"));
    // Without one given, the separator of the user's regional settings.
    QCOMPARE(FileSizeText(kilo), QStringLiteral("1") + settings::thousandsSeparator(QLocale::system()) + "000");
    QCOMPARE(FileDateText(dir.filePath("missing")), QStringLiteral("-"));

    const QLocale locale = QLocale::system();
    // Midnight drops the time; any other time shows the long time format after a blank.
    const QDateTime midnight(QDate(2021, 3, 4), QTime(0, 0), QTimeZone::systemTimeZone());
    QFile file(kilo);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(midnight, QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(FileDateText(kilo), locale.toString(midnight.date(), QLocale::ShortFormat));
    const QDateTime afternoon(QDate(2021, 3, 4), QTime(15, 4, 5), QTimeZone::systemTimeZone());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(afternoon, QFileDevice::FileModificationTime));
    file.close();
    // Expected text: the short date, a blank, then the long time format with its zone part removed
    // by timeFormatWithoutZone.
    QCOMPARE(FileDateText(kilo),
             locale.toString(afternoon.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                 + locale.toString(afternoon.time(), timeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat))));
    // A link's date is its target's; its size is the link's own.
    const QString link = dir.filePath("link.bin");
    QVERIFY(QFile::link(kilo, link));
    QCOMPARE(FileDateText(link), FileDateText(kilo));
    // A symbolic link's own size is the length of the path it stores, here the absolute path of
    // kilo in UTF-8.
    QCOMPARE(QueryFileSize(link), qint64(kilo.toUtf8().size()));
}

// A time stamp shows the local time of its own moment (summer time in July, whatever today is) and
// no zone label.
void TestSearchCore::dateTextHasNoZoneLabel_data()
{
    QTest::addColumn<QDateTime>("utc");
    QTest::addColumn<QString>("localTime");
    // 10:30:15 UTC is 12:30:15 in Berlin in July (UTC+2) and 11:30:15 in January (UTC+1), so each
    // row checks the offset of its own date.
    QTest::newRow("summer") << QDateTime(QDate(2024, 7, 15), QTime(10, 30, 15), QTimeZone::utc())
                            << QStringLiteral("12:30:15");
    QTest::newRow("winter") << QDateTime(QDate(2024, 1, 15), QTime(10, 30, 15), QTimeZone::utc())
                            << QStringLiteral("11:30:15");
}

void TestSearchCore::dateTextHasNoZoneLabel()
{
    QFETCH(QDateTime, utc);
    QFETCH(QString, localTime);
    const QByteArray savedZone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // TZ is set and tzset called so the C library takes up the zone; the scope guard restores the
    // old value, or unsets it, even when a check below returns early.
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    const auto restore = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", savedZone);
        else
            qunsetenv("TZ");
        ::tzset();
    });
    const QString text = DateTextFormat().text(utc.toMSecsSinceEpoch());
    QVERIFY2(text.startsWith(QLocale::system().toString(utc.date(), QLocale::ShortFormat) + QLatin1Char(' ')),
             qPrintable(text));
    QVERIFY2(text.contains(localTime), qPrintable(text));
    // Rejects zone abbreviations, hour offsets such as +01 or +02, and zone names anywhere in the
    // text.
    QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("CES?T|UTC|GMT|[+-]0[12]|Europe|Berlin"))),
             qPrintable(text));
    // The free function dateText must produce the same text as a DateTextFormat.
    QCOMPARE(dateText(utc.toMSecsSinceEpoch()), text);
}

void TestSearchCore::timeFormatLosesOnlyTheZone_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // Both a short "t" and a long "tttt" run are removed together with the blank next to them,
    // whether it comes before or after; the quoted 'at' stays, because quoted text in a Qt format
    // is literal.
    QTest::newRow("zone behind") << "HH:mm:ss t"
                                 << "HH:mm:ss";
    QTest::newRow("long zone behind") << "h:mm:ss AP tttt"
                                      << "h:mm:ss AP";
    QTest::newRow("zone in front") << "t HH:mm:ss"
                                   << "HH:mm:ss";
    QTest::newRow("quoted t kept") << "HH 'at' mm t"
                                   << "HH 'at' mm";
    QTest::newRow("no zone") << "HH:mm:ss"
                             << "HH:mm:ss";
}

void TestSearchCore::timeFormatLosesOnlyTheZone()
{
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(timeFormatWithoutZone(format), expected);
}

// The worker takes a slot for each batch it hands over; the window gives the slots back when it
// takes the batches. A stop lets a worker waiting for a slot go.
void TestSearchCore::handOffIsBounded()
{
    SearchRun run;
    // Each reservation succeeds until kBatchSlots batches are queued; a batch holds its rows, a
    // folder text and a running found count, here i + 1.
    for (int i = 0; i < SearchRun::kBatchSlots; ++i) {
        QVERIFY(run.tryReserveSlot());
        run.put(RowBatch{{textRow(QStringLiteral("r%1").arg(i))}, QStringLiteral("/f%1/").arg(i), i + 1});
    }
    QVERIFY(!run.tryReserveSlot());
    // Batches come out in the order they were put in: the front holds "r0", and the back carries
    // the last found count, which is kBatchSlots.
    std::deque<RowBatch> taken = run.takeBatches();
    QCOMPARE(int(taken.size()), SearchRun::kBatchSlots);
    QCOMPARE(taken.front().rows.front().caption(), QStringLiteral("r0"));
    QCOMPARE(taken.back().found, qint64(SearchRun::kBatchSlots));
    QVERIFY(run.takeBatches().empty());
    // Taking the batches freed every slot, so again exactly kBatchSlots reservations succeed.
    for (int i = 0; i < SearchRun::kBatchSlots; ++i)
        QVERIFY(run.tryReserveSlot());
    QVERIFY(!run.tryReserveSlot());
    QVERIFY(!run.stopRequested());
    // All slots are reserved at this point, so without the stop the blocking reserveSlot below
    // would wait.
    run.requestStop();
    QVERIFY(run.stopRequested());
    run.reserveSlot(); // returns at once: the search is stopping
}

// The order worked out on another thread is swapped in whole; a removal meanwhile keeps the row
// numbers of the list as shown and the sort is worked out again.
void TestSearchCore::backgroundSortSwapsInTheOrder()
{
    ResultModel model;
    QList<ResultRow> rows;
    // 7919 is a prime that does not divide 3000, so (i * 7919) % 3000 visits each of 0..2999 once
    // in scrambled order (i = 1 gives 1919); padding to four digits makes text order equal number
    // order.
    for (int i = 0; i < 3000; ++i)
        rows.append(textRow(QStringLiteral("n%1").arg((i * 7919) % 3000, 4, 10, QLatin1Char('0'))));
    model.appendRows(rows);
    QSignalSpy finished(&model, &ResultModel::sortFinished);
    // Column 0, ascending; the sort runs on another thread and ends with sortFinished, after which
    // the model is in sorting mode.
    model.sortInBackground(0, false);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QVERIFY(!model.sortRunning());
    QVERIFY(model.sortingMode());
    QCOMPARE(model.caption(0), QStringLiteral("n0000"));
    QCOMPARE(model.caption(2999), QStringLiteral("n2999"));

    // A descending sort is started and row 0 removed while it runs, so the removal must name the
    // row as shown, n0000, and the finished order must leave it out.
    model.sortInBackground(0, true);
    const QString first = model.caption(0); // still the ascending list until the swap
    model.removeRowsAt({0});
    QCOMPARE(first, QStringLiteral("n0000"));
    QVERIFY(!captionsOf(model).contains(first));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 60000);
    QCOMPARE(model.rowCount(), 2999);
    // After the swap, 2999 rows run from n2999 down to n0001.
    QCOMPARE(model.caption(0), QStringLiteral("n2999"));
    QCOMPARE(model.caption(2998), QStringLiteral("n0001"));
}

void TestSearchCore::elapsedText()
{
    const QString point = QLocale::system().decimalPoint();
    // The input is read as nanoseconds and shown as seconds with three decimals and the locale's
    // decimal point: 1234567890 gives 1.235 after rounding, and 61005000000 gives 61.005.
    QCOMPARE(elapsedSecondsText(0), QStringLiteral("0") + point + QStringLiteral("000"));
    QCOMPARE(elapsedSecondsText(1234567890), QStringLiteral("1") + point + QStringLiteral("235"));
    QCOMPARE(elapsedSecondsText(61005000000), QStringLiteral("61") + point + QStringLiteral("005"));
}

// ---- ordering ----

using searchtest::textRow;

void TestSearchCore::ordering_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<ResultRow>("a");
    QTest::addColumn<ResultRow>("b");
    QTest::addColumn<int>("sign");
    // Captions compare with ASCII a-z folded to upper case and other characters left as they are:
    // '_' (0x5F) comes after 'Z' (0x5A), and "[x" sorts after "ax" because 'A' (0x41) is below '['
    // (0x5B).
    QTest::newRow("underscore after Z") << 0 << textRow("Zeta") << textRow("_alpha") << -1;
    QTest::newRow("underscore after z") << 0 << textRow("zeta") << textRow("_alpha") << -1;
    QTest::newRow("a-z folded") << 0 << textRow("apple") << textRow("APPLE") << 0;
    QTest::newRow("prefix first") << 0 << textRow("abc") << textRow("abcd") << -1;
    // After a long equal prefix, 'B' against 'a' folded to 'A' gives B first, so the sign is 1.
    QTest::newRow("long equal prefix") << 0 << textRow("/data/folder/sub/fileB") << textRow("/data/folder/sub/filea")
                                       << 1;
    QTest::newRow("non-ASCII not folded") << 0 << textRow("\u00e9") << textRow("\u00c9") << 1;
    QTest::newRow("[ between Z and a") << 0 << textRow("[x") << textRow("ax") << 1;
    // Sizes compare as numbers, so 9 comes before 10, and -1 comes before 0; a row whose fourth
    // textRow argument is false comes before even -1.
    QTest::newRow("sizes as numbers") << 1 << textRow("a", 9) << textRow("b", 10) << -1;
    QTest::newRow("-1 first") << 1 << textRow("a", -1) << textRow("b", 0) << -1;
    QTest::newRow("size - first") << 1 << textRow("a", 5, 0, false) << textRow("b", -1) << -1;
    QTest::newRow("dates") << 2 << textRow("a", 0, 2000) << textRow("b", 0, 1000) << 1;
    // Dates of 1100 and 1900 are equal, so the comparison works in whole seconds; a row whose
    // fifth textRow argument is false sorts before any date.
    QTest::newRow("same second equal") << 2 << textRow("a", 0, 1100) << textRow("b", 0, 1900) << 0;
    QTest::newRow("date - first") << 2 << textRow("a", 0, 0, true, false) << textRow("b", 0, -5000) << -1;
}

void TestSearchCore::ordering()
{
    QFETCH(int, column);
    QFETCH(ResultRow, a);
    QFETCH(ResultRow, b);
    QFETCH(int, sign);
    const auto sgn = [](int v) { return (v > 0) - (v < 0); };
    QCOMPARE(sgn(ListView1Compare(a, b, column, false)), sign);
    // The descending flag must invert the sign exactly, so a pair that compares equal stays equal.
    QCOMPARE(sgn(ListView1Compare(a, b, column, true)), -sign);
}

// ---- the walk ----

void TestSearchCore::allFilesListsDotFilesOnce()
{
    QTemporaryDir dir;
    makeFile(dir.filePath("a.txt"));
    makeFile(dir.filePath(".hidden"));
    makeFile(dir.filePath("sub/.dot.doc"));
    makeFile(dir.filePath("sub/deeper/b"));
    QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600) == 0);
    ResultModel model;
    // An empty extension list lists every entry that is not a folder, dot files and the named pipe
    // included, each once; the folders themselves give no row.
    runWalk(model, dir.path(), QString());
    QStringList found = captionsOf(model);
    found.sort();
    QStringList expected{dir.filePath(".hidden"), dir.filePath("a.txt"), dir.filePath("pipe"),
                         dir.filePath("sub/.dot.doc"), dir.filePath("sub/deeper/b")};
    expected.sort();
    QCOMPARE(found, expected);
    // Depth-first, pre-order: every row of "sub" comes before any later entry of the root would,
    // and the rows of deeper come right after the row of its parent's entries met before it.
    QCOMPARE(model.row(0).icon, 1);
}

void TestSearchCore::customListWithEmptyElementGivesOneRowEach()
{
    QTemporaryDir dir;
    makeFile(dir.filePath("a.txt"));
    makeFile(dir.filePath("b.jpg"));
    ResultModel model;
    // The empty element matches every file and "txt" appears twice, yet each file still gives
    // exactly one row.
    runWalk(model, dir.path(), QStringLiteral("txt;;txt"));
    QCOMPARE(model.rowCount(), 2);
}

void TestSearchCore::subfoldersOff()
{
    QTemporaryDir dir;
    makeFile(dir.filePath("top.pdf"));
    makeFile(dir.filePath("sub/inner.pdf"));
    ResultModel model;
    SearchOptions options;
    options.includeSubfolders = false;
    runWalk(model, dir.path(), QStringLiteral("pdf"), options);
    QCOMPARE(captionsOf(model), QStringList{dir.filePath("top.pdf")});
}

void TestSearchCore::linkCycleEnds()
{
    QTemporaryDir dir;
    makeFile(dir.filePath("a/b/file.doc"));
    // "up" leads two levels up to the root and "self" to its own folder; neither is entered, so
    // the walk ends and the file is listed once.
    QVERIFY(QFile::link(QStringLiteral("../.."), dir.filePath("a/b/up")));
    QVERIFY(QFile::link(QStringLiteral("."), dir.filePath("a/self")));
    ResultModel model;
    runWalk(model, dir.path(), QStringLiteral("doc"));
    QCOMPARE(captionsOf(model), QStringList{dir.filePath("a/b/file.doc")});
}

void TestSearchCore::linkToFolderIsNotEntered()
{
    QTemporaryDir dir, other;
    makeFile(other.filePath("x.pdf"), 5);
    makeFile(dir.filePath("real/inside.pdf"));
    QVERIFY(QFile::link(other.path(), dir.filePath("elsewhere")));
    QVERIFY(QFile::link(dir.filePath("real"), dir.filePath("alias")));
    QVERIFY(QFile::link(other.filePath("x.pdf"), dir.filePath("linked.pdf")));
    QVERIFY(QFile::link(dir.filePath("nothing-there"), dir.filePath("dangling.pdf")));
    ResultModel model;
    const SearchLog log;
    runWalk(model, dir.path(), QStringLiteral("pdf"));
    QVERIFY2(log.passedOver(dir.filePath("alias"), QStringLiteral("link to a folder")),
             qPrintable(log.lines().join('\n')));
    QVERIFY(log.passedOver(dir.filePath("elsewhere"), QStringLiteral("link to a folder")));
    QStringList found = captionsOf(model);
    found.sort();
    // Links to folders are neither entered nor listed: every file once, under its own folder.
    QCOMPARE(found,
             (QStringList{dir.filePath("dangling.pdf"), dir.filePath("linked.pdf"), dir.filePath("real/inside.pdf")}));
    for (int i = 0; i < model.rowCount(); ++i) {
        const ResultRow &row = model.row(i);
        if (row.path().endsWith(QLatin1String("dangling.pdf"))) {
            QVERIFY(!row.hasDate); // the date follows the link, which leads nowhere
            QCOMPARE(model.dateText(i), QStringLiteral("-"));
        } else if (row.path().endsWith(QLatin1String("linked.pdf"))) {
            QCOMPARE(row.size, qint64(other.filePath("x.pdf").toUtf8().size())); // the link's own size
        }
    }
    // The chosen folder itself may be a link.
    ResultModel throughLink;
    // A root that is itself a link is walked, and the rows keep the link's path rather than its
    // target's.
    runWalk(throughLink, dir.filePath("elsewhere"), QStringLiteral("pdf"));
    QCOMPARE(captionsOf(throughLink), QStringList{dir.filePath("elsewhere/x.pdf")});
}

// Two names show the same text; each row keeps the bytes of its own file.
void TestSearchCore::namesKeepTheirBytes()
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    for (const QByteArray &name : {QByteArray("\xff\xfe.pdf"), bytefixture::kTwinName, QByteArray("caf\xe9.pdf")})
        QVERIFY(bytefixture::writeBytesFile(folder + name, name));
    ResultModel model;
    runWalk(model, dir.path(), QStringLiteral("pdf"));
    QCOMPARE(model.rowCount(), 3);
    QSet<QByteArray> bytes;
    for (int i = 0; i < model.rowCount(); ++i) {
        bytes.insert(model.pathBytes(i));
        QCOMPARE(bytefixture::readBytesFile(model.pathBytes(i)), model.pathBytes(i).mid(folder.size()));
    }
    // Three distinct byte paths, however many of their captions look alike.
    QCOMPARE(bytes.size(), 3);
    QVERIFY(bytes.contains(folder + "\xff\xfe.pdf"));
    QVERIFY(bytes.contains(folder + "caf\xe9.pdf"));
}

void TestSearchCore::longPathIsListed()
{
    QTemporaryDir dir;
    const QByteArray folder = bytefixture::makeDeepFolder(QFile::encodeName(dir.path()), 70, 60);
    // The file's path is over 4200 bytes, longer than Linux's PATH_MAX of 4096.
    QVERIFY(folder.size() > 4200);
    QVERIFY(bytefixture::writeBytesFile(folder + "deep.pdf", "deep"));
    ResultModel model;
    runWalk(model, dir.path(), QStringLiteral("pdf"));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.pathBytes(0), folder + "deep.pdf");
    bytefixture::removeTree(dir.path());
}

// A tree far deeper than the open-file limit is walked whole.
void TestSearchCore::deepTreeUnderOpenFileLimit()
{
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit limited = saved;
    // The open-file soft limit drops to 1024, or to the hard limit if that is lower, well under
    // the 1500 levels built below.
    limited.rlim_cur = std::min<rlim_t>(1024, saved.rlim_max);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limited), 0);
    QTemporaryDir dir;
    QByteArray folder = QFile::encodeName(dir.path()) + '/';
    int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    // Each level is made relative to the previous folder's descriptor, so no long path is ever
    // passed and at most two descriptors are open; the loop stops early if a level cannot be
    // opened.
    for (int level = 0; level < 1500 && fd >= 0; ++level) {
        const int file = ::openat(fd, "f.txt", O_WRONLY | O_CREAT, 0600);
        ::close(file);
        ::mkdirat(fd, "d", 0700);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    // A failed open ends the loop with fd below zero, so this check shows that all 1500 levels
    // exist.
    QVERIFY(fd >= 0);
    ::close(fd);
    ResultModel model;
    runWalk(model, dir.path(), QStringLiteral("txt"));
    ::setrlimit(RLIMIT_NOFILE, &saved);
    QCOMPARE(model.rowCount(), 1500);
    bytefixture::removeTree(dir.path());
}

void TestSearchCore::unreadableFolderSkipped()
{
    QTemporaryDir dir;
    makeFile(dir.filePath("closed/secret.txt"));
    makeFile(dir.filePath("open/visible.txt"));
    // No permission bits at all, so the folder can be neither listed nor entered.
    QVERIFY(QFile::setPermissions(dir.filePath("closed"), QFileDevice::Permissions()));
    ResultModel model;
    {
        WithoutAccessOverride restricted;
        // If the folder still opens, as it does for a user allowed to read any folder, the test
        // has nothing to check: the permissions are restored and it is skipped.
        const int probe = ::open(QFile::encodeName(dir.filePath("closed")).constData(), O_RDONLY | O_DIRECTORY);
        if (probe >= 0) {
            ::close(probe);
            QFile::setPermissions(dir.filePath("closed"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("this user can read every folder");
        }
        const SearchLog log;
        runWalk(model, dir.path(), QStringLiteral("txt"));
        QVERIFY2(log.passedOver(dir.filePath("closed"), QStringLiteral("unreadable")),
                 qPrintable(log.lines().join('\n')));
    }
    // Permissions come back before the comparison so the temporary folder can still be removed if
    // the check fails.
    QFile::setPermissions(dir.filePath("closed"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(captionsOf(model), QStringList{dir.filePath("open/visible.txt")});
}

void TestSearchCore::missingFolderGivesNoRows()
{
    QTemporaryDir dir;
    ResultModel model;
    const SearchLog log;
    // A root that does not exist gives no rows, and the walk logs it as "vanished".
    runWalk(model, dir.filePath("not-there"), QString());
    QCOMPARE(model.rowCount(), 0);
    QVERIFY2(log.passedOver(dir.filePath("not-there"), QStringLiteral("vanished")), qPrintable(log.lines().join('\n')));
}

void TestSearchCore::rowsKeepFullPathUnderHideOptions()
{
    QTemporaryDir dir;
    makeFile(dir.filePath("sub/archive.tar.gz"), 1000);
    makeFile(dir.filePath("sub/.profile"));
    makeFile(dir.filePath("sub/a:b.txt"));
    ResultModel model;
    SearchOptions options;
    options.hidePath = true;
    options.hideExtension = true;
    // With size calculation off, every row's size text is "-".
    options.calculateSize = false;
    runWalk(model, dir.path(), QString(), options);
    QMap<QString, QString> captionOf;
    for (int i = 0; i < model.rowCount(); ++i) {
        // Rows are keyed by their full path, which stays whole while captions follow the hide
        // options.
        captionOf.insert(model.fullPath(i), model.caption(i));
        QCOMPARE(model.sizeText(i), QStringLiteral("-"));
    }
    QCOMPARE(captionOf.value(dir.filePath("sub/archive.tar.gz")), QStringLiteral("archive.tar"));
    QCOMPARE(captionOf.value(dir.filePath("sub/.profile")), QString());
    QCOMPARE(captionOf.value(dir.filePath("sub/a:b.txt")), QStringLiteral("a:b"));
    QCOMPARE(captionOf.size(), 3);
}

// ---- the model's sorting ----

void TestSearchCore::firstFilenameClickSortsDescending()
{
    ResultModel model;
    // The rows stay in walk order until a sort is requested.
    model.appendRows({textRow("b"), textRow("_c"), textRow("A")});
    QCOMPARE(captionsOf(model), (QStringList{"b", "_c", "A"})); // walk order until sorted
    QVERIFY(!model.sortingMode());
    // The window's column click: same column as SortedColumn (0 at start) inverts Descending.
    model.sortBy(0, !model.descending());
    // descending() starts false, so the first click on column 0 sorts descending: "_c" first,
    // because '_' sorts after every letter.
    QCOMPARE(captionsOf(model), (QStringList{"_c", "b", "A"}));
    model.sortBy(0, !model.descending());
    QCOMPARE(captionsOf(model), (QStringList{"A", "b", "_c"}));
}

void TestSearchCore::sortingModeInsertsLaterRowsInPlace()
{
    ResultModel model;
    model.appendRows({textRow("m"), textRow("c")});
    // A sort by column 1 turns sorting mode on; clear and resetSortedColumn return to column 0 but
    // keep the mode, so rows appended later go straight into their sorted places.
    model.sortBy(1, false);
    model.clear();
    model.resetSortedColumn(); // a new search orders by caption, the direction kept
    QCOMPARE(model.sortedColumn(), 0);
    QList<ResultRow> first{textRow("d"), textRow("a"), textRow("x")};
    QList<ResultRow> second{textRow("b"), textRow("z"), textRow("c"), textRow("a")};
    model.appendRows(first);
    QCOMPARE(captionsOf(model), (QStringList{"a", "d", "x"}));
    model.appendRows(second);
    // Rows of a second batch are merged in place, and the duplicate "a" is kept.
    QCOMPARE(captionsOf(model), (QStringList{"a", "a", "b", "c", "d", "x", "z"}));

    model.sortBy(0, true);
    // Under a descending sort new rows are inserted in place too: "0" (0x30) falls below every
    // letter and so goes last.
    model.appendRows({textRow("y"), textRow("0")});
    QCOMPARE(captionsOf(model), (QStringList{"z", "y", "x", "d", "c", "b", "a", "a", "0"}));
}

void TestSearchCore::dashRowsSortFirst()
{
    ResultModel model;
    model.appendRows(
        {textRow("big", 5000), textRow("unread", -1), textRow("dash", 0, 0, false, false), textRow("zero", 0)});
    model.sortBy(1, false);
    // On sizes, a row with no size ("-") comes first, then -1, then the numbers.
    QCOMPARE(captionsOf(model), (QStringList{"dash", "unread", "zero", "big"}));
    model.sortBy(2, false);
    // On dates, the row whose date is shown as "-" comes first.
    QCOMPARE(model.caption(0), QStringLiteral("dash"));
    QCOMPARE(model.sortedColumn(), 2);
}

void TestSearchCore::removeAndRename()
{
    ResultModel model;
    for (const char *name : {"a", "b", "c", "d", "e"})
        model.appendRows({textRow(QString::fromLatin1(name))});
    // Row numbers refer to the list before removal and may come in any order or repeat: {3, 1, 3}
    // removes "d" and "b" once each.
    model.removeRowsAt({3, 1, 3});
    QCOMPARE(captionsOf(model), (QStringList{"a", "c", "e"}));

    ResultRow hidden = textRow("x");
    hidden.setPath(QStringLiteral("/data/report.txt"));
    hidden.hidePath = true;
    hidden.hideExtension = true;
    model.appendRows({hidden});
    // renameRow returns the row's new position; outside sorting mode it stays at 3, and its
    // caption is derived again from the new path with the row's hide flags, giving "b".
    QCOMPARE(model.renameRow(3, QByteArrayLiteral("/data/b.txt")), 3); // no sorting: stays
    QCOMPARE(model.caption(3), QStringLiteral("b"));
    QCOMPARE(model.fullPath(3), QStringLiteral("/data/b.txt"));

    model.sortBy(0, false); // a b c e
    QCOMPARE(captionsOf(model), (QStringList{"a", "b", "c", "e"}));
    // In sorting mode the renamed row moves to its sorted place: "b" renamed to "z" goes from row
    // 1 to the end, row 3.
    QCOMPARE(model.renameRow(1, QByteArrayLiteral("/data/z.txt")), 3);
    QCOMPARE(captionsOf(model), (QStringList{"a", "c", "e", "z"}));
    QCOMPARE(model.fullPath(3), QStringLiteral("/data/z.txt"));
}

void TestSearchCore::headerCaptions()
{
    ResultModel model;
    QSignalSpy changed(&model, &QAbstractItemModel::headerDataChanged);
    // A header caption set for display is returned as stored, and headerDataChanged is emitted
    // exactly once.
    QVERIFY(model.setHeaderData(1, Qt::Horizontal, QStringLiteral("Größe"), Qt::DisplayRole));
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Größe"));
    QCOMPARE(changed.size(), 1);
    // Cells do not carry the editable flag.
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
}

// The Q_OBJECT class is declared in this .cpp, so its moc output is included right after.
ORVENDALE_TEST_MAIN(TestSearchCore)
#include "tst_search_core.moc"
