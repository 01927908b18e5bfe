// Size and date terms of the name filter ("size:>10M", "date:2024-03" ...): how they read, which rows
// they keep among rows of known sizes and dates (local days around daylight saving changes among
// them), together with words, as typed letter by letter, in the result model, and the tool tip that
// tells how a text was read.
#include "testenv.h"
#include "searchtesttools.h"

#include "search/filterdescription.h"
#include "search/namefilter.h"
#include "search/resultmodel.h"
#include "search/rowtexts.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include <ctime>

using namespace searchtest;

namespace {

// Every known file time and kFrame use this zone, and main sets TZ to it as well, so the tests'
// idea of local days is Berlin's wherever they run.
const QTimeZone kBerlin("Europe/Berlin");

// Milliseconds since the epoch of a local Berlin time written "yyyy-MM-dd HH:mm[:ss[.zzz]]".
qint64 berlin(const QString &local)
{
    // The format follows the text's length: "2024-01-01 00:00" has 16 characters and gets no
    // seconds, "2024-03-30 23:59:59" has 19 and gets ":ss", and "2023-12-31 23:59:59.999" has 23
    // and also gets ".zzz".
    QString format = QStringLiteral("yyyy-MM-dd HH:mm");
    if (local.size() > 16)
        format += QStringLiteral(":ss");
    if (local.size() > 19)
        format += QStringLiteral(".zzz");
    QDateTime time = QDateTime::fromString(local, format);
    // Sets the zone on the parsed wall-clock time, so the same hours and minutes are read as
    // Berlin time rather than converted from another zone.
    time.setTimeZone(kBerlin);
    // Checked only in debug builds; a text that does not parse would otherwise return the
    // milliseconds of an invalid time.
    Q_ASSERT(time.isValid());
    return time.toMSecsSinceEpoch();
}

// Powers of 1024, the values the filter gives the units k, M and G. 3 * GiB exceeds 32 bits, which
// is why these are qint64.
constexpr qint64 KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB;
// A size or date of this value is unknown to the terms: the row fails every size or date term,
// even "size:>=0".
constexpr qint64 kUnknown = RowFacts::kUnknown;

// A row as the filter sees it: its name, its size in bytes and its modification time in
// milliseconds since the epoch, either of which may be kUnknown.
struct KnownFile {
    QString name;
    qint64 size;
    qint64 mtime;
};

// Sizes on and around the unit bounds, dates on and around the bounds of days, months and years, the
// two days of 2024 whose clocks change in Berlin (31 March: 23 hours, 27 October: 25 hours), and a
// file whose size and date are unknown.
const QList<KnownFile> &knownFiles()
{
    // Built once, on the first call. Row numbers are positions in this list, and every expected
    // list in keptRows_data is written in this order.
    static const QList<KnownFile> files{
        {"empty.txt", 0, berlin("2023-12-31 23:59:59.999")},
        {"small.txt", 100 * KiB - 1, berlin("2024-01-01 00:00")},
        {"hundredk.txt", 100 * KiB, berlin("2024-03-15 12:00")},
        {"onemeg.pdf", MiB, berlin("2024-03-30 23:59:59")},
        {"late on the short day.pdf", 5 * MiB, berlin("2024-03-31 23:30")},
        {"april.pdf", 5 * MiB + 1, berlin("2024-04-01 00:30")},
        {"big.iso", 10 * MiB + 1, berlin("2024-06-30 23:59")},
        {"huge.iso", 3 * GiB, berlin("2024-07-01 00:00")},
        {"late on the long day.doc", 2 * KiB, berlin("2024-10-27 23:30")},
        {"next morning.doc", 2 * KiB + 1, berlin("2024-10-28 00:10")},
        {"unknown.txt", kUnknown, kUnknown},
        {"size:x notes.txt", 1, berlin("2022-05-05 10:00")},
        {"report 2024.docx", 10 * MiB, berlin("2022-12-31 12:00")},
    };
    return files;
}

// Today is the day after the long day.
const DateFrame kFrame{kBerlin, QDate(2024, 10, 28)};

// Keeps the input order, so name i belongs to row i and lines up with factsOf's fact i when both
// are passed to prepare.
QStringList namesOf(const QList<KnownFile> &files)
{
    QStringList names;
    for (const KnownFile &file : files)
        names.append(file.name);
    return names;
}

// Pairs each file's size and mtime into RowFacts, index by index with namesOf.
std::vector<RowFacts> factsOf(const QList<KnownFile> &files)
{
    std::vector<RowFacts> facts;
    for (const KnownFile &file : files)
        facts.push_back(RowFacts{file.size, file.mtime});
    return facts;
}

// Maps the returned row numbers back to knownFiles names, so the filter must have been prepared
// with knownFiles. Because the result keeps the order of the returned rows, the comparison in
// keptRows also checks that order.
QStringList shownNames(const NameFilter &filter, const QString &text, const DateFrame &frame)
{
    QStringList shown;
    const QStringList names = namesOf(knownFiles());
    for (const uint32_t row : filter.matchingRows(parseFilterWords(text, frame), 0, uint32_t(filter.rowCount())))
        shown.append(names.at(row));
    return shown;
}

} // namespace

