// Folders to leave out: which folders the rule names, the walk passing over them (by name, by path,
// never the chosen folder itself, never a file or link that only bears such a name), and the editor
// of the list in the main window's Settings menu.
#include "testenv.h"
#include "searchtesttools.h"

#include "common/appstate.h"
#include "common/inifile.h"
#include "search/leaveout.h"
#include "search/leaveoutform.h"
#include "actions/resultlist.h"
#include "search/searchcontroller.h"
#include "shell/appform.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace searchtest;

class TestLeaveOut : public QObject {
    Q_OBJECT
private slots:
    void init() { cleanup(); }
    void cleanup();

    void rule_data();
    void rule();
    void walkLeavesOut_data();
    void walkLeavesOut();
    void chosenFolderOnTheListIsSearched();
    void editorStoresAndReadsTheList();
    void nextSearchFollowsTheEditor();

private:
    QString settingsPath() const { return QCoreApplication::applicationDirPath() + QStringLiteral("/settings.ini"); }
};

namespace {

// Paths under the temporary root, sorted, as the list shows them.
QStringList found(const ResultModel &model)
{
    QStringList captions = captionsOf(model);
    captions.sort();
    return captions;
}

// A tree with folders of the names and paths the tests leave out, and names that only look alike:
//   a/.git/x.pdf  a/keep/y.pdf  node_modules/z.pdf  b/old/w.pdf  b/older/v.pdf
//   c/.git (a file)  c/node_modules (a link to the file c/target.pdf)
void makeTree(const QTemporaryDir &dir)
{
    for (const char *name : {"a/.git/x.pdf", "a/keep/y.pdf", "node_modules/z.pdf", "b/old/w.pdf", "b/older/v.pdf",
                             "c/.git", "c/target.pdf"})
        makeFile(dir.filePath(QString::fromLatin1(name)));
    QFile::link(dir.filePath(QStringLiteral("c/target.pdf")), dir.filePath(QStringLiteral("c/node_modules")));
}

} // namespace

void TestLeaveOut::cleanup()
{
    QFile::remove(settingsPath());
}

void TestLeaveOut::rule_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QByteArray>("parent");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("reason");
    const int none = int(LeaveOutRule::Reason::None), byName = int(LeaveOutRule::Reason::Name),
              byPath = int(LeaveOutRule::Reason::Path);
    QTest::newRow("empty list") << "" << QByteArray("/home/u/") << QByteArray(".git") << none;
    QTest::newRow("a name anywhere") << ".git;node_modules" << QByteArray("/home/u/p/") << QByteArray("node_modules")
                                     << byName;
    QTest::newRow("letter case counts") << ".git" << QByteArray("/home/u/") << QByteArray(".GIT") << none;
    QTest::newRow("blanks around entries")
        << "  .git ; node_modules ;" << QByteArray("/x/") << QByteArray(".git") << byName;
    QTest::newRow("a path") << "/home/u/old" << QByteArray("/home/u/") << QByteArray("old") << byPath;
    QTest::newRow("a path with a slash at the end")
        << "/home/u/old/" << QByteArray("/home/u/") << QByteArray("old") << byPath;
    QTest::newRow("a longer name beside the path")
        << "/home/u/old" << QByteArray("/home/u/") << QByteArray("older") << none;
    QTest::newRow("the same name elsewhere") << "/home/u/old" << QByteArray("/home/v/") << QByteArray("old") << none;
    QTest::newRow("a relative path is passed over") << "u/old" << QByteArray("/home/u/") << QByteArray("old") << none;
    QTest::newRow("a name that is not UTF-8 is no entry's")
        << "caf\u00e9" << QByteArray("/x/") << QByteArray("caf\xe9") << none;
    QTest::newRow("its UTF-8 bytes are") << "caf\u00e9" << QByteArray("/x/") << QByteArray("caf\xc3\xa9") << byName;
}

void TestLeaveOut::rule()
{
    QFETCH(QString, list);
    QFETCH(QByteArray, parent);
    QFETCH(QByteArray, name);
    QFETCH(int, reason);
    QCOMPARE(int(LeaveOutRule(list).reasonFor(parent, name)), reason);
}

void TestLeaveOut::walkLeavesOut_data()
{
    QTest::addColumn<QString>("list"); // "@" stands for the temporary root
    QTest::addColumn<QStringList>("files");
    const QStringList all{"a/.git/x.pdf", "a/keep/y.pdf",   "b/old/w.pdf",  "b/older/v.pdf",
                          "c/.git",       "c/node_modules", "c/target.pdf", "node_modules/z.pdf"};
    QTest::newRow("nothing left out") << "" << all;
    QTest::newRow("by name; a file and a link of that name stay")
        << ".git;node_modules"
        << QStringList{"a/keep/y.pdf", "b/old/w.pdf", "b/older/v.pdf", "c/.git", "c/node_modules", "c/target.pdf"};
    QTest::newRow("by path, not the folder whose name only begins alike")
        << "@/b/old" << QStringList{"a/.git/x.pdf",   "a/keep/y.pdf", "b/older/v.pdf",     "c/.git",
                                    "c/node_modules", "c/target.pdf", "node_modules/z.pdf"};
    QTest::newRow("a path's folder and all below it")
        << "@/a/" << QStringList{"b/old/w.pdf",    "b/older/v.pdf", "c/.git",
                                 "c/node_modules", "c/target.pdf",  "node_modules/z.pdf"};
}

