/*
 * Checks how search results are ordered. The key-based caption sorts (captionOrder over views,
 * rowOrder over rows) must match a stable comparison sort built on compareCaptions, index for
 * index, ties included. ResultModel is then driven through sorting, merging batches into a sorted
 * list, removal, renaming, name filtering and late hit counts. Most model tests attach a
 * QAbstractItemModelTester, so every change must also raise consistent model signals. Persistent
 * indexes and selection models confirm that rows stay with their files. A late count reaches its
 * row only through the key the row was appended with, which is passed to takeCounts.
 */
#include "testenv.h"
#include "searchtesttools.h"

#include "search/captionsort.h"
#include "search/ordering.h"
#include "search/resultmodel.h"
#include "search/rowsort.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <numeric>

using namespace searchtest;

// Each slot that has a matching _data slot runs once per row of that data table.
class TestSearchSort : public QObject {
    Q_OBJECT
private slots:
    void captionOrder_data();
    void captionOrder();
    void captionOrderMatchesComparisonOnManyPaths_data();
    void captionOrderMatchesComparisonOnManyPaths();
    void rowCaptionOrderMatchesComparison_data();
    void rowCaptionOrderMatchesComparison();
    void numericOrder_data();
    void numericOrder();

    void mergeKeepsSortedOrderAndSelection();
    void sortKeepsSelection();
    void removingMostRowsKeepsTheRest();
    void renameInSortingMode();
    void findingsFollowTheirRows_data();
    void findingsFollowTheirRows();
    void countsFollowTheirRows_data();
    void countsFollowTheirRows();
    void countReachesItsRowOnly_data();
    void countReachesItsRowOnly();
};

namespace {

// The order a stable comparison sort with the ordering function gives: the reference.
std::vector<uint32_t> comparedOrder(const QStringList &captions, bool descending)
{
    // The indices start as 0..n-1 so the result is a permutation of the input. Descending uses c >
    // 0 instead of reversing an ascending result, so ties keep their input order in both
    // directions: {"b","a","b"} gives {1,0,2} ascending and {0,2,1} descending.
    std::vector<uint32_t> order(std::size_t(captions.size()));
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const int c = compareCaptions(captions.at(a), captions.at(b));
        return descending ? c > 0 : c < 0;
    });
    return order;
}

std::vector<uint32_t> keyedOrder(const QStringList &captions, bool descending)
{
    // The views point into the caller's strings, which outlive the call because captions is a
    // reference to the caller's list.
    std::vector<QStringView> views;
    views.reserve(std::size_t(captions.size()));
    for (const QString &caption : captions)
        views.push_back(caption);
    return ::captionOrder(views, descending);
}

QStringList inOrder(const QStringList &captions, const std::vector<uint32_t> &order)
{
    // Turns an index order back into captions, so that a failing QCOMPARE prints readable texts
    // instead of numbers.
    QStringList list;
    for (uint32_t i : order)
        list << captions.at(i);
    return list;
}

// A content search's row: the caption, and its hits or a count on its way under `key`.
struct FoundRow {
    const char *caption;
    int hits;
    // Stays 0 for rows whose hits are final. The tests give each pending row a distinct key, which
    // takeCounts later uses to find it.
    quint64 key = 0;
};

void appendFound(ResultModel &model, std::initializer_list<FoundRow> found)
{
    // Rows and findings are parallel lists: finding i belongs to row i. Every finding has the same
    // text, so only the hits and the key differ between rows.
    QList<ResultRow> rows;
    QList<RowFinding> findings;
    for (const FoundRow &f : found) {
        rows << textRow(QString::fromLatin1(f.caption));
        findings << RowFinding{QStringLiteral("page 1: the word"), f.hits, f.key};
    }
    // The spans view the two lists' storage, which lives until appendRows returns.
    model.appendRows(std::span<ResultRow>(rows.data(), std::size_t(rows.size())),
                     std::span<RowFinding>(findings.data(), std::size_t(findings.size())));
}

// Each shown row as "caption hits", the hits as the "Hits" cell shows them.
QStringList rowsWithHits(const ResultModel &model)
{
    // A row still waiting shows as "b.pdf …", and a row whose count is unknown as "e.pdf " with an
    // empty cell, as in countsFollowTheirRows_data.
    QStringList list;
    for (int i = 0; i < model.rowCount(); ++i)
        list << model.caption(i) + QLatin1Char(' ')
                    + model.data(model.index(i, ColumnHits), Qt::DisplayRole).toString();
    return list;
}

