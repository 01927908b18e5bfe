#include "testenv.h"
#include "exportlines.h"
#include "bytefixtures.h"
#include "searchtesttools.h"

#include "common/appstate.h"
#include "actions/renamefileform.h"
#include "common/dialogs.h"
#include "localization/catalogue.h"
#include "platform/userfolders.h"
#include "search/resultmodel.h"
#include "actions/resultlist.h"
#include "search/searchcontroller.h"
#include "shell/appform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace searchtest;

// The name filter in the main window: typed into FilterEdit over the rows of real searches, and
// every command of the list acting on the shown rows only.
class TestFilterWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typingNarrowsTheList_data();
    void typingNarrowsTheList();
    void sizeAndDateTermsNarrowTheList_data();
    void sizeAndDateTermsNarrowTheList();
    void deleteReachesTheFileATermShows();
    void theFilterStaysForLaterSearches();
    void ctrlFFocusesTheFilterAndEscClearsIt();
    void exportWritesShownRowsOnly_data();
    void exportWritesShownRowsOnly();
    void selectAllAndRemoveTakeShownRowsOnly();
    void deleteReachesTheShownFileOnly();
    void sortingWithFilterThenClearing();
    void renameOfARowTheFilterHidMeanwhile();
    void textsFollowTheLanguage();

private:
    void makeTree(const QList<QByteArray> &names);
    void makeDatedTree();
    void setSizeAndTime(const QByteArray &name, qint64 size, const QDateTime &time);
    void search(int category = 6);
    void type(const QString &text);
    QStringList shownNames() const;
    bool fileExists(const QByteArray &name) const; // by the file system's bytes
    QString status() const { return m_form->statusText(0); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TAppForm> m_form;
};

namespace {

// The files of the usual tree: names with words in several orders, letter cases and scripts, a folder
// whose name the filter must not see, and a name that is not valid UTF-8.
const QList<QByteArray> kTree{"Quarterly Report.pdf", "report-draft.docx", "report/notes.txt",    "Übersicht.xlsx",
                              "Straße.odt",           "summary (1).txt",   "plan \xff report.txt"};

const QList<QByteArray> kDatedTree{"big report.pdf", "small report.pdf", "memo.txt", "old memo.txt",
                                   "plan \xff big.txt"};

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}
} // namespace

void TestFilterWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_form = std::make_unique<TAppForm>();
    m_form->show();
    m_form->CheckBox3->setChecked(true);
    m_form->CheckBox2->setChecked(false);
    m_form->CheckBox6->setChecked(false);
    m_form->appState().ThousandsSeparator = QStringLiteral(",");
}

void TestFilterWindow::cleanup()
{
    m_form.reset();
    bytefixture::removeTree(m_dir->path()); // names that are not UTF-8 are beyond QDir
    m_dir.reset();
    dialogs::clearAnswers();
    QFile::remove(platform::executableFolder() + QStringLiteral("settings.ini"));
    QDir(platform::executableFolder() + QStringLiteral("Languages")).removeRecursively();
}

// Files under the temporary folder, named by the file system's bytes; each is as long as its name.
void TestFilterWindow::makeTree(const QList<QByteArray> &names)
{
    const QByteArray root = QFile::encodeName(m_dir->path()) + '/';
    for (const QByteArray &name : names) {
        const QByteArray path = root + name;
        QDir().mkpath(QFile::decodeName(path.left(path.lastIndexOf('/'))));
        FILE *file = std::fopen(path.constData(), "wb");
        QVERIFY2(file, path.constData());
        std::fwrite(name.constData(), 1, size_t(name.size()), file);
        std::fclose(file);
    }
    m_form->SearchFolder = m_dir->path();
}

void TestFilterWindow::setSizeAndTime(const QByteArray &name, qint64 size, const QDateTime &time)
{
    const QByteArray path = QFile::encodeName(m_dir->path()) + '/' + name;
    QVERIFY(::truncate(path.constData(), size) == 0);
    const qint64 ms = time.toMSecsSinceEpoch();
    const struct timespec times[2] = {{ms / 1000, (ms % 1000) * 1000000}, {ms / 1000, (ms % 1000) * 1000000}};
    QVERIFY(::utimensat(AT_FDCWD, path.constData(), times, 0) == 0);
}

