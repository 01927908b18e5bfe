// Content search in the real window: words typed into ContentEdit, the category buttons, the
// "Found" column, the name filter on top, export, STOP, documents that cannot be read, names that
// are not UTF-8 and a folder reached through a link. Documents are read by the real reader program
// of this build tree.
#include "testenv.h"
#include "exportlines.h"
#include "contentfixtures.h"
#include "searchtesttools.h"

#include "actions/resultlist.h"
#include "common/appstate.h"
#include "common/dialogs.h"
#include "common/inifile.h"
#include "content/contentrows.h"
#include "content/contentsearch.h"
#include "search/contenthistory.h"
#include "search/resultmodel.h"
#include "search/searchcontroller.h"
#include "shell/appform.h"

#include <QAction>
#include <QCompleter>
#include <QMenu>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace contentfixtures;
using namespace searchtest;

namespace {

const QString ReaderProgram = QStringLiteral(ORVENDALE_BINARY_DIR "/bin/orvendale-extract");

} // namespace

class TestSearchContent : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void categoryByContent_data();
    void categoryByContent();
    void foundColumnComesAndGoes();
    void filterOnTopAndExport();
    void enterRunsTheLastCategory();
    void notReadableIsCounted();
    void nameThatIsNotUtf8();
    void folderThroughALink();
    void stopWhileAReaderHangs();
    void stopBeforeTheFirstDocument();
    void longQueryIsShortenedAndSaysSo();
    void rememberedText();
    void accentsOrAndNotThroughTheReader_data();
    void accentsOrAndNotThroughTheReader();
    void onlyExclusionsAreRefused();
    void historyOfSearchedTexts();
    void manualListedBeforeItsCount_data();
    void manualListedBeforeItsCount();
    void stopBeforeTheCount();
    void countsFollowTheirRowsThroughThePool();

private:
    QToolButton *button(int category) const;
    void copyFixtures();
    void searchFor(const QString &text, int category);
    QStringList namesListed() const;
    ResultModel *model() const { return form->resultList()->model(); }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TAppForm> form;
};

void TestSearchContent::init()
{
    dir = std::make_unique<QTemporaryDir>();
    form = std::make_unique<TAppForm>();
    form->contentSearch()->setReaderProgram(ReaderProgram);
    form->contentSearch()->setReaderCount(2);
    form->show();
    form->CheckBox3->setChecked(true);
    form->CheckBox1->setChecked(true);
    form->CheckBox2->setChecked(true); // captions are the bare names
    form->CheckBox6->setChecked(false);
    form->SearchFolder = dir->path();
    form->CustomFileTypes = QStringLiteral("txt;rtf");
    form->appState().ThousandsSeparator = QStringLiteral(",");
}

void TestSearchContent::cleanup()
{
    form.reset();
    dir.reset();
}

QToolButton *TestSearchContent::button(int category) const
{
    return form->findChild<QToolButton *>(QStringLiteral("Button%1").arg(category));
}

// The office suite's fixtures, plus documents in disguise: a Word document without its extension,
// a text file named like a workbook, and a file of bytes no reader knows.
void TestSearchContent::copyFixtures()
{
    QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("sub"))));
    for (const char *name : {"report.docx", "report.odt", "report.rtf", "budget.xlsx", "budget.ods", "slides.pptx",
                             "slides.odp", "notes-utf8.txt", "notes-utf16.txt", "notes-1252.txt"}) {
        const QString file = QString::fromLatin1(name);
        QVERIFY(QFile::copy(fixture(file), dir->filePath(QStringLiteral("sub/") + file)));
    }
    QVERIFY(QFile::copy(fixture(QStringLiteral("report.docx")), dir->filePath(QStringLiteral("disguised"))));
    writeFile(dir->filePath(QStringLiteral("fake.xlsx")), "not a workbook, but marmalade\n");
    writeFile(dir->filePath(QStringLiteral("blob.bin")), QByteArray("\x7f\x45\x4c\x46\x00\x01marmalade", 15));
}

void TestSearchContent::searchFor(const QString &text, int category)
{
    form->ContentEdit->setText(text);
    QTest::mouseClick(button(category), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form->Search->Searching(), 60000);
}

QStringList TestSearchContent::namesListed() const
{
    QStringList names;
    for (int i = 0; i < model()->rowCount(); ++i)
        names << model()->caption(i);
    names.sort();
    return names;
}

