/*
 * Tests drive the main window's "Edit..." action for the customized extension list, work the
 * editor it opens with real clicks and keys, and check three places afterwards: the Custom key in
 * settings.ini, the form's CustomFileTypes, and a new TAppForm built as the next start. Each test
 * starts from no settings file and a TAppForm made in init, and cleanup removes both the file and
 * any folder left at its path. openEditor finds the new editor by comparing the form's
 * TFormCustomFileTypes children before and after the trigger, so several editors can be open at
 * once. Closed editors are only gone after destroyClosedWindows, so the QPointer checks come after
 * that call.
 */
#include "testenv.h"
#include "dialoganswers.h"

#include "search/customfiletypesform.h"
#include "actions/resultlist.h"
#include "search/searchcontroller.h"
#include "shell/appform.h"
#include "common/appstate.h"
#include "common/inifile.h"
#include "localization/catalogue.h"
#include "search/resultmodel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QPushButton>
#include <QMenu>
#include <QToolButton>
#include <QtTest>
#include <memory>

// The editor of the CUSTOMIZED extension list, opened from the main window's "Edit...".
class TestCustomTypes : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensWithTheCurrentList();
    void textsAreTranslated();
    void okStoresAsTyped_data();
    void okStoresAsTyped();
    void closingStoresNothing_data();
    void closingStoresNothing();
    void twoEditorsLastOkWins();
    void lineBreakReadBackAfterRestart();
    void failedWriteKeepsTheEditorOpen();
    void nextCustomizedSearchUsesTheList_data();
    void nextCustomizedSearchUsesTheList();

private:
    // The settings file sits beside the test executable; init and cleanup remove it, and
    // failedWriteKeepsTheEditorOpen puts a folder at this same path.
    QString settingsPath() const { return QCoreApplication::applicationDirPath() + QStringLiteral("/settings.ini"); }
    // True when the Custom key exists in the Settings section even with an empty value, which the
    // emptied-memo row of okStoresAsTyped relies on.
    bool customStored() const
    {
        return m_form->appState().SettingsIni->valueExists(SettingsSection, QStringLiteral("Custom"));
    }
    QString storedCustom() const
    {
        // Returns the raw stored text, as typed, without the lower-casing that CustomFileTypes
        // gets.
        return m_form->appState().SettingsIni->readString(SettingsSection, QStringLiteral("Custom"),
                                                          QStringLiteral("<none>"));
    }
    TFormCustomFileTypes *openEditor();
    // Delivers pending DeferredDelete events at once, so an editor that closed itself is destroyed
    // and its QPointer reads null before the test checks it.
    static void destroyClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Made anew by init and replaced inside some tests to act as the next start, which reads
    // settings.ini again.
    std::unique_ptr<TAppForm> m_form;
};

void TestCustomTypes::init()
{
    // Removed before the form is built so the form starts from the built-in list txt;csv;rtf
    // rather than a stored one.
    QFile::remove(settingsPath());
    m_form = std::make_unique<TAppForm>();
}

void TestCustomTypes::cleanup()
{
    m_form.reset();
    QFile::remove(settingsPath());
    // QFile::remove does not delete a directory, so removeRecursively clears the folder that
    // failedWriteKeepsTheEditorOpen creates at the settings path.
    QDir(settingsPath()).removeRecursively();
}

// "Edit..." of the CUSTOMIZED button's menu, as the user picks it; returns the new editor.
TFormCustomFileTypes *TestCustomTypes::openEditor()
{
    // The snapshot taken before the trigger lets a second editor, opened while the first is still
    // alive, be told apart, as twoEditorsLastOkWins needs.
    const auto before = m_form->findChildren<TFormCustomFileTypes *>();
    m_form->Edit1->trigger();
    const auto after = m_form->findChildren<TFormCustomFileTypes *>();
    for (TFormCustomFileTypes *editor : after)
        if (!before.contains(editor))
            return editor;
    // Null when the trigger opened no new editor; every caller QVERIFYs the result.
    return nullptr;
}