// Tests the parts below the window one at a time: term parsing against a fixed DateFrame,
// NameFilter over prepared rows, ResultModel's use of its own sizes and dates, and the tool tip
// text.
class TestFilterTerms : public QObject {
    Q_OBJECT
private slots:
    void keptRows_data();
    void keptRows();
    void midnightTheClocksSkip();
    void narrowing_data();
    void narrowing();
    void typingMatchesAFreshScan_data();
    void typingMatchesAFreshScan();
    void resultModelKeepsTheShownSizesAndDates_data();
    void resultModelKeepsTheShownSizesAndDates();
    void relativeDaysFollowTheClock();
    void toolTipSaysHowTheTextWasRead_data();
    void toolTipSaysHowTheTextWasRead();
};

void TestFilterTerms::keptRows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    // Sizes below 102400 bytes: 0, 102399, 2048, 2049 and 1. unknown.txt is left out.
    const QStringList under100k{"empty.txt", "small.txt", "late on the long day.doc", "next morning.doc",
                                "size:x notes.txt"};
    // Sizes: k, M, G are powers of 1024 in any case, with or without "b" or "ib".
    QTest::newRow("size:0") << "size:0" << QStringList{"empty.txt"};
    // 10M is 10485760 bytes. big.iso at 10485761 passes, but "report 2024.docx" is exactly 10M, so
    // it needs ">=" in the next row.
    QTest::newRow("size:>10M") << "size:>10M" << QStringList{"big.iso", "huge.iso"};
    QTest::newRow("size:>=10M") << "size:>=10M" << QStringList{"big.iso", "huge.iso", "report 2024.docx"};
    QTest::newRow("size:<100k") << "size:<100k" << under100k;
    QTest::newRow("size:<100K") << "size:<100K" << under100k;
    QTest::newRow("size:<102400") << "size:<102400" << under100k;
    QStringList upTo100k = under100k;
    // Inserted at index 2 to keep knownFiles order; hundredk.txt is exactly 102400 bytes, so only
    // "<=" keeps it.
    upTo100k.insert(2, "hundredk.txt");
    QTest::newRow("size:<=100k") << "size:<=100k" << upTo100k;
    // Both ends count: onemeg.pdf at 1048576 and the short day's file at 5242880 are kept, while
    // april.pdf at 5242881 is not.
    QTest::newRow("size:1M..5M") << "size:1M..5M" << QStringList{"onemeg.pdf", "late on the short day.pdf"};
    QTest::newRow("size:1mb..5MiB") << "size:1mb..5MiB" << QStringList{"onemeg.pdf", "late on the short day.pdf"};
    QTest::newRow("size:3G exactly") << "size:3G" << QStringList{"huge.iso"};
    // 2.5g is 2684354560 bytes with no upper end, so only huge.iso at 3221225472 passes.
    QTest::newRow("size:2.5g..") << "size:2.5g.." << QStringList{"huge.iso"};
    QTest::newRow("size:..0") << "size:..0" << QStringList{"empty.txt"};
    QStringList withSize = namesOf(knownFiles());
    withSize.removeOne("unknown.txt");
    // The remaining range covers every known size, yet unknown.txt still drops out.
    QTest::newRow("size:>=0 leaves out the unknown size") << "size:>=0" << withSize;
    // Dates: local Berlin days, their bounds at local midnight.
    QTest::newRow("date:2024") << "date:2024" << QStringList{"small.txt",       "hundredk.txt",
                                                             "onemeg.pdf",      "late on the short day.pdf",
                                                             "april.pdf",       "big.iso",
                                                             "huge.iso",        "late on the long day.doc",
                                                             "next morning.doc"};
    // april.pdf at 00:30 on 1 April stays out. Berlin's midnight of 1 April is 22:00 UTC on 31
    // March, while 24 hours after the CET midnight of 31 March would be 01:00 local and would take
    // it in.
    QTest::newRow("date:2024-03") << "date:2024-03"
                                  << QStringList{"hundredk.txt", "onemeg.pdf", "late on the short day.pdf"};
    QTest::newRow("date:2024-03-31, a day of 23 hours")
        << "date:2024-03-31" << QStringList{"late on the short day.pdf"};
    QTest::newRow("date:2024-04-01, after the short day") << "date:2024-04-01" << QStringList{"april.pdf"};
    // The day starts at 22:00 UTC on 26 October and lasts 25 hours. A 24-hour day would end at
    // 23:00 local and lose the file at 23:30.
    QTest::newRow("date:2024-10-27, a day of 25 hours") << "date:2024-10-27" << QStringList{"late on the long day.doc"};
    QTest::newRow("date:2024-3-30 without leading zeros") << "date:2024-3-30" << QStringList{"onemeg.pdf"};
    // With kFrame's today of 28 October, yesterday is the long day, and "7d" runs from 22 to 28
    // October.
    QTest::newRow("date:yesterday") << "date:yesterday" << QStringList{"late on the long day.doc"};
    QTest::newRow("date:today") << "date:today" << QStringList{"next morning.doc"};
    QTest::newRow("date:7d") << "date:7d" << QStringList{"late on the long day.doc", "next morning.doc"};
    QTest::newRow("date:1d is today") << "date:1d" << QStringList{"next morning.doc"};
    // ">" starts after the whole month, at 1 April 00:00; ">=" in the next row starts at 1 March.
    QTest::newRow("date:>2024-03") << "date:>2024-03"
                                   << QStringList{"april.pdf", "big.iso", "huge.iso", "late on the long day.doc",
                                                  "next morning.doc"};
    QTest::newRow("date:>=2024-03")
        << "date:>=2024-03"
        << QStringList{"hundredk.txt", "onemeg.pdf", "late on the short day.pdf", "april.pdf",
                       "big.iso",      "huge.iso",   "late on the long day.doc",  "next morning.doc"};
    // Ends before 1 January 2023, so empty.txt at the year's last millisecond is out; "<=" in the
    // next row runs to the end of 2023 and keeps it.
    QTest::newRow("date:<2023") << "date:<2023" << QStringList{"size:x notes.txt", "report 2024.docx"};
    QTest::newRow("date:<=2023") << "date:<=2023" << QStringList{"empty.txt", "size:x notes.txt", "report 2024.docx"};
    // Runs from the start of 2023 to the end of June 2024: big.iso at 23:59 on 30 June is in, and
    // huge.iso at 00:00 on 1 July is out.
    QTest::newRow("date:2023..2024-06")
        << "date:2023..2024-06"
        << QStringList{"empty.txt", "small.txt", "hundredk.txt", "onemeg.pdf", "late on the short day.pdf",
                       "april.pdf", "big.iso"};
    QTest::newRow("date:2024-07..") << "date:2024-07.."
                                    << QStringList{"huge.iso", "late on the long day.doc", "next morning.doc"};
    // The bound is the last millisecond of the day, so empty.txt at 23:59:59.999 is kept.
    QTest::newRow("date:..2023-12-31") << "date:..2023-12-31"
                                       << QStringList{"empty.txt", "size:x notes.txt", "report 2024.docx"};
    QTest::newRow("DATE:2024-03-31 in capitals") << "DATE:2024-03-31" << QStringList{"late on the short day.pdf"};
    // Words and terms together: all must hold.
    QTest::newRow("word and size") << "pdf size:>1m" << QStringList{"late on the short day.pdf", "april.pdf"};
    QTest::newRow("pattern and size") << "size:<100k *.doc"
                                      << QStringList{"late on the long day.doc", "next morning.doc"};
    // The name holds "2024", but the file's date is in 2022, so the term goes by the date.
    QTest::newRow("a year in the name is no date") << "report date:2022" << QStringList{"report 2024.docx"};
    QTest::newRow("size and date") << "size:>1M date:2024-03..2024-04"
                                   << QStringList{"late on the short day.pdf", "april.pdf"};
    // Words that do not read as terms are plain words of the name.
    QTest::newRow("size:x is a word") << "size:x" << QStringList{"size:x notes.txt"};
    QTest::newRow("size: alone is a word") << "size:" << QStringList{"size:x notes.txt"};
    // Each of these texts is a plain word, and no name contains it, so nothing shows.
    QTest::newRow("unknown unit") << "size:10q" << QStringList{};
    QTest::newRow("a fraction of a byte") << "size:1.5" << QStringList{};
    QTest::newRow("month 13") << "date:2024-13" << QStringList{};
    QTest::newRow("30 February") << "date:2024-02-30" << QStringList{};
    QTest::newRow("a two-digit year") << "date:24" << QStringList{};
    QTest::newRow("range backwards") << "size:5M..1M" << QStringList{};
    QTest::newRow("0d") << "date:0d" << QStringList{};
}