void TestSearchContent::categoryByContent_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("notReadable");
    const QStringList everyReport{"disguised", "report.docx", "report.odt", "report.rtf"};
    QTest::newRow("WORD, a word") << 1 << "marmalade" << QStringList{"report.docx"} << 0;
    QTest::newRow("EXCEL, text of the second sheet") << 2 << "XYLOPHONE" << QStringList{"budget.xlsx"} << 0;
    QTest::newRow("EXCEL, a text file named like a workbook is read as text")
        << 2 << "marmalade" << QStringList{"budget.xlsx", "fake.xlsx"} << 0;
    QTest::newRow("POWERPOINT, speaker notes") << 3 << "narwhal" << QStringList{"slides.pptx"} << 0;
    QTest::newRow("PDF, none here") << 4 << "marmalade" << QStringList{} << 0;
    QTest::newRow("CUSTOMIZED, text and RTF")
        << 5 << "golden retriever" << QStringList{"notes-1252.txt", "notes-utf16.txt", "notes-utf8.txt", "report.rtf"}
        << 0;
    QTest::newRow("ALL FILES, by first bytes") << 6 << "zephyrword quokka" << everyReport << 0;
    QTest::newRow("ALL FILES, words in any order and case") << 6 << "QUOKKA Zephyrword" << everyReport << 0;
    QTest::newRow("ALL FILES, phrase in the wrong order") << 6 << "\"retriever golden\"" << QStringList{} << 0;
    QTest::newRow("ALL FILES, phrase split across paragraphs") << 6 << "\"apricot banana\"" << QStringList{} << 0;
    QTest::newRow("ALL FILES, a word nowhere") << 6 << "apricot unicorn" << QStringList{} << 0;
}

// Each category lists the files of its own kind whose text holds every word. ALL FILES recognises a
// document by its first bytes (a Word document without extension is found, a binary file passed
// over); a file named like a workbook that holds plain text is read as the text it is.
void TestSearchContent::categoryByContent()
{
    QFETCH(int, category);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QFETCH(int, notReadable);
    copyFixtures();
    searchFor(text, category);
    QCOMPARE(namesListed(), expected);
    QCOMPARE(form->statusText(0), QStringLiteral("Number of Files: %1").arg(expected.size()));
    QVERIFY(form->statusText(1).startsWith(QStringLiteral("Finished")));
    QCOMPARE(form->NotReadableLabel->isVisible(), notReadable > 0);
    if (notReadable > 0)
        QCOMPARE(form->NotReadableLabel->text(), QStringLiteral("Not readable: %1").arg(notReadable));
    for (QWidget *input : {static_cast<QWidget *>(form->ContentEdit), static_cast<QWidget *>(button(category))})
        QVERIFY(input->isEnabled());
}