int rowOf(const ResultModel &model, const QString &caption)
{
    // A linear scan that returns the first match, so with duplicate captions it finds the topmost
    // one; -1 when no row has the caption.
    for (int i = 0; i < model.rowCount(); ++i)
        if (model.caption(i) == caption)
            return i;
    return -1;
}

} // namespace

// ---- the caption sort against the ordering function ----

void TestSearchSort::captionOrder_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("expected");
    // Holds a duplicate "ab", an empty caption and three case variants of "abc" (indices 0, 2 and
    // 5). The expected lists keep those variants in input order, both ascending and descending.
    const QStringList ties{"abc", "ab", "ABC", "abcd", "", "abC", "a", "ab"};
    QTest::newRow("prefix ties") << ties << false << QStringList{"", "a", "ab", "ab", "abc", "ABC", "abC", "abcd"};
    QTest::newRow("prefix ties descending")
        << ties << true << QStringList{"abcd", "abc", "ABC", "abC", "ab", "ab", "a", ""};
    // Letters compare without case. The expected order puts "[" and "_" after every letter of
    // either case, and "Za" before "zz".
    QTest::newRow("underscore after Z") << QStringList{"_x", "zz", "Za", "[", "a_", "aZ"} << false
                                        << QStringList{"aZ", "a_", "Za", "zz", "[", "_x"};
    QTest::newRow("non-ASCII not folded")
        << QStringList{"\u00e9t\u00e9", "\u00c9T\u00c9", "ete", "Ete", "\U0001F600", "\uffff"} << false
        << QStringList{"ete", "Ete", "\u00c9T\u00c9", "\u00e9t\u00e9", "\U0001F600", "\uffff"};
    // The captions differ only after their fifth character. Shorter ones come first, and the case
    // pairs ("abcde"/"ABCDE", "abcdef"/"abcdeF") keep their input order.
    QTest::newRow("keys end inside the units")
        << QStringList{"abcdefg", "abcdef", "abcde", "abcdefgh", "ABCDE", "abcdeF"} << false
        << QStringList{"abcde", "ABCDE", "abcdef", "abcdeF", "abcdefg", "abcdefgh"};
    // Case differences inside the shared folder do not separate the rows. "b.txt" and "B.TXT" tie
    // and keep their input order even in a descending sort, and the bare folder, a prefix of the
    // others, comes last.
    QTest::newRow("long shared folder")
        << QStringList{"/data/very/long/folder/name/b.txt", "/DATA/VERY/long/folder/name/a.txt",
                       "/data/very/long/folder/name/", "/data/very/long/folder/name/B.TXT"}
        << true
        << QStringList{"/data/very/long/folder/name/b.txt", "/data/very/long/folder/name/B.TXT",
                       "/DATA/VERY/long/folder/name/a.txt", "/data/very/long/folder/name/"};
    // The explicit lengths keep the zero code units. The expected "ab" < "ab\0" < "ab\0c" means a
    // zero unit counts as a character and does not end the text.
    QTest::newRow("code unit zero") << QStringList{QString::fromUtf16(u"ab\0c", 4), QStringLiteral("ab"),
                                                   QString::fromUtf16(u"ab\0", 3)}
                                    << false
                                    << QStringList{QStringLiteral("ab"), QString::fromUtf16(u"ab\0", 3),
                                                   QString::fromUtf16(u"ab\0c", 4)};
}

// Each table is sorted as it is (the comparing path for small groups) and with every caption
// repeated forty times (the key path, with ties that must keep their order).
void TestSearchSort::captionOrder()
{
    QFETCH(QStringList, captions);
    QFETCH(bool, descending);
    QFETCH(QStringList, expected);
    // The table is checked against both sorts, so an error in the reference sort cannot hide an
    // error in the key sort.
    QCOMPARE(inOrder(captions, keyedOrder(captions, descending)), expected);
    QCOMPARE(inOrder(captions, comparedOrder(captions, descending)), expected);
    QStringList repeated;
    for (int copy = 0; copy < 40; ++copy)
        repeated << captions;
    // The index vectors are compared rather than texts, so the order among the forty equal copies
    // is checked too: the copies must stay in the order they were added.
    QCOMPARE(keyedOrder(repeated, descending), comparedOrder(repeated, descending));
}

void TestSearchSort::captionOrderMatchesComparisonOnManyPaths_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("descending");
    QTest::newRow("1,000 ascending") << 1000 << false;
    QTest::newRow("1,000 descending") << 1000 << true;
    QTest::newRow("150,000 on two threads") << 150000 << false;
    QTest::newRow("150,000 descending") << 150000 << true;
}

