// How the results read: the Filename column takes the spare width and keeps the widths the user
// drags, every row tells its full path, the header's arrow shows the order in force, the category
// buttons leave the spare height to the list, text boxes scroll only when their text needs it, and
// file types the icon theme does not know get our own pictures.
#include "testenv.h"
#include "searchtesttools.h"

#include "common/appstate.h"
#include "common/pictures.h"
#include "localization/catalogue.h"
#include "online/feedbackform.h"
#include "search/customfiletypesform.h"
#include "search/filetypeicons.h"
#include "search/resultmodel.h"
#include "search/sortarrow.h"
#include "actions/resultlist.h"
#include "search/searchcontroller.h"
#include "shell/appform.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace searchtest;

// Each test gets a new 1000x600 TAppForm, which cleanup destroys. The files, the empty icon-theme
// folder, the app state and the catalogue last for the whole run. initTestCase makes three files,
// one with a very long name and one in a subfolder.
class TestReadableResults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void filenameColumnTakesTheSpareWidth();
    void draggedWidthsStay_data();
    void draggedWidthsStay();
    void rowsTellTheirFullPath_data();
    void rowsTellTheirFullPath();
    void sortArrowShowsTheOrderInForce_data();
    void sortArrowShowsTheOrderInForce();
    void sortArrowFollowsASortOffTheWindowThread();
    void categoryButtonsLeaveTheSpareHeightToTheList();
    void textBoxesScrollOnlyWhenNeeded_data();
    void textBoxesScrollOnlyWhenNeeded();
    void ownPicturesWhereTheThemeHasNone_data();
    void ownPicturesWhereTheThemeHasNone();

private:
    // The result list's column header. The tests treat column 0 as Filename, 1 as Size and 2 as
    // Date.
    QHeaderView *header() const { return form->resultList()->ListView1->horizontalHeader(); }
    void searchAllFiles();
    void dragBorder(int column, int dx);
    void clickHeader(int column);
    QString arrowShown() const;
    void verifyFilled(int filling) const;

    QTemporaryDir m_files;
    // An empty folder used as the only theme search path, so no theme icon can be found.
    QTemporaryDir m_noIconTheme;
    AppState m_state;
    Catalogue m_catalogue; // English, for the windows the test opens on their own
    std::unique_ptr<TAppForm> form;
};

namespace {

// Renders an icon at 16x16 so that two icons can be compared pixel by pixel. An icon with no
// picture gives a null image.
QImage picture(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage();
}

} // namespace

void TestReadableResults::initTestCase()
{
    // A session without an icon theme: no theme folder holds any icon.
    QIcon::setThemeSearchPaths({m_noIconTheme.path()});
    // With no fallback paths either, icon lookup has nowhere outside the empty theme to look.
    QIcon::setFallbackSearchPaths({});
    QIcon::setThemeName(QStringLiteral("none"));
    initPictures();
    m_catalogue.LoadLanguage(QString(), m_noIconTheme.path() + QStringLiteral("/none"), 1033);
    makeFile(m_files.filePath(QStringLiteral("a report whose name is far too long to fit into any column of a list "
                                             "that a person would read without scrolling.pdf")),
             10);
    // The sizes 10, 2000 and 300 give the Size column three distinct values.
    makeFile(m_files.filePath(QStringLiteral("sub/b.doc")), 2000);
    makeFile(m_files.filePath(QStringLiteral("c.xlsx")), 300);
}

void TestReadableResults::init()
{
    form = std::make_unique<TAppForm>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The resize is applied after the window is exposed and waited for, because the width tests
    // count from exactly 1000 pixels.
    form->resize(1000, 600);
    QTRY_COMPARE(form->size(), QSize(1000, 600));
}

void TestReadableResults::cleanup()
{
    form.reset();
}

void TestReadableResults::searchAllFiles()
{
    // Searches the file folder through Button6 and waits up to 30 s for the search to end. Three
    // rows means the file in sub/ was found as well.
    form->SearchFolder = m_files.path();
    QTest::mouseClick(form->Button6, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form->Search->Searching(), 30000);
    QCOMPARE(form->resultList()->model()->rowCount(), 3);
}