// The fourth column holds the text around the first hit while the list holds a content search's
// results; a name search has three columns again. Sorting by it works like any column.
void TestSearchContent::foundColumnComesAndGoes()
{
    copyFixtures();
    searchFor(QStringLiteral("marmalade"), 6);
    QCOMPARE(model()->columnCount(), 5);
    QCOMPARE(model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Found"));
    QCOMPARE(model()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Hits"));
    QVERIFY(model()->rowCount() >= 5);
    for (int i = 0; i < model()->rowCount(); ++i) {
        const QString found = model()->data(model()->index(i, 3), Qt::DisplayRole).toString();
        QVERIFY2(found.contains(QStringLiteral("marmalade"), Qt::CaseInsensitive), qPrintable(found));
        QVERIFY(!found.contains(QLatin1Char('\n')));
    }
    QVERIFY(form->resultList()->ListView1->columnWidth(3) > 100);

    form->resultList()->ListView1->horizontalHeader()->sectionClicked(3);
    QVERIFY(model()->sortingMode());
    for (int i = 1; i < model()->rowCount(); ++i)
        QVERIFY(model()->foundText(i - 1).compare(model()->foundText(i), Qt::CaseInsensitive) <= 0);

    searchFor(QString(), 6);
    QCOMPARE(model()->columnCount(), 3);
    QVERIFY(model()->rowCount() > 10);
    QVERIFY(!form->NotReadableLabel->isVisible());
}

// The name filter narrows a content search's rows like any others; CSV export then writes the
// shown rows with their found text as a third field, TXT only the captions.
void TestSearchContent::filterOnTopAndExport()
{
    copyFixtures();
    searchFor(QStringLiteral("marmalade"), 6);
    form->resultList()->FilterEdit->setText(QStringLiteral("report"));
    QCOMPARE(namesListed(), (QStringList{"report.docx", "report.odt", "report.rtf"}));

    form->appState().CsvSeparator = QStringLiteral(";");
    const QString csv = dir->filePath(QStringLiteral("out.csv"));
    dialogs::setNextFileName(csv);
    form->findChild<QAction *>(QStringLiteral("ExporttoCSV1"))->trigger();
    const QStringList lines = exportedLines(csv);
    QCOMPARE(lines.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString found = model()->foundText(i);
        QVERIFY(!found.isEmpty());
        QCOMPARE(lines[i],
                 model()->caption(i) + QLatin1Char(';') + model()->sizeText(i) + QLatin1Char(';')
                     + (found.contains(QLatin1Char(';')) || found.contains(QLatin1Char('"'))
                            ? QLatin1Char('"') + QString(found).replace(QStringLiteral("\""), QStringLiteral("\"\""))
                                  + QLatin1Char('"')
                            : found));
    }
    const QString txt = dir->filePath(QStringLiteral("out.txt"));
    dialogs::setNextFileName(txt);
    form->findChild<QAction *>(QStringLiteral("ExporttoTXT1"))->trigger();
    QCOMPARE(exportedLines(txt), (QStringList{model()->caption(0), model()->caption(1), model()->caption(2)}));
}

// Enter in the content box searches every file before any search, then the category used last.
void TestSearchContent::enterRunsTheLastCategory()
{
    copyFixtures();
    form->ContentEdit->setText(QStringLiteral("narwhal"));
    QTest::keyClick(form->ContentEdit, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!form->Search->Searching(), 60000);
    QCOMPARE(form->Search->CurrentCategory(), Category::All);
    QCOMPARE(namesListed(), (QStringList{"slides.odp", "slides.pptx"}));

    QTest::mouseClick(button(3), Qt::LeftButton); // POWERPOINT
    QTRY_VERIFY_WITH_TIMEOUT(!form->Search->Searching(), 60000);
    form->ContentEdit->setText(QStringLiteral("welcome"));
    QTest::keyClick(form->ContentEdit, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!form->Search->Searching(), 60000);
    QCOMPARE(form->Search->CurrentCategory(), Category::PowerPoint);
    QCOMPARE(namesListed(), QStringList{"slides.pptx"});
}

// Damaged documents are never a silent miss: the count stays in the status bar and the tool tip
// names each with its reason; the window keeps working.
void TestSearchContent::notReadableIsCounted()
{
    const QByteArray docx = fixtureBytes(QStringLiteral("report.docx"));
    writeFile(dir->filePath(QStringLiteral("cut.docx")), docx.left(docx.size() / 2));
    QByteArray noise;
    for (int i = 0; i < 4000; ++i)
        noise.append(char(i * 7 % 256)); // NUL bytes at its start: no text either
    writeFile(dir->filePath(QStringLiteral("noise.docx")), noise);
    QVERIFY(QFile::copy(fixture(QStringLiteral("report.docx")), dir->filePath(QStringLiteral("good.docx"))));
    searchFor(QStringLiteral("marmalade"), 1);
    QCOMPARE(namesListed(), QStringList{"good.docx"});
    QVERIFY(form->NotReadableLabel->isVisible());
    QCOMPARE(form->NotReadableLabel->text(), QStringLiteral("Not readable: 2"));
    const QString tip = form->NotReadableLabel->toolTip();
    QVERIFY2(tip.contains(dir->filePath(QStringLiteral("cut.docx")) + QStringLiteral(": ")), qPrintable(tip));
    QVERIFY2(tip.contains(dir->filePath(QStringLiteral("noise.docx")) + QStringLiteral(": ")), qPrintable(tip));

    // Where every file is tried, bytes of no known format are passed over; a damaged document of a
    // known one is still counted.
    searchFor(QStringLiteral("marmalade"), 6);
    QCOMPARE(namesListed(), QStringList{"good.docx"});
    QCOMPARE(form->NotReadableLabel->text(), QStringLiteral("Not readable: 1"));
    QVERIFY(form->NotReadableLabel->toolTip().contains(QStringLiteral("cut.docx")));
    // A name search shows no count.
    searchFor(QString(), 6);
    QVERIFY(!form->NotReadableLabel->isVisible());
}

// A name that is not UTF-8 is read and listed by its bytes, and an action on the row reaches exactly
// that file (its neighbour, whose name is the same text, stays).
void TestSearchContent::nameThatIsNotUtf8()
{
    const QByteArray path = QFile::encodeName(dir->path()) + "/caf\xe9 notes.txt";
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QVERIFY(::write(fd, "the recipe for marmalade\n", 25) == 25);
    ::close(fd);
    const QString lookalike = QString::fromUtf8(QFile::encodeName(dir->path()) + "/caf\xef\xbf\xbd notes.txt");
    writeFile(lookalike, "the recipe for marmalade\n");
    searchFor(QStringLiteral("marmalade"), 6);
    QCOMPARE(model()->rowCount(), 2);
    const int row = model()->pathBytes(0) == path ? 0 : 1;
    QCOMPARE(model()->pathBytes(row), path);
    QVERIFY(model()->foundText(row).contains(QStringLiteral("marmalade")));
    form->resultList()->ListView1->selectRow(row);
    dialogs::setNextAnswer(QMessageBox::Yes);
    form->resultList()->DeleteFile1->trigger();
    struct stat st;
    QCOMPARE(::lstat(path.constData(), &st), -1);
    QVERIFY(QFile::exists(lookalike));
    QCOMPARE(model()->rowCount(), 1);
}

// A folder given through a symbolic link is searched like the folder itself.
void TestSearchContent::folderThroughALink()
{
    QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("real"))));
    QVERIFY(QFile::copy(fixture(QStringLiteral("slides.odp")), dir->filePath(QStringLiteral("real/slides.odp"))));
    QVERIFY(QFile::link(dir->filePath(QStringLiteral("real")), dir->filePath(QStringLiteral("link"))));
    form->SearchFolder = dir->filePath(QStringLiteral("link"));
    searchFor(QStringLiteral("narwhal"), 6);
    QCOMPARE(namesListed(), QStringList{"slides.odp"});
}