// Paths like a search gives (shared folders, case differences, dots, underscores, non-ASCII,
// duplicates) sorted by keys must come out exactly as the comparison sort orders them.
void TestSearchSort::captionOrderMatchesComparisonOnManyPaths()
{
    QFETCH(int, count);
    QFETCH(bool, descending);
    // A fixed seed generates the same captions on every run, so a failure can be reproduced.
    QRandomGenerator random(20240611);
    const QStringList pieces{"a",   "A",   "b",      "_",      "Z", "z", ".",
                             "doc", "DOC", "\u00e9", "\u00c9", "1", "[", "long-folder-name"};
    QStringList captions;
    captions.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString caption = QStringLiteral("/home/user/");
        // Zero to three folders, each picked from dir0..dir5, so many captions share long
        // prefixes. With depth and length both 0 the caption is "/home/user/" itself, and
        // duplicates are likely.
        const int depth = int(random.bounded(4));
        for (int d = 0; d < depth; ++d)
            caption += QStringLiteral("dir%1/").arg(random.bounded(6));
        const int length = int(random.bounded(7));
        for (int n = 0; n < length; ++n)
            caption += pieces.at(int(random.bounded(qsizetype(pieces.size()))));
        captions << caption;
    }
    const std::vector<uint32_t> expected = comparedOrder(captions, descending);
    // Indices are compared, not texts, so equal captions must also keep their input order.
    QCOMPARE(keyedOrder(captions, descending), expected);
}

// Rows as the walk makes them (the files of a folder share it; names of any length and encoding)
// and rows made one by one come out in the order of the ordering function on their caption texts.
void TestSearchSort::rowCaptionOrderMatchesComparison_data()
{
    // Each flag is copied onto every row before its caption is read, so the caption text that is
    // compared changes with these columns.
    QTest::addColumn<bool>("hidePath");
    QTest::addColumn<bool>("hideExtension");
    QTest::addColumn<bool>("descending");
    QTest::newRow("full paths") << false << false << false;
    QTest::newRow("full paths descending") << false << false << true;
    QTest::newRow("names") << true << false << false;
    QTest::newRow("paths without extensions") << false << true << false;
    QTest::newRow("names without extensions, descending") << true << true << true;
}

void TestSearchSort::rowCaptionOrderMatchesComparison()
{
    QFETCH(bool, hidePath);
    QFETCH(bool, hideExtension);
    QFETCH(bool, descending);
    QRandomGenerator random(20250101);
    // Raw bytes rather than text, so names are built from byte sequences of varying kinds and
    // lengths.
    const QList<QByteArray> pieces{"a",
                                   "A",
                                   "b",
                                   "_",
                                   "Z",
                                   "z",
                                   ".",
                                   "doc",
                                   "DOC",
                                   "\xc3\xa9",
                                   "\xc3\x89",
                                   "\xff",
                                   "\xf0\x9f\x98\x80",
                                   "\xef\xbf\xbf",
                                   "1",
                                   "[",
                                   "long-name-part-"};
    std::vector<RowFolderRef> folders;
    // Two of these folders differ only in letter case, and two others are not plain ASCII. Each is
    // handed to makeRowFolder both as decoded text and as its raw bytes.
    for (const char *folder : {"/home/user/", "/home/user/dir1/", "/home/User/dir1/", "/home/user/dir1/x/",
                               "/home/user/caf\xc3\xa9/", "/home/user/\xfe/"})
        folders.push_back(makeRowFolder(QFile::decodeName(folder), folder));
    QList<ResultRow> rows;
    for (int i = 0; i < 6000; ++i) {
        QByteArray name;
        const int length = int(random.bounded(9));
        for (int n = 0; n < length; ++n)
            name += pieces.at(int(random.bounded(qsizetype(pieces.size()))));
        const RowFolderRef &folder = folders.at(std::size_t(random.bounded(int(folders.size()))));
        ResultRow row;
        // Every third row gets its whole path as bytes; the others refer to a shared folder. Both
        // kinds must give the same caption for the same text.
        if (i % 3 == 0)
            row.setPathBytes(folder->bytes + name); // a folder of its own, with the same text
        else
            row.setName(folder, name.constData(), name.size());
        row.hidePath = hidePath;
        row.hideExtension = hideExtension;
        rows.append(row);
    }
    // The pointers are taken only after all rows are appended, so no later append can reallocate
    // the list and leave them dangling.
    QStringList captions;
    std::vector<const ResultRow *> pointers;
    for (const ResultRow &row : rows) {
        captions << row.caption();
        pointers.push_back(&row);
    }
    // Column 0 sorts by caption, so rowOrder must give exactly the comparison sort's order of the
    // caption() texts, ties included.
    QCOMPARE(rowOrder(pointers, 0, descending), comparedOrder(captions, descending));
}