void TestLeaveOut::walkLeavesOut()
{
    QFETCH(QString, list);
    QFETCH(QStringList, files);
    QTemporaryDir dir;
    makeTree(dir);
    SearchOptions options;
    options.leaveOut = LeaveOutRule(QString(list).replace(QLatin1Char('@'), dir.path()));
    ResultModel model;
    runWalk(model, dir.path(), QString(), options);
    QStringList expected;
    for (const QString &file : files)
        expected.append(dir.filePath(file));
    QCOMPARE(found(model), expected);
}

// The folder chosen for a search is searched though the list names it (by name or by path): the
// user asked for it. Folders of a listed name below it are still left out.
void TestLeaveOut::chosenFolderOnTheListIsSearched()
{
    QTemporaryDir dir;
    makeTree(dir);
    makeFile(dir.filePath(QStringLiteral("a/.git/.git/deeper.pdf")));
    SearchOptions options;
    options.leaveOut = LeaveOutRule(QStringLiteral(".git;") + dir.filePath(QStringLiteral("a")));
    ResultModel byName;
    runWalk(byName, dir.filePath(QStringLiteral("a/.git")), QStringLiteral("pdf"), options);
    QCOMPARE(found(byName), QStringList{dir.filePath(QStringLiteral("a/.git/x.pdf"))});
    ResultModel byPath;
    runWalk(byPath, dir.filePath(QStringLiteral("a")), QStringLiteral("pdf"), options);
    QCOMPARE(found(byPath), QStringList{dir.filePath(QStringLiteral("a/keep/y.pdf"))});
}

// The Settings menu's "Folders to Leave Out..." opens the editor with the stored list; OK stores the
// text in settings.ini, where the next start reads it.
void TestLeaveOut::editorStoresAndReadsTheList()
{
    auto form = std::make_unique<TAppForm>();
    QAction *item = form->findChild<QAction *>(QStringLiteral("LeaveOut1"));
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("Folders to Leave Out..."));
    QVERIFY(
        !form->appState().SettingsIni->valueExists(SettingsSection, QStringLiteral("LeaveOut"))); // empty by default
    QCOMPARE(form->LeaveOutFolders, QString());
    item->trigger();
    auto *editor = form->findChild<TFormLeaveOut *>();
    QVERIFY(editor);
    QCOMPARE(editor->Memo1->toPlainText(), QString());
    editor->Memo1->setPlainText(QStringLiteral(".git;node_modules\n/home/u/backup"));
    editor->Button1->click();
    QCOMPARE(form->appState().SettingsIni->readString(SettingsSection, QStringLiteral("LeaveOut"), QString()),
             QStringLiteral(".git;node_modules;/home/u/backup"));
    QCOMPARE(form->LeaveOutFolders, QStringLiteral(".git;node_modules;/home/u/backup"));
    form = std::make_unique<TAppForm>(); // the next start reads it
    QCOMPARE(form->LeaveOutFolders, QStringLiteral(".git;node_modules;/home/u/backup"));
    form->findChild<QAction *>(QStringLiteral("LeaveOut1"))->trigger();
    editor = form->findChild<TFormLeaveOut *>();
    QVERIFY(editor);
    QCOMPARE(editor->Memo1->toPlainText(), QStringLiteral(".git;node_modules;/home/u/backup"));
    editor->Button2->click(); // Cancel stores nothing
}

// The list the editor stored is the one the next search of the window leaves out.
void TestLeaveOut::nextSearchFollowsTheEditor()
{
    QTemporaryDir dir;
    makeTree(dir);
    auto form = std::make_unique<TAppForm>();
    form->show();
    form->CheckBox3->setChecked(true);
    form->CheckBox2->setChecked(false);
    form->SearchFolder = dir.path();
    form->findChild<QAction *>(QStringLiteral("LeaveOut1"))->trigger();
    auto *editor = form->findChild<TFormLeaveOut *>();
    QVERIFY(editor);
    editor->Memo1->setPlainText(QStringLiteral(".git;") + dir.filePath(QStringLiteral("b/old")));
    editor->Button1->click();
    form->findChild<QToolButton *>(QStringLiteral("Button4"))->click(); // PDF
    QTRY_VERIFY_WITH_TIMEOUT(!form->Search->Searching(), 30000);
    QStringList names;
    for (int row = 0; row < form->resultList()->model()->rowCount(); ++row)
        names << form->resultList()->model()->fullPath(row);
    names.sort();
    QCOMPARE(names, (QStringList{dir.filePath("a/keep/y.pdf"), dir.filePath("b/older/v.pdf"),
                                 dir.filePath("c/target.pdf"), dir.filePath("node_modules/z.pdf")}));
}

ORVENDALE_TEST_MAIN(TestLeaveOut)
#include "tst_leaveout.moc"