// STOP ends a content search while a reader is stuck in a document: the search is reported as
// interrupted, the rows confirmed so far stay, and the next search works.
void TestSearchContent::stopWhileAReaderHangs()
{
    form->contentSearch()->setTestFaults(true);
    writeFile(dir->filePath(QStringLiteral("a-found.txt")), "marmalade\n");
    for (int i = 0; i < 4; ++i)
        writeFile(dir->filePath(QStringLiteral("hang%1.txt").arg(i)), "ORVENDALE-TEST-FAULT:hang\n");
    form->ContentEdit->setText(QStringLiteral("marmalade"));
    QTest::mouseClick(button(6), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(form->SearchBusyLabel->text().startsWith(QStringLiteral("Reading")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!form->Search->Walking(), 10000);
    QTest::qWait(300); // the readers are inside the hanging documents by now
    QVERIFY(form->Search->Searching());
    QTest::mouseClick(button(6), Qt::LeftButton); // STOP
    QVERIFY(!form->Search->Searching());
    QVERIFY(form->statusText(1).startsWith(QStringLiteral("Interrupted by user")));
    QVERIFY(button(6)->isEnabled());
    QCOMPARE(button(6)->text(), QStringLiteral("ALL FILES"));

    form->contentSearch()->setTestFaults(false);
    for (int i = 0; i < 4; ++i)
        QVERIFY(QFile::remove(dir->filePath(QStringLiteral("hang%1.txt").arg(i))));
    searchFor(QStringLiteral("marmalade"), 6);
    QCOMPARE(namesListed(), QStringList{"a-found.txt"});
}

// Until the walk hands over its first document the busy label shows the walk's progress, never
// a count of documents that says "of 0".
void TestSearchContent::stopBeforeTheFirstDocument()
{
    for (int i = 0; i < 40; ++i)
        QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("empty/%1/%2").arg(i % 8).arg(i))));
    form->ContentEdit->setText(QStringLiteral("marmalade"));
    QTest::mouseClick(button(6), Qt::LeftButton);
    QVERIFY2(!form->SearchBusyLabel->text().contains(QStringLiteral(" of 0 documents")),
             qPrintable(form->SearchBusyLabel->text()));
    QTest::mouseClick(button(6), Qt::LeftButton); // STOP, or a new search if the walk was quicker
    QTRY_VERIFY_WITH_TIMEOUT(!form->Search->Searching(), 60000);
    QVERIFY2(!form->SearchBusyLabel->text().contains(QStringLiteral(" of 0 documents")),
             qPrintable(form->SearchBusyLabel->text()));
    QCOMPARE(model()->rowCount(), 0);
}

