// The file actions on a real main window (offscreen) over real files: selection and list editing,
// open, reveal, rename, trash and delete, clipboard and export.
#include "testenv.h"
#include "testfiles.h"

#include "actions/filedrop.h"
#include "actions/popupunderbutton.h"
#include "actions/renamefileform.h"
#include "actions/resultlist.h"
#include "bytefixtures.h"
#include "dialoganswers.h"
#include "platform/fileops.h"
#include "platform/trash.h"
#include "search/resultmodel.h"
#include "shell/appform.h"
#include "common/appstate.h"
#include "common/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

using ModalHandler = std::function<void(QWidget *)>;

// Runs `work` and answers the dialogs it really shows, in order, one handler each (see
// DialogAnswers); returns their object names.
QStringList answerModals(const QList<ModalHandler> &handlers, const std::function<void()> &work)
{
    // The handlers are copied into DialogAnswers' own handler type, one for one and in the same
    // order. The DialogAnswers object is built before `work` runs, so it is already in place when
    // the first dialog opens, and it lives until its names are read on return.
    QList<DialogAnswers::Handler> each;
    for (const ModalHandler &handler : handlers)
        each.append(handler);
    DialogAnswers answers(each);
    // Only the dialogs that open while `work` runs are answered and named. An empty handler list
    // means no dialog is expected, and the silent-command tests compare the returned names with an
    // empty list.
    work();
    return answers.names();
}

// Finds the button by its visible caption rather than by its standard role, so it also works for
// boxes whose buttons carry custom texts. QVERIFY and QFAIL return from this helper only: a
// failure is recorded for the test, but the handler simply stops.
void clickButtonCaptioned(QWidget *modal, const QString &caption)
{
    auto *box = qobject_cast<QMessageBox *>(modal);
    QVERIFY(box);
    // A linear search over the box's buttons: the first button whose text equals the caption
    // exactly is clicked, and the helper returns at once.
    for (QAbstractButton *button : box->buttons())
        if (button->text() == caption) {
            button->click();
            return;
        }
    // Reached only when no button's text matched, so the test fails with the caption that was
    // sought.
    QFAIL(qPrintable(QStringLiteral("no button ") + caption));
}

// Types the name into the save dialog, as a user would, and presses its Save button. (Typing
// avoids the dialog's directory model, which loads in the background.)
void chooseFile(QWidget *modal, const QString &path, Qt::ConnectionType connection = Qt::DirectConnection)
{
    auto *dialog = qobject_cast<QFileDialog *>(modal);
    QVERIFY(dialog);
    // The folder and the bare name are set separately. For a chosen path ending in "/list", the
    // dialog is pointed at its parent folder and the edit receives only "list".
    dialog->setDirectory(QFileInfo(path).path());
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(QFileInfo(path).fileName());
    // accept is called by name through the meta-object. With the default direct connection it runs
    // before chooseFile returns. With a queued connection it runs only when an event loop next
    // processes events, which exportAsksBeforeReplacing needs so that its own later queued call
    // runs while the overwrite question is open.
    QMetaObject::invokeMethod(dialog, "accept", connection);
}

// Every row gets the size 12345, which the CSV expectations show as "12,345". hidePath and
// hideExtension set the caption options that the caption, copy and hidden-path tests rely on.
ResultRow makeRow(const QString &path, bool hidePath = false, bool hideExtension = false)
{
    ResultRow row;
    row.setPath(path);
    row.size = 12345;
    row.hidePath = hidePath;
    row.hideExtension = hideExtension;
    return row;
}

} // namespace

// Stands in for the desktop's default application: records what would have been opened.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Holds the URLs in the order openUrl received them. init clears it, so each test sees only
    // what its own actions opened.
    QList<QUrl> urls;
public slots:
    // QDesktopServices::setUrlHandler reaches this slot by its name "openUrl" with a QUrl
    // argument, so the name and the signature must stay as they are.
    void openUrl(const QUrl &url) { urls.append(url); }
};

// Each test function gets a fresh TAppForm from init, and cleanup deletes it. m_dir is one
// temporary folder shared by the whole run, so the tests keep their files apart by using distinct
// subfolders such as "silent", "keep" and "open".
class TestFileActions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void commandsWithoutRowsAreSilent_data();
    void commandsWithoutRowsAreSilent();
    void commandsWithNothingSelectedAreSilent_data();
    void commandsWithNothingSelectedAreSilent();
    void selectAllNoneInvert_data();
    void selectAllNoneInvert();
    void removeFromListKeepsFilesAndOrder_data();
    void removeFromListKeepsFilesAndOrder();
    void openSelectedRowsInListOrder();
    void doubleClickOpensEverySelectedRow();
    void listKeys_data();
    void listKeys();
    void tabMovesFocusOutOfTheList_data();
    void tabMovesFocusOutOfTheList();
    void dragCarriesTheCopiedFileList();
    void showInFileManagerFallsBackToFolder();
    void renameSelection_data();
    void renameSelection();
    void renameWithEnterRedoesCaption();
    void renameOntoTakenNameKeepsBoth();
    void renameWithTwoDialogsOpen();
    void renameAfterRowWasRemoved();
    void escapeCancelsRename();
    void renameToTheSameNameTouchesNothing_data();
    void renameToTheSameNameTouchesNothing();
    void removeFilesInListOrder_data();
    void removeFilesInListOrder();
    void answeringNoChangesNothing();
    void enterAloneAnswersNo_data();
    void enterAloneAnswersNo();
    void hiddenPathRowsReachTheListedFile_data();
    void hiddenPathRowsReachTheListedFile();
    void copyFilesPlacesFullPathsInListOrder();
    void copyNameTexts_data();
    void copyNameTexts();
    void exportThroughSaveDialogs_data();
    void exportThroughSaveDialogs();
    void exportAsksBeforeReplacing();
    void exportErrorReachesErrorBox();
    void exportButtonSecondClickOnlyCloses();
    void actionReachesOnlyTheListedBytes_data();
    void actionReachesOnlyTheListedBytes();

private:
    // The result model behind the form's list; fill, paths and the row checks all read and write
    // through it.
    ResultModel *model() const;
    void fill(const QList<ResultRow> &rows);
    void selectRows(const QList<int> &rows);
    QList<int> selectedRows() const;
    QStringList paths() const;

    // Created in init and deleted in cleanup. It is null between test functions.
    TAppForm *m_form = nullptr;
    // Registered in initTestCase as the handler for file: URLs for the whole run, so every open or
    // reveal ends up in its list.
    UrlRecorder m_opened;
    // Lives as long as the test object, so files written by one test remain there during later
    // tests.
    QTemporaryDir m_dir;
};

// Runs once before all the tests. The settings it makes hold for every test function.
void TestFileActions::initTestCase()
{
    // No file manager of a real desktop is ever reached: the session bus address leads nowhere.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvendale-test-bus");
    // From here on, each QDesktopServices::openUrl call with a file: URL goes to m_opened.openUrl
    // instead of the desktop. Opening and revealing files can then be checked as recorded URLs.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "openUrl");
}

void TestFileActions::cleanupTestCase()
{
    // The handler is removed before m_opened is destroyed together with the test object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestFileActions::init()
{
    // A new main window for each test, so no selection, rows or dialog state carries over from the
    // previous test.
    m_form = new TAppForm;
    m_form->show();
    // The status text is seeded with a known value so a test can tell whether an action rewrote
    // it. Silent commands and renames must leave "7" in place, while removals replace it with the
    // new row count.
    m_form->setStatusText(0, QStringLiteral("Number of Files: 7"));
    m_opened.urls.clear();
}

// Rename dialogs are separate top-level windows that a test may leave open (renameSelection does).
// Each one is closed before the form is deleted.
void TestFileActions::cleanup()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (qobject_cast<TFormRenameFile *>(window))
            window->close();
    delete m_form;
    m_form = nullptr;
    // Deferred deletions are carried out now, so objects scheduled with deleteLater are gone
    // before the next test's init builds a new form.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Drops queued answers that a test set but did not use. For example,
    // hiddenPathRowsReachTheListedFile queues Yes for the open and copy cases as well, which ask
    // nothing.
    dialogs::clearAnswers();
}

ResultModel *TestFileActions::model() const
{
    return m_form->resultList()->model();
}