// ---- sizes and dates ----

void TestSearchSort::numericOrder_data()
{
    // Column 1 sorts by size and column 2 by date.
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("expected");
    // big 5000; unread -1; dash: no size and no date; zero 0 at second 0; old before 1970.
    QTest::newRow("size ascending") << 1 << false << QStringList{"dash", "unread", "zero", "old", "big"};
    // "zero" and "old" both have size 0, so they stay in input order in either direction. The
    // unread size -1 sorts below 0, and "dash", with no size, sorts lowest.
    QTest::newRow("size descending") << 1 << true << QStringList{"big", "zero", "old", "unread", "dash"};
    QTest::newRow("date ascending") << 2 << false << QStringList{"dash", "old", "unread", "zero", "big"};
    // The date tie between "unread" and "zero" keeps input order ("unread" first) in both
    // directions; "old", before 1970, stays above "dash", which has no date.
    QTest::newRow("date descending") << 2 << true << QStringList{"big", "unread", "zero", "old", "dash"};
}

void TestSearchSort::numericOrder()
{
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(QStringList, expected);
    // The second value is the size; per the table comment the third is the time, and the false
    // flags make "dash" show neither.
    const ResultRow rows[] = {searchtest::textRow("big", 5000, 9000), searchtest::textRow("unread", -1, 900),
                              searchtest::textRow("dash", 0, 0, false, false), searchtest::textRow("zero", 0, 100),
                              searchtest::textRow("old", 0, -1)};
    // "zero" (0.1 s) and "unread" (0.9 s) show the same second: equal, so they keep their order.
    std::vector<const ResultRow *> pointers;
    for (const ResultRow &row : rows)
        pointers.push_back(&row);
    QStringList sorted;
    // The indices returned refer to positions in pointers, and so to rows in the array.
    for (uint32_t i : rowOrder(pointers, column, descending))
        sorted << rows[i].caption();
    QCOMPARE(sorted, expected);
    // The same order must come out through the model's own sortBy, not only from rowOrder.
    ResultModel model;
    model.appendRows(QList<ResultRow>(std::begin(rows), std::end(rows)));
    model.sortBy(column, descending);
    QCOMPARE(captionsOf(model), expected);
}

// ---- the model in sorting mode ----

// Batches merged into a sorted list: the order is that of the ordering function, the model's
// signals are consistent for views, and selected rows stay selected on the same files.
void TestSearchSort::mergeKeepsSortedOrderAndSelection()
{
    ResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // After resetSortedColumn the batches must still merge in descending caption order, as the
    // final comparison requires.
    model.sortBy(0, true);
    model.resetSortedColumn();
    QRandomGenerator random(7);
    QStringList all;
    QPersistentModelIndex watched;
    QString watchedCaption;
    for (int batch = 0; batch < 20; ++batch) {
        QList<ResultRow> rows;
        for (int i = 0; i < 300; ++i) {
            // 50 folders times 1000 names across 6000 rows, so duplicate captions occur and must
            // stay in arrival order.
            const QString caption = QStringLiteral("/t/%1/f%2").arg(random.bounded(50)).arg(random.bounded(1000));
            rows << searchtest::textRow(caption);
            all << caption;
        }
        model.appendRows(rows);
        // The index is taken once 1200 rows exist. Each later batch merges rows around it, and the
        // persistent index must follow its row.
        if (batch == 3) {
            watched = model.index(100, 1);
            watchedCaption = model.caption(100);
        }
        QVERIFY(!watched.isValid() || model.caption(watched.row()) == watchedCaption);
        // Before batch 3 the index is invalid and its column is -1. Afterwards it must keep column
        // 1 through every merge.
        QCOMPARE(watched.column(), watched.isValid() ? 1 : -1);
    }
    QCOMPARE(captionsOf(model), inOrder(all, comparedOrder(all, true)));
}

void TestSearchSort::sortKeepsSelection()
{
    ResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<ResultRow> rows;
    for (int i = 0; i < 500; ++i)
        rows << searchtest::textRow(QStringLiteral("f%1").arg((i * 7919) % 500, 3, 10, QLatin1Char('0')), i);
    model.appendRows(rows);
    const QPersistentModelIndex first = model.index(0, 0);
    const QPersistentModelIndex last = model.index(499, 2);
    // Sorting by name ascending moves "f000" to row 0, and both persistent indexes must follow
    // their files.
    model.sortBy(0, false);
    QCOMPARE(model.caption(first.row()), rows.first().caption());
    QCOMPARE(model.caption(last.row()), rows.last().caption());
    QCOMPARE(model.caption(0), QStringLiteral("f000"));
    // Sorting by size descending sends size 0 to the bottom and size 499 to the top.
    model.sortBy(1, true);
    QCOMPARE(first.row(), 499); // size 0, the smallest, comes last
    QCOMPARE(last.row(), 0);
}