// A pasted text too long for the readers is searched shortened: the status bar says so, and only
// documents holding its words are listed.
void TestSearchContent::longQueryIsShortenedAndSaysSo()
{
    QStringList words;
    for (int w = 0; w < 80; ++w) {
        QString word(QChar(char16_t(0x4E00 + w)));
        for (int j = 1; j < 400; ++j)
            word += QChar(char16_t(0x6000 + (w * 7 + j) % 512));
        words << word;
    }
    writeFile(dir->filePath(QStringLiteral("all.txt")), words.join(QLatin1Char('\n')).toUtf8());
    writeFile(dir->filePath(QStringLiteral("none.txt")), "marmalade\n");
    searchFor(words.join(QLatin1Char(' ')), 6);
    QCOMPARE(namesListed(), QStringList{"all.txt"});
    QVERIFY(form->statusText(1).startsWith(QStringLiteral("Finished")));
    QVERIFY(form->statusText(1).endsWith(QStringLiteral("The text to find was too long and was shortened")));
    searchFor(QStringLiteral("marmalade"), 6);
    QVERIFY(!form->statusText(1).contains(QStringLiteral("shortened")));
}

// With "Remember Document Text" on (the default) a repeated search is answered from the cache, even
// with no reader program at all; switched off, or after "Forget Remembered Text", the readers are
// asked again. The choice is stored.
void TestSearchContent::rememberedText()
{
    copyFixtures();
    QVERIFY(form->RememberText1->isChecked());
    form->contentSearch()->setIdleTimeout(0); // no reader outlives its search
    searchFor(QStringLiteral("marmalade"), 6);
    const QStringList first = namesListed();
    QVERIFY(first.size() >= 5);
    const QString firstFound = model()->foundText(0);

    form->contentSearch()->flushTextCache(); // recorded text is stored on a thread of its own
    QTRY_COMPARE(form->contentSearch()->readerCount(), 0);
    form->contentSearch()->setReaderProgram(dir->filePath(QStringLiteral("no-such-reader")));
    searchFor(QStringLiteral("marmalade"), 6);
    QCOMPARE(namesListed(), first);
    QCOMPARE(model()->foundText(0), firstFound);
    // Bytes of no known format are not remembered (they take a reader a moment to pass over): here
    // they meet the missing reader.
    QCOMPARE(form->NotReadableLabel->text(), QStringLiteral("Not readable: 1"));
    QVERIFY2(form->NotReadableLabel->toolTip().contains(QStringLiteral("blob.bin")),
             qPrintable(form->NotReadableLabel->toolTip()));

    form->RememberText1->trigger(); // off
    QVERIFY(!form->RememberText1->isChecked());
    QCOMPARE(form->appState().SettingsIni->readString(SettingsSection, QStringLiteral("RememberText"), QString()),
             QStringLiteral("OFF"));
    searchFor(QStringLiteral("marmalade"), 6);
    QCOMPARE(namesListed(), QStringList());
    QVERIFY(form->NotReadableLabel->text().startsWith(QStringLiteral("Not readable: ")));

    form->RememberText1->trigger(); // on again: the text is still there
    form->contentSearch()->flushTextCache();
    searchFor(QStringLiteral("marmalade"), 6);
    QCOMPARE(namesListed(), first);

    form->ForgetText1->trigger();
    searchFor(QStringLiteral("marmalade"), 6);
    QCOMPARE(namesListed(), QStringList());
    QVERIFY(form->NotReadableLabel->isVisible());
}