// The list is cleared first so it holds exactly the given rows; fill({}) leaves it empty.
void TestFileActions::fill(const QList<ResultRow> &rows)
{
    model()->clear();
    model()->appendRows(rows);
}

void TestFileActions::selectRows(const QList<int> &rows)
{
    // The selection is cleared before the given rows are added, so afterwards exactly those rows
    // are selected. The order of the given rows makes no difference: {3, 2, 1, 0} selects the same
    // rows as {0, 1, 2, 3}. Several tests rely on this to show that the actions follow the list's
    // order.
    QItemSelectionModel *selection = m_form->resultList()->ListView1->selectionModel();
    selection->clearSelection();
    // Each row is selected through its column-0 index with the Rows flag, so the whole row is
    // selected.
    for (int row : rows)
        selection->select(model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QList<int> TestFileActions::selectedRows() const
{
    // Rows are gathered by walking the model from top to bottom, so the result is always in
    // ascending order, whatever order the selection was made in.
    QList<int> rows;
    for (int row = 0; row < model()->rowCount(); ++row)
        if (m_form->resultList()->ListView1->selectionModel()->isRowSelected(row, QModelIndex()))
            rows.append(row);
    return rows;
}

QStringList TestFileActions::paths() const
{
    // Full paths in list order, one for each row, which lets a test compare both the contents and
    // the order of the list.
    QStringList list;
    for (int row = 0; row < model()->rowCount(); ++row)
        list.append(model()->fullPath(row));
    return list;
}

// ---- nothing to act on ----

void TestFileActions::commandsWithoutRowsAreSilent_data()
{
    // The actions are named by object name and found with findChild at run time, so one table
    // covers both the menu-bar actions and the pop-up actions.
    QTest::addColumn<QString>("action");
    // The "1" and "2" variants of Select All, Select None, Invert and Remove come from different
    // menus, and each is checked separately.
    for (const char *name :
         {"SelectAll1", "Selectnone1", "InvertSelection1", "RemovefromList1", "SelectAll2", "SelectNone2",
          "InvertSelection2", "DeletefromList1", "Open1", "Rename1", "ShowInExplorer1", "CopyFilesToClipboard1",
          "CopytoClipboard2", "CopytoClipboardIncludePaths1", "SendtoRecycleBin1", "DeleteFile1"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// No rows are filled, so the form's list is empty. Each command must then show no dialog, write
// nothing, open nothing and recount nothing.
void TestFileActions::commandsWithoutRowsAreSilent()
{
    QFETCH(QString, action);
    // The clipboard is seeded with a known text, so any write by the action shows up as a change.
    QGuiApplication::clipboard()->setText(QStringLiteral("keep me"));
    // The action is triggered while DialogAnswers watches for dialogs. An empty handler list means
    // that no dialog may appear.
    const QStringList modals = answerModals({}, [&] { m_form->findChild<QAction *>(action)->trigger(); });
    QCOMPARE(modals, QStringList());
    QCOMPARE(model()->rowCount(), 0);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("keep me"));
    QVERIFY(m_opened.urls.isEmpty());
    // The seeded "7" from init must still be there, which shows that the action did not recount
    // the rows.
    QCOMPARE(m_form->statusText(0), QStringLiteral("Number of Files: 7"));
    // Rename1 must not open a rename dialog when there is no row. A hidden rename window would
    // still pass this check; only a visible one fails it.
    const auto windows = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windows.begin(), windows.end(),
                         [](QWidget *w) { return qobject_cast<TFormRenameFile *>(w) && w->isVisible(); }));
}

void TestFileActions::commandsWithNothingSelectedAreSilent_data()
{
    QTest::addColumn<QString>("action");
    // Select All and the invert actions are left out here, because with rows present they change
    // the selection by design.
    for (const char *name : {"Selectnone1", "RemovefromList1", "DeletefromList1", "Open1", "Rename1", "ShowInExplorer1",
                             "CopyFilesToClipboard1", "CopytoClipboard2", "CopytoClipboardIncludePaths1",
                             "SendtoRecycleBin1", "DeleteFile1"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestFileActions::commandsWithNothingSelectedAreSilent()
{
    QFETCH(QString, action);
    // Two real files in the list with nothing selected: the commands must leave both the files and
    // the list untouched.
    const QString a = m_dir.filePath(QStringLiteral("silent/a.txt"));
    const QString b = m_dir.filePath(QStringLiteral("silent/b.txt"));
    writeFile(a);
    writeFile(b);
    fill({makeRow(a), makeRow(b)});
    QGuiApplication::clipboard()->setText(QStringLiteral("keep me"));
    const QStringList modals = answerModals({}, [&] { m_form->findChild<QAction *>(action)->trigger(); });
    QCOMPARE(modals, QStringList());
    // Both the contents and the order of the list are unchanged.
    QCOMPARE(paths(), (QStringList{a, b}));
    // Select None with nothing selected also leaves the selection empty.
    QVERIFY(selectedRows().isEmpty());
    QVERIFY(QFileInfo::exists(a) && QFileInfo::exists(b));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("keep me"));
    QVERIFY(m_opened.urls.isEmpty());
}

// ---- selection and list editing ----

void TestFileActions::selectAllNoneInvert_data()
{
    // Each row gives a selection before the action and the expected selection after it, over a
    // five-row list.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("after");
    const QList<int> all{0, 1, 2, 3, 4};
    QTest::newRow("select all") << "SelectAll1" << QList<int>{2} << all;
    QTest::newRow("select all from pop-up") << "SelectAll2" << QList<int>{} << all;
    QTest::newRow("select none") << "Selectnone1" << QList<int>{1, 3} << QList<int>{};
    QTest::newRow("select none from pop-up") << "SelectNone2" << all << QList<int>{};
    // Invert flips every row. "invert some" turns {0, 2, 3} into {1, 4}, and "invert ends" turns
    // the middle run {1, 2, 3} into its two ends {0, 4}.
    QTest::newRow("invert none") << "InvertSelection1" << QList<int>{} << all;
    QTest::newRow("invert all") << "InvertSelection1" << all << QList<int>{};
    QTest::newRow("invert some") << "InvertSelection2" << QList<int>{0, 2, 3} << QList<int>{1, 4};
    QTest::newRow("invert ends") << "InvertSelection1" << QList<int>{1, 2, 3} << QList<int>{0, 4};
}

// The rows point at paths under /nowhere that do not exist. Selection actions never touch files,
// so the files are not needed.
void TestFileActions::selectAllNoneInvert()
{
    QFETCH(QString, action);
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);
    QList<ResultRow> rows;
    for (int i = 0; i < 5; ++i)
        rows.append(makeRow(QStringLiteral("/nowhere/%1.txt").arg(i)));
    fill(rows);
    selectRows(before);
    m_form->findChild<QAction *>(action)->trigger();
    QCOMPARE(selectedRows(), after);
    // Selecting never adds or removes rows.
    QCOMPARE(model()->rowCount(), 5);
}

void TestFileActions::removeFromListKeepsFilesAndOrder_data()
{
    // Route 2 covers every modifier combination in which Delete only removes rows. Shift+Delete
    // asks a question and deletes files, and is tested in listKeys.
    QTest::addColumn<int>("route"); // 0: menu, 1: pop-up, 2..: Delete key with modifiers
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Select menu") << 0 << 0;
    QTest::newRow("pop-up menu") << 1 << 0;
    QTest::newRow("Delete") << 2 << int(Qt::NoModifier);
    QTest::newRow("Ctrl+Delete") << 2 << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+Shift+Delete") << 2 << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Alt+Delete") << 2 << int(Qt::AltModifier);
}

// Five real files, rows 0, 2 and 3 selected. Removing them from the list must leave rows 1 and 4,
// in that order, and all five files on disk.
void TestFileActions::removeFromListKeepsFilesAndOrder()
{
    QFETCH(int, route);
    QFETCH(int, modifiers);
    QStringList files;
    QList<ResultRow> rows;
    for (int i = 0; i < 5; ++i) {
        files.append(m_dir.filePath(QStringLiteral("keep/%1.txt").arg(i)));
        writeFile(files.last());
        rows.append(makeRow(files.last()));
    }
    fill(rows);
    selectRows({0, 2, 3});
    // Removing rows from the list asks nothing, whichever route is taken.
    const QStringList modals = answerModals({}, [&] {
        if (route == 0)
            m_form->RemovefromList1->trigger();
        else if (route == 1)
            m_form->resultList()->DeletefromList1->trigger();
        else
            QTest::keyClick(m_form->resultList()->ListView1, Qt::Key_Delete, Qt::KeyboardModifiers(modifiers));
    });
    QCOMPARE(modals, QStringList());
    QCOMPARE(paths(), (QStringList{files[1], files[4]}));
    // Every file is still on disk, including those whose rows were removed.
    for (const QString &file : files)
        QVERIFY(QFileInfo::exists(file));
    QCOMPARE(m_form->statusText(0), QStringLiteral("Number of Files: 2")); // the count follows the list
}

// ---- open and reveal ----

void TestFileActions::openSelectedRowsInListOrder()
{
    // The rows are b, a missing file, a, a folder and an unselected file. Rows 0 to 3 are
    // selected.
    const QString folder = m_dir.filePath(QStringLiteral("open/sub"));
    const QString a = m_dir.filePath(QStringLiteral("open/a.txt"));
    const QString b = m_dir.filePath(QStringLiteral("open/b c.txt"));
    QVERIFY(QDir().mkpath(folder));
    writeFile(a);
    writeFile(b);
    // "b c.txt" is listed first and holds a space, so the comparison also covers a name that needs
    // URL encoding.
    fill({makeRow(b), makeRow(m_dir.filePath(QStringLiteral("open/gone.txt"))), makeRow(a), makeRow(folder),
          makeRow(m_dir.filePath(QStringLiteral("open/unselected.txt")))});
    // Selected in another order than the list's: the list's order counts.
    selectRows({3, 2, 1, 0});
    m_form->resultList()->Open1->trigger();
    // Only existing paths are opened, in list order: b, a and then the folder. The missing row is
    // skipped, and the folder is opened like any file.
    QCOMPARE(m_opened.urls, (QList<QUrl>{QUrl::fromLocalFile(b), QUrl::fromLocalFile(a), QUrl::fromLocalFile(folder)}));
}

// Rows 0 and 2 are selected. Double-clicking row 0 must open both selected rows, not only the row
// under the pointer.
void TestFileActions::doubleClickOpensEverySelectedRow()
{
    const QString a = m_dir.filePath(QStringLiteral("dbl/a.txt"));
    const QString b = m_dir.filePath(QStringLiteral("dbl/b.txt"));
    const QString c = m_dir.filePath(QStringLiteral("dbl/c.txt"));
    for (const QString &file : {a, b, c})
        writeFile(file);
    fill({makeRow(a), makeRow(b), makeRow(c)});
    selectRows({0, 2});
    QWidget *viewport = m_form->resultList()->ListView1->viewport();
    // The centre of row 0's first cell, in viewport coordinates.
    const QPoint at = m_form->resultList()->ListView1->visualRect(model()->index(0, 0)).center();
    // The event is built by hand and sent straight to the viewport, which is where an item view
    // receives its mouse events. The global position is mapped from the same point.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(viewport, &dbl);
    QCOMPARE(m_opened.urls, (QList<QUrl>{QUrl::fromLocalFile(a), QUrl::fromLocalFile(c)}));
}

// ---- the list's keys ----

void TestFileActions::listKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // 0 means no question is expected. Any other value is the StandardButton queued with
    // setNextAnswer to answer the delete question.
    QTest::addColumn<int>("answer"); // the answer to the question asked, if any
    QTest::addColumn<QString>("outcome");
    // Return and keypad Enter both open. Keypad Enter comes with KeypadModifier, as a real keypad
    // key does.
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << 0 << "opened";
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 0 << "opened";
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << 0 << "copied";
    QTest::newRow("Shift+Delete, No") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << int(QMessageBox::No)
                                      << "asked, kept";
    QTest::newRow("Shift+Delete, Yes") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << int(QMessageBox::Yes)
                                       << "asked, deleted";
    QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << 0 << "rows removed";
}

// Rows a, b and c, with rows 2 and 0 selected. b is never selected, so it must survive every
// outcome, both as a file and as a row.
void TestFileActions::listKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, answer);
    QFETCH(QString, outcome);
    const QString a = m_dir.filePath(QStringLiteral("keys/a.txt"));
    const QString b = m_dir.filePath(QStringLiteral("keys/b.txt"));
    const QString c = m_dir.filePath(QStringLiteral("keys/c.txt"));
    for (const QString &file : {a, b, c})
        writeFile(file, "k");
    fill({makeRow(a), makeRow(b), makeRow(c)});
    selectRows({2, 0});
    // The clipboard is cleared so that only the "copied" case finds uri-list data.
    QGuiApplication::clipboard()->clear();
    // An answer is queued only when a question is expected. An unexpected question then finds no
    // queued answer, and the count check below fails.
    if (answer)
        dialogs::setNextAnswer(QMessageBox::StandardButton(answer));
    QTest::keyClick(m_form->resultList()->ListView1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // takeAnswered returns the requests answered from the queue. Both Shift+Delete cases ask
    // exactly one question, whether it is answered No or Yes.
    const QList<dialogs::Request> asked = dialogs::takeAnswered();
    QCOMPARE(asked.size(), answer ? 1 : 0);
    if (answer) {
        QCOMPARE(asked.first().text,
                 QStringLiteral("Are you sure you want to permanently delete the selected files from disk?"));
        // The default button is No, so pressing Enter alone on this question keeps the files.
        QCOMPARE(asked.first().defaultButton, QMessageBox::No);
    }
    // Opened in list order, a and then c, although row 2 was selected before row 0.
    QCOMPARE(m_opened.urls, outcome == QLatin1String("opened")
                                ? (QList<QUrl>{QUrl::fromLocalFile(a), QUrl::fromLocalFile(c)})
                                : QList<QUrl>());
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    // After a clear the clipboard may hold no mime data at all, so a null pointer counts as
    // "nothing copied".
    const QByteArray copied = clipboard ? clipboard->data(kUriListMime) : QByteArray();
    // The expected uri-list is built from the list a, c by makeFileDropTable and makeUriList, so
    // the clipboard must carry exactly those bytes.
    QCOMPARE(copied, outcome == QLatin1String("copied") ? makeUriList(makeFileDropTable({a, c})) : QByteArray());
    const bool deleted = outcome == QLatin1String("asked, deleted");
    QCOMPARE(QFileInfo::exists(a), !deleted);
    QVERIFY(QFileInfo::exists(b));
    QCOMPARE(QFileInfo::exists(c), !deleted);
    // The list shrinks to b after a confirmed delete or a plain Delete. "asked, kept" leaves all
    // three rows.
    QCOMPARE(paths(), deleted || outcome == QLatin1String("rows removed") ? QStringList{b} : (QStringList{a, b, c}));
}