// Files of known sizes and local modification times, one of them named by bytes that are not UTF-8.
void TestFilterWindow::makeDatedTree()
{
    makeTree(kDatedTree);
    const QDate today = QDate::currentDate();
    const QDateTime june2021(QDate(2021, 6, 15), QTime(12, 0));
    setSizeAndTime("big report.pdf", 3 << 20, june2021);
    setSizeAndTime("small report.pdf", 10, QDateTime::currentDateTime());
    setSizeAndTime("memo.txt", 200 << 10, QDateTime(today.addDays(-1), QTime(12, 0)));
    setSizeAndTime("old memo.txt", 0, QDateTime(QDate(2019, 1, 1), QTime(12, 0)));
    setSizeAndTime("plan \xff big.txt", 2 << 20, june2021);
}

bool TestFilterWindow::fileExists(const QByteArray &name) const
{
    return ::access((QFile::encodeName(m_dir->path()) + '/' + name).constData(), F_OK) == 0;
}

void TestFilterWindow::search(int category)
{
    m_form->findChild<QToolButton *>(QStringLiteral("Button%1").arg(category))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->Search->Searching(), 30000);
}

// Typed as the user types it: the old text selected and typed over, letter by letter.
void TestFilterWindow::type(const QString &text)
{
    m_form->resultList()->FilterEdit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(m_form->resultList()->FilterEdit, Qt::Key_Backspace);
    for (const QChar c : text) // a letter beyond ASCII as a keyboard of its language sends it
        QTest::sendKeyEvent(QTest::Click, m_form->resultList()->FilterEdit, Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
    QCOMPARE(m_form->resultList()->FilterEdit->text(), text);
}

QStringList TestFilterWindow::shownNames() const
{
    QStringList names;
    for (int row = 0; row < m_form->resultList()->model()->rowCount(); ++row)
        names << nameOf(m_form->resultList()->model()->fullPath(row));
    return sorted(names);
}

void TestFilterWindow::typingNarrowsTheList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    const QString invalid = QString::fromUtf8("plan \xef\xbf\xbd report.txt"); // the byte shows as U+FFFD
    QTest::newRow("one word, name only, never the folder")
        << "report" << QStringList{"Quarterly Report.pdf", invalid, "report-draft.docx"};
    QTest::newRow("words in any order") << "report plan" << QStringList{invalid};
    QTest::newRow("upper case finds lower") << "QUARTERLY" << QStringList{"Quarterly Report.pdf"};
    QTest::newRow("non-ASCII letter case") << QString::fromUtf8("übersicht") << QStringList{"Übersicht.xlsx"};
    QTest::newRow("full case folding") << "STRASSE" << QStringList{QString::fromUtf8("Straße.odt")};
    QTest::newRow("star") << "*.txt" << QStringList{"notes.txt", invalid, "summary (1).txt"};
    QTest::newRow("question mark") << "*(?)*" << QStringList{"summary (1).txt"};
    QTest::newRow("nothing matches") << "zebra" << QStringList{};
}

void TestFilterWindow::typingNarrowsTheList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    makeTree(kTree);
    search();
    QCOMPARE(status(), QStringLiteral("Number of Files: 7"));
    type(text);
    QCOMPARE(shownNames(), sorted(shown));
    QCOMPARE(status(), QStringLiteral("Number of Files: %1 of 7").arg(shown.size()));
    type(QString());
    QCOMPARE(m_form->resultList()->model()->rowCount(), 7);
    QCOMPARE(status(), QStringLiteral("Number of Files: 7"));
}

