/*
 * Tests how the main window chooses its search folder: through the Browse button, the "Change
 * Directory..." menu item, AddMyFolder and drops of URLs onto the window. Each test starts from a
 * new temporary tree (start, one, two/deeper, holding two empty files) and a new DropForm
 * searching "start", with no settings file. Dialogs are answered in one of two ways: by answers
 * queued with the dialogs helpers and read back with takeAnswered, or by a DialogAnswers callback
 * that inspects each shown widget and closes it. Search tests click Button6 and poll Searching
 * until the walk ends, and only then read the result list.
 */
#include "testenv.h"
#include "dialoganswers.h"

#include "actions/resultlist.h"
#include "search/searchcontroller.h"
#include "shell/appform.h"
#include "common/appstate.h"
#include "common/dialogs.h"
#include "common/inifile.h"
#include "localization/catalogue.h"
#include "search/resultmodel.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTableView>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The main window with its drop handlers in reach: a drop event sent through the application
// needs a drag in progress, which the offscreen platform cannot start.
class DropForm : public TAppForm {
public:
    using TAppForm::dragEnterEvent;
    using TAppForm::dropEvent;
};

// Folder choice on the main window: the folder dialog, "Change Directory...", AddMyFolder and drops.
class TestFolder : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void browseDialogTextsAndOptions();
    void browseCancelChangesNothing();
    void browseThroughTheRealDialog();
    void browseChoice_data();
    void browseChoice();
    void changeDirectoryOnlyWhileBrowseEnabled_data();
    void changeDirectoryOnlyWhileBrowseEnabled();
    void addMyFolder_data();
    void addMyFolder();
    void missingFolderIsSaid_data();
    void missingFolderIsSaid();
    void dragEnterAcceptsOnlyUrls();
    void dragFromTheListIsNoDrop_data();
    void dragFromTheListIsNoDrop();
    void drop_data();
    void drop();
    void dialogTranslatedDropErrorNot();
    void searchWalksTheChosenRoot();
    void changeDirectoryDuringSearchDoesNothing();
    void dropDuringSearchKeepsTheRunningSearch();

private:
    static void confirm(QFileDialog *dialog);
    QString settingsPath() const { return QCoreApplication::applicationDirPath() + QStringLiteral("/settings.ini"); }
    // Checks only that the key is present, so a stored empty value still counts as stored.
    bool lastFolderStored() const
    {
        return m_form->appState().SettingsIni->valueExists(SettingsSection, QStringLiteral("LastFolder"));
    }
    QString storedLastFolder() const
    {
        return m_form->appState().SettingsIni->readString(SettingsSection, QStringLiteral("LastFolder"),
                                                          QStringLiteral("<none>"));
    }
    void dropUrls(const QList<QUrl> &urls);
    QStringList listedPaths() const;
    bool searchEnded() const { return !m_form->Search->Searching(); }

    // Held by pointer so init can make a new directory for every test and cleanup can delete it
    // before the next one.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DropForm> m_form;
};

// Presses the dialog's confirm button as a user would.
void TestFolder::confirm(QFileDialog *dialog)
{
    // The dialog has a QDialogButtonBox here, so its Open button can be clicked. If the button is
    // missing or disabled, closing the dialog ends it without a choice, and the test then fails on
    // the folder comparison instead of waiting on a modal dialog.
    auto *box = dialog->findChild<QDialogButtonBox *>();
    QPushButton *button = box ? box->button(QDialogButtonBox::Open) : nullptr;
    if (button && button->isEnabled())
        button->click();
    else
        dialog->close();
}