// Accents, OR and - as the sandboxed reader program matches them (a fresh file for each search, so
// that no answer comes from the text cache), and as the window matches remembered text.
void TestSearchContent::accentsOrAndNotThroughTheReader_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("exactAccents");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("plain word finds accents, decomposed ones too")
        << "resume" << false << QStringList{"decomposed.txt", "plain.txt", "precomposed.txt"};
    QTest::newRow("accented word finds only accents")
        << "RÉSUMÉ" << false << QStringList{"decomposed.txt", "precomposed.txt"};
    QTest::newRow("exact accents") << "resume" << true << QStringList{"plain.txt"};
    QTest::newRow("Muller") << "Muller" << false << QStringList{"precomposed.txt"};
    QTest::newRow("OR") << "Müller OR quokka" << false << QStringList{"plain.txt", "precomposed.txt"};
    QTest::newRow("NOT") << "resume -quokka" << false << QStringList{"decomposed.txt", "precomposed.txt"};
    QTest::newRow("NOT of a phrase") << "resume -\"herr müller\"" << false
                                     << QStringList{"decomposed.txt", "plain.txt"};
}

void TestSearchContent::accentsOrAndNotThroughTheReader()
{
    QFETCH(QString, query);
    QFETCH(bool, exactAccents);
    QFETCH(QStringList, expected);
    writeFile(dir->filePath(QStringLiteral("precomposed.txt")), QStringLiteral("Her résumé, Herr Müller\n").toUtf8());
    writeFile(dir->filePath(QStringLiteral("decomposed.txt")),
              QStringLiteral("Her re\u0301sume\u0301 (as PDFs write it)\n").toUtf8());
    writeFile(dir->filePath(QStringLiteral("plain.txt")), "a resume and a quokka\n");
    if (form->MatchAccents1->isChecked() != exactAccents)
        form->MatchAccents1->trigger();
    for (int round = 0; round < 2; ++round) { // the readers, then the text cache
        searchFor(query, 6);
        QCOMPARE(namesListed(), expected);
        form->contentSearch()->flushTextCache();
    }
    if (exactAccents) {
        QCOMPARE(form->appState().SettingsIni->readString(SettingsSection, QStringLiteral("MatchAccents"), QString()),
                 QStringLiteral("ON"));
        form->MatchAccents1->trigger();
    }
    QVERIFY(!form->MatchAccents1->isChecked());
}

// A query of only exclusions would read every document to list almost all: it is refused, and
// says why.
void TestSearchContent::onlyExclusionsAreRefused()
{
    writeFile(dir->filePath(QStringLiteral("a.txt")), "marmalade\n");
    searchFor(QStringLiteral("marmalade"), 6);
    QCOMPARE(namesListed(), QStringList{"a.txt"});
    form->ContentEdit->setText(QStringLiteral("-draft -\"first copy\""));
    QTest::mouseClick(button(6), Qt::LeftButton);
    QVERIFY(!form->Search->Searching());
    QCOMPARE(form->statusText(1), QStringLiteral("Type a word to find, not only words to leave out"));
    QCOMPARE(namesListed(), QStringList{"a.txt"}); // the last list stays
}

// The texts searched are offered again, most recent first and each once, by the Down key; they are
// kept across a restart and forgotten with the remembered text.
void TestSearchContent::historyOfSearchedTexts()
{
    form->ForgetText1->trigger();
    QCOMPARE(form->contentHistory().entries(), QStringList());
    QVERIFY(!form->ContentHistoryButton->isVisible());
    writeFile(dir->filePath(QStringLiteral("a.txt")), "marmalade quokka\n");
    for (const char *text : {"marmalade", "quokka", "  marmalade ", "-draft"})
        searchFor(QString::fromUtf8(text), 6);
    QCOMPARE(form->contentHistory().entries(), (QStringList{"marmalade", "quokka"}));

    form.reset(); // a restart: the history comes back from the settings
    form = std::make_unique<TAppForm>();
    form->show();
    QCOMPARE(form->contentHistory().entries(), (QStringList{"marmalade", "quokka"}));
    QVERIFY(form->ContentHistoryButton->isVisible());

    QCompleter *completer = form->ContentEdit->completer(); // completion while typing
    completer->setCompletionPrefix(QStringLiteral("QU"));
    QCOMPARE(completer->currentCompletion(), QStringLiteral("quokka"));

    form->ContentEdit->setFocus();
    form->ContentEdit->setText(QStringLiteral("q"));
    QTest::keyClick(form->ContentEdit, Qt::Key_Down);
    QMenu *history = form->ContentHistoryMenu;
    QTRY_VERIFY(history->isVisible());
    const QList<QAction *> entries = history->actions(); // the whole history, whatever the box holds
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0]->text(), QStringLiteral("marmalade"));
    entries[1]->trigger();
    QCOMPARE(form->ContentEdit->text(), QStringLiteral("quokka"));

    form->ForgetText1->trigger();
    QCOMPARE(form->contentHistory().entries(), QStringList());
    QCOMPARE(form->appState().SettingsIni->readString(SettingsSection, QStringLiteral("ContentHistory"),
                                                      QStringLiteral("?")),
             QString());
}