// A fresh filter for each row, so no earlier text can narrow this one.
void TestFilterTerms::keptRows()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    NameFilter filter;
    filter.prepare(namesOf(knownFiles()), factsOf(knownFiles()));
    QCOMPARE(shownNames(filter, text, kFrame), shown);
}

// Where clocks jump from 00:00 to 01:00 (São Paulo, 4 November 2018), the day starts at the first
// moment that exists: 01:00, three hours after midnight UTC.
void TestFilterTerms::midnightTheClocksSkip()
{
    const QTimeZone zone("America/Sao_Paulo");
    // Milliseconds of a wall-clock time in the São Paulo zone, as expected values.
    const auto at = [&zone](QDate day, QTime time) { return QDateTime(day, time, zone).toMSecsSinceEpoch(); };
    const QDate day(2018, 11, 4);
    const DateFrame frame{zone, day};
    const std::optional<TermRange> range = parseDateTerm("2018-11-04", frame);
    QVERIFY(range);
    // 01:00 local is 03:00 UTC, since the zone is UTC-2 after the change.
    QCOMPARE(range->low, at(day, QTime(1, 0)));
    QCOMPARE(range->high + 1, at(day.addDays(1), QTime(0, 0)));
    // The day before ends at 23:59:59.999 at UTC-3, which is 02:59:59.999 UTC, exactly one
    // millisecond before low, so no moment falls between the two days.
    QCOMPARE(range->low - 1, at(QDate(2018, 11, 3), QTime(23, 59, 59, 999)));
    // Read back in the zone, a range that starts at 01:00 is still the one day.
    QCOMPARE(firstDayOf(*range, zone), day);
    QCOMPARE(lastDayOf(*range, zone), day);
}