// Presses on the right border of `column` and drags it `dx` pixels, as the user does.
void TestReadableResults::dragBorder(int column, int dx)
{
    QWidget *strip = header()->viewport();
    // One pixel left of the section's right edge lies on the resize handle. Pressing there starts
    // a resize rather than a click that would sort.
    const QPoint border(header()->sectionViewportPosition(column) + header()->sectionSize(column) - 1,
                        header()->height() / 2);
    QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, border);
    QTest::mouseMove(strip, border + QPoint(dx / 2, 0));
    QTest::mouseMove(strip, border + QPoint(dx, 0));
    QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, border + QPoint(dx, 0));
}

void TestReadableResults::clickHeader(int column)
{
    const QPoint middle(header()->sectionViewportPosition(column) + header()->sectionSize(column) / 2,
                        header()->height() / 2);
    QTest::mouseClick(header()->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
}

// "none", or the column and "^" (A to Z, small to large, old to new) or "v" for the other way.
QString TestReadableResults::arrowShown() const
{
    if (!header()->isSortIndicatorShown())
        return QStringLiteral("none");
    // Example: Size sorted descending gives 1v.
    return QString::number(header()->sortIndicatorSection())
           + (header()->sortIndicatorOrder() == Qt::AscendingOrder ? QStringLiteral("^") : QStringLiteral("v"));
}

// The filling column takes exactly what the others leave of the list's width.
void TestReadableResults::verifyFilled(int filling) const
{
    // Example: with a viewport 980 wide and Size and Date at 100 and 200, the filling column must
    // be 680.
    int others = 0;
    for (int column = 0; column < header()->count(); ++column)
        others += column == filling ? 0 : header()->sectionSize(column);
    QCOMPARE(header()->sectionSize(filling), form->resultList()->ListView1->viewport()->width() - others);
}

void TestReadableResults::filenameColumnTakesTheSpareWidth()
{
    // QTRY waits for the layout to settle after init's resize. Size and Date start at 100 and 200,
    // and Filename gets the rest.
    QTRY_COMPARE(header()->sectionSize(0), form->resultList()->ListView1->viewport()->width() - header()->sectionSize(1)
                                               - header()->sectionSize(2));
    QCOMPARE(header()->sectionSize(1), 100);
    QCOMPARE(header()->sectionSize(2), 200);
    const int before = header()->sectionSize(0);

    form->resize(1300, 600);
    // All 300 extra pixels go to Filename, while Size and Date keep their widths.
    QTRY_COMPARE(header()->sectionSize(0), before + 300);
    QCOMPARE(header()->sectionSize(1), 100);
    QCOMPARE(header()->sectionSize(2), 200);
    searchAllFiles();
    verifyFilled(0);
    QCOMPARE(form->resultList()->ListView1->horizontalScrollBar()->maximum(), 0); // nothing to scroll to
}

void TestReadableResults::draggedWidthsStay_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("filling"); // the column that takes the spare width afterwards
    // Making Size 60 wider takes the 60 from Filename. Making Filename itself narrower keeps that
    // width and hands the spare to Date.
    QTest::newRow("Size wider: Filename gives way") << 1 << 60 << 0;
    QTest::newRow("Date narrower: Filename takes it") << 2 << -50 << 0;
    QTest::newRow("Filename narrower: kept, Date fills") << 0 << -80 << 2;
}

void TestReadableResults::draggedWidthsStay()
{
    QFETCH(int, column);
    QFETCH(int, dx);
    QFETCH(int, filling);
    // Waits until Filename has received its share of the width before any border is dragged.
    QTRY_VERIFY(header()->sectionSize(0) > 330);
    const int dragged = header()->sectionSize(column) + dx;
    dragBorder(column, dx);
    QCOMPARE(header()->sectionSize(column), dragged);
    verifyFilled(filling);

    // Neither a new search nor a wider or narrower window changes what the user chose.
    searchAllFiles();
    QCOMPARE(header()->sectionSize(column), dragged);
    // Wider and then narrower: the dragged width survives both, and the filling column absorbs
    // each change.
    for (const QSize size : {QSize(1250, 650), QSize(950, 600)}) {
        form->resize(size);
        QTRY_COMPARE(form->size(), size);
        QTRY_COMPARE(header()->sectionSize(column), dragged);
        verifyFilled(filling);
    }
}