void TestFilterWindow::sizeAndDateTermsNarrowTheList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    const QString invalid = QString::fromUtf8("plan \xef\xbf\xbd big.txt");
    QTest::newRow("larger than") << "size:>1M" << QStringList{"big report.pdf", invalid};
    QTest::newRow("a size range") << "size:100k..2m" << QStringList{"memo.txt", invalid};
    QTest::newRow("empty") << "size:0" << QStringList{"old memo.txt"};
    QTest::newRow("today and a word") << "report date:today" << QStringList{"small report.pdf"};
    QTest::newRow("yesterday") << "date:yesterday" << QStringList{"memo.txt"};
    QTest::newRow("the last seven days") << "date:7d" << QStringList{"memo.txt", "small report.pdf"};
    QTest::newRow("a year and a size") << "date:2021 size:2M" << QStringList{invalid};
    QTest::newRow("before a month") << "date:<2021-06" << QStringList{"old memo.txt"};
    QTest::newRow("a word that is no term") << "size:big" << QStringList{};
}

// Terms typed into the box narrow the rows of a real search by the sizes and dates the list shows,
// the status counts the shown rows, and the tool tip says how the text was read.
void TestFilterWindow::sizeAndDateTermsNarrowTheList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    makeDatedTree();
    search();
    QCOMPARE(status(), QStringLiteral("Number of Files: 5"));
    type(text);
    QCOMPARE(shownNames(), sorted(shown));
    QCOMPARE(status(), QStringLiteral("Number of Files: %1 of 5").arg(shown.size()));
    QVERIFY2(m_form->resultList()->FilterEdit->toolTip().startsWith(
                 QStringLiteral("The list shows the files that match all of:")),
             qPrintable(m_form->resultList()->FilterEdit->toolTip()));
    type(QString());
    QCOMPARE(m_form->resultList()->model()->rowCount(), 5);
    QVERIFY(m_form->resultList()->FilterEdit->toolTip().contains(QStringLiteral("size:>10M")));
}

// The command of the list reaches the one file a term shows, named by bytes that are not UTF-8, and
// no file the term hid.
void TestFilterWindow::deleteReachesTheFileATermShows()
{
    makeDatedTree();
    search();
    type(QStringLiteral("size:>1M date:2021 big"));
    QCOMPARE(m_form->resultList()->model()->rowCount(), 2);
    type(QStringLiteral("size:>1M date:2021 big *.txt"));
    QCOMPARE(m_form->resultList()->model()->rowCount(), 1);
    m_form->SelectAll1->trigger();
    dialogs::setNextAnswer(QMessageBox::Yes);
    m_form->resultList()->DeleteFile1->trigger();
    QCOMPARE(dialogs::takeAnswered().size(), 1);
    QVERIFY(!fileExists("plan \xff big.txt"));
    for (const QByteArray &name : kDatedTree.mid(0, 4))
        QVERIFY2(fileExists(name), name.constData());
    QCOMPARE(status(), QStringLiteral("Number of Files: 0 of 4"));
}

// Typed before the search, the filter takes the rows as they arrive, and stays for the next search.
void TestFilterWindow::theFilterStaysForLaterSearches()
{
    QList<QByteArray> names;
    for (int i = 0; i < 400; ++i)
        names << QStringLiteral("sub%1/file%2.%3").arg(i % 7).arg(i).arg(i % 4 ? "txt" : "pdf").toUtf8();
    makeTree(names);
    type(QStringLiteral("*.pdf"));
    search();
    QCOMPARE(m_form->resultList()->model()->rowCount(), 100);
    QCOMPARE(m_form->resultList()->model()->totalRowCount(), 400);
    for (const QString &name : shownNames())
        QVERIFY2(name.endsWith(QLatin1String(".pdf")), qPrintable(name));
    QCOMPARE(status(), QStringLiteral("Number of Files: 100 of 400"));

    type(QStringLiteral("file1"));
    QCOMPARE(m_form->resultList()->model()->rowCount(), 111); // file1, file10-19, file100-199
    search(4);                                                // PDF
    QCOMPARE(m_form->resultList()->model()->totalRowCount(), 100);
    QCOMPARE(m_form->resultList()->model()->rowCount(), 27); // file1x and file1xx whose number is a multiple of 4
    QCOMPARE(status(), QStringLiteral("Number of Files: 27 of 100"));
    m_form->resultList()->FilterEdit->clear();
    QCOMPARE(m_form->resultList()->model()->rowCount(), 100);
    QCOMPARE(status(), QStringLiteral("Number of Files: 100"));
}