void TestFileActions::tabMovesFocusOutOfTheList_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier);
    // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier, so the key is sent in that
    // form.
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier);
}

void TestFileActions::tabMovesFocusOutOfTheList()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    fill({makeRow(QStringLiteral("/t/a.txt")), makeRow(QStringLiteral("/t/b.txt")),
          makeRow(QStringLiteral("/t/c.txt"))});
    selectRows({0});
    // The window is activated and the test waits for it, because QApplication::focusWidget reports
    // focus only for the active window.
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    m_form->resultList()->ListView1->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), m_form->resultList()->ListView1);
    // The current index is recorded first. A QTableView with tab-key navigation would move the
    // current cell on Tab, and the check below shows that the key left the list instead.
    const QModelIndex current = m_form->resultList()->ListView1->currentIndex();
    QTest::keyClick(m_form->resultList()->ListView1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(QApplication::focusWidget());
    QVERIFY(QApplication::focusWidget() != m_form->resultList()->ListView1);
    QCOMPARE(m_form->resultList()->ListView1->currentIndex(), current); // no move from cell to cell
}

// ---- dragging rows out ----

// A drag carries the selected files as text/uri-list, byte for byte the list Copy Files places,
// also for a name that is not valid UTF-8.
void TestFileActions::dragCarriesTheCopiedFileList()
{
    // The folder is kept as encoded bytes, so a name made of raw bytes that are not valid UTF-8
    // can be added without passing through text.
    const QByteArray folder = QFile::encodeName(m_dir.filePath(QStringLiteral("drag")));
    QVERIFY(QDir().mkpath(QFile::decodeName(folder)));
    const QByteArray invalid = folder + "/\xff\xfe.pdf";
    QVERIFY(bytefixture::writeBytesFile(invalid, "x"));
    const QString plain = QFile::decodeName(folder) + QStringLiteral("/b c.txt");
    writeFile(plain);
    // The row is created with an empty path and then given the exact bytes, so it refers to the
    // file as written rather than to a decoded form of its name.
    ResultRow odd = makeRow(QString());
    odd.setPathBytes(invalid);
    fill({makeRow(plain), odd, makeRow(QFile::decodeName(folder) + QStringLiteral("/unselected.txt"))});
    auto *list = m_form->findChild<ResultList *>();
    QVERIFY(list);
    QVERIFY(m_form->resultList()->ListView1->dragEnabled());
    QVERIFY(model()->flags(model()->index(0, 0)) & Qt::ItemIsDragEnabled);
    // With nothing selected there is no mime data, and therefore no drag.
    QCOMPARE(list->selectedFilesMimeData(), nullptr); // nothing selected: no drag

    // Rows 1 and 0 are selected; the copy is made first and serves as the reference bytes for the
    // drag.
    selectRows({1, 0});
    m_form->resultList()->CopyFilesToClipboard1->trigger();
    const QByteArray copied = QGuiApplication::clipboard()->mimeData()->data(kUriListMime);
    // The raw bytes of the odd name appear percent-encoded in the copied list.
    QVERIFY(copied.contains("%FF%FE.pdf"));
    // The caller owns the returned mime data, so a unique_ptr frees it.
    const std::unique_ptr<QMimeData> dragged(list->selectedFilesMimeData());
    QVERIFY(dragged);
    // A drag carries only the uri-list format, while the clipboard copy may carry more.
    QCOMPARE(dragged->formats(), QStringList{kUriListMime});
    QCOMPARE(dragged->data(kUriListMime), copied);
}

