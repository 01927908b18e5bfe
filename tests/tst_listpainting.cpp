// The result list's view repaints its rows only when what it shows changes: rows arriving below the
// last visible one move the scroll bar and nothing else.
#include "paintcounter.h"
#include "testenv.h"
#include "searchtesttools.h"

#include "actions/appendingtableview.h"
#include "search/resultmodel.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

namespace {

QList<ResultRow> rows(int first, int count)
{
    QList<ResultRow> list;
    for (int i = first; i < first + count; ++i)
        list.append(searchtest::textRow(QStringLiteral("/data/file%1.txt").arg(i, 6, 10, QLatin1Char('0'))));
    return list;
}

// Lets the view take in what was posted: its delayed layout and any repaint that follows.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TestListPainting : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rowsBelowTheViewCostNoRepaint_data();
    void rowsBelowTheViewCostNoRepaint();
    void changesInViewRepaint_data();
    void changesInViewRepaint();

private:
    ResultModel *m_model = nullptr;
    AppendingTableView *m_view = nullptr;
};

void TestListPainting::init()
{
    m_model = new ResultModel;
    m_view = new AppendingTableView;
    m_view->setModel(m_model);
    m_view->verticalHeader()->hide(); // as in the window: no row numbers whose width grows
    // As in the window, unless a test row asks for rows the user may size one by one.
    if (!QTest::currentDataTag() || !QByteArray(QTest::currentDataTag()).contains("sizable"))
        m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->resize(600, 300);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    settle();
}

void TestListPainting::cleanup()
{
    delete m_view;
    delete m_model;
}

void TestListPainting::rowsBelowTheViewCostNoRepaint_data()
{
    QTest::addColumn<int>("scrollTo"); // row scrolled to the top before the rows arrive
    QTest::newRow("top, fixed rows") << 0;
    QTest::newRow("middle, fixed rows") << 100;
    QTest::newRow("top, sizable rows") << 0;
    QTest::newRow("middle, sizable rows") << 100;
}

void TestListPainting::rowsBelowTheViewCostNoRepaint()
{
    QFETCH(int, scrollTo);
    m_model->appendRows(rows(0, 200));
    settle();
    m_view->scrollTo(m_model->index(scrollTo, 0), QAbstractItemView::PositionAtTop);
    settle();
    PaintCounter paints(m_view->viewport());
    const int maximum = m_view->verticalScrollBar()->maximum();
    for (int batch = 1; batch <= 5; ++batch) {
        m_model->appendRows(rows(200 * batch, 200));
        settle();
    }
    QCOMPARE(paints.count, 0);
    QVERIFY(m_view->verticalScrollBar()->maximum() >= maximum + 1000);
    // Scrolling to the end shows the rows that came meanwhile.
    m_view->scrollToBottom();
    settle();
    QVERIFY(paints.count > 0);
    QCOMPARE(m_view->rowAt(m_view->viewport()->height() - 1), m_model->rowCount() - 1);
}

void TestListPainting::changesInViewRepaint_data()
{
    QTest::addColumn<int>("before"); // rows in the list first
    QTest::addColumn<QString>("change");
    QTest::newRow("rows added while the view is not full") << 3 << "append";
    QTest::newRow("rows added while the view is not full, sizable rows") << 3 << "append";

    QTest::newRow("rows removed") << 200 << "remove";
    QTest::newRow("list sorted") << 200 << "sort";
    QTest::newRow("list emptied") << 200 << "clear";
}

void TestListPainting::changesInViewRepaint()
{
    QFETCH(int, before);
    QFETCH(QString, change);
    m_model->appendRows(rows(0, before));
    settle();
    PaintCounter paints(m_view->viewport());
    if (change == QLatin1String("append"))
        m_model->appendRows(rows(before, 2));
    else if (change == QLatin1String("remove"))
        m_model->removeRowsAt({0, 1});
    else if (change == QLatin1String("sort"))
        m_model->sortBy(0, true);
    else
        m_model->clear();
    settle();
    QVERIFY(paints.count > 0);
}

ORVENDALE_TEST_MAIN(TestListPainting)
#include "tst_listpainting.moc"