void TestFolder::init()
{
    // Removed before the form is built, because a new form begins in the stored LastFolder (see
    // browseChoice); a leftover file would change the starting folder.
    QFile::remove(settingsPath());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("start")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("one")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("two/deeper")));
    // Opening for writing creates each empty file, and the QFile closes it at the end of every
    // pass through the loop.
    for (const char *name : {"two/deeper/report.doc", "one/note.txt"}) {
        QFile file(m_dir->filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    m_form = std::make_unique<DropForm>();
    // Set directly rather than through AddMyFolder, so nothing is stored and Label3 has no tool
    // tip; several tests rely on both.
    m_form->SearchFolder = m_dir->filePath(QStringLiteral("start"));
    m_form->Label3->setText(m_form->SearchFolder);
}

void TestFolder::cleanup()
{
    // The form goes before its folder tree, and any queued answer a test left unused is dropped so
    // it cannot answer a later test's dialog.
    m_form.reset();
    m_dir.reset();
    dialogs::clearAnswers();
    QFile::remove(settingsPath());
}

void TestFolder::browseDialogTextsAndOptions()
{
    QString title, accept, acceptButton, directory;
    bool folderMode = false, dirsOnly = false, openMode = false, modal = false;
    // Records the dialog's settings and then closes every shown widget, so the modal call returns
    // with no choice made.
    DialogAnswers watch([&](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        if (dialog) {
            title = dialog->windowTitle();
            accept = dialog->labelText(QFileDialog::Accept);
            auto *box = dialog->findChild<QDialogButtonBox *>();
            // The visible button text is checked as well as the Accept label, because a label that
            // never reaches the button would otherwise pass unnoticed.
            acceptButton = box && box->button(QDialogButtonBox::Open) ? box->button(QDialogButtonBox::Open)->text()
                                                                      : QString();
            directory = dialog->directory().absolutePath();
            folderMode = dialog->fileMode() == QFileDialog::Directory;
            dirsOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
            openMode = dialog->acceptMode() == QFileDialog::AcceptOpen;
            modal = dialog->isModal();
        }
        widget->close();
    });
    m_form->ButtonBrowse->click();
    QCOMPARE(watch.seen.size(), 1);
    QCOMPARE(title, QStringLiteral("Select folder:"));
    QCOMPARE(accept, QStringLiteral("Select"));
    QCOMPARE(acceptButton, QStringLiteral("Select"));
    // The dialog opens in the current SearchFolder, here <tmp>/start.
    QCOMPARE(directory, m_dir->filePath(QStringLiteral("start")));
    QVERIFY(folderMode);
    QVERIFY(dirsOnly);
    QVERIFY(openMode);
    QVERIFY(modal);
}

void TestFolder::browseCancelChangesNothing()
{
    const QString before = m_form->SearchFolder;
    dialogs::setNextFileName(QString()); // cancelled
    m_form->ButtonBrowse->click();
    // A cancelled request is still one answered request, and it leaves the folder, the label and
    // the settings untouched.
    QCOMPARE(dialogs::takeAnswered().size(), 1);
    QCOMPARE(m_form->SearchFolder, before);
    QCOMPARE(m_form->Label3->text(), before);
    QVERIFY(m_form->Label3->toolTip().isEmpty());
    QVERIFY(!lastFolderStored());
}

void TestFolder::browseThroughTheRealDialog()
{
    // The one test that drives the folder dialog itself, as a user would.
    DialogAnswers watch([&](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        if (!dialog) {
            widget->close();
            return;
        }
        // Nothing is selected in the list, so the test expects the directory on display,
        // two/deeper, to be what confirm accepts.
        dialog->setDirectory(m_dir->filePath(QStringLiteral("two/deeper")));
        confirm(dialog);
    });
    m_form->ButtonBrowse->click();
    QCOMPARE(watch.seen.size(), 1);
    QCOMPARE(m_form->SearchFolder, m_dir->filePath(QStringLiteral("two/deeper")));
    // A choice made in the real dialog is stored as well, like a queued one.
    QCOMPARE(storedLastFolder(), m_dir->filePath(QStringLiteral("two/deeper")));
}

void TestFolder::browseChoice_data()
{
    QTest::addColumn<QString>("chosen"); // relative to the temporary folder, or absolute
    QTest::addColumn<QString>("shown");  // label, tool tip and "LastFolder"

    // "/" has no trailing slash to strip, so it is shown and stored unchanged.
    QTest::newRow("root stays /") << QStringLiteral("/") << QStringLiteral("/");
    QTest::newRow("subfolder") << QStringLiteral("two/deeper") << QStringLiteral("two/deeper");
    QTest::newRow("the start folder itself") << QStringLiteral("start") << QStringLiteral("start");
}

void TestFolder::browseChoice()
{
    QFETCH(QString, chosen);
    QFETCH(QString, shown);
    // Keeps "/" as it is and puts relative rows under the temporary folder, so "two/deeper"
    // becomes <tmp>/two/deeper.
    auto absolute = [this](const QString &p) { return p.startsWith(QLatin1Char('/')) ? p : m_dir->filePath(p); };

    dialogs::setNextFileName(absolute(chosen));
    m_form->ButtonBrowse->click();
    const QList<dialogs::Request> asked = dialogs::takeAnswered();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().kind, dialogs::Kind::Folder);
    // For a folder request, fileName holds the directory the dialog opens in.
    QCOMPARE(asked.first().fileName, m_dir->filePath(QStringLiteral("start"))); // opens in the search folder
    QCOMPARE(m_form->SearchFolder, absolute(chosen));
    QCOMPARE(m_form->Label3->text(), absolute(shown));
    QCOMPARE(m_form->Label3->toolTip(), absolute(shown));
    QCOMPARE(storedLastFolder(), absolute(shown));

    // The stored folder is the one the next start begins with.
    m_form = std::make_unique<DropForm>();
    // The new form reads LastFolder from settings.ini and starts there.
    QCOMPARE(m_form->SearchFolder, absolute(shown));
}