// Removing most rows frees their store; the rows left keep their order, texts and paths.
void TestSearchSort::removingMostRowsKeepsTheRest()
{
    ResultModel model;
    QList<ResultRow> rows;
    // The size is the row's number, so the size and the caption can be checked against each other
    // after removal.
    for (int i = 0; i < 10000; ++i)
        rows << searchtest::textRow(QStringLiteral("r%1").arg(i, 5, 10, QLatin1Char('0')), i);
    model.appendRows(rows);
    model.sortBy(0, true);
    QList<int> gone;
    // Every row whose position is not a multiple of ten is removed: 9000 go and 1000 stay.
    for (int i = 0; i < 10000; ++i) {
        if (i % 10 != 0)
            gone << i;
    }
    model.removeRowsAt(gone);
    QCOMPARE(model.rowCount(), 1000);
    for (int i = 0; i < 1000; ++i) {
        // Sorted descending, row i held r(9999 - i); the rows kept were at 0, 10, 20 and so on, so
        // row i now holds r(9999 - 10i).
        const QString caption = QStringLiteral("r%1").arg(9999 - i * 10, 5, 10, QLatin1Char('0'));
        QCOMPARE(model.caption(i), caption);
        QCOMPARE(model.fullPath(i), QStringLiteral("/x/") + caption);
        QCOMPARE(model.row(i).size, qint64(9999 - i * 10));
    }
    // Appending after the removal still merges into the descending order: "r99999" beats "r09999"
    // at its second character.
    model.appendRows({searchtest::textRow("r99999")});
    QCOMPARE(model.caption(0), QStringLiteral("r99999"));
}

void TestSearchSort::renameInSortingMode()
{
    ResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Each row is appended in its own batch.
    for (const char *name : {"/d/a", "/d/c", "/d/e", "/d/g"}) {
        ResultRow row = searchtest::textRow(QString::fromLatin1(name));
        model.appendRows({row});
    }
    model.sortBy(0, true); // g e c a
    const QPersistentModelIndex renamed = model.index(3, 0);
    // The returned value is the row's new position: "/d/a" renamed to "/d/f" moves from row 3 to
    // row 1, between "g" and "e", and the persistent index follows it.
    QCOMPARE(model.renameRow(3, QByteArrayLiteral("/d/f")), 1);
    QCOMPARE(captionsOf(model), (QStringList{"/d/g", "/d/f", "/d/e", "/d/c"}));
    QCOMPARE(renamed.row(), 1);
    // Renaming the top row "/d/g" to "/d/b" sends it to the bottom, row 3.
    QCOMPARE(model.renameRow(0, QByteArrayLiteral("/d/b")), 3);
    QCOMPARE(captionsOf(model), (QStringList{"/d/f", "/d/e", "/d/c", "/d/b"}));
    QCOMPARE(model.fullPath(3), QStringLiteral("/d/b"));
}

void TestSearchSort::findingsFollowTheirRows_data()
{
    QTest::addColumn<bool>("sortFirst"); // rows arrive into a list already sorted by "Found"
    QTest::addColumn<bool>("filtered");
    QTest::newRow("appended, then sorted") << false << false;
    QTest::newRow("merged into the sorted list") << true << false;
    QTest::newRow("merged under a name filter") << true << true;
}

