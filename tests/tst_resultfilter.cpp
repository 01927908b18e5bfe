/*
 * Tests drive a ResultModel through appending, filtering, sorting, renaming, removal and count
 * updates, then compare the shown captions with expected lists. After setNameFilter, rowCount and
 * caption cover only the matching rows, while totalRowCount still counts every stored row and an
 * empty text shows them all again. Each slot builds its own model, so no state passes between
 * tests. Most slots also attach a QAbstractItemModelTester, which fails the test on any model
 * signal out of step with the rows.
 */
#include "testenv.h"
#include "searchtesttools.h"

#include "search/resultmodel.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QTest>

using namespace searchtest;

// The result model with a name filter: the views see the shown rows only, and every change to the
// list (arriving rows, sorting, removal, rename, compaction of the store) keeps the shown rows and
// the whole list consistent.
class TestResultFilter : public QObject {
    Q_OBJECT
private slots:
    void shownRows_data();
    void shownRows();
    void arrivingRowsAreFiltered_data();
    void arrivingRowsAreFiltered();
    void aNewSearchKeepsTheText();
    void removalTakesShownRowsOnly_data();
    void removalTakesShownRowsOnly();
    void renamedRowStaysUntilTheTextChanges_data();
    void renamedRowStaysUntilTheTextChanges();
    void sortWithFilterThenClear();
    void sortKeepsSelectionOfShownRows();
    void compactionKeepsTheFilter();
    void countsUnderTheFilter_data();
    void countsUnderTheFilter();
};

namespace {

// One textRow is made per caption, in the same order; that order is the walk order the unsorted
// tests expect back.
QList<ResultRow> rowsOf(const QStringList &captions)
{
    QList<ResultRow> rows;
    for (const QString &caption : captions)
        rows << textRow(caption);
    return rows;
}

// Each shown row as "caption hits", the hits as the "Hits" cell shows them.
QStringList rowsWithHits(const ResultModel &model)
{
    QStringList list;
    for (int i = 0; i < model.rowCount(); ++i)
        list << model.caption(i) + QLatin1Char(' ')
                    + model.data(model.index(i, ColumnHits), Qt::DisplayRole).toString();
    return list;
}

} // namespace

void TestResultFilter::shownRows_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    // These names are chosen to test the filter: a folder that alone holds "report", letters whose
    // case forms differ (Ü, ß, Greek capitals), and a digit in parentheses for the '?' row.
    const QStringList files{"Quarterly Report.pdf", "report-draft.docx", "/report/notes.txt", "Übersicht.xlsx",
                            "Straße.odt",           "ΣΧΈΔΙΟ.pdf",        "summary (1).txt"};
    QTest::newRow("empty text shows all") << files << "" << files;
    QTest::newRow("blanks only show all") << files << "   " << files;
    // Stars with nothing between them count as no text at all.
    QTest::newRow("stars only show all") << files << "* **" << files;
    QTest::newRow("name only, never the folder")
        << files << "report" << QStringList{"Quarterly Report.pdf", "report-draft.docx"};
    QTest::newRow("words in any order") << files << "report quarterly" << QStringList{"Quarterly Report.pdf"};
    QTest::newRow("every word must match") << files << "report zebra" << QStringList{};
    QTest::newRow("letter case ignored") << files << "ÜBERSICHT" << QStringList{"Übersicht.xlsx"};
    // ß folds to "ss", so STRASSE matches Straße, which a letter-for-letter case mapping would
    // miss.
    QTest::newRow("full case folding") << files << "STRASSE" << QStringList{"Straße.odt"};
    QTest::newRow("Greek small letters") << files << "σχέδιο" << QStringList{"ΣΧΈΔΙΟ.pdf"};
    // A word with a star is matched against the whole name, so "*.pdf" finds only names ending in
    // .pdf, while a plain word like "report" may match anywhere in the name.
    QTest::newRow("star pattern for the whole name")
        << files << "*.pdf" << QStringList{"Quarterly Report.pdf", "ΣΧΈΔΙΟ.pdf"};
    // The name must begin with "report" here, so "Quarterly Report.pdf", which the plain word
    // found, is left out.
    QTest::newRow("pattern start") << files << "report*" << QStringList{"report-draft.docx"};
    QTest::newRow("question mark takes one character") << files << "*(?).txt" << QStringList{"summary (1).txt"};
}