void TestSearchContent::manualListedBeforeItsCount_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("pages"); // of the manual's 177 that hold the word
    QTest::newRow("on many pages") << "GLPK" << 68;
    QTest::newRow("on a few pages") << "reference" << 9;
}

// A real manual of many pages whose first page holds the word: its row is listed once that page is
// read, with "…" in Hits (or the number, should the whole reading have been as quick), and the
// number of pages that hold the word follows into the row before the search ends.
void TestSearchContent::manualListedBeforeItsCount()
{
    QFETCH(QString, word);
    QFETCH(int, pages);
    const QString manual = QStringLiteral("/usr/share/doc/glpk-doc/glpk.pdf");
    QVERIFY2(QFile::exists(manual), "the test set-up installs glpk-doc");
    QVERIFY(QFile::copy(manual, dir->filePath(QStringLiteral("glpk.pdf"))));
    // A PDF without the word, read beside it.
    QVERIFY(QFile::copy(QStringLiteral(ORVENDALE_SOURCE_DIR "/tests/data/legacy/words.pdf"),
                        dir->filePath(QStringLiteral("words.pdf"))));
    form->contentSearch()->setTimeLimit(300000); // real work on a busy machine
    QStringList firstShown;
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this, &firstShown](const QModelIndex &, int first, int last) {
                for (int row = first; row <= last; ++row)
                    firstShown << model()->caption(row) + QLatin1Char(' ') + model()->hitsText(row);
            });
    searchFor(word, 4); // PDF
    QCOMPARE(firstShown.size(), 1);
    QVERIFY2(firstShown.first() == QStringLiteral("glpk.pdf …")
                 || firstShown.first() == QStringLiteral("glpk.pdf %1").arg(pages),
             qPrintable(firstShown.first()));
    QCOMPARE(namesListed(), QStringList{"glpk.pdf"});
    QCOMPARE(model()->data(model()->index(0, ColumnHits), Qt::DisplayRole).toString(), QString::number(pages));
    QVERIFY2(model()->foundText(0).startsWith(QStringLiteral("page 1: ")), qPrintable(model()->foundText(0)));
    QVERIFY(form->statusText(1).startsWith(QStringLiteral("Finished")));
    // The whole reading behind the count is not a document read again.
    QCOMPARE(form->contentRows()->progressText(), QStringLiteral("Reading 2 of 2 documents"));
    QCOMPARE(form->contentRows()->countsPending(), qint64(0));
    QVERIFY(!form->NotReadableLabel->isVisible());
}

// STOP while a listed manual's count is on its way: the row stays with an empty "Hits" cell (the
// count is unknown), and the document is not counted as one that could not be read.
void TestSearchContent::stopBeforeTheCount()
{
    QVERIFY2(QFile::exists(QStringLiteral("/usr/share/doc/glpk-doc/glpk.pdf")), "the test set-up installs glpk-doc");
    QVERIFY(QFile::copy(QStringLiteral("/usr/share/doc/glpk-doc/glpk.pdf"), dir->filePath(QStringLiteral("glpk.pdf"))));
    form->contentSearch()->setTextCache(nullptr); // the count comes from a whole reading, never at once
    form->contentSearch()->setTimeLimit(300000);
    QString firstShown;
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this, &firstShown](const QModelIndex &, int first, int) {
        firstShown = model()->hitsText(first);
        // STOP as soon as the row is listed, once the list has taken it in.
        QMetaObject::invokeMethod(
            this, [this] { QTest::mouseClick(button(4), Qt::LeftButton); }, Qt::QueuedConnection);
    });
    form->ContentEdit->setText(QStringLiteral("GLPK"));
    QTest::mouseClick(button(4), Qt::LeftButton); // PDF
    QTRY_VERIFY_WITH_TIMEOUT(!form->Search->Searching(), 300000);
    QCOMPARE(firstShown, QStringLiteral("…"));
    QVERIFY2(form->statusText(1).startsWith(QStringLiteral("Interrupted by user")), qPrintable(form->statusText(1)));
    QCOMPARE(namesListed(), QStringList{"glpk.pdf"});
    QCOMPARE(model()->hitsText(0), QString());
    QCOMPARE(model()->data(model()->index(0, ColumnHits), Qt::DisplayRole).toString(), QString());
    QVERIFY(!form->NotReadableLabel->isVisible());
    QCOMPARE(form->contentRows()->countsPending(), qint64(0));
}