void TestFolder::changeDirectoryOnlyWhileBrowseEnabled_data()
{
    QTest::addColumn<bool>("browseEnabled");
    QTest::newRow("idle: opens the dialog") << true;
    QTest::newRow("search running: nothing") << false;
}

void TestFolder::changeDirectoryOnlyWhileBrowseEnabled()
{
    QFETCH(bool, browseEnabled);
    const QString before = m_form->SearchFolder;
    // A running search disables Browse; the menu item stays enabled.
    m_form->ButtonBrowse->setEnabled(browseEnabled);
    // Queued in both rows; in the disabled row it goes unused and cleanup discards it.
    dialogs::setNextFileName(m_dir->filePath(QStringLiteral("one")));
    QVERIFY(m_form->ChangeDirectory1->isEnabled());
    m_form->ChangeDirectory1->trigger();
    // The menu item stays enabled either way, so only Browse's enabled state decides whether a
    // dialog appears.
    QCOMPARE(dialogs::takeAnswered().size(), browseEnabled ? 1 : 0);
    QCOMPARE(m_form->SearchFolder, browseEnabled ? m_dir->filePath(QStringLiteral("one")) : before);
    QCOMPARE(lastFolderStored(), browseEnabled);
}

void TestFolder::addMyFolder_data()
{
    QTest::addColumn<QString>("str");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("exists"); // a missing folder's tool tip says so instead of naming it

    // The exists column only matters for stored rows; the /srv paths are expected not to exist on
    // the test machine.
    QTest::newRow("empty is ignored") << QString() << false << QString() << true;
    QTest::newRow("blanks are ignored") << QStringLiteral("  \t ") << false << QString() << true;
    QTest::newRow("root kept") << QStringLiteral("/") << true << QStringLiteral("/") << true;
    QTest::newRow("trailing slash removed")
        << QStringLiteral("/srv/docs/") << true << QStringLiteral("/srv/docs") << false;
    // Only one slash is taken off, so "/srv/docs//" becomes "/srv/docs/".
    QTest::newRow("only one slash removed")
        << QStringLiteral("/srv/docs//") << true << QStringLiteral("/srv/docs/") << false;
    // Taking one slash off "//" leaves "/", which exists.
    QTest::newRow("double slash root") << QStringLiteral("//") << true << QStringLiteral("/") << true;
    QTest::newRow("no slash") << QStringLiteral("/srv/docs") << true << QStringLiteral("/srv/docs") << false;
    QTest::newRow("colon is a name character")
        << QStringLiteral("/srv/a:b/") << true << QStringLiteral("/srv/a:b") << false;
    QTest::newRow("markup shown as text")
        << QStringLiteral("/srv/<b>x</b>") << true << QStringLiteral("/srv/<b>x</b>") << false;
}