void TestFileActions::showInFileManagerFallsBackToFolder()
{
    // None of these paths exists. Because initTestCase points the session bus at a path that leads
    // nowhere, no file manager answers, and revealing falls back to opening each selected row's
    // folder.
    fill({makeRow(QStringLiteral("/one/a.txt")), makeRow(QStringLiteral("/two/b.txt")),
          makeRow(QStringLiteral("/three/c.txt"))});
    selectRows({0, 2});
    m_form->resultList()->ShowInExplorer1->trigger();
    // Only the folders of rows 0 and 2, /one and /three, reach m_opened. QTRY_COMPARE keeps
    // processing events until they arrive, which also covers a fallback that runs after the
    // trigger returns.
    QTRY_COMPARE(m_opened.urls, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/one")),
                                             QUrl::fromLocalFile(QStringLiteral("/three"))}));
}

// ---- rename ----

static TFormRenameFile *openRenameDialog(TAppForm *form)
{
    // The dialog is found among the top-level windows after Rename1 has been triggered. Only a
    // visible rename dialog not yet marked "seen" qualifies. If none opened, the result is null.
    form->resultList()->Rename1->trigger();
    TFormRenameFile *found = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<TFormRenameFile *>(window);
            dialog && dialog->isVisible() && !dialog->property("seen").toBool())
            found = dialog;
    // The mark lets a second call, as in renameWithTwoDialogsOpen, return the newly opened dialog
    // instead of the one found before.
    if (found)
        found->setProperty("seen", true);
    return found;
}

void TestFileActions::renameSelection_data()
{
    // "selected" is the part of the name before its last dot. "report.final.docx" gives
    // "report.final", a name without a dot is selected whole, ".profile" gets no selection, and
    // "name." gives "name".
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("selected");
    QTest::newRow("two dots") << "report.final.docx"
                              << "report.final";
    QTest::newRow("no dot") << "README"
                            << "README";
    QTest::newRow("leading dot only") << ".profile"
                                      << "";
    QTest::newRow("trailing dot") << "name."
                                  << "name";
}

// The files need not exist, because the dialog only shows the name. Rows 2 and 1 are selected, and
// the dialog takes the topmost of them, row 1.
void TestFileActions::renameSelection()
{
    QFETCH(QString, name);
    QFETCH(QString, selected);
    const QString folder = m_dir.filePath(QStringLiteral("sel")) + QLatin1Char('/');
    fill({makeRow(QStringLiteral("/other/x.txt")), makeRow(folder + name), makeRow(folder + QStringLiteral("z.txt"))});
    selectRows({2, 1});
    TFormRenameFile *dialog = openRenameDialog(m_form);
    QVERIFY(dialog);
    // The rename dialog is not modal, so the main window stays usable while it is open.
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Rename File"));
    QCOMPARE(dialog->Label1->text(), QStringLiteral("Directory:"));
    QCOMPARE(dialog->Label3->text(), QStringLiteral("Filename:"));
    QCOMPARE(dialog->Label2->text(), folder); // the folder with its trailing "/"
    QCOMPARE(dialog->Label2->toolTip(), folder);
    QCOMPARE(dialog->Edit1->text(), name); // the topmost selected row
    QCOMPARE(dialog->Edit1->selectedText(), selected);
    // QLineEdit reports -1 as the selection start when nothing is selected, as with ".profile".
    QCOMPARE(dialog->Edit1->selectionStart(), selected.isEmpty() ? -1 : 0);
    // OldDirectory and OldFileName hold the folder and the name the dialog was opened with. The
    // rename is made from these fields.
    QCOMPARE(dialog->OldDirectory, folder);
    QCOMPARE(dialog->OldFileName, name);
}

void TestFileActions::renameWithEnterRedoesCaption()
{
    const QString folder = m_dir.filePath(QStringLiteral("enter")) + QLatin1Char('/');
    writeFile(folder + QStringLiteral("old.docx"), "doc");
    // Row 1 hides both its path and its extension, which lets the test check that the caption is
    // rebuilt after the rename.
    fill({makeRow(folder + QStringLiteral("first.txt")), makeRow(folder + QStringLiteral("old.docx"), true, true)});
    selectRows({1});
    TFormRenameFile *dialog = openRenameDialog(m_form);
    QVERIFY(dialog);
    QPointer<TFormRenameFile> alive(dialog);
    // The typed text replaces the selected "old", since the selection excludes the extension, so
    // the field reads "new.docx" before Enter is pressed.
    QTest::keyClicks(dialog->Edit1, QStringLiteral("new"));
    QTest::keyClick(dialog->Edit1, Qt::Key_Return);
    // The file is moved with its contents, not rewritten empty.
    QCOMPARE(readAll(folder + QStringLiteral("new.docx")), QByteArray("doc"));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("old.docx")));
    QCOMPARE(model()->fullPath(1), folder + QStringLiteral("new.docx"));
    QCOMPARE(model()->caption(1), QStringLiteral("new")); // redone with the row's own hide options
    // A rename changes no row count, so the status text from init stays.
    QCOMPARE(m_form->statusText(0), QStringLiteral("Number of Files: 7"));
    // The QPointer becomes null once the dialog is deleted. QTRY_VERIFY processes events until
    // that deferred deletion has happened.
    QTRY_VERIFY(!alive);
}

void TestFileActions::renameOntoTakenNameKeepsBoth()
{
    const QString folder = m_dir.filePath(QStringLiteral("taken")) + QLatin1Char('/');
    writeFile(folder + QStringLiteral("a.txt"), "a");
    writeFile(folder + QStringLiteral("b.txt"), "b");
    fill({makeRow(folder + QStringLiteral("a.txt"))});
    selectRows({0});
    TFormRenameFile *dialog = openRenameDialog(m_form);
    QVERIFY(dialog);
    // b.txt already exists, so the rename must fail. The queued Ok answers the failure message.
    dialog->Edit1->setText(QStringLiteral("b.txt"));
    dialogs::setNextAnswer(QMessageBox::Ok);
    dialog->Button1->click();
    const QList<dialogs::Request> asked = dialogs::takeAnswered();
    QCOMPARE(asked.size(), 1);
    // The failure is reported through a MessageBox, counted as the one request taken from the
    // queue.
    QCOMPARE(asked.first().name, QStringLiteral("MessageBox"));
    const QString message = asked.first().text;
    // The reason is shown and the dialog stays open with the typed name, to be corrected.
    QVERIFY2(message.contains(folder + QStringLiteral("b.txt")) && message.contains(platform::systemErrorText(EEXIST)),
             qPrintable(message));
    // The dialog remains open for another attempt, and neither file nor the row has changed.
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->Edit1->text(), QStringLiteral("b.txt"));
    QCOMPARE(readAll(folder + QStringLiteral("a.txt")), QByteArray("a"));
    QCOMPARE(readAll(folder + QStringLiteral("b.txt")), QByteArray("b"));
    QCOMPARE(model()->fullPath(0), folder + QStringLiteral("a.txt"));
    // Closed here so that the dialog does not outlive the test, although cleanup would close it
    // too.
    dialog->close();
}