void TestCustomTypes::opensWithTheCurrentList()
{
    // Edit1 must be the first entry of Button5's menu, where the user picks it.
    QCOMPARE(m_form->Button5->menu()->actions().value(0), m_form->Edit1);
    TFormCustomFileTypes *editor = openEditor();
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    // With no settings file, the editor shows the built-in list.
    QCOMPARE(editor->Memo1->toPlainText(), QStringLiteral("txt;csv;rtf"));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Edit"));
    QCOMPARE(editor->Label1->text(), QStringLiteral("Custom File Types:"));
    QCOMPARE(editor->Button1->text(), QStringLiteral("OK"));
    QCOMPARE(editor->Button2->text(), QStringLiteral("Cancel"));
    // Not modal: the main window stays usable, and the window is fixed in size with a close box.
    QVERIFY(!editor->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(editor->isWindow());
    QCOMPARE(editor->minimumSize(), editor->maximumSize());
    QVERIFY(editor->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(editor->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(editor->windowFlags() & Qt::WindowMinimizeButtonHint));
    QCOMPARE(editor->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

void TestCustomTypes::textsAreTranslated()
{
    QTemporaryDir languages;
    QFile file(languages.filePath(QStringLiteral("German.lang.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each line maps an English text in braces to its translation, and the lines end in CR LF.
    file.write("{Edit}Bearbeiten\r\n{Custom File Types:}Eigene Dateitypen:\r\n{OK}Gut\r\n{Cancel}Abbrechen\r\n");
    file.close();
    m_form->catalogue().LoadLanguage(QStringLiteral("German.lang.txt"), languages.path(), 1031);
    TFormCustomFileTypes *editor = openEditor();
    // English is restored before the checks, and the checks still see German, so the editor's
    // texts are set when it opens and do not follow a later language change; later tests then
    // start in English.
    m_form->catalogue().LoadLanguage(QString(), QStringLiteral("/no/such/folder"), 1033);
    QVERIFY(editor);
    QCOMPARE(editor->windowTitle(), QStringLiteral("Bearbeiten"));
    QCOMPARE(editor->Label1->text(), QStringLiteral("Eigene Dateitypen:"));
    QCOMPARE(editor->Button1->text(), QStringLiteral("Gut"));
    QCOMPARE(editor->Button2->text(), QStringLiteral("Abbrechen"));
}

void TestCustomTypes::okStoresAsTyped_data()
{
    // The stored text keeps the typing, while the list in memory folds ASCII letters only; for
    // example ÄRZ becomes Ärz, with the Ä kept and R and Z folded.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("list"); // CustomFileTypes afterwards and the memo of the next editor

    QTest::newRow("letter case as typed") << QStringLiteral("DOC;Docx") << QStringLiteral("doc;docx");
    QTest::newRow("emptied memo") << QString() << QString();
    QTest::newRow("blank kept inside an element") << QStringLiteral("txt; CSV") << QStringLiteral("txt; csv");
    QTest::newRow("only ASCII letters folded") << QStringLiteral("ÄRZ;Ödt") << QStringLiteral("Ärz;Ödt");
    QTest::newRow("dots and stars kept") << QStringLiteral(".TXT;*") << QStringLiteral(".txt;*");
}

void TestCustomTypes::okStoresAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, list);
    // QPointer turns null once the editor is deleted, which shows that OK closed it.
    QPointer<TFormCustomFileTypes> editor = openEditor();
    QVERIFY(editor);
    editor->Memo1->setPlainText(typed);
    QTest::mouseClick(editor->Button1, Qt::LeftButton);
    destroyClosedWindows();
    QVERIFY(editor.isNull());

    QVERIFY(customStored()); // also when empty: the next start lists every file then
    // The key holds exactly what was typed; only CustomFileTypes is folded.
    QCOMPARE(storedCustom(), typed);
    QCOMPARE(m_form->CustomFileTypes, list);

    // The reopened editor shows the folded list, not the typed text.
    TFormCustomFileTypes *reopened = openEditor();
    QVERIFY(reopened);
    QCOMPARE(reopened->Memo1->toPlainText(), list);

    // The next start reads the same list.
    m_form = std::make_unique<TAppForm>();
    QCOMPARE(m_form->CustomFileTypes, list);
}

void TestCustomTypes::closingStoresNothing_data()
{
    QTest::addColumn<QString>("how");
    // These are four ways out without OK, and none of them may leave a Custom key behind.
    QTest::newRow("Cancel") << QStringLiteral("cancel");
    QTest::newRow("Esc in the memo") << QStringLiteral("esc memo");
    QTest::newRow("Esc on a button") << QStringLiteral("esc button");
    QTest::newRow("close box") << QStringLiteral("close");
}

void TestCustomTypes::closingStoresNothing()
{
    QFETCH(QString, how);
    QPointer<TFormCustomFileTypes> editor = openEditor();
    QVERIFY(editor);
    editor->Memo1->setFocus();
    // The text is typed key by key with focus in the memo, so it is a real edit appended to the
    // built-in list.
    QTest::keyClicks(editor->Memo1, QStringLiteral(";DOC"));
    QCOMPARE(editor->Memo1->toPlainText(), QStringLiteral("txt;csv;rtf;DOC"));

    if (how == QLatin1String("cancel"))
        QTest::mouseClick(editor->Button2, Qt::LeftButton);
    else if (how == QLatin1String("esc memo"))
        QTest::keyClick(editor->Memo1, Qt::Key_Escape);
    else if (how == QLatin1String("esc button"))
        QTest::keyClick(editor->Button1, Qt::Key_Escape);
    else
        editor->close();
    destroyClosedWindows();

    QVERIFY(editor.isNull());
    // The key is absent, not merely unchanged: the Custom key was never written.
    QVERIFY(!customStored());
    QCOMPARE(m_form->CustomFileTypes, QStringLiteral("txt;csv;rtf"));
}

void TestCustomTypes::twoEditorsLastOkWins()
{
    QPointer<TFormCustomFileTypes> first = openEditor();
    // Edit... opens a new editor each time instead of reusing the first one.
    QPointer<TFormCustomFileTypes> second = openEditor();
    QVERIFY(first && second && first != second);
    QVERIFY(first->isVisible() && second->isVisible());

    first->Memo1->setPlainText(QStringLiteral("PDF"));
    second->Memo1->setPlainText(QStringLiteral("Odt;ODS"));
    // OK on the second editor applies its list at once, while the first editor stays open.
    QTest::mouseClick(second->Button1, Qt::LeftButton);
    QCOMPARE(m_form->CustomFileTypes, QStringLiteral("odt;ods"));
    QVERIFY(first); // the other editor stays open with its own text
    QCOMPARE(first->Memo1->toPlainText(), QStringLiteral("PDF"));

    // The later OK overwrites the stored value, so the editor confirmed last wins, whichever was
    // opened first.
    QTest::mouseClick(first->Button1, Qt::LeftButton);
    destroyClosedWindows();
    // The second editor already closed on its own OK, so both pointers are now null.
    QVERIFY(first.isNull() && second.isNull());
    QCOMPARE(storedCustom(), QStringLiteral("PDF"));
    QCOMPARE(m_form->CustomFileTypes, QStringLiteral("pdf"));
}

void TestCustomTypes::lineBreakReadBackAfterRestart()
{
    TFormCustomFileTypes *editor = openEditor();
    QVERIFY(editor);
    editor->Memo1->setPlainText(QStringLiteral("Doc;\nTXT"));
    QTest::mouseClick(editor->Button1, Qt::LeftButton);
    // This run keeps the line break inside the element, which matches no file name.
    QCOMPARE(m_form->CustomFileTypes, QStringLiteral("doc;\ntxt"));

    // The settings file keeps one key per line: the line break is stored as a blank.
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Every line must be empty, a section header or a key=value pair; a raw line break inside a
    // value would leave a bare line.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines)
        QVERIFY2(line.isEmpty() || line.startsWith('[') || line.contains('='), line.constData());
    // The file uses CR LF, so splitting on LF leaves a trailing CR; the \n typed between "Doc;"
    // and "TXT" appears as a blank.
    QVERIFY(lines.contains(QByteArray("Custom=Doc; TXT\r")));

    // What the next start reads is exactly what was stored.
    m_form = std::make_unique<TAppForm>();
    // After the restart the blank stands where the line break was, giving "doc; txt", which
    // differs from this run's "doc;\ntxt".
    QCOMPARE(m_form->CustomFileTypes, QStringLiteral("doc; txt"));
    TFormCustomFileTypes *reopened = openEditor();
    QVERIFY(reopened);
    QCOMPARE(reopened->Memo1->toPlainText(), QStringLiteral("doc; txt"));
}

void TestCustomTypes::failedWriteKeepsTheEditorOpen()
{
    // A folder in the place of the settings file cannot be replaced, whoever runs the test.
    QVERIFY(QDir().mkpath(settingsPath()));
    QPointer<TFormCustomFileTypes> editor = openEditor();
    QVERIFY(editor);
    editor->Memo1->setPlainText(QStringLiteral("md"));

    QString message, caption;
    // DialogAnswers hands each dialog that appears to this callback; closing the dialog lets the
    // OK click finish, and a message box's text and title are kept for the checks.
    DialogAnswers watch([&](QWidget *widget) {
        if (auto *box = qobject_cast<QMessageBox *>(widget)) {
            message = box->text();
            caption = box->windowTitle();
        }
        widget->close();
    });
    QTest::mouseClick(editor->Button1, Qt::LeftButton);
    destroyClosedWindows();

    // Exactly one dialog appears for the failed write.
    QCOMPARE(watch.seen.size(), 1);
    QCOMPARE(message, QStringLiteral("Unable to write to ") + settingsPath());
    QCOMPARE(caption, ApplicationTitle); // the error box names the application alone
    // Nothing half done: the list is unchanged and the typed text is still there to retry.
    QCOMPARE(m_form->CustomFileTypes, QStringLiteral("txt;csv;rtf"));
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->Memo1->toPlainText(), QStringLiteral("md"));
}

void TestCustomTypes::nextCustomizedSearchUsesTheList_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed");

    // The tree mixes letter cases, a file named doc with no extension, a double extension and a
    // file in a subfolder.
    const QStringList all{"a.doc", "b.DOCX", "doc", "e.docx.bak", "notes.txt", "sub/c.Doc"};
    // Matching ignores case and reaches subfolders, so DOC;Docx lists a.doc, b.DOCX and sub/c.Doc
    // but not doc or e.docx.bak.
    QTest::newRow("DOC;Docx") << QStringLiteral("DOC;Docx") << QStringList{"a.doc", "b.DOCX", "sub/c.Doc"};
    QTest::newRow("emptied memo lists every file") << QString() << all;
    // The empty element after the trailing ";" lists every file, just as an emptied memo does.
    QTest::newRow("trailing ; lists every file") << QStringLiteral("txt;") << all;
    // The blank is kept, so the element " doc" matches no file and only notes.txt is listed.
    QTest::newRow("blank after ; matches nothing more") << QStringLiteral("txt; doc") << QStringList{"notes.txt"};
    // With no ";" the text is a single element containing a line break, and it matches no file.
    QTest::newRow("line break matches nothing more") << QStringLiteral("doc\ntxt") << QStringList{};
}

void TestCustomTypes::nextCustomizedSearchUsesTheList()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    QTemporaryDir tree;
    QVERIFY(QDir(tree.path()).mkpath(QStringLiteral("sub")));
    for (const char *name : {"a.doc", "b.DOCX", "doc", "e.docx.bak", "notes.txt", "sub/c.Doc"}) {
        QFile file(tree.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The search is pointed at the temporary tree, so only these six files can be found.
    m_form->SearchFolder = tree.path();

    TFormCustomFileTypes *editor = openEditor();
    QVERIFY(editor);
    editor->Memo1->setPlainText(typed);
    QTest::mouseClick(editor->Button1, Qt::LeftButton);

    // Clicking Button5 itself runs the customized search with the list just stored.
    m_form->Button5->click();
    // The search runs in the background, and the test waits up to 60 seconds for it to stop.
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->Search->Searching(), 60000);
    QStringList paths;
    for (int i = 0; i < m_form->resultList()->model()->rowCount(); ++i)
        paths.append(m_form->resultList()->model()->fullPath(i));
    // Both lists are sorted so the order of results does not matter.
    paths.sort();
    QStringList expected;
    for (const QString &name : listed)
        expected.append(tree.filePath(name));
    expected.sort();
    QCOMPARE(paths, expected);
}

ORVENDALE_TEST_MAIN(TestCustomTypes)
#include "tst_customtypes.moc"