// Each row asks whether newText keeps only rows that oldText kept, so that the filter may scan
// just the old result.
void TestFilterTerms::narrowing_data()
{
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<bool>("narrows");
    QTest::newRow("a higher lower bound") << "size:>10m"
                                          << "size:>1m" << true;
    QTest::newRow("a lower lower bound") << "size:>1m"
                                         << "size:>10m" << false;
    QTest::newRow("range inside an open end") << "size:1m..2m"
                                              << "size:>=1m" << true;
    QTest::newRow("exact size inside a range") << "size:1500k"
                                               << "size:1m..2m" << true;
    QTest::newRow("a month of the year") << "date:2024-03"
                                         << "date:2024" << true;
    QTest::newRow("the year of a month") << "date:2024"
                                         << "date:2024-03" << false;
    QTest::newRow("today within seven days") << "date:today"
                                             << "date:7d" << true;
    QTest::newRow("a term added") << "report size:>1m"
                                  << "report" << true;
    QTest::newRow("a term taken away") << "report"
                                       << "report size:>1m" << false;
    QTest::newRow("size against date") << "date:2024"
                                       << "size:>0" << false;
    // The word "size" keeps names containing it, whatever their size, so a size term cannot narrow
    // it.
    QTest::newRow("a term is no word") << "size:>1m"
                                       << "size" << false;
    QTest::newRow("a word is no term") << "size:x"
                                       << "size:>0" << false;
    // "date:202" is a word because the year is incomplete, so its result cannot be narrowed even
    // though the new text extends it.
    QTest::newRow("a word becomes a term") << "date:2024"
                                           << "date:202" << false;
}

void TestFilterTerms::narrowing()
{
    QFETCH(QString, newText);
    QFETCH(QString, oldText);
    QFETCH(bool, narrows);
    QCOMPARE(wordsNarrow(parseFilterWords(newText, kFrame), parseFilterWords(oldText, kFrame)), narrows);
}