void TestResultFilter::shownRows()
{
    QFETCH(QStringList, captions);
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    ResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.appendRows(rowsOf(captions));
    model.setNameFilter(text);
    QCOMPARE(captionsOf(model), shown);
    // The hidden rows stay stored, so totalRowCount is still 7.
    QCOMPARE(model.totalRowCount(), captions.size());
    model.setNameFilter(QString());
    // Clearing the text brings every row back in its stored order.
    QCOMPARE(captionsOf(model), captions);
}

void TestResultFilter::arrivingRowsAreFiltered_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QStringList>("shown");
    // The expected lists follow the three batches: walk order keeps arrival order, while sorting
    // mode places each arriving match in ascending caption order.
    QTest::newRow("walk order") << false << QStringList{"b-plan.pdf", "a-plan.pdf", "d-plan.doc", "c-plan.pdf"};
    QTest::newRow("sorting mode") << true << QStringList{"a-plan.pdf", "b-plan.pdf", "c-plan.pdf", "d-plan.doc"};
}

void TestResultFilter::arrivingRowsAreFiltered()
{
    QFETCH(bool, sorted);
    QFETCH(QStringList, shown);
    ResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    if (sorted)
        model.sortBy(0, false);
    model.setNameFilter(QStringLiteral("plan"));
    model.appendRows(rowsOf({"b-plan.pdf", "x.txt", "a-plan.pdf"}));
    model.appendRows(rowsOf({"y.txt"}));
    model.appendRows(rowsOf({"d-plan.doc", "c-plan.pdf", "z.txt"}));
    QCOMPARE(captionsOf(model), shown);
    QCOMPARE(model.totalRowCount(), 7);
    // Narrowing and widening again look at the rows that arrived too.
    model.setNameFilter(QStringLiteral("plan.pdf"));
    shown.removeAll(QStringLiteral("d-plan.doc"));
    QCOMPARE(captionsOf(model), shown);
    model.setNameFilter(QStringLiteral("*.txt"));
    // The pattern brings back the three rows that were hidden so far, in arrival order.
    QCOMPARE(captionsOf(model), (QStringList{"x.txt", "y.txt", "z.txt"}));
}

void TestResultFilter::aNewSearchKeepsTheText()
{
    ResultModel model;
    model.appendRows(rowsOf({"one.pdf", "two.doc"}));
    model.setNameFilter(QStringLiteral("pdf"));
    // clear drops the rows but keeps the filter text, so the rows of the next search are filtered
    // as they arrive.
    model.clear();
    QCOMPARE(model.rowCount(), 0);
    model.appendRows(rowsOf({"three.doc", "four.pdf"}));
    QCOMPARE(model.nameFilter(), QStringLiteral("pdf"));
    QCOMPARE(captionsOf(model), QStringList{"four.pdf"});
}

void TestResultFilter::removalTakesShownRowsOnly_data()
{
    // The numbers are positions among the shown rows, not in the whole list.
    QTest::addColumn<QList<int>>("removed"); // shown rows
    QTest::addColumn<QStringList>("remaining");
    QList<int> many; // more scattered runs than one pass of removals handles run by run
    QStringList kept;
    // These are the even shown positions 0 to 298, i.e. 150 rows s000, s002, … s298; kept
    // therefore holds every h row and only the odd s rows.
    for (int i = 0; i < 300; ++i) {
        if (i % 2 == 0)
            many << i;
    }
    for (int i = 0; i < 300; ++i) {
        // kept interleaves the rows the way the store holds them: each hNNN.txt, followed by
        // sNNN.pdf when NNN is odd.
        kept << QStringLiteral("h%1.txt").arg(i, 3, 10, QLatin1Char('0'));
        if (i % 2)
            kept << QStringLiteral("s%1.pdf").arg(i, 3, 10, QLatin1Char('0'));
    }
    // Removing positions 1 and 2 takes s001 and s002. The empty list tells the test to build the
    // remaining list itself.
    QTest::newRow("one run") << QList<int>{1, 2} << QStringList{};
    QTest::newRow("scattered") << many << kept;
}