void TestFileActions::renameWithTwoDialogsOpen()
{
    // The two files lie in different folders, so each dialog must rename within its own folder.
    const QString first = m_dir.filePath(QStringLiteral("two/first")) + QLatin1Char('/');
    const QString second = m_dir.filePath(QStringLiteral("two/second")) + QLatin1Char('/');
    writeFile(first + QStringLiteral("a.txt"), "a");
    writeFile(second + QStringLiteral("b.txt"), "b");
    fill({makeRow(first + QStringLiteral("a.txt")), makeRow(second + QStringLiteral("b.txt"))});
    selectRows({0});
    // Each dialog takes the row that was selected when it opened. Changing the selection
    // afterwards does not change what dialog A renames.
    TFormRenameFile *dialogA = openRenameDialog(m_form);
    selectRows({1});
    TFormRenameFile *dialogB = openRenameDialog(m_form);
    QVERIFY(dialogA && dialogB && dialogA != dialogB);
    dialogA->Edit1->setText(QStringLiteral("renamed-a.txt"));
    dialogA->Button1->click();
    QCOMPARE(readAll(first + QStringLiteral("renamed-a.txt")), QByteArray("a"));
    QCOMPARE(readAll(second + QStringLiteral("b.txt")), QByteArray("b"));
    // After A's rename, only row 0 has a new path, and row 1 still points at b.txt.
    QCOMPARE(paths(), (QStringList{first + QStringLiteral("renamed-a.txt"), second + QStringLiteral("b.txt")}));
    dialogB->Edit1->setText(QStringLiteral("renamed-b.txt"));
    dialogB->Button1->click();
    QCOMPARE(readAll(second + QStringLiteral("renamed-b.txt")), QByteArray("b"));
    // Dialog B still reaches its own row after A has changed the list.
    QCOMPARE(model()->fullPath(1), second + QStringLiteral("renamed-b.txt"));
}

void TestFileActions::renameAfterRowWasRemoved()
{
    const QString folder = m_dir.filePath(QStringLiteral("removed")) + QLatin1Char('/');
    writeFile(folder + QStringLiteral("a.txt"), "a");
    fill({makeRow(folder + QStringLiteral("a.txt")), makeRow(folder + QStringLiteral("b.txt"))});
    selectRows({0});
    TFormRenameFile *dialog = openRenameDialog(m_form);
    QVERIFY(dialog);
    QPointer<TFormRenameFile> alive(dialog);
    // Row 0 is removed while its rename dialog is open.
    m_form->RemovefromList1->trigger();
    dialog->Edit1->setText(QStringLiteral("c.txt"));
    dialog->Button1->click();
    // OK then renames nothing: a.txt keeps its name and contents, and no c.txt appears.
    QCOMPARE(readAll(folder + QStringLiteral("a.txt")), QByteArray("a"));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("c.txt")));
    QCOMPARE(paths(), QStringList{folder + QStringLiteral("b.txt")});
    QTRY_VERIFY(!alive); // the dialog closes all the same
}

void TestFileActions::escapeCancelsRename()
{
    const QString file = m_dir.filePath(QStringLiteral("esc/a.txt"));
    writeFile(file);
    fill({makeRow(file)});
    selectRows({0});
    // Escape is sent to the edit after the text was changed, so cancelling must drop the typed
    // name.
    TFormRenameFile *dialog = openRenameDialog(m_form);
    QVERIFY(dialog);
    QPointer<TFormRenameFile> alive(dialog);
    dialog->Edit1->setText(QStringLiteral("b.txt"));
    QTest::keyClick(dialog->Edit1, Qt::Key_Escape);
    QTRY_VERIFY(!alive);
    QVERIFY(QFileInfo::exists(file));
    QCOMPARE(model()->fullPath(0), file);
}

// OK or Enter with the name as it was shown: the dialog closes, the file and its row stay as they
// were, and no message says the rename failed (the file's own name is always "taken").
void TestFileActions::renameToTheSameNameTouchesNothing_data()
{
    // The names are given as bytes. The "not UTF-8" rows use a name whose bytes do not come back
    // from its text form.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("enter");
    QTest::newRow("OK") << QByteArray("same.txt") << false;
    QTest::newRow("Enter") << QByteArray("same.txt") << true;
    QTest::newRow("not UTF-8, OK") << QByteArray("caf\xe9.txt") << false;
    QTest::newRow("not UTF-8, Enter") << QByteArray("caf\xe9.txt") << true;
}

void TestFileActions::renameToTheSameNameTouchesNothing()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, enter);
    // A temporary folder of its own, so that listNames later sees only this one file.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
    QVERIFY(bytefixture::writeBytesFile(path, "same"));
    ResultRow row;
    // The row holds the exact bytes of the path, not a decoded string.
    row.setPathBytes(path);
    fill({row});
    selectRows({0});
    TFormRenameFile *dialog = openRenameDialog(m_form);
    QVERIFY(dialog);
    QPointer<TFormRenameFile> alive(dialog);
    const QStringList shown = answerModals({}, [&] {
        if (enter)
            QTest::keyClick(dialog->Edit1, Qt::Key_Return);
        else
            dialog->Button1->click();
    });
    // No dialog opens, although the file's own name is "taken" by the file itself.
    QCOMPARE(shown, QStringList());
    // No queued answer was requested either, so no message was shown through the answer queue.
    QVERIFY(dialogs::takeAnswered().isEmpty());
    QTRY_VERIFY(!alive);
    QCOMPARE(bytefixture::readBytesFile(path), QByteArray("same"));
    // The folder still holds exactly one name, so no copy or temporary file was left behind.
    QCOMPARE(bytefixture::listNames(QFile::encodeName(dir.path())), QList<QByteArray>{name});
    QCOMPARE(model()->pathBytes(0), path);
}

// ---- trash and delete ----

void TestFileActions::removeFilesInListOrder_data()
{
    QTest::addColumn<bool>("recycle");
    QTest::newRow("Send to Recycle Bin") << true;
    QTest::newRow("Permanently Delete") << false;
}

void TestFileActions::removeFilesInListOrder()
{
    QFETCH(bool, recycle);
    // A temporary folder of its own, so the trash entry names and the list below depend only on
    // this test's files.
    QTemporaryDir dir;
    const QString x = dir.filePath(QStringLiteral("x/same.txt"));
    const QString y = dir.filePath(QStringLiteral("y/same.txt"));
    const QString kept = dir.filePath(QStringLiteral("kept.txt"));
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    writeFile(x, "x");
    writeFile(y, "y");
    writeFile(kept, "k");
    // Rows: y, x, y again (duplicate), a missing file, kept (unselected), x again (unselected).
    fill({makeRow(y), makeRow(x), makeRow(y), makeRow(missing), makeRow(kept), makeRow(x)});
    // Rows 3, 2, 1 and 0 are selected: y, x, y again and the missing file.
    selectRows({3, 2, 1, 0});
    const QString question = recycle ? QStringLiteral("Are you sure you want to move selected files to Recycle Bin?")
                                     : QStringLiteral(
                                         "Are you sure you want to permanently delete the selected files from disk?");
    // Two answers are queued in order: Yes for the confirmation, then Ok for the report that
    // follows the batch.
    dialogs::setNextAnswer(QMessageBox::Yes);
    dialogs::setNextAnswer(QMessageBox::Ok);
    (recycle ? m_form->resultList()->SendtoRecycleBin1 : m_form->resultList()->DeleteFile1)->trigger();
    // One question, then one message after the batch naming the file that was not removed and why.
    const QList<dialogs::Request> asked = dialogs::takeAnswered();
    QCOMPARE(asked.size(), 2);
    // The confirmation is a ButtonsDialog titled "Confirmation" whose first button reads "Yes".
    QCOMPARE(asked[0].name, QStringLiteral("ButtonsDialog"));
    QCOMPARE(asked[0].text, question);
    QCOMPARE(asked[0].title, QStringLiteral("Confirmation"));
    QCOMPARE(asked[0].buttons.value(0), QStringLiteral("Yes"));
    QCOMPARE(asked[1].name, QStringLiteral("MessageBox"));
    // The report names only the missing file, with its ENOENT text. The duplicate y row adds no
    // line, although its file is already gone when its turn comes.
    QCOMPARE(asked[1].text, QStringLiteral("These files could not be removed:\n") + missing + QStringLiteral(": ")
                                + platform::systemErrorText(ENOENT));
    QVERIFY(!QFileInfo::exists(x));
    QVERIFY(!QFileInfo::exists(y));
    QCOMPARE(readAll(kept), QByteArray("k"));
    // The missing file's row stays; unselected rows stay, even the one equal to x.
    QCOMPARE(paths(), (QStringList{missing, kept, x}));
    // The count follows the three rows left.
    QCOMPARE(m_form->statusText(0), QStringLiteral("Number of Files: 3"));
    if (recycle) {
        // y comes first in the list, so it takes the plain name in the trash and x the next one.
        const QString files = platform::homeTrashFolder() + QStringLiteral("/files/");
        QCOMPARE(readAll(files + QStringLiteral("same.txt")), QByteArray("y"));
        QCOMPARE(readAll(files + QStringLiteral("same.txt.2")), QByteArray("x"));
        // The info file for the second entry records x's original path as percent-encoded bytes,
        // with "/" left as it is.
        QVERIFY(readAll(platform::homeTrashFolder() + QStringLiteral("/info/same.txt.2.trashinfo"))
                    .contains("Path=" + QFile::encodeName(x).toPercentEncoding("/")));
        // The trash folder is removed, so the next trashing test finds no entries of the same name
        // and the plain names apply again.
        QDir(platform::homeTrashFolder()).removeRecursively();
    }
}