void TestFilterTerms::typingMatchesAFreshScan_data()
{
    QTest::addColumn<QString>("phrase");
    QTest::newRow("size, then date, then a word") << "size:>1m date:2024-03..2024-04 pdf";
    // The bound grows 1, 10, 100, 1000 as digits arrive, and each step narrows.
    QTest::newRow("a word, then a growing lower bound") << "a size:>=1000";
    // The upper bound grows as digits arrive (<1, <10, ...), which widens the result. A narrowing
    // taken here would keep too few rows.
    QTest::newRow("a growing upper bound") << "size:<10000000 doc";
    QTest::newRow("dates typed digit by digit") << "date:2023..2024-06 *.pdf";
}

// Typed letter by letter into one filter (which narrows the last result where it can), each text
// keeps the rows a fresh filter keeps: a wrong narrowing would keep too few. Among many rows, so
// that the scans run in parts on several threads.
void TestFilterTerms::typingMatchesAFreshScan()
{
    QFETCH(QString, phrase);
    QStringList names;
    std::vector<RowFacts> facts;
    // The 13 known files repeat over 60000 rows. For i = 14: small.txt, named "small.txt0", size
    // 102399 * 4, date shifted by 3 days (86400000 ms each). Every fifth row has size 0, and
    // unknown stays unknown.
    for (int i = 0; i < 60000; ++i) {
        const KnownFile &file = knownFiles().at(i % knownFiles().size());
        names.append(file.name + QString::number(i % 7));
        facts.push_back({file.size == kUnknown ? kUnknown : file.size * (i % 5),
                         file.mtime == kUnknown ? kUnknown : file.mtime + qint64(i % 11) * 86400000});
    }
    // Keeps its last result between apply calls; the fresh filter built at each step has none to
    // narrow.
    NameFilter typing;
    typing.prepare(names, facts);
    // Every prefix of the phrase, from its first letter to the whole of it.
    for (qsizetype length = 1; length <= phrase.size(); ++length) {
        const QString text = phrase.left(length);
        NameFilter fresh;
        fresh.prepare(names, facts);
        QCOMPARE(typing.apply(text), fresh.apply(text));
    }
}

void TestFilterTerms::resultModelKeepsTheShownSizesAndDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    // As the expectations show, d.txt's size and b.txt's date are unknown to the terms although
    // values were given, and both of e.txt's are unknown.
    QTest::newRow("size") << "size:>1k" << QStringList{"a.txt", "c.txt"};
    QTest::newRow("date") << "date:2024" << QStringList{"a.txt", "c.txt"};
    // a.txt is exactly 2k, so "<=" keeps it.
    QTest::newRow("size and date") << "date:2024 size:<=2k" << QStringList{"a.txt", "c.txt"};
    QTest::newRow("everything with a size") << "size:>=0" << QStringList{"a.txt", "b.txt", "c.txt"};
    // Runs to the end of the year 9999, so it keeps every row whose date is known.
    QTest::newRow("everything with a date") << "date:..9999" << QStringList{"a.txt", "c.txt", "d.txt"};
}

// In the result model a size the list shows as "-" (not calculated, not readable) and a date it
// shows as "-" are unknown to the terms.
void TestFilterTerms::resultModelKeepsTheShownSizesAndDates()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    ResultModel model;
    model.appendRows({textRow("a.txt", 2048, berlin("2024-05-01 10:00")),
                      textRow("b.txt", 100, berlin("2024-05-01 10:00"), true, false),
                      textRow("c.txt", 1500, berlin("2024-12-31 23:59")),
                      textRow("d.txt", 5000, berlin("2023-01-01 00:00"), false, true),
                      textRow("e.txt", -1, 0, true, false)});
    model.setNameFilter(text);
    QCOMPARE(captionsOf(model), shown);
    // The filter hides rows, it does not drop them: all five remain in the model.
    QCOMPARE(model.totalRowCount(), 5);
}