void TestFolder::addMyFolder()
{
    QFETCH(QString, str);
    QFETCH(bool, stored);
    QFETCH(QString, shown);
    QFETCH(bool, exists);
    const QString before = m_form->SearchFolder;
    // AddMyFolder stores and shows the path but leaves SearchFolder to the caller.
    m_form->AddMyFolder(str);
    QCOMPARE(m_form->SearchFolder, before); // the caller sets it
    QCOMPARE(lastFolderStored(), stored);
    if (stored) {
        QCOMPARE(storedLastFolder(), shown);
        QCOMPARE(m_form->Label3->text(), shown);
        QCOMPARE(m_form->Label3->toolTip(), exists ? shown : QStringLiteral("This folder does not exist"));
        // Plain text format keeps "<b>x</b>" as literal characters instead of bold markup.
        QCOMPARE(m_form->Label3->textFormat(), Qt::PlainText);
    } else {
        QCOMPARE(m_form->Label3->text(), before);
        QVERIFY(m_form->Label3->toolTip().isEmpty());
    }
}

void TestFolder::missingFolderIsSaid_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("chosen") << QStringLiteral("chosen");
    QTest::newRow("stored, at the next start") << QStringLiteral("start");
    QTest::newRow("gone before the search") << QStringLiteral("search");
}

void TestFolder::missingFolderIsSaid()
{
    QFETCH(QString, when);
    const QString warning = QStringLiteral("This folder does not exist");
    // Taken before any change, so the check at the end can tell that the warning colour was
    // cleared again.
    const QColor normal = m_form->Label3->palette().color(QPalette::WindowText);
    const QString gone = m_dir->filePath(QStringLiteral("gone"));
    if (when == QLatin1String("chosen")) {
        dialogs::setNextFileName(gone);
        m_form->ButtonBrowse->click();
    } else if (when == QLatin1String("start")) {
        QFile settings(settingsPath());
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // Writes LastFolder by hand, with CRLF line ends, so the new form below starts in a folder
        // that was never there.
        settings.write("[Settings]\r\nLastFolder=" + QFile::encodeName(gone) + "\r\n");
        settings.close();
        m_form = std::make_unique<DropForm>();
    } else {
        // The folder exists when it is chosen, so the tool tip names it; it is removed only
        // afterwards, before the search.
        QVERIFY(QDir().mkpath(gone));
        dialogs::setNextFileName(gone);
        m_form->ButtonBrowse->click();
        QCOMPARE(m_form->Label3->toolTip(), gone); // there when chosen
        QVERIFY(QDir(gone).removeRecursively());
        m_form->Button6->click();
        QTRY_VERIFY_WITH_TIMEOUT(searchEnded(), 60000);
        // The search itself reports the missing folder in the status bar and lists nothing.
        QCOMPARE(m_form->statusText(0), warning); // not a bare "Number of Files: 0"
        QCOMPARE(m_form->resultList()->model()->rowCount(), 0);
    }
    QCOMPARE(m_form->SearchFolder, gone);
    QCOMPARE(m_form->Label3->text(), gone);
    QCOMPARE(m_form->Label3->toolTip(), warning);
    // Every row must end with the label in a colour other than its normal one.
    QVERIFY(m_form->Label3->palette().color(QPalette::WindowText) != normal);

    // Once the folder is there again, the next search and the label are as usual.
    QVERIFY(QDir().mkpath(gone));
    QFile found(gone + QStringLiteral("/found.pdf"));
    QVERIFY(found.open(QIODevice::WriteOnly));
    found.close();
    m_form->Button6->click();
    QTRY_VERIFY_WITH_TIMEOUT(searchEnded(), 60000);
    QCOMPARE(m_form->statusText(0), QStringLiteral("Number of Files: 1"));
    QCOMPARE(m_form->Label3->palette().color(QPalette::WindowText), normal);
    QVERIFY(m_form->Label3->toolTip() != warning);
}