void TestResultFilter::removalTakesShownRowsOnly()
{
    QFETCH(QList<int>, removed);
    QFETCH(QStringList, remaining);
    ResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList captions;
    // The store has 600 rows with the .txt and .pdf rows interleaved; the ".pdf" filter shows the
    // 300 s rows at positions 0 to 299.
    for (int i = 0; i < 300; ++i)
        captions << QStringLiteral("h%1.txt").arg(i, 3, 10, QLatin1Char('0'))
                 << QStringLiteral("s%1.pdf").arg(i, 3, 10, QLatin1Char('0'));
    model.appendRows(rowsOf(captions));
    model.setNameFilter(QStringLiteral(".pdf"));
    QCOMPARE(model.rowCount(), 300);
    const QString firstKept = model.caption(0);
    // The name is read before the removal, so the filter further down searches for a name that is
    // no longer stored.
    const QString firstRemoved = model.caption(removed.first());
    model.removeRowsAt(removed);
    QCOMPARE(model.rowCount(), 300 - removed.size());
    // The hidden .txt rows are untouched, so the total falls by exactly the number of shown rows
    // removed.
    QCOMPARE(model.totalRowCount(), 600 - removed.size());
    // This check is skipped for "scattered", whose removal includes row 0.
    if (!removed.contains(0))
        QCOMPARE(model.caption(0), firstKept);
    model.setNameFilter(QString());
    if (remaining.isEmpty()) { // the second and third .pdf rows went
        remaining = captions;
        remaining.removeOne(QStringLiteral("s001.pdf"));
        remaining.removeOne(QStringLiteral("s002.pdf"));
    }
    QCOMPARE(captionsOf(model), remaining);
    // A text that would find a removed row finds nothing.
    model.setNameFilter(firstRemoved);
    QCOMPARE(model.rowCount(), 0);
}

void TestResultFilter::renamedRowStaysUntilTheTextChanges_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QStringList>("afterRename");
    QTest::addColumn<QStringList>("allAfterRename");
    // In walk order memo stays where plan-b was. In sorting mode it moves to the front, since
    // "/d/memo" sorts before "/d/plan-a", and it stays shown either way.
    QTest::newRow("walk order") << false << QStringList{"/d/plan-a", "/d/memo", "/d/plan-c"}
                                << QStringList{"/d/plan-a", "/d/memo", "/d/other", "/d/plan-c"};
    QTest::newRow("sorting mode") << true << QStringList{"/d/memo", "/d/plan-a", "/d/plan-c"}
                                  << QStringList{"/d/memo", "/d/other", "/d/plan-a", "/d/plan-c"};
}

// A renamed row that no longer matches stays shown until the text changes: it does not vanish
// under the user's eyes right after the rename. Any later change of the text looks at its new name.
void TestResultFilter::renamedRowStaysUntilTheTextChanges()
{
    QFETCH(bool, sorted);
    QFETCH(QStringList, afterRename);
    QFETCH(QStringList, allAfterRename);
    ResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.appendRows(rowsOf({"/d/plan-a", "/d/plan-b", "/d/other", "/d/plan-c"}));
    if (sorted)
        model.sortBy(0, false);
    model.setNameFilter(QStringLiteral("plan"));
    QCOMPARE(captionsOf(model), (QStringList{"/d/plan-a", "/d/plan-b", "/d/plan-c"}));
    // The argument 1 is shown row 1, /d/plan-b. The return value is the shown row the renamed row
    // now occupies: 1 in walk order, 0 in sorting mode.
    const int place = model.renameRow(1, QByteArrayLiteral("/d/memo"));
    QCOMPARE(captionsOf(model), afterRename);
    QCOMPARE(model.caption(place), QStringLiteral("/d/memo"));
    // Any new text re-tests memo by its new name, so "plan-" hides it.
    model.setNameFilter(QStringLiteral("plan-"));
    QCOMPARE(captionsOf(model), (QStringList{"/d/plan-a", "/d/plan-c"}));
    model.setNameFilter(QStringLiteral("memo"));
    QCOMPARE(captionsOf(model), QStringList{"/d/memo"});
    model.setNameFilter(QString());
    QCOMPARE(captionsOf(model), allAfterRename);
}