// "today" and "yesterday" are the days of the local clock when the text is typed.
void TestFilterTerms::relativeDaysFollowTheClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    ResultModel model;
    // Built from the real clock, because the model reads "today" when setNameFilter is called
    // rather than from kFrame.
    model.appendRows({textRow("today.txt", 1, today.startOfDay().toMSecsSinceEpoch() + 1000),
                      textRow("yesterday.txt", 1, today.addDays(-1).startOfDay().toMSecsSinceEpoch()),
                      textRow("last week.txt", 1, today.addDays(-6).startOfDay().toMSecsSinceEpoch()),
                      textRow("older.txt", 1, today.addDays(-6).startOfDay().toMSecsSinceEpoch() - 1)});
    model.setNameFilter(QStringLiteral("date:today"));
    QCOMPARE(captionsOf(model), QStringList{"today.txt"});
    model.setNameFilter(QStringLiteral("date:yesterday"));
    QCOMPARE(captionsOf(model), QStringList{"yesterday.txt"});
    model.setNameFilter(QStringLiteral("date:7d"));
    QCOMPARE(captionsOf(model), (QStringList{"today.txt", "yesterday.txt", "last week.txt"}));
}

void TestFilterTerms::toolTipSaysHowTheTextWasRead_data()
{
    const DateTextFormat dates;
    // Expected days are formatted the same way the tool tip formats them, so the test does not
    // depend on the date format.
    const auto day = [&dates](int y, int m, int d) { return dates.dayText(QDate(y, m, d)); };
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    const QString head = QStringLiteral("The list shows the files that match all of:");
    // A word is lower-cased and wrapped in stars, so "Report" reads as *report*; a pattern that
    // already has stars is only lower-cased.
    QTest::newRow("a word") << "Report" << QStringList{head, "Filename: *report*"};
    QTest::newRow("a pattern") << "*.PDF" << QStringList{head, "Filename: *.pdf"};
    // Strict bounds become inclusive ones: ">10M" shows 10485760 + 1, and "<100k" shows 102400 -
    // 1, grouped with the "," passed to filterToolTip.
    QTest::newRow("more than") << "size:>10M" << QStringList{head, "Size (bytes): \u2265 10,485,761"};
    QTest::newRow("less than") << "size:<100k" << QStringList{head, "Size (bytes): \u2264 102,399"};
    QTest::newRow("a size range") << "size:1M..5M" << QStringList{head, "Size (bytes): 1,048,576 \u2013 5,242,880"};
    QTest::newRow("no size") << "size:0" << QStringList{head, "Size (bytes): 0"};
    QTest::newRow("a month") << "date:2024-03"
                             << QStringList{head, "Date modified: " + day(2024, 3, 1) + " \u2013 " + day(2024, 3, 31)};
    QTest::newRow("a day") << "date:2024-03-31" << QStringList{head, "Date modified: " + day(2024, 3, 31)};
    // ">" after a month starts on the next month's first day, and "<" before a year ends on the
    // last day of the year before.
    QTest::newRow("after a month") << "date:>2024-03" << QStringList{head, "Date modified: \u2265 " + day(2024, 4, 1)};
    QTest::newRow("before a year") << "date:<2023" << QStringList{head, "Date modified: \u2264 " + day(2022, 12, 31)};
    QTest::newRow("seven days") << "date:7d"
                                << QStringList{head,
                                               "Date modified: " + day(2024, 10, 22) + " \u2013 " + day(2024, 10, 28)};
    QTest::newRow("a word that is no term")
        << "size:x pdf" << QStringList{head, "Filename: *size:x*", "Filename: *pdf*"};
    QTest::newRow("words and terms in the order typed")
        << "pdf date:yesterday" << QStringList{head, "Filename: *pdf*", "Date modified: " + day(2024, 10, 27)};
}

void TestFilterTerms::toolTipSaysHowTheTextWasRead()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    // The head line first, then one line per word or term in the order typed.
    QCOMPARE(filterToolTip(text, kFrame, QStringLiteral(",")).split(QLatin1Char('\n')), lines);
    // Without a word it says what can be typed.
    QVERIFY(filterToolTip(QStringLiteral("  "), kFrame, QStringLiteral(",")).contains(QStringLiteral("size:>10M")));
}

// Its own main rather than a Qt test macro, so that TZ is set before anything reads the local
// time.
int main(int argc, char *argv[])
{
    // Before anything reads the local time: this test's local days are Berlin's, with its daylight
    // saving changes.
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read the TZ just set.
    tzset();
    testenv::isolateHome();
    TestApplication app(argc, argv);
    TestFilterTerms tc;
    // Records this source file's folder for Qt's test data lookup.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_filterterms.moc"