void TestFileActions::answeringNoChangesNothing()
{
    const QString file = m_dir.filePath(QStringLiteral("no/a.txt"));
    writeFile(file);
    fill({makeRow(file)});
    // The same row is offered to both actions in turn. The selection is set again on each pass,
    // and each pass queues its own No.
    for (QAction *action : {m_form->resultList()->SendtoRecycleBin1, m_form->resultList()->DeleteFile1}) {
        selectRows({0});
        dialogs::setNextAnswer(QMessageBox::No);
        action->trigger();
        // Each action asks exactly one question, and the No answer leaves the file and the row in
        // place.
        QCOMPARE(dialogs::takeAnswered().size(), 1);
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(paths(), QStringList{file});
    }
}

// The questions before removing files or erasing the settings have No as their default button, so
// Enter alone never removes anything.
void TestFileActions::enterAloneAnswersNo_data()
{
    // Besides the two file removals, Reset to Defaults is included as a third question with No as
    // its default.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("question");
    QTest::newRow("Send to Recycle Bin") << "SendtoRecycleBin1"
                                         << "Are you sure you want to move selected files to Recycle Bin?";
    QTest::newRow("Permanently Delete") << "DeleteFile1"
                                        << "Are you sure you want to permanently delete the selected files from disk?";
    QTest::newRow("Reset to Defaults") << "ResettoDefaults1"
                                       << "All settings will be erased and the program restarted. Continue?";
}

void TestFileActions::enterAloneAnswersNo()
{
    QFETCH(QString, action);
    QFETCH(QString, question);
    const QString file = m_dir.filePath(QStringLiteral("enter/a.txt"));
    writeFile(file, "a");
    fill({makeRow(file)});
    selectRows({0});
    QMessageBox::StandardButton pressed = QMessageBox::NoButton;
    // The handler checks the question and its No button, then presses Return on the box. Return
    // clicks the default button, so the box's clickedButton tells which answer Enter gave.
    const QStringList modals = answerModals({[&](QWidget *modal) {
                                                auto *box = qobject_cast<QMessageBox *>(modal);
                                                QVERIFY(box);
                                                QCOMPARE(box->text(), question);
                                                QVERIFY(box->button(QMessageBox::No));
                                                QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
                                                QTest::keyClick(box, Qt::Key_Return);
                                                // If Return clicked nothing, pressed stays NoButton
                                                // and the comparison with No below fails.
                                                if (box->clickedButton())
                                                    pressed = box->standardButton(box->clickedButton());
                                            }},
                                            [&] { m_form->findChild<QAction *>(action)->trigger(); });
    // Exactly one dialog, a ButtonsDialog, opens for each of the three actions.
    QCOMPARE(modals, QStringList{QStringLiteral("ButtonsDialog")});
    QCOMPARE(pressed, QMessageBox::No);
    QCOMPARE(readAll(file), QByteArray("a"));
    QCOMPARE(paths(), QStringList{file});
}

// A row listed with "Hide Initial Path" shows a bare name; a file of that name in the working folder
// must never be touched.
void TestFileActions::hiddenPathRowsReachTheListedFile_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("delete") << "DeleteFile1";
    QTest::newRow("recycle") << "SendtoRecycleBin1";
    QTest::newRow("open") << "Open1";
    QTest::newRow("copy files") << "CopyFilesToClipboard1";
}

void TestFileActions::hiddenPathRowsReachTheListedFile()
{
    QFETCH(QString, action);
    const QString listed = m_dir.filePath(QStringLiteral("hidden/report.txt"));
    // The decoy lies in the current working folder under the same bare name that a hidden-path
    // caption shows, so a lookup by caption would reach it.
    const QString decoy = QDir::current().filePath(QStringLiteral("report.txt"));
    // The third file is the one the caption without an extension would name.
    const QString extensionless = m_dir.filePath(
        QStringLiteral("hidden/report")); // what the caption without extension names
    writeFile(listed, "listed");
    writeFile(decoy, "decoy");
    writeFile(extensionless, "other");
    // Both rows point at the same listed file. Row 0 hides its path and row 1 hides its extension.
    fill({makeRow(listed, true, false), makeRow(listed, false, true)});
    QCOMPARE(model()->caption(0), QStringLiteral("report.txt"));
    selectRows({0});
    // For open and copy this answer stays unused, and cleanup clears it.
    dialogs::setNextAnswer(QMessageBox::Yes); // asked by delete and recycle only
    m_form->findChild<QAction *>(action)->trigger();
    // The decoy and the extensionless file must keep their contents whatever the action did.
    QCOMPARE(readAll(decoy), QByteArray("decoy"));
    QCOMPARE(readAll(extensionless), QByteArray("other"));
    if (action == QLatin1String("Open1"))
        QCOMPARE(m_opened.urls, QList<QUrl>{QUrl::fromLocalFile(listed)});
    else if (action == QLatin1String("CopyFilesToClipboard1"))
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(kFileDropMime),
                 makeFileDropBlock(MakeFileDropList(makeFileDropTable({listed}))));
    else
        QVERIFY(!QFileInfo::exists(listed));
    // The decoy lies outside the temporary folder, so it is removed here.
    QFile::remove(decoy);
    QDir(platform::homeTrashFolder()).removeRecursively();
}

// ---- clipboard ----

void TestFileActions::copyFilesPlacesFullPathsInListOrder()
{
    // Row 0 hides its path and row 2 hides its extension, yet the clipboard must carry full paths.
    // Rows 2, 0 and 1 are selected, and the output follows the list's order.
    fill({makeRow(QStringLiteral("/d/a.txt"), true), makeRow(QStringLiteral("/d/b.pdf")),
          makeRow(QStringLiteral("/e/c.doc"), false, true)});
    selectRows({2, 0, 1});
    m_form->resultList()->CopyFilesToClipboard1->trigger();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    const FileDropTable table = makeFileDropTable(
        {QStringLiteral("/d/a.txt"), QStringLiteral("/d/b.pdf"), QStringLiteral("/e/c.doc")});
    QCOMPARE(data->data(kFileDropMime), makeFileDropBlock(MakeFileDropList(table)));
    // The uri-list ends each URL with CRLF, including the last one.
    QCOMPARE(data->data(kUriListMime), QByteArray("file:///d/a.txt\r\nfile:///d/b.pdf\r\nfile:///e/c.doc\r\n"));
    // The GNOME format is a "copy" line followed by URLs separated by LF, with no newline at the
    // end.
    QCOMPARE(data->data(kGnomeCopiedFilesMime), QByteArray("copy\nfile:///d/a.txt\nfile:///d/b.pdf\nfile:///e/c.doc"));
}