void TestFolder::dragEnterAcceptsOnlyUrls()
{
    QMimeData urls;
    urls.setUrls({QUrl::fromLocalFile(m_dir->path())});
    QDragEnterEvent withUrls(QPoint(5, 5), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    // A new event starts out accepted, so clearing it first lets isAccepted show the handler's own
    // decision.
    withUrls.setAccepted(false);
    m_form->dragEnterEvent(&withUrls);
    QVERIFY(withUrls.isAccepted());

    QMimeData text;
    text.setText(QStringLiteral("/tmp"));
    QDragEnterEvent withText(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    withText.setAccepted(false);
    m_form->dragEnterEvent(&withText);
    QVERIFY(!withText.isAccepted());
    // Without acceptDrops the window would never be offered a drag, whatever dragEnterEvent
    // decides.
    QVERIFY(m_form->acceptDrops());
}

// The source of a drop event comes from the drag in progress, which no test can fake: the decision
// is checked with the sources a drag can have.
void TestFolder::dragFromTheListIsNoDrop_data()
{
    QTest::addColumn<QString>("source"); // the object the drag came from
    QTest::addColumn<bool>("fromList");
    // An unknown key makes sources.value return nullptr, as for a drag from another program.
    QTest::newRow("another program") << "" << false;
    QTest::newRow("the list") << "ListView1" << true;
    QTest::newRow("the list's viewport") << "viewport" << true;
    QTest::newRow("the list's header") << "header" << true;
    QTest::newRow("the folder label") << "Label3" << false;
    QTest::newRow("the window itself") << "AppForm" << false;
}

void TestFolder::dragFromTheListIsNoDrop()
{
    QFETCH(QString, source);
    QFETCH(bool, fromList);
    const QHash<QString, QObject *> sources{{"ListView1", m_form->resultList()->ListView1},
                                            {"viewport", m_form->resultList()->ListView1->viewport()},
                                            {"header", m_form->resultList()->ListView1->horizontalHeader()},
                                            {"Label3", m_form->Label3},
                                            {"AppForm", m_form.get()}};
    // The list, its viewport and its header all count as the list, so a drag that starts in any of
    // them is refused as a drop.
    QCOMPARE(TAppForm::isDragFromList(sources.value(source), m_form->resultList()->ListView1), fromList);
}

void TestFolder::dropUrls(const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    // Built and passed to the handler directly; as in dragEnterAcceptsOnlyUrls, clearing the
    // accepted flag makes the check meaningful.
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    m_form->dropEvent(&event);
    QVERIFY(event.isAccepted());
    // The paths are handled once the drop itself has completed.
    QCoreApplication::processEvents();
}

void TestFolder::drop_data()
{
    // Entries: "dir:<relative>", "file:<relative>", "missing:<relative>", or a URL text.
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("expected");     // relative search folder afterwards; empty: unchanged
    QTest::addColumn<QStringList>("messages"); // relative paths or URLs named by error boxes

    // Each valid path replaces the folder in turn, so the last valid one is kept.
    QTest::newRow("two folders: the second wins")
        << QStringList{QStringLiteral("dir:one"), QStringLiteral("dir:two")} << QStringLiteral("two") << QStringList{};
    QTest::newRow("a file gives its folder")
        << QStringList{QStringLiteral("file:two/deeper/report.doc")} << QStringLiteral("two/deeper") << QStringList{};
    // Unlike AddMyFolder, a drop keeps the trailing slash.
    QTest::newRow("a folder keeps its trailing slash")
        << QStringList{QStringLiteral("dir:one/")} << QStringLiteral("one/") << QStringList{};
    QTest::newRow("missing path, then a folder")
        << QStringList{QStringLiteral("missing:gone.doc"), QStringLiteral("dir:one")} << QStringLiteral("one")
        << QStringList{QStringLiteral("gone.doc")};
    QTest::newRow("web address, then a folder")
        << QStringList{QStringLiteral("http://127.0.0.1/x.doc"), QStringLiteral("dir:two")} << QStringLiteral("two")
        << QStringList{QStringLiteral("http://127.0.0.1/x.doc")};
    // An invalid path after a valid one only reports an error; the folder taken earlier holds.
    QTest::newRow("a folder, then a missing path: the valid one holds")
        << QStringList{QStringLiteral("dir:one"), QStringLiteral("missing:nowhere")} << QStringLiteral("one")
        << QStringList{QStringLiteral("nowhere")};
    // An empty expected value means the search folder stays as before.
    QTest::newRow("only invalid paths: nothing changes")
        << QStringList{QStringLiteral("missing:a"), QStringLiteral("http://127.0.0.1/b")} << QString()
        << QStringList{QStringLiteral("a"), QStringLiteral("http://127.0.0.1/b")};
}

void TestFolder::drop()
{
    QFETCH(QStringList, dropped);
    QFETCH(QString, expected);
    QFETCH(QStringList, messages);
    // Entries containing "://" stay as URLs; anything else goes under the temporary folder, so
    // "one/" keeps its slash as <tmp>/one/.
    auto absolute = [this](const QString &p) {
        return p.contains(QStringLiteral("://")) ? p : m_dir->path() + QLatin1Char('/') + p;
    };

    QList<QUrl> urls;
    for (const QString &entry : dropped) {
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        const QString kind = entry.left(colon), rest = entry.mid(colon + 1);
        if (kind == QLatin1String("http"))
            urls.append(QUrl(entry));
        else
            urls.append(QUrl::fromLocalFile(absolute(rest)));
    }

    QStringList shownTexts, captions;
    bool allCritical = true;
    DialogAnswers watch([&](QWidget *widget) {
        // Collects the text, caption and icon of each message box in the order shown, then closes
        // every widget so the drop handling can go on.
        if (auto *box = qobject_cast<QMessageBox *>(widget)) {
            shownTexts.append(box->text());
            captions.append(box->windowTitle());
            allCritical = allCritical && box->icon() == QMessageBox::Critical;
        }
        widget->close();
    });

    const QString before = m_form->SearchFolder;
    dropUrls(urls);

    const QString want = expected.isEmpty() ? before : absolute(expected);
    QCOMPARE(m_form->SearchFolder, want);
    QCOMPARE(m_form->Label3->text(), want);
    QStringList wantTexts;
    for (const QString &m : messages)
        wantTexts.append(QStringLiteral("Not a valid file: ") + absolute(m));
    QCOMPARE(shownTexts, wantTexts);
    // One "Error" caption for each expected message, and none when no error is expected.
    QCOMPARE(captions, QStringList(messages.size(), QStringLiteral("Error")));
    QVERIFY(allCritical);
    // A drop is for this run only: neither stored nor given a tool tip.
    QVERIFY(!lastFolderStored());
    // A drop changes the folder for this run only, unlike Browse and "Change Directory...".
    QVERIFY(m_form->Label3->toolTip().isEmpty());
}

void TestFolder::dialogTranslatedDropErrorNot()
{
    QFile file(m_dir->filePath(QStringLiteral("German.lang.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each catalogue line is {English text} followed by its translation, in UTF-8 with CRLF line
    // ends.
    file.write("{Select folder:}Ordner w\xC3\xA4hlen:\r\n{Select}Ausw\xC3\xA4hlen\r\n"
               "{Error}Fehler\r\n{Not a valid file: }Keine Datei: \r\n");
    file.close();
    m_form->catalogue().LoadLanguage(QStringLiteral("German.lang.txt"), m_dir->path(), 1031);

    // The folder request is cancelled and the error box gets Ok, so both appear in takeAnswered in
    // the order they were asked.
    dialogs::setNextFileName(QString());
    dialogs::setNextAnswer(QMessageBox::Ok);
    m_form->ButtonBrowse->click();
    dropUrls({QUrl::fromLocalFile(QStringLiteral("/no/such/file"))});
    // The language is switched back before any comparison, so a failing QCOMPARE, which returns at
    // once, cannot leave German texts behind.
    m_form->catalogue().LoadLanguage(QString(), QStringLiteral("/no/such/folder"), 1033);

    const QList<dialogs::Request> asked = dialogs::takeAnswered();
    QCOMPARE(asked.size(), 2);
    // The folder dialog's title and accept text come from the catalogue.
    QCOMPARE(asked[0].title, QString::fromUtf8("Ordner w\xC3\xA4hlen:"));
    QCOMPARE(asked[0].acceptText, QString::fromUtf8("Ausw\xC3\xA4hlen"));
    // The drop error keeps its English text and caption even though both have translations.
    QCOMPARE(asked[1].text, QStringLiteral("Not a valid file: /no/such/file"));
    QCOMPARE(asked[1].title, QStringLiteral("Error"));
}

QStringList TestFolder::listedPaths() const
{
    QStringList paths;
    // Sorted, so the order in which the walk found the files does not matter.
    for (int i = 0; i < m_form->resultList()->model()->rowCount(); ++i)
        paths.append(m_form->resultList()->model()->fullPath(i));
    paths.sort();
    return paths;
}

void TestFolder::searchWalksTheChosenRoot()
{
    // Choosing "/" checks that a search from the root builds "/name" paths.
    dialogs::setNextFileName(QStringLiteral("/"));
    m_form->ButtonBrowse->click();
    QCOMPARE(m_form->SearchFolder, QStringLiteral("/"));
    QCOMPARE(m_form->Label3->text(), QStringLiteral("/"));

    // Only the root's own entries, so the walk stays small.
    m_form->CheckBox3->setChecked(false);
    m_form->Button6->click();
    QTRY_VERIFY_WITH_TIMEOUT(searchEnded(), 120000);

    QStringList expected;
    // Files only, including hidden and system entries, taken straight from the root, since
    // CheckBox3 is cleared.
    const QFileInfoList entries = QDir(QStringLiteral("/"))
                                      .entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries)
        expected.append(entry.absoluteFilePath());
    expected.sort();
    // Guards against passing with two empty lists.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(listedPaths(), expected); // "/name", never "//name"
}

void TestFolder::changeDirectoryDuringSearchDoesNothing()
{
    // The search is checked as still running straight after the click, with Browse disabled and
    // the menu item still enabled.
    m_form->Button6->click();
    QVERIFY(m_form->Search->Searching());
    QVERIFY(!m_form->ButtonBrowse->isEnabled());
    QVERIFY(m_form->ChangeDirectory1->isEnabled());
    dialogs::setNextFileName(m_dir->filePath(QStringLiteral("one")));
    m_form->ChangeDirectory1->trigger();
    // No dialog is requested while Browse is disabled, and afterwards the folder is still "start"
    // and nothing is stored.
    QVERIFY(dialogs::takeAnswered().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(searchEnded(), 60000);
    QVERIFY(m_form->ButtonBrowse->isEnabled());
    QCOMPARE(m_form->SearchFolder, m_dir->filePath(QStringLiteral("start")));
    QVERIFY(!lastFolderStored());
}

void TestFolder::dropDuringSearchKeepsTheRunningSearch()
{
    m_form->SearchFolder = m_dir->filePath(QStringLiteral("one"));
    m_form->Button6->click();
    QVERIFY(m_form->Search->Searching());
    // WMDropFiles is called directly, skipping the drop event, to change the folder while a walk
    // is running.
    m_form->WMDropFiles({QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("two")))});
    // The folder changes at once, yet the running search keeps walking "one" and finds only
    // note.txt.
    QCOMPARE(m_form->SearchFolder, m_dir->filePath(QStringLiteral("two")));
    QTRY_VERIFY_WITH_TIMEOUT(searchEnded(), 60000);
    QCOMPARE(listedPaths(), QStringList{m_dir->filePath(QStringLiteral("one/note.txt"))});

    // The next search walks the dropped folder.
    m_form->Button6->click();
    // The second search starts from the dropped folder and reaches report.doc two levels down.
    QTRY_VERIFY_WITH_TIMEOUT(searchEnded(), 60000);
    QCOMPARE(listedPaths(), QStringList{m_dir->filePath(QStringLiteral("two/deeper/report.doc"))});
}

ORVENDALE_TEST_MAIN(TestFolder)
#include "tst_folder.moc"
