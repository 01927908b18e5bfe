#include "testenv.h"
#include "searchtesttools.h"

#include "search/resultmodel.h"
#include "actions/resultlist.h"
#include "search/categories.h"
#include "search/rowsieve.h"
#include "search/searchcontroller.h"
#include "shell/appform.h"
#include "common/appstate.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <dirent.h>

using namespace searchtest;

class TestSearchWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void categoryClick_data();
    void categoryClick();
    void listSetUp();
    void stopSeveralLevelsDeep();
    void sortingModeCarriesOver();
    void countsFollowConfirmedRows();

private:
    QToolButton *button(int category) const;
    void openForm(const FolderObserver &folderObserver = {});
    void waitForEnd();
    void verifyIdleControls(int category);
    std::unique_ptr<TAppForm> form;
};

namespace {

QString elapsedPattern()
{
    return QStringLiteral("\\d+") + QRegularExpression::escape(QLocale::system().decimalPoint())
           + QStringLiteral("\\d{3}");
}

// The files of Folder that its listing gives before the entry `stopAt`, in the listing's order.
QStringList filesListedBefore(const QString &Folder, const QString &stopAt)
{
    QStringList files;
    DIR *dir = ::opendir(QFile::encodeName(Folder).constData());
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == stopAt)
            break;
        if (entry->d_type == DT_REG)
            files << Folder + QLatin1Char('/') + name;
    }
    ::closedir(dir);
    return files;
}

// A stand-in for content search: every row the walk finds is confirmed at once with its count still
// to come, and the test hands each count over when it chooses. Rows named in countAtOnce get theirs
// right behind the row, before the window has taken the row into its list.
class LaterCountSieve : public RowSieve {
public:
    QStringList countAtOnce;
    bool walkOver = false;

    void add(const QList<ResultRow> &rows) override
    {
        QList<RowFinding> findings;
        QList<FindingCount> counts;
        for (const ResultRow &row : rows) {
            const QString name = row.caption();
            m_keys.insert(name, ++m_lastKey);
            findings << RowFinding{QStringLiteral("page 1: found"), RowFinding::HitsPending, m_lastKey};
            if (countAtOnce.contains(name))
                counts << FindingCount{m_lastKey, 7};
        }
        emit rowsConfirmed(rows, findings);
        if (!counts.isEmpty())
            emit findingsCounted(counts);
    }
    void walkEnded() override { walkOver = true; }
    void stop() override { emit finished(true); }
    QString progressText() const override { return {}; }

    void count(const QString &name, int hits) { emit findingsCounted({{m_keys.value(name), hits}}); }
    void finish() { emit finished(false); }

private:
    QHash<QString, quint64> m_keys;
    quint64 m_lastKey = 100;
};

} // namespace

void TestSearchWindow::init()
{
    openForm();
}

void TestSearchWindow::openForm(const FolderObserver &folderObserver)
{
    form = std::make_unique<TAppForm>(nullptr, folderObserver);
    form->show();
    form->CheckBox3->setChecked(true);
    form->CheckBox1->setChecked(true);
    form->CheckBox2->setChecked(false);
    form->CheckBox6->setChecked(false);
    form->appState().ThousandsSeparator = QStringLiteral(",");
}

void TestSearchWindow::cleanup()
{
    form.reset();
}

QToolButton *TestSearchWindow::button(int category) const
{
    return form->findChild<QToolButton *>(QStringLiteral("Button%1").arg(category));
}

void TestSearchWindow::waitForEnd()
{
    QTRY_VERIFY_WITH_TIMEOUT(!form->Search->Searching(), 30000);
}