void TestReadableResults::rowsTellTheirFullPath_data()
{
    QTest::addColumn<bool>("hidePath");
    QTest::addColumn<bool>("hideExtension");
    QTest::newRow("whole paths shown") << false << false;
    QTest::newRow("bare names without extensions") << true << true;
}

void TestReadableResults::rowsTellTheirFullPath()
{
    QFETCH(bool, hidePath);
    QFETCH(bool, hideExtension);
    // Whether path and extension are shown or hidden, every column's tooltip must give the full
    // path below the search folder.
    form->CheckBox2->setChecked(hidePath);
    form->CheckBox6->setChecked(hideExtension);
    searchAllFiles();
    // A caption too long for its column loses its middle: the start of the path and the file name stay.
    QCOMPARE(form->resultList()->ListView1->textElideMode(), Qt::ElideMiddle);
    const ResultModel *model = form->resultList()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column)
            QCOMPARE(model->data(model->index(row, column), Qt::ToolTipRole).toString(), model->fullPath(row));
        QVERIFY(model->fullPath(row).startsWith(m_files.path() + QLatin1Char('/')));
    }
}

void TestReadableResults::sortArrowShowsTheOrderInForce_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<QString>("afterNextSearch"); // a new search orders by Filename, same direction
    QTest::newRow("no click, no arrow") << QList<int>{} << "none"
                                        << "none";
    // The first click on Filename sorts Z to A; a second click flips it to A to Z.
    QTest::newRow("Filename: Z to A first") << QList<int>{0} << "0v"
                                            << "0v";
    QTest::newRow("Filename twice") << QList<int>{0, 0} << "0^"
                                    << "0^";
    // After a new search the order returns to Filename but keeps the last direction chosen: Size
    // once becomes 0^, Size twice becomes 0v.
    QTest::newRow("Size") << QList<int>{1} << "1^"
                          << "0^";
    QTest::newRow("Size twice") << QList<int>{1, 1} << "1v"
                                << "0v";
    QTest::newRow("Size, then Date") << QList<int>{1, 2} << "2^"
                                     << "0^";
}

void TestReadableResults::sortArrowShowsTheOrderInForce()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QString, arrow);
    QFETCH(QString, afterNextSearch);
    searchAllFiles();
    QCOMPARE(arrowShown(), QStringLiteral("none"));
    for (int column : clicks)
        clickHeader(column);
    QCOMPARE(arrowShown(), arrow);

    searchAllFiles();
    QCOMPARE(arrowShown(), afterNextSearch);
}

// A large list is sorted on a thread of its own: the arrow changes when the new order is in.
void TestReadableResults::sortArrowFollowsASortOffTheWindowThread()
{
    // A stand-alone model and header with 20000 rows. The sizes are (i*7919) % 20000, and since
    // 7919 and 20000 share no factor, they are a shuffle of 0 to 19999, each appearing once. The
    // sort therefore has real work to do.
    ResultModel model;
    QHeaderView strip(Qt::Horizontal);
    strip.setModel(&model);
    SortArrow arrow(&strip, &model);
    QList<ResultRow> rows;
    for (int i = 0; i < 20000; ++i)
        rows.append(textRow(QStringLiteral("f%1.txt").arg(i), (i * 7919) % 20000));
    model.appendRows(std::move(rows));
    QVERIFY(!strip.isSortIndicatorShown());

    model.sortInBackground(1, true);
    // The arrow is read only once the background sort has finished. Before that, it showed
    // nothing.
    QTRY_VERIFY(!model.sortRunning());
    QVERIFY(strip.isSortIndicatorShown());
    QCOMPARE(strip.sortIndicatorSection(), 1);
    QCOMPARE(strip.sortIndicatorOrder(), Qt::DescendingOrder);
}