// The rows of a content search through the real pool, without the window: the manual is confirmed
// with its count pending under a key, and the count follows under that key after the row and before
// the end. A search started while a count is on its way ends that count as unknown, and the new
// search never hears of the old one's documents.
void TestSearchContent::countsFollowTheirRowsThroughThePool()
{
    QVERIFY2(QFile::exists(QStringLiteral("/usr/share/doc/glpk-doc/glpk.pdf")), "the test set-up installs glpk-doc");
    ContentSearch search;
    search.setReaderProgram(ReaderProgram);
    search.setReaderCount(2);
    search.setTimeLimit(300000); // real work on a busy machine
    ContentRows contentRows(&search);
    const auto rowOf = [](const char *path) {
        ResultRow row;
        row.setPathBytes(QByteArrayView(path));
        return row;
    };
    const ResultRow manual = rowOf("/usr/share/doc/glpk-doc/glpk.pdf");
    const ResultRow words = rowOf(ORVENDALE_SOURCE_DIR "/tests/data/legacy/words.pdf");
    QStringList events;
    QHash<quint64, QString> pendingNames;
    bool restartOnFirstRow = false;
    connect(&contentRows, &RowSieve::rowsConfirmed, this,
            [&](const QList<ResultRow> &rows, const QList<RowFinding> &findings) {
                for (qsizetype i = 0; i < rows.size(); ++i) {
                    const QString name = QFileInfo(rows[i].path()).fileName();
                    events << QStringLiteral("listed %1 %2")
                                  .arg(name, findings[i].countPending() ? QStringLiteral("…")
                                                                        : QString::number(findings[i].hits));
                    if (findings[i].countPending())
                        pendingNames.insert(findings[i].countKey, name);
                }
                if (std::exchange(restartOnFirstRow, false)) {
                    // A new search, once the rows are taken: the manual's count is still on its way.
                    QMetaObject::invokeMethod(
                        this,
                        [&] {
                            contentRows.start(parseContentQuery("GLPK"), false);
                            contentRows.add({words});
                            contentRows.walkEnded();
                        },
                        Qt::QueuedConnection);
                }
            });
    connect(&contentRows, &RowSieve::findingsCounted, this, [&](const QList<FindingCount> &counts) {
        for (const FindingCount &count : counts)
            events << QStringLiteral("counted %1 %2")
                          .arg(pendingNames.value(count.key, QStringLiteral("?")))
                          .arg(count.hits);
    });
    connect(&contentRows, &RowSieve::finished, this, [&](bool interrupted) {
        events << (interrupted ? QStringLiteral("stopped") : QStringLiteral("finished"));
    });

    contentRows.start(parseContentQuery("GLPK"), false);
    contentRows.add({manual, words});
    contentRows.walkEnded();
    QTRY_VERIFY_WITH_TIMEOUT(events.contains(QStringLiteral("finished")), 300000);
    QCOMPARE(events, (QStringList{"listed glpk.pdf …", "counted glpk.pdf 68", "finished"}));
    QCOMPARE(contentRows.progressText(), QStringLiteral("Reading 2 of 2 documents"));
    QCOMPARE(contentRows.countsPending(), qint64(0));
    QCOMPARE(contentRows.tally().notReadableCount(), qint64(0));

    events.clear();
    restartOnFirstRow = true;
    contentRows.start(parseContentQuery("GLPK"), false);
    contentRows.add({manual});
    contentRows.walkEnded();
    QTRY_VERIFY_WITH_TIMEOUT(events.contains(QStringLiteral("finished")), 300000);
    QCOMPARE(events, (QStringList{"listed glpk.pdf …", "counted glpk.pdf -2", "stopped", "finished"}));
    QCOMPARE(contentRows.progressText(), QStringLiteral("Reading 1 of 1 documents"));
    QCOMPARE(contentRows.countsPending(), qint64(0));
}

ORVENDALE_TEST_MAIN(TestSearchContent)
#include "tst_search_content.moc"