void TestResultFilter::sortWithFilterThenClear()
{
    ResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.appendRows(rowsOf({"b.pdf", "d.txt", "a.pdf", "c.txt", "e.pdf"}));
    model.setNameFilter(QStringLiteral("pdf"));
    // The sort is applied while only the .pdf rows are shown.
    model.sortBy(0, true);
    QCOMPARE(captionsOf(model), (QStringList{"e.pdf", "b.pdf", "a.pdf"}));
    model.setNameFilter(QString());
    // The whole list comes back in descending order, so the sort covered the hidden rows too.
    QCOMPARE(captionsOf(model), (QStringList{"e.pdf", "d.txt", "c.txt", "b.pdf", "a.pdf"}));
    // The sort stays in force for rows that arrive under a filter typed again.
    model.setNameFilter(QStringLiteral("txt"));
    model.appendRows(rowsOf({"f.txt", "0.txt"}));
    // New arrivals take their place in the descending order: f.txt goes above d.txt and 0.txt
    // below c.txt.
    QCOMPARE(captionsOf(model), (QStringList{"f.txt", "d.txt", "c.txt", "0.txt"}));
}

void TestResultFilter::sortKeepsSelectionOfShownRows()
{
    ResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.appendRows(rowsOf({"b.pdf", "d.txt", "a.pdf", "c.txt", "e.pdf"}));
    model.setNameFilter(QStringLiteral("pdf"));
    // The shown rows b, a, e become a, b, e when sorted ascending, so the persistent index must
    // move with b.pdf to row 1.
    const QPersistentModelIndex first(model.index(0, 0)); // b.pdf
    model.sortBy(0, false);
    QCOMPARE(first.row(), 1);
    QCOMPARE(first.data().toString(), QStringLiteral("b.pdf"));
}