void TestReadableResults::categoryButtonsLeaveTheSpareHeightToTheList()
{
    QToolButton *const buttons[] = {form->Button1, form->Button2, form->Button3,
                                    form->Button4, form->Button5, form->Button6};
    // Growing the window 300 pixels taller must give all 300 to the list. Each category button
    // keeps its size-hint height.
    const int listBefore = form->resultList()->ListView1->height();
    form->resize(1000, 900);
    QTRY_COMPARE(form->resultList()->ListView1->height(), listBefore + 300);
    for (QToolButton *button : buttons)
        QCOMPARE(button->height(), button->sizeHint().height());
}

void TestReadableResults::textBoxesScrollOnlyWhenNeeded_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("feedback") << "feedback";
    QTest::newRow("custom file types") << "custom";
}

void TestReadableResults::textBoxesScrollOnlyWhenNeeded()
{
    QFETCH(QString, window);
    // Owns whichever window is built and deletes it at the end of the test; box points into that
    // window.
    std::unique_ptr<QWidget> shown;
    QPlainTextEdit *box = nullptr;
    if (window == QLatin1String("feedback")) {
        auto *feedback = new TFeedbackForm(m_state, m_catalogue);
        box = feedback->Memo1;
        shown.reset(feedback);
    } else {
        auto *custom = new TFormCustomFileTypes(QStringLiteral("txt;csv;rtf"));
        box = custom->Memo1;
        shown.reset(custom);
    }
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));

    // One short line needs no vertical bar and sixty lines do. Clearing must hide the bar again,
    // and no step may show a horizontal bar.
    box->setPlainText(QStringLiteral("doc"));
    QTRY_VERIFY(!box->verticalScrollBar()->isVisible());
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("line %1").arg(i);
    box->setPlainText(lines.join(QLatin1Char('\n')));
    QTRY_VERIFY(box->verticalScrollBar()->isVisible());
    box->clear();
    QTRY_VERIFY(!box->verticalScrollBar()->isVisible());
    QVERIFY(!box->horizontalScrollBar()->isVisible());
}

void TestReadableResults::ownPicturesWhereTheThemeHasNone_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ownPicture");
    QTest::newRow("Word 97") << "letter.doc"
                             << "word";
    QTest::newRow("Word") << "letter.docx"
                          << "word";
    QTest::newRow("Excel") << "sheet.xlsx"
                           << "excel";
    QTest::newRow("Excel 97") << "sheet.xls"
                              << "excel";
    QTest::newRow("Excel with macros") << "sheet.xlsm"
                                       << "excel";
    QTest::newRow("PowerPoint") << "slides.pptx"
                                << "powerpoint";
    QTest::newRow("PowerPoint 97") << "slides.ppt"
                                   << "powerpoint";
    QTest::newRow("PDF") << "paper.pdf"
                         << "pdf";
    QTest::newRow("capital extension") << "PAPER.PDF"
                                       << "pdf";
    QTest::newRow("text: the generic document") << "notes.txt"
                                                << "document";
    QTest::newRow("unknown type: the generic document") << "data.qqzz"
                                                        << "document";
}

void TestReadableResults::ownPicturesWhereTheThemeHasNone()
{
    QFETCH(QString, name);
    QFETCH(QString, ownPicture);
    // The bundled type-<name>.svg is the expected picture. A null image would leave the comparison
    // meaningless, hence the check.
    const QImage expected = picture(QIcon(QStringLiteral(":/images/type-%1.svg").arg(ownPicture)));
    QVERIFY(!expected.isNull());
    // The extension is matched in any case, so PAPER.PDF gets the PDF picture. Plain text and
    // unknown types get the generic document picture.
    const QIcon shown = filetypeicons::icon(filetypeicons::indexForName(name));
    QCOMPARE(picture(shown), expected);
    // The picture shown must also differ from blank.svg.
    QVERIFY(picture(shown) != picture(QIcon(QStringLiteral(":/images/blank.svg"))));
}

ORVENDALE_TEST_MAIN(TestReadableResults)
#include "tst_readableresults.moc"