void TestFilterWindow::ctrlFFocusesTheFilterAndEscClearsIt()
{
    makeTree(kTree);
    search();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    m_form->resultList()->FilterEdit->setText(QStringLiteral("report"));
    m_form->resultList()->ListView1->setFocus();
    QVERIFY(m_form->resultList()->ListView1->hasFocus());
    QTest::keyClick(m_form->resultList()->ListView1, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(m_form->resultList()->FilterEdit->hasFocus());
    QCOMPARE(m_form->resultList()->FilterEdit->selectedText(), QStringLiteral("report"));
    QCOMPARE(m_form->resultList()->model()->rowCount(), 3);
    QTest::keyClick(m_form->resultList()->FilterEdit, Qt::Key_Escape);
    QCOMPARE(m_form->resultList()->FilterEdit->text(), QString());
    QCOMPARE(m_form->resultList()->model()->rowCount(), 7);
    QVERIFY(m_form->isVisible());                                    // Esc in the box closes nothing
    QTest::keyClick(m_form->resultList()->FilterEdit, Qt::Key_Down); // on to the rows found
    QVERIFY(m_form->resultList()->ListView1->hasFocus());
    QVERIFY(m_form->resultList()->FilterEdit->isClearButtonEnabled());
    QCOMPARE(m_form->resultList()->FilterEdit->placeholderText(), QStringLiteral("Filter by name"));
}

void TestFilterWindow::exportWritesShownRowsOnly_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("captionOnly"); // a line is the caption; otherwise it holds it and the size
    QTest::newRow("TXT") << "ExporttoTXT1" << true;
    QTest::newRow("CSV") << "ExporttoCSV1" << false;
}

void TestFilterWindow::exportWritesShownRowsOnly()
{
    QFETCH(QString, action);
    QFETCH(bool, captionOnly);
    makeTree(kTree);
    search();
    type(QStringLiteral("report"));
    QStringList expected;
    for (int row = 0; row < m_form->resultList()->model()->rowCount(); ++row)
        expected << m_form->resultList()->model()->caption(row);
    m_form->appState().CsvSeparator = QStringLiteral(",");
    const QString target = m_dir->filePath(QStringLiteral("export.out"));
    dialogs::setNextFileName(target);
    m_form->findChild<QAction *>(action)->trigger();
    const QStringList lines = exportedLines(target);
    QCOMPARE(lines.size(), 3);
    for (int i = 0; i < lines.size(); ++i) {
        if (captionOnly)
            QCOMPARE(lines[i], expected[i]);
        else
            QVERIFY2(lines[i].contains(expected[i]) && lines[i].contains(m_form->resultList()->model()->sizeText(i)),
                     qPrintable(lines[i]));
    }
}

void TestFilterWindow::selectAllAndRemoveTakeShownRowsOnly()
{
    makeTree(kTree);
    search();
    type(QStringLiteral("report"));
    m_form->SelectAll1->trigger();
    m_form->RemovefromList1->trigger();
    QCOMPARE(m_form->resultList()->model()->rowCount(), 0);
    QCOMPARE(status(), QStringLiteral("Number of Files: 0 of 4"));
    type(QString());
    QCOMPARE(shownNames(), sorted({"notes.txt", "Übersicht.xlsx", QString::fromUtf8("Straße.odt"), "summary (1).txt"}));
    QCOMPARE(status(), QStringLiteral("Number of Files: 4"));
    for (const QByteArray &name : kTree) // the files on disk stay
        QVERIFY2(fileExists(name), name.constData());
}

// The shown row of a name that is not valid UTF-8 names exactly one file: the delete reaches it and
// nothing else, while a hidden row of a similar name stays in the list and on disk.
void TestFilterWindow::deleteReachesTheShownFileOnly()
{
    makeTree({"plan \xff report.txt", "plan \xfe memo.txt", "other.txt"});
    search();
    type(QStringLiteral("REPORT"));
    QCOMPARE(m_form->resultList()->model()->rowCount(), 1);
    m_form->SelectAll1->trigger();
    dialogs::setNextAnswer(QMessageBox::Yes);
    m_form->resultList()->DeleteFile1->trigger();
    QCOMPARE(dialogs::takeAnswered().size(), 1);
    QVERIFY(!fileExists("plan \xff report.txt"));
    QVERIFY(fileExists("plan \xfe memo.txt"));
    QVERIFY(fileExists("other.txt"));
    QCOMPARE(m_form->resultList()->model()->rowCount(), 0);
    QCOMPARE(m_form->resultList()->model()->totalRowCount(), 2);
    type(QString());
    QCOMPARE(m_form->resultList()->model()->rowCount(), 2);
}