// A content search's rows keep their own "Found" texts through every change of the list: sorting
// by that column (large enough for the background sort's path), merging in sorted mode, the name
// filter, renaming, and the store's compaction after most rows are removed.
void TestSearchSort::findingsFollowTheirRows()
{
    QFETCH(bool, sortFirst);
    QFETCH(bool, filtered);
    ResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // clear(true) gives the five-column layout with the Found and Hits columns; the plain clear()
    // at the end returns to three columns.
    model.clear(true);
    QCOMPARE(model.columnCount(), 5);
    if (sortFirst)
        model.sortBy(ColumnFound, false);
    if (filtered)
        model.setNameFilter(QStringLiteral("7"));
    const int count = 12000;
    QRandomGenerator random(7);
    for (int first = 0; first < count; first += 1000) {
        QList<ResultRow> rows;
        QList<RowFinding> findings;
        for (int i = first; i < first + 1000; ++i) {
            rows << searchtest::textRow(QStringLiteral("/docs/file%1.txt").arg(i));
            // Each finding ends with " of fileN" for its own row, so any mix-up between findings
            // and rows shows. The random number in front makes the Found order differ from the
            // name order, and the hits are N % 7.
            findings << RowFinding{QStringLiteral("text %1 of file%2").arg(random.bounded(100000)).arg(i), i % 7};
        }
        model.appendRows(std::span<ResultRow>(rows.data(), std::size_t(rows.size())),
                         std::span<RowFinding>(findings.data(), std::size_t(findings.size())));
    }
    const auto verifyPairs = [&model] {
        for (int i = 0; i < model.rowCount(); ++i) {
            // Derives "fileN" from the caption by keeping the last path segment and dropping what
            // follows the first dot.
            const QString name = model.caption(i).section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
            QVERIFY2(model.foundText(i).endsWith(QStringLiteral(" of ") + name), qPrintable(model.foundText(i)));
            QCOMPARE(model.data(model.index(i, ColumnFound), Qt::DisplayRole).toString(), model.foundText(i));
            // "file" is four characters, so mid(4) leaves N.
            QCOMPARE(model.hits(i), name.mid(4).toInt() % 7);
        }
    };
    const auto verifySorted = [&model] {
        for (int i = 1; i < model.rowCount(); ++i)
            QVERIFY(model.foundText(i - 1).compare(model.foundText(i), Qt::CaseInsensitive) <= 0);
    };
    if (!sortFirst)
        model.sortBy(ColumnFound, false);
    verifyPairs();
    verifySorted();
    // Guards against a filter so narrow that the checks above would pass on almost nothing.
    QVERIFY(model.rowCount() > 100);
    model.sortBy(ColumnHits, true); // the strongest first, equal ones by caption
    verifyPairs();
    for (int i = 1; i < model.rowCount(); ++i)
        QVERIFY(
            model.hits(i - 1) > model.hits(i)
            || (model.hits(i - 1) == model.hits(i) && ListView1Compare(model.row(i - 1), model.row(i), 0, true) <= 0));
    model.sortBy(ColumnFound, false);

    // The list is sorted by Found, so the renamed row may move. It is searched for by its new
    // caption and must still carry its old finding.
    const QString renamedFinding = model.foundText(5);
    model.renameRow(5, QByteArrayLiteral("/docs/renamed7.txt"));
    bool renamedKept = false;
    for (int i = 0; i < model.rowCount(); ++i)
        renamedKept |= model.caption(i) == QStringLiteral("/docs/renamed7.txt") && model.foundText(i) == renamedFinding;
    QVERIFY(renamedKept);

    // Clearing the filter brings back all rows, so the removal below covers the whole store.
    model.setNameFilter(QString());
    QList<int> most;
    // Removes every row except the last 50 and any renamed row, which is kept because its caption
    // no longer matches its finding.
    for (int i = 0; i < model.rowCount() - 50; ++i)
        if (!model.caption(i).contains(QStringLiteral("renamed")))
            most << i;
    const int kept = model.rowCount() - int(most.size());
    model.removeRowsAt(most); // frees most of the store: the rest are copied into a fresh one
    QCOMPARE(model.rowCount(), kept);
    // The rows copied into the fresh store must keep their order and their findings.
    verifySorted();
    // The renamed row is left out of this check because its new name no longer matches the " of
    // fileN" ending of its finding.
    for (int i = 0; i < model.rowCount(); ++i)
        QVERIFY(model.caption(i).contains(QStringLiteral("renamed"))
                || model.foundText(i).endsWith(
                    QStringLiteral(" of ")
                    + model.caption(i).section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0)));

    model.clear();
    QCOMPARE(model.columnCount(), 3);
    model.appendRows(QList<ResultRow>{searchtest::textRow(QStringLiteral("/d/a"))});
    // After the plain clear a new row carries no finding left over from the content search.
    QCOMPARE(model.foundText(0), QString());
}

// ---- counts that follow their rows ----