void TestFileActions::copyNameTexts_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected");
    // Names take the captions as shown. "/docs/c.pdf" hides its extension, so it is copied as "c",
    // while b is unselected and left out.
    QTest::newRow("names") << "CopytoClipboard2"
                           << "a.docx\r\nc\r\n";
    QTest::newRow("with paths") << "CopytoClipboardIncludePaths1"
                                << "/docs/a.docx\r\n/docs/c\r\n";
}

void TestFileActions::copyNameTexts()
{
    QFETCH(QString, action);
    QFETCH(QString, expected);
    // The texts are the captions as shown: without the extension when it was hidden.
    fill({makeRow(QStringLiteral("/docs/a.docx")), makeRow(QStringLiteral("/docs/b.pdf")),
          makeRow(QStringLiteral("/docs/c.pdf"), false, true)});
    // The clipboard is reset to empty mime data, so no file-drop format left by an earlier test
    // can affect the check below.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    selectRows({2, 0});
    m_form->findChild<QAction *>(action)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    // Copying name texts places text only, without the file-drop format.
    QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat(kFileDropMime));
}

// ---- export ----

void TestFileActions::exportThroughSaveDialogs_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("dialogName");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("expected");
    // TXT writes full paths only, one per line with CRLF, after the leading mark. The comma and
    // the quote in the names are left unquoted.
    const QByteArray txt("\xEF\xBB\xBF/d/a,b.docx\r\n/d/q\"x.txt\r\n/d/c.pdf\r\n");
    QTest::newRow("TXT from the File menu") << "ExporttoTXT1"
                                            << ","
                                            << "SaveDialog1"
                                            << "Text File (*.txt)"
                                            << "txt" << txt;
    QTest::newRow("TXT from the button menu") << "ExporttoTXT2"
                                              << ","
                                              << "SaveDialog1"
                                              << "Text File (*.txt)"
                                              << "txt" << txt;
    // With a comma separator, every field holding a comma or a quote is quoted, with inner quotes
    // doubled. The size "12,345" holds the separator, so it is quoted too, while the unsized row's
    // "-" is not.
    QTest::newRow("CSV with comma")
        << "ExporttoCSV1"
        << ","
        << "SaveDialog2"
        << "CSV File (*.csv)"
        << "csv"
        << QByteArray("\xEF\xBB\xBF\"/d/a,b.docx\",\"12,345\"\r\n\"/d/q\"\"x.txt\",\"12,345\"\r\n/d/c.pdf,-\r\n");
    // With a semicolon separator, "/d/a,b.docx" and "12,345" no longer hold the separator and are
    // written bare. The name with a quote is still quoted.
    QTest::newRow("CSV with semicolon")
        << "ExporttoCSV2"
        << ";"
        << "SaveDialog2"
        << "CSV File (*.csv)"
        << "csv" << QByteArray("\xEF\xBB\xBF/d/a,b.docx;12,345\r\n\"/d/q\"\"x.txt\";12,345\r\n/d/c.pdf;-\r\n");
}

void TestFileActions::exportThroughSaveDialogs()
{
    QFETCH(QString, action);
    QFETCH(QString, separator);
    QFETCH(QString, dialogName);
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    QFETCH(QByteArray, expected);
    // The separator is set in the form's application state before the export reads it.
    m_form->appState().CsvSeparator = separator;
    ResultRow unsized = makeRow(QStringLiteral("/d/c.pdf"));
    // A row whose size is not shown is exported with "-" in the size column.
    unsized.sizeShown = false;
    fill({makeRow(QStringLiteral("/d/a,b.docx")), makeRow(QStringLiteral("/d/q\"x.txt")), unsized});
    // Only row 1 is selected, yet all three rows are exported.
    selectRows({1}); // the selection makes no difference
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("list"));
    // The handler checks the save dialog's name, mode, filter and default suffix, then types the
    // bare name "list".
    auto choose = [&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), dialogName);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog->nameFilters(), QStringList{filter});
        QCOMPARE(dialog->defaultSuffix(), suffix);
        chooseFile(dialog, chosen);
    };
    QCOMPARE(answerModals({choose}, [&] { m_form->findChild<QAction *>(action)->trigger(); }), QStringList{dialogName});
    // The bare "list" became "list.txt" or "list.csv", because the default suffix was added.
    const QString written = chosen + QLatin1Char('.') + suffix; // the default extension was added
    QCOMPARE(readAll(written), expected);
    // Hidden files are listed too, so a leftover temporary or dot-file would also fail the check.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(written).fileName()});

    // The next use starts with the name chosen last; cancelling writes nothing.
    QFile::remove(written);
    QString offered;
    // On the second run the handler reads the name the dialog offers and then cancels.
    answerModals({[&](QWidget *modal) {
                     offered = qobject_cast<QFileDialog *>(modal)->selectedFiles().value(0);
                     qobject_cast<QDialog *>(modal)->reject();
                 }},
                 [&] { m_form->findChild<QAction *>(action)->trigger(); });
    QCOMPARE(offered, written);
    QVERIFY(!QFileInfo::exists(written));
}