void TestFilterWindow::sortingWithFilterThenClearing()
{
    makeTree({"a-plan.txt", "bb-memo.txt", "ccc-plan.txt", "dddd-memo.txt", "eeeee-plan.txt"});
    search();
    type(QStringLiteral("plan"));
    m_form->ListView1ColumnClick(1); // by size, which is each name's length here
    QTRY_VERIFY(!m_form->resultList()->model()->sortRunning());
    auto names = [this] {
        QStringList list;
        for (int row = 0; row < m_form->resultList()->model()->rowCount(); ++row)
            list << nameOf(m_form->resultList()->model()->fullPath(row));
        return list;
    };
    QCOMPARE(names(), (QStringList{"a-plan.txt", "ccc-plan.txt", "eeeee-plan.txt"}));
    m_form->ListView1ColumnClick(1);
    QTRY_VERIFY(!m_form->resultList()->model()->sortRunning());
    QCOMPARE(names(), (QStringList{"eeeee-plan.txt", "ccc-plan.txt", "a-plan.txt"}));
    type(QString());
    QCOMPARE(names(), (QStringList{"eeeee-plan.txt", "dddd-memo.txt", "ccc-plan.txt", "bb-memo.txt", "a-plan.txt"}));
}

// The rename dialog stays open while the user types another filter text: its OK still renames the
// file, and the row, hidden now, shows the new name once the filter lets it through.
void TestFilterWindow::renameOfARowTheFilterHidMeanwhile()
{
    makeTree({"report-draft.docx", "plan.txt"});
    search();
    type(QStringLiteral("report"));
    m_form->SelectAll1->trigger();
    m_form->resultList()->Rename1->trigger();
    TFormRenameFile *dialog = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *open = qobject_cast<TFormRenameFile *>(window); open && open->isVisible())
            dialog = open;
    QVERIFY(dialog);
    dialog->Edit1->setText(QStringLiteral("memo.docx"));
    type(QStringLiteral("plan"));
    dialog->Button1Click();
    QVERIFY(!fileExists("report-draft.docx"));
    QVERIFY(fileExists("memo.docx"));
    QCOMPARE(shownNames(), QStringList{"plan.txt"});
    type(QStringLiteral("memo"));
    QCOMPARE(shownNames(), QStringList{"memo.docx"});
    QCOMPARE(m_form->resultList()->model()->totalRowCount(), 2);
}

// The placeholder and the count's " of " come from the catalogue of the chosen language.
void TestFilterWindow::textsFollowTheLanguage()
{
    m_form.reset();
    const QString languages = platform::executableFolder() + QStringLiteral("Languages");
    QDir().mkpath(languages);
    QVERIFY(QFile::copy(QStringLiteral(ORVENDALE_SOURCE_DIR "/Languages/German.lang.txt"),
                        languages + QStringLiteral("/German.lang.txt")));
    QFile settings(platform::executableFolder() + QStringLiteral("settings.ini"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Settings]\r\nLanguageFile=German.lang.txt\r\n");
    settings.close();
    m_form = std::make_unique<TAppForm>();
    m_form->show();
    m_form->appState().ThousandsSeparator = QStringLiteral(".");
    QCOMPARE(m_form->resultList()->FilterEdit->placeholderText(), QStringLiteral("Nach Name filtern"));
    makeTree(kTree);
    search();
    type(QStringLiteral("report"));
    QCOMPARE(status(), QStringLiteral("Anzahl der Dateien: 3 von 7"));
}

ORVENDALE_TEST_MAIN(TestFilterWindow)
#include "tst_filter_window.moc"