void TestSearchSort::countsFollowTheirRows_data()
{
    QTest::addColumn<int>("column"); // -1: never sorted
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("sortFirst"); // the rows are merged into the sorted list as they arrive
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after"); // d.pdf counted 3, b.pdf's count unknown
    // An ellipsis marks a row whose count is pending, and an empty cell an unknown count. Pending
    // rows b, d and g were appended with keys 11, 12 and 13.
    const QStringList walked{"a.pdf 2", "b.pdf …", "c.pdf 5", "d.pdf …", "e.pdf ", "f.pdf 0", "g.pdf …"};
    const QStringList walkedAfter{"a.pdf 2", "b.pdf ", "c.pdf 5", "d.pdf 3", "e.pdf ", "f.pdf 0", "g.pdf …"};
    QTest::newRow("walk order") << -1 << false << false << walked << walkedAfter;
    QStringList byName = walked, byNameAfter = walkedAfter;
    // By name descending is the walk order reversed, because the walk appended the rows in
    // ascending name order.
    std::reverse(byName.begin(), byName.end());
    std::reverse(byNameAfter.begin(), byNameAfter.end());
    QTest::newRow("by name: the cells change, the order stays") << 0 << true << true << byName << byNameAfter;
    // By hits the rows still counting come last in either direction (among them by name, in the
    // list's direction); an unknown count sorts below 0.
    const QStringList down{"c.pdf 5", "a.pdf 2", "f.pdf 0", "e.pdf ", "g.pdf …", "d.pdf …", "b.pdf …"};
    // After the counts arrive, d (3) moves up between c and a. b becomes unknown, sorting below 0
    // and, among the unknown rows, after e by name descending; g alone is still pending.
    const QStringList downAfter{"c.pdf 5", "d.pdf 3", "a.pdf 2", "f.pdf 0", "e.pdf ", "b.pdf ", "g.pdf …"};
    const QStringList up{"e.pdf ", "f.pdf 0", "a.pdf 2", "c.pdf 5", "b.pdf …", "d.pdf …", "g.pdf …"};
    // Ascending, the unknown rows b and e come first in name order, d takes its place between a
    // and c, and pending g stays last.
    const QStringList upAfter{"b.pdf ", "e.pdf ", "f.pdf 0", "a.pdf 2", "d.pdf 3", "c.pdf 5", "g.pdf …"};
    QTest::newRow("by hits downward, rows merged in") << int(ColumnHits) << true << true << down << downAfter;
    QTest::newRow("by hits downward, list sorted") << int(ColumnHits) << true << false << down << downAfter;
    QTest::newRow("by hits upward, rows merged in") << int(ColumnHits) << false << true << up << upAfter;
    QTest::newRow("by hits upward, list sorted") << int(ColumnHits) << false << false << up << upAfter;
}

// A row listed at its document's first hit shows "…" until its count arrives; the count changes
// that cell alone, or in a list sorted by hits moves the row to its place, and the selection and
// the current row stay on their files. Nothing is reset.
void TestSearchSort::countsFollowTheirRows()
{
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(bool, sortFirst);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    ResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.clear(true);
    // With sortFirst the list is sorted before the rows arrive, so each batch is merged into it;
    // otherwise the finished list is sorted once.
    if (column >= 0 && sortFirst)
        model.sortBy(column, descending);
    appendFound(
        model,
        {{"a.pdf", 2}, {"b.pdf", RowFinding::HitsPending, 11}, {"c.pdf", 5}, {"d.pdf", RowFinding::HitsPending, 12}});
    appendFound(model, {{"e.pdf", RowFinding::HitsUnknown}, {"f.pdf", 0}, {"g.pdf", RowFinding::HitsPending, 13}});
    if (column >= 0 && !sortFirst)
        model.sortBy(column, descending);
    QCOMPARE(rowsWithHits(model), before);

    // a.pdf is selected, and d.pdf becomes current and also selected, so after the change the
    // check expects both a.pdf and d.pdf to be selected.
    QItemSelectionModel selection(&model);
    selection.select(model.index(rowOf(model, QStringLiteral("a.pdf")), 0),
                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.setCurrentIndex(model.index(rowOf(model, QStringLiteral("d.pdf")), 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QStringList changedCells; // the row of each change, as it was when the change was told
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                // The caption is read while the signal is handled, so it names the row at the
                // position being reported. Any change wider than one Hits cell records a marker
                // that makes the comparison fail.
                changedCells << (topLeft == bottomRight && topLeft.column() == ColumnHits
                                     ? model.caption(topLeft.row())
                                     : QStringLiteral("more than a Hits cell"));
            });
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    // Key 99 belongs to no row, so that count is dropped without a signal.
    model.takeCounts({{12, 3}, {99, 4}});
    model.takeCounts({{11, RowFinding::HitsUnknown}, {12, 8}}); // a second count for d.pdf is not taken
    QCOMPARE(rowsWithHits(model), after);
    // Exactly two single-cell changes, in arrival order. No reset and no layoutChanged are
    // allowed, even when a count moves its row in a list sorted by hits.
    QCOMPARE(changedCells, (QStringList{"d.pdf", "b.pdf"}));
    QCOMPARE(reset.count(), 0);
    QCOMPARE(layout.count(), 0);
    QCOMPARE(model.caption(selection.currentIndex().row()), QStringLiteral("d.pdf"));
    QStringList selected;
    for (const QModelIndex &index : selection.selectedRows())
        selected << model.caption(index.row());
    selected.sort();
    QCOMPARE(selected, (QStringList{"a.pdf", "d.pdf"}));
}

void TestSearchSort::countReachesItsRowOnly_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("the row was removed") << "removed";
    QTest::newRow("the row was renamed") << "renamed";
    QTest::newRow("the store was compacted") << "compacted";
    QTest::newRow("a new search") << "new search";
}