void TestFileActions::exportAsksBeforeReplacing()
{
    // An empty list, so the accepted export writes the mark alone.
    fill({});
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("old.txt"));
    writeFile(target, "old content");
    // The save dialog's own question opens inside its accept, not through the program's seam: it is
    // answered by the next handler once its loop runs, and recorded as well.
    QStringList questions;
    QList<ModalHandler> questionAnswers;
    auto choose = [&](QWidget *modal) {
        // The accept is queued so this handler returns first. The file dialog's own loop then runs
        // the accept, and its overwrite question opens inside it.
        chooseFile(modal, target, Qt::QueuedConnection); // the question runs inside
        // This call is posted after the accept. It therefore runs from the question's own event
        // loop, when the question is the active modal widget.
        QMetaObject::invokeMethod(
            modal,
            [&, modal] {
                QWidget *question = QApplication::activeModalWidget();
                questions.append(question->objectName());
                // The next answer in questionAnswers answers the question directly, without going
                // through DialogAnswers.
                questionAnswers.takeFirst()(question);
                // Refused: the save dialog stays open, and is cancelled then.
                QMetaObject::invokeMethod(
                    modal, [modal] { qobject_cast<QDialog *>(modal)->reject(); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    };
    // Refusing clicks No on the overwrite question.
    auto refuse = [](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->button(QMessageBox::No)->click(); };
    questionAnswers = {refuse};
    QStringList modals = answerModals({choose}, [&] { m_form->ExporttoTXT1->trigger(); });
    // The save dialog plus the question make two in total. The sum allows the question to be
    // counted in either list.
    QCOMPARE(modals.size() + questions.size(), 2);
    QCOMPARE(readAll(target), QByteArray("old content"));

    // Accepting clicks Yes, so the second export replaces the old file.
    auto accept = [](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Yes)->click(); };
    questions.clear();
    questionAnswers = {accept};
    modals = answerModals({choose}, [&] { m_form->ExporttoTXT1->trigger(); });
    QCOMPARE(modals.size() + questions.size(), 2);
    QCOMPARE(readAll(target), QByteArray("\xEF\xBB\xBF")); // an empty list: the mark only
}

void TestFileActions::exportErrorReachesErrorBox()
{
    fill({makeRow(QStringLiteral("/d/a.txt"))});
    QTemporaryDir dir;
    // A plain file named "plain file" stands where the chosen name needs a folder.
    writeFile(dir.filePath(QStringLiteral("plain file")));
    // A file stands where the folder of the chosen name should be.
    const QString target = dir.filePath(QStringLiteral("plain file/list.txt"));
    QString message;
    auto choose = [&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        // The whole target path is typed into the edit, without setting a directory first.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(target);
        QMetaObject::invokeMethod(dialog, "accept");
    };
    // The error box is the second dialog. Its text is kept and the box is closed.
    auto readError = [&](QWidget *modal) {
        message = qobject_cast<QMessageBox *>(modal)->text();
        qobject_cast<QDialog *>(modal)->accept();
    };
    const QStringList modals = answerModals({choose, readError}, [&] { m_form->ExporttoTXT1->trigger(); });
    // The dialogs open in this order: the save dialog, then the error box.
    QCOMPARE(modals, (QStringList{QStringLiteral("SaveDialog1"), QStringLiteral("ErrorBox")}));
    QCOMPARE(message, QStringLiteral("Cannot create file \"%1\". Not a directory").arg(target));
}

void TestFileActions::exportButtonSecondClickOnlyCloses()
{
    uint32_t now = 5000;
    // The popup code reads time from this lambda, so the test moves the clock by hand and the
    // timing does not depend on the machine.
    setPopupTickSource([&now] { return now; });
    // The remembered close time is cleared, so the first click is not taken as one that closed the
    // menu.
    resetPopupMemory();
    int shown = 0;
    // Each time the menu opens it is closed again at once, as a click outside it would.
    QTimer closer;
    closer.setInterval(5);
    connect(&closer, &QTimer::timeout, this, [&] {
        if (m_form->resultList()->PopupMenu2->isVisible()) {
            ++shown;
            m_form->resultList()->PopupMenu2->close();
        }
    });
    closer.start();
    QTest::mouseClick(m_form->resultList()->ButtonExport, Qt::LeftButton);
    // The first click opened the menu once, and the timer closed it.
    QCOMPARE(shown, 1);
    now += 50; // the click that closed the menu reaches the button within 100 ms
    QTest::mouseClick(m_form->resultList()->ButtonExport, Qt::LeftButton);
    // This click comes 50 ticks after the menu closed, so it only ends that close and does not
    // reopen the menu.
    QCOMPARE(shown, 1);
    now += 50;
    // By this click 100 ticks have passed since the close, and the menu opens again.
    QTest::mouseClick(m_form->resultList()->ButtonExport, Qt::LeftButton);
    QCOMPARE(shown, 2);
    // An empty function is passed to give up the hand-driven clock.
    setPopupTickSource({});
}

// The generated meta-object code is included right after this line, because the Q_OBJECT classes
// are declared in this source file.
ORVENDALE_TEST_MAIN(TestFileActions)
#include "tst_fileactions.moc"

// ---- names as bytes ----

void TestFileActions::actionReachesOnlyTheListedBytes_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("name");
    // depth gives the number of 60-character folders above the file. 70 such folders make a path
    // of over 4,200 bytes.
    QTest::addColumn<int>("depth"); // folders of 60 characters above the file: 70 make a path over 4,200 bytes
    const QByteArray invalid("\xff\xfe.pdf");
    const QByteArray latin1("caf\xe9.txt");
    // 246 'n' bytes plus ".pdf" make a 250-byte name. Its info file "<name>.trashinfo" would take
    // 260 bytes, over the 255 checked below, so the trash must shorten the entry name.
    const QByteArray longName = QByteArray(246, 'n') + ".pdf";
    // Each of the four actions gets three cases: invalid UTF-8, a Latin-1 name, and invalid UTF-8
    // at the end of a deep path.
    for (const char *action : {"DeleteFile1", "SendtoRecycleBin1", "Rename1", "CopyFilesToClipboard1"}) {
        QTest::addRow("%s, invalid UTF-8 beside its twin", action) << QString::fromLatin1(action) << invalid << 0;
        QTest::addRow("%s, Latin-1 name", action) << QString::fromLatin1(action) << latin1 << 0;
        QTest::addRow("%s, 4,200-byte path", action) << QString::fromLatin1(action) << invalid << 70;
    }
    QTest::addRow("SendtoRecycleBin1, 250-byte name") << QStringLiteral("SendtoRecycleBin1") << longName << 0;
}

// The listed file has a name that does not come back from its text (or a path too long to be taken
// whole); beside it lies the file its text would name. Only the listed file is reached.
void TestFileActions::actionReachesOnlyTheListedBytes()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, name);
    QFETCH(int, depth);
    QTemporaryDir dir;
    // The listed path is formed by appending the name directly, so the folder bytes returned here
    // end in a separator.
    const QByteArray folder = bytefixture::makeDeepFolder(QFile::encodeName(dir.path()), depth, 60);
    const QByteArray listed = folder + name;
    // The twin is the name decoded to text and encoded back. For a name that does not survive that
    // round trip, these bytes differ and a second file is written. For the plain 250-byte name
    // they are equal, and no twin is made.
    const QByteArray twin = folder + QFile::encodeName(QFile::decodeName(name));
    QVERIFY(bytefixture::writeBytesFile(listed, "listed"));
    if (twin != listed)
        QVERIFY(bytefixture::writeBytesFile(twin, "twin"));
    ResultRow row;
    // The row holds the listed bytes, so the actions must use these bytes and not a path rebuilt
    // from text.
    row.setPathBytes(listed);
    fill({row});
    selectRows({0});

    QStringList modals;
    const auto yes = [](QWidget *modal) { clickButtonCaptioned(modal, QStringLiteral("Yes")); };
    // The rename stays in the same folder. Afterwards the old bytes must be gone and the row must
    // carry the new path's bytes.
    if (action == QLatin1String("Rename1")) {
        TFormRenameFile *dialog = openRenameDialog(m_form);
        QVERIFY(dialog);
        dialog->Edit1->setText(QStringLiteral("renamed.pdf"));
        modals = answerModals({}, [&] { dialog->Button1->click(); });
        QCOMPARE(bytefixture::readBytesFile(folder + "renamed.pdf"), QByteArray("listed"));
        // A null result from readBytesFile is taken here as meaning the file is no longer there.
        QVERIFY(bytefixture::readBytesFile(listed).isNull());
        QCOMPARE(model()->pathBytes(0), folder + "renamed.pdf");
    } else if (action == QLatin1String("CopyFilesToClipboard1")) {
        modals = answerModals({}, [&] { m_form->resultList()->CopyFilesToClipboard1->trigger(); });
        const QByteArray uris = QGuiApplication::clipboard()->mimeData()->data(kUriListMime);
        QCOMPARE(uris, "file://" + listed.toPercentEncoding("/") + "\r\n");
        // Parsing the URI and encoding it again gives the same bytes, so the copied form is
        // already the fully encoded form.
        QCOMPARE(QUrl::fromEncoded(uris.trimmed()).toString(QUrl::FullyEncoded).toLatin1(), uris.trimmed());
    } else {
        // Deleting and recycling ask one question, answered by the button captioned "Yes".
        modals = answerModals({yes}, [&] { m_form->findChild<QAction *>(action)->trigger(); });
        QVERIFY(bytefixture::readBytesFile(listed).isNull());
        // The row of the removed file leaves the list.
        QCOMPARE(model()->rowCount(), 0);
        if (action == QLatin1String("SendtoRecycleBin1")) {
            const QByteArray trash = QFile::encodeName(platform::homeTrashFolder());
            const QList<QByteArray> entries = bytefixture::listNames(trash + "/info");
            // Exactly one info entry is present, since the trash folder is removed after each
            // recycle test.
            QCOMPARE(entries.size(), 1);
            const QByteArray infoName = entries.first();
            QVERIFY(infoName.size() <= 255);
            // sizeof counts the terminating null, so subtracting 1 leaves the 10 bytes of
            // ".trashinfo" to strip.
            const QByteArray entry = infoName.chopped(int(sizeof(".trashinfo") - 1));
            // The trashed file is stored under the same entry name as its info file, without the
            // ".trashinfo" ending.
            QCOMPARE(bytefixture::readBytesFile(trash + "/files/" + entry), QByteArray("listed"));
            // The whole original path, as percent-encoded bytes.
            QVERIFY(bytefixture::readBytesFile(trash + "/info/" + infoName)
                        .contains("Path=" + listed.toPercentEncoding("/") + '\n'));
            // The trash is removed with the byte-based helper, which also handles the shortened
            // and non-UTF-8 entry names.
            bytefixture::removeTree(platform::homeTrashFolder());
        }
    }
    // Rename and copy ask nothing. Delete and recycle show one ButtonsDialog.
    QCOMPARE(modals, action == QLatin1String("Rename1") || action.startsWith(QLatin1String("Copy"))
                         ? QStringList()
                         : QStringList{QStringLiteral("ButtonsDialog")});
    // The twin, when there is one, keeps its contents, which shows the action reached only the
    // listed bytes.
    if (twin != listed)
        QCOMPARE(bytefixture::readBytesFile(twin), QByteArray("twin"));
    // Deep trees are removed with the byte-based helper before the temporary directory's own
    // cleanup runs.
    if (depth > 0)
        bytefixture::removeTree(dir.path());
}