void TestSearchWindow::verifyIdleControls(int category)
{
    for (int c = 1; c <= 6; ++c) {
        QVERIFY(button(c)->isEnabled());
        QVERIFY(!button(c)->font().bold());
    }
    QCOMPARE(button(category)->text(), TAppForm::categoryCaption(Category(category)));
    for (QWidget *w : {static_cast<QWidget *>(form->CheckBox1), static_cast<QWidget *>(form->CheckBox2),
                       static_cast<QWidget *>(form->CheckBox3), static_cast<QWidget *>(form->CheckBox4),
                       static_cast<QWidget *>(form->CheckBox6), static_cast<QWidget *>(form->ButtonBrowse),
                       static_cast<QWidget *>(form->resultList()->ButtonExport)})
        QVERIFY(w->isEnabled());
    QVERIFY(!form->findChild<QProgressBar *>(QStringLiteral("SearchBusyBar"))->isVisible());
}

void TestSearchWindow::categoryClick_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QStringList>("expected");
    const QStringList all{"a.doc", "b.docx", "c.xls",   "d.XLSX",    "e.ppt",    "f.pptx",
                          "g.pdf", "h.txt",  ".hidden", "sub/i.pdf", "sub/j.csv"};
    QTest::newRow("WORD") << 1 << QStringList{"a.doc", "b.docx"};
    QTest::newRow("EXCEL") << 2 << QStringList{"c.xls", "d.XLSX"};
    QTest::newRow("POWERPOINT") << 3 << QStringList{"e.ppt", "f.pptx"};
    QTest::newRow("PDF") << 4 << QStringList{"g.pdf", "sub/i.pdf"};
    QTest::newRow("CUSTOMIZED") << 5 << QStringList{"h.txt", "sub/j.csv"};
    QTest::newRow("ALL FILES") << 6 << all;
}

void TestSearchWindow::categoryClick()
{
    QFETCH(int, category);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    for (const char *name : {"a.doc", "b.docx", "c.xls", "d.XLSX", "e.ppt", "f.pptx", "g.pdf", "h.txt", ".hidden",
                             "sub/i.pdf", "sub/j.csv"})
        makeFile(dir.filePath(QString::fromLatin1(name)), 1234);
    form->SearchFolder = dir.path();
    form->CustomFileTypes = QStringLiteral("txt;csv");

    QTest::mouseClick(button(category), Qt::LeftButton);
    waitForEnd();
    QCOMPARE(int(form->Search->CurrentCategory()), category);

    QStringList found;
    for (int i = 0; i < form->resultList()->model()->rowCount(); ++i) {
        found << form->resultList()->model()->caption(i).mid(dir.path().size() + 1);
        QCOMPARE(form->resultList()->model()->sizeText(i), QStringLiteral("1,234"));
        QCOMPARE(form->resultList()->model()->fullPath(i), form->resultList()->model()->caption(i));
    }
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
    QCOMPARE(form->statusText(0), QStringLiteral("Number of Files: %1").arg(expected.size()));
    QVERIFY2(QRegularExpression(QStringLiteral("^Finished \\(Elapsed Time: ") + elapsedPattern()
                                + QStringLiteral(" sec\\)$"))
                 .match(form->statusText(1))
                 .hasMatch(),
             qPrintable(form->statusText(1)));
    verifyIdleControls(category);
}