// A count finds its row by the key it was listed with, whatever happened to the list meanwhile; a
// count whose row is gone, or that belongs to the search before, changes nothing.
void TestSearchSort::countReachesItsRowOnly()
{
    QFETCH(QString, change);
    ResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.clear(true);
    // Sorted by hits descending before the rows arrive, so the pending rows are merged below every
    // counted row, as the check on the last row shows.
    model.sortBy(ColumnHits, true);
    // Every tenth row waits for its count (key: its number + 1).
    QList<ResultRow> rows;
    QList<RowFinding> findings;
    for (int i = 0; i < 10000; ++i) {
        rows << textRow(QStringLiteral("f%1.pdf").arg(i, 5, 10, QLatin1Char('0')));
        // 1000 rows wait with keys i + 1; the other 9000 have final counts from 0 to 3.
        findings << (i % 10 == 0 ? RowFinding{QStringLiteral("page 1"), RowFinding::HitsPending, quint64(i + 1)}
                                 : RowFinding{QStringLiteral("page 2"), i % 4});
    }
    model.appendRows(std::span<ResultRow>(rows.data(), std::size_t(rows.size())),
                     std::span<RowFinding>(findings.data(), std::size_t(findings.size())));
    QCOMPARE(model.data(model.index(model.rowCount() - 1, ColumnHits), Qt::DisplayRole).toString(),
             QStringLiteral("…"));
    // The counted row is the one appended with key 11. What each case does to it decides whether
    // the count may arrive.
    QString counted = QStringLiteral("f00010.pdf"); // key 11
    bool arrives = true;
    if (change == QLatin1String("removed")) {
        model.removeRowsAt({rowOf(model, counted)});
        arrives = false;
    } else if (change == QLatin1String("renamed")) {
        counted = QStringLiteral("renamed.pdf");
        model.renameRow(rowOf(model, QStringLiteral("f00010.pdf")), QByteArrayLiteral("/x/renamed.pdf"));
    } else if (change == QLatin1String("compacted")) {
        QList<int> countedRows;
        for (int i = 0; i < model.rowCount(); ++i)
            if (model.hits(i) >= 0)
                countedRows << i;
        // Only the 9000 rows with final counts have hits >= 0, which the row count of 1000
        // confirms, so just the pending rows are left in the compacted store.
        model.removeRowsAt(countedRows); // 9000 of 10000: the store is compacted
        QCOMPARE(model.rowCount(), 1000);
    } else {
        // A new search: f00010.pdf comes back with a final count, and the only pending key is
        // 1011, so key 11 from the previous search matches nothing.
        model.clear(true);
        appendFound(model, {{"f00010.pdf", 1}, {"g.pdf", RowFinding::HitsPending, 1011}});
        arrives = false;
    }
    // Taken before the count, so an ignored count must leave every row and cell exactly as it was.
    const QStringList unchanged = rowsWithHits(model);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    model.takeCounts({{11, 7}});
    if (!arrives) {
        QCOMPARE(rowsWithHits(model), unchanged);
        // Neither a cell change nor a move may be signalled for a count that reaches no row.
        QCOMPARE(changed.count() + moved.count(), 0);
        return;
    }
    // The row is looked up by caption, and so under its new name when renamed.
    const int row = rowOf(model, counted);
    QCOMPARE(model.hits(row), 7);
    QCOMPARE(changed.count(), 1);
    // In its place: after the rows with more hits, before the rest.
    for (int i = 0; i < model.rowCount(); ++i)
        QVERIFY2(i < row ? model.hits(i) >= 7 : i == row || model.hits(i) < 7,
                 qPrintable(model.caption(i) + QLatin1Char(' ') + QString::number(model.hits(i))));
    // The other rows still counting take theirs as before.
    const int pending = rowOf(model, QStringLiteral("f09990.pdf"));
    QCOMPARE(model.hits(pending), int(RowFinding::HitsPending));
    model.takeCounts({{9991, 0}});
    QCOMPARE(model.hits(rowOf(model, QStringLiteral("f09990.pdf"))), 0);
}

ORVENDALE_TEST_MAIN(TestSearchSort)
#include "tst_search_sort.moc"