// Removing most rows compacts the store, which numbers the rows anew: the filter follows.
void TestResultFilter::compactionKeepsTheFilter()
{
    ResultModel model;
    QStringList captions;
    for (int i = 0; i < 10000; ++i)
        captions << QStringLiteral("r%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(i % 3 ? "txt" : "pdf");
    model.appendRows(rowsOf(captions));
    model.sortBy(0, true);
    model.setNameFilter(QStringLiteral("txt"));
    QList<int> gone;
    // Of the 6666 shown .txt rows, every tenth is kept (0, 10, … 6660, which is 667 rows), so 5999
    // positions are removed.
    for (int row = 0; row < model.rowCount(); ++row)
        if (row % 10 != 0)
            gone << row;
    const int shownBefore = model.rowCount();
    model.removeRowsAt(gone);
    QCOMPARE(model.rowCount(), shownBefore - int(gone.size()));
    QStringList expected;
    for (int row = 0; row < model.rowCount(); ++row)
        expected << model.caption(row);
    for (const QString &caption : std::as_const(expected))
        QVERIFY(caption.endsWith(QLatin1String(".txt")));
    // A new scan of every name and a narrower text find the same rows in the renumbered store.
    model.setNameFilter(QStringLiteral("r"));
    model.setNameFilter(QStringLiteral("r txt"));
    QCOMPARE(captionsOf(model), expected);
    model.setNameFilter(QStringLiteral("r099"));
    for (const QString &caption : captionsOf(model))
        QVERIFY2(caption.startsWith(QLatin1String("r099")) && expected.contains(caption) == caption.endsWith(".txt"),
                 qPrintable(caption));
    model.setNameFilter(QString());
    // The total is 10000 − 5999 = 4001, and with no text all of those rows show.
    QCOMPARE(model.totalRowCount(), 10000 - int(gone.size()));
    QCOMPARE(model.rowCount(), model.totalRowCount());
}

void TestResultFilter::countsUnderTheFilter_data()
{
    QTest::addColumn<bool>("byHits");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("whole"); // once the text is cleared
    // "…" is a count still pending. In both orders by hits the pending plan-b sorts after the
    // counted rows, and memo's 0 goes last when descending and first when ascending.
    QTest::newRow("walk order") << false << false << QStringList{"plan-a.pdf 3", "plan-b.pdf …", "plan-c.pdf 1"}
                                << QStringList{"plan-a.pdf 3", "plan-b.pdf 5", "plan-c.pdf 1"}
                                << QStringList{"plan-a.pdf 3", "plan-b.pdf 5", "memo.pdf 0", "plan-c.pdf 1"};
    QTest::newRow("by hits downward") << true << true << QStringList{"plan-a.pdf 3", "plan-c.pdf 1", "plan-b.pdf …"}
                                      << QStringList{"plan-b.pdf 5", "plan-a.pdf 3", "plan-c.pdf 1"}
                                      << QStringList{"plan-b.pdf 5", "plan-a.pdf 3", "plan-c.pdf 1", "memo.pdf 0"};
    QTest::newRow("by hits upward") << true << false << QStringList{"plan-c.pdf 1", "plan-a.pdf 3", "plan-b.pdf …"}
                                    << QStringList{"plan-c.pdf 1", "plan-a.pdf 3", "plan-b.pdf 5"}
                                    << QStringList{"memo.pdf 0", "plan-c.pdf 1", "plan-a.pdf 3", "plan-b.pdf 5"};
}

// Counts that follow their rows under a name filter: a shown row's cell changes (and in a list
// sorted by hits the row moves among the shown ones, the current row with it); a row the filter
// hides takes its count and its place in silence, and shows both once the text is cleared.
void TestResultFilter::countsUnderTheFilter()
{
    QFETCH(bool, byHits);
    QFETCH(bool, descending);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, whole);
    ResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.clear(true);
    if (byHits)
        model.sortBy(ColumnHits, descending);
    model.setNameFilter(QStringLiteral("plan"));
    QList<ResultRow> rows = rowsOf({"plan-a.pdf", "plan-b.pdf", "memo.pdf", "plan-c.pdf"});
    // Findings match the rows by position: plan-a has 3 hits and plan-c has 1, while plan-b and
    // memo wait under keys 1 and 2, the keys takeCounts names below.
    QList<RowFinding> findings{{QStringLiteral("page 1"), 3},
                               {QStringLiteral("page 2"), RowFinding::HitsPending, 1},
                               {QStringLiteral("page 3"), RowFinding::HitsPending, 2},
                               {QStringLiteral("page 4"), 1}};
    model.appendRows(std::span<ResultRow>(rows.data(), std::size_t(rows.size())),
                     std::span<RowFinding>(findings.data(), std::size_t(findings.size())));
    QCOMPARE(rowsWithHits(model), before);
    QItemSelectionModel selection(&model);
    // plan-b's shown position before its count arrives is 1 in walk order and 2 in both orders by
    // hits.
    selection.setCurrentIndex(model.index(int(before.indexOf(QStringLiteral("plan-b.pdf …"))), 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QStringList changedCells;
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex &topLeft, const QModelIndex &) { changedCells << model.caption(topLeft.row()); });
    // Key 1 gives plan-b 5 hits and key 2 gives memo 0.
    model.takeCounts({{1, 5}, {2, 0}});
    QCOMPARE(rowsWithHits(model), after);
    QCOMPARE(changedCells, QStringList{"plan-b.pdf"});
    // The current row follows plan-b, for example to row 0 in the descending order by hits.
    QCOMPARE(model.caption(selection.currentIndex().row()), QStringLiteral("plan-b.pdf"));
    QCOMPARE(selection.selectedRows().size(), 1);
    model.setNameFilter(QString());
    QCOMPARE(rowsWithHits(model), whole);
}

ORVENDALE_TEST_MAIN(TestResultFilter)
#include "tst_resultfilter.moc"