void TestSearchWindow::listSetUp()
{
    QTableView *list = form->resultList()->ListView1;
    QCOMPARE(list->model(), static_cast<QAbstractItemModel *>(form->resultList()->model()));
    // Filename takes the width Size and Date leave.
    QTRY_COMPARE(list->columnWidth(0), list->viewport()->width() - 100 - 200);
    QCOMPARE(list->columnWidth(1), 100);
    QCOMPARE(list->columnWidth(2), 200);
    QVERIFY(list->showGrid());
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(form->resultList()->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Date modified"));
    QCOMPARE(form->resultList()->model()->data(form->resultList()->model()->index(0, 1), Qt::TextAlignmentRole),
             QVariant());
}

// STOP while the walk is held four folders deep: the rows found so far stay, the interrupted text
// is shown, the controls come back. A column click while the walk runs does nothing.
void TestSearchWindow::stopSeveralLevelsDeep()
{
    QTemporaryDir dir;
    QString deepest = dir.path();
    for (const char *level : {"l1", "l2", "l3", "l4"}) {
        deepest += QLatin1Char('/') + QString::fromLatin1(level);
        for (int i = 0; i < 5; ++i)
            makeFile(deepest + QStringLiteral("/f%1.pdf").arg(i));
    }
    makeFile(deepest + QStringLiteral("/l5/never.pdf"));

    QSemaphore held, resume;
    const QString holdAt = deepest + QLatin1Char('/');
    openForm([&](const QString &folder) {
        if (folder == holdAt) {
            held.release();
            resume.acquire();
        }
    });
    // However the test ends, the walk is let go on and the window, which waits for it, closes
    // before the observer's state goes.
    const auto letGo = qScopeGuard([&] {
        resume.release(100);
        form.reset();
    });
    form->SearchFolder = dir.path();
    QTest::mouseClick(button(4), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(held.available() > 0, 30000);

    // While the walk runs: only the pressed button, reading STOP in bold.
    QVERIFY(form->Search->Searching() && form->Search->Walking());
    for (int c = 1; c <= 6; ++c)
        QCOMPARE(button(c)->isEnabled(), c == 4);
    QCOMPARE(button(4)->text(), QStringLiteral("STOP"));
    QVERIFY(button(4)->font().bold());
    QVERIFY(!button(1)->font().bold());
    QVERIFY(!form->CheckBox3->isEnabled());
    QVERIFY(!form->ButtonBrowse->isEnabled());
    QVERIFY(!form->resultList()->ButtonExport->isEnabled());
    QCOMPARE(form->statusText(0), QStringLiteral("Searching..."));
    QVERIFY(form->findChild<QProgressBar *>(QStringLiteral("SearchBusyBar"))->isVisible());
    emit form->resultList()->ListView1->horizontalHeader()->sectionClicked(1);
    form->ListView1ColumnClick(0);
    QVERIFY(!form->resultList()->model()->sortingMode());
    QCOMPARE(form->resultList()->model()->sortedColumn(), 0);

    QTest::mouseClick(button(4), Qt::LeftButton); // STOP
    QVERIFY(form->Search->StopRequested());
    resume.release();
    // The walk is not stuck in a request: it ends on the stop. The window takes no event until the
    // walk's thread has ended, and then the walk's rows and end before anything else, so it never
    // takes a walk slowed down by a busy machine for one that waits for a share (60 ms after STOP it
    // would end the search without the walk's last rows).
    QVERIFY(form->Search->waitForWalkThread(QDeadlineTimer(30000)));
    QCoreApplication::sendPostedEvents();
    QVERIFY(!form->Search->Walking());
    waitForEnd();

    // The files each level listed before its subfolder, in walk order, and nothing of the held
    // level. A row whose size and date were still being read by a helper when STOP came is given
    // up with every row after it (a stop never waits for a query): on a busy machine that may be
    // any number of them, so the rows listed are the walk's first ones, however many.
    QStringList walked;
    const QString l1 = dir.filePath("l1"), l2 = l1 + "/l2", l3 = l2 + "/l3";
    walked << filesListedBefore(l1, "l2") << filesListedBefore(l2, "l3") << filesListedBefore(l3, "l4");
    QStringList found = captionsOf(*form->resultList()->model());
    QVERIFY(found.size() <= walked.size());
    QStringList expected = walked.mid(0, found.size());
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
    QCOMPARE(form->statusText(0), QStringLiteral("Number of Files: %1").arg(found.size()));
    QVERIFY2(QRegularExpression(QStringLiteral("^Interrupted by user \\(Elapsed Time: ") + elapsedPattern()
                                + QStringLiteral(" sec\\)$"))
                 .match(form->statusText(1))
                 .hasMatch(),
             qPrintable(form->statusText(1)));
    verifyIdleControls(4);
    QVERIFY(!form->resultList()->model()->sortingMode());
}

void TestSearchWindow::sortingModeCarriesOver()
{
    QTemporaryDir dir;
    for (const char *name : {"b.doc", "_x.doc", "A.doc", "c.doc"})
        makeFile(dir.filePath(QString::fromLatin1(name)));
    form->SearchFolder = dir.path();
    form->CheckBox2->setChecked(true); // bare names as captions
    QTest::mouseClick(button(1), Qt::LeftButton);
    waitForEnd();

    emit form->resultList()->ListView1->horizontalHeader()->sectionClicked(0); // first click on Filename: Z to A
    QCOMPARE(captionsOf(*form->resultList()->model()), (QStringList{"_x.doc", "c.doc", "b.doc", "A.doc"}));
    emit form->resultList()->ListView1->horizontalHeader()->sectionClicked(1); // by size, ascending
    QCOMPARE(form->resultList()->model()->sortedColumn(), 1);
    QVERIFY(!form->resultList()->model()->descending());

    makeFile(dir.filePath("d.doc"));
    QTest::mouseClick(button(1), Qt::LeftButton);
    waitForEnd();
    // The new search orders by caption again, in the direction last chosen (ascending).
    QCOMPARE(form->resultList()->model()->sortedColumn(), 0);
    QCOMPARE(captionsOf(*form->resultList()->model()), (QStringList{"A.doc", "b.doc", "c.doc", "d.doc", "_x.doc"}));
    emit form->resultList()->ListView1->horizontalHeader()->sectionClicked(0);
    QCOMPARE(captionsOf(*form->resultList()->model()), (QStringList{"_x.doc", "d.doc", "c.doc", "b.doc", "A.doc"}));
}

// Rows a sieve confirms before their hits are counted are listed with "…"; each count reaches its
// row in the window's list, also one still on its way into the list, follows the row into a list
// sorted by hits, and is dropped for a row the user removed or once the search is over.
void TestSearchWindow::countsFollowConfirmedRows()
{
    QTemporaryDir dir;
    for (const char *name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"})
        makeFile(dir.filePath(QString::fromLatin1(name)));
    ResultModel *model = form->resultList()->model();
    const QAbstractItemModel *shown = form->resultList()->ListView1->model();
    const auto rowsWithHits = [model, shown] {
        QStringList rows;
        for (int i = 0; i < shown->rowCount(); ++i)
            rows << model->caption(i) + QLatin1Char(' ') + shown->index(i, ColumnHits).data().toString();
        return rows;
    };
    LaterCountSieve sieve;
    sieve.countAtOnce = {QStringLiteral("c.pdf")};
    SearchOptions options;
    options.hidePath = true;
    form->Search->start(Category::Pdf, dir.path(), categories::extensions(Category::Pdf, QString()), options, &sieve);
    QTRY_VERIFY_WITH_TIMEOUT(sieve.walkOver && model->rowCount() == 4, 30000);
    QCOMPARE(shown->columnCount(), 5);
    QStringList listed = rowsWithHits();
    listed.sort();
    QCOMPARE(listed, (QStringList{"a.pdf …", "b.pdf …", "c.pdf 7", "d.pdf …"}));

    model->removeRowsAt({int(captionsOf(*model).indexOf(QStringLiteral("b.pdf")))});
    QCOMPARE(model->rowCount(), 3);
    emit form->resultList()->ListView1->horizontalHeader()->sectionClicked(ColumnHits); // most hits first
    QCOMPARE(rowsWithHits(), (QStringList{"c.pdf 7", "d.pdf …", "a.pdf …"}));
    sieve.count(QStringLiteral("b.pdf"), 9);
    sieve.count(QStringLiteral("a.pdf"), 8);
    sieve.count(QStringLiteral("d.pdf"), RowFinding::HitsUnknown);
    QCOMPARE(rowsWithHits(), (QStringList{"a.pdf 8", "c.pdf 7", "d.pdf "}));

    QVERIFY(form->Search->Searching());
    sieve.finish();
    QVERIFY(!form->Search->Searching());
    sieve.count(QStringLiteral("c.pdf"), 1);
    QCOMPARE(rowsWithHits(), (QStringList{"a.pdf 8", "c.pdf 7", "d.pdf "}));
}

ORVENDALE_TEST_MAIN(TestSearchWindow)
#include "tst_search_window.moc"
