/*
 * Tests the language chooser against a temporary Languages folder. Each case writes language
 * files, loads one into the shared catalogue, and opens a TTranslateForm whose store callback
 * records the chosen file name. The tests then check the items, the selection, the credits and the
 * translated captions, and how flag pictures are picked for item names. The restart question is
 * answered through the dialogs seam. The command that starts a new instance is replaced, so that
 * choosing a language and restarting can be observed without a second window.
 */
#include "testenv.h"
#include "localization/catalogue.h"
#include "localization/languagechoice.h"
#include "common/dialogs.h"
#include "localization/translateform.h"
#include "platform/restart.h"
#include "common/inifile.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The language chooser: its items, flags, credits, and the restart into a new language.
class TestTranslateForm : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString languages;
    QStringList storedChoices;
    // This counts the restart questions that were actually shown and answered, and init() resets
    // it for each case.
    int questionsAsked = 0;
    // The catalogue in use, in force as the main window puts its own (the restart question reads it).
    Catalogue m_catalogue;
    // Members are built in declaration order, so the catalogue already exists when it is put in
    // force here.
    const UiTextSourceInForce m_catalogueInForce{&m_catalogue};

    // A failed QVERIFY returns from this helper only. The test goes on, with the failure already
    // recorded.
    void writeFile(const QString &name, const QByteArray &content)
    {
        QFile file(languages + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // The folder is cleared first so that files written by other cases, such as "german.lang.txt"
    // or ".lang.txt", do not leak into this one. The German file uses CRLF line ends and lists two
    // translators separated by a comma. The Turkish file uses LF line ends.
    void makeLanguages()
    {
        QDir(languages).removeRecursively();
        QVERIFY(QDir().mkpath(languages));
        writeFile(QStringLiteral("German.lang.txt"),
                  "\xEF\xBB\xBF{INFO:Translated By}Anna Schmidt, Jonas Weber\r\n{Language}Sprache\r\n"
                  "{OK}OK\r\n{Cancel}Abbrechen\r\n");
        writeFile(QStringLiteral("Turkish.lang.txt"), "{INFO:Translated By}Deniz Kaya\n{Cancel}\xC4\xB0ptal\n");
    }

    // The callback appends each stored name, so storedChoices stays empty unless the form stores a
    // choice.
    std::unique_ptr<TTranslateForm> openChooser()
    {
        auto form = std::make_unique<TTranslateForm>(m_catalogue,
                                                     [this](const QString &name) { storedChoices << name; });
        form->show();
        return form;
    }

    QStringList items(const TTranslateForm &form)
    {
        QStringList texts;
        for (int i = 0; i < form.ComboBox1->count(); ++i)
            texts << form.ComboBox1->itemText(i);
        return texts;
    }

    // Answers the next restart question with the button captioned Answer.
    void answerNextQuestion(const QString &answer)
    {
        // The dialog seam hands the question over as it opens; it is answered once its loop runs.
        dialogs::setNextShown([this, answer](QDialog *dialog) {
            QMetaObject::invokeMethod(
                dialog,
                [this, dialog, answer] {
                    auto *box = qobject_cast<QMessageBox *>(dialog);
                    // Any other dialog is rejected at once so the test cannot hang on it. Only the
                    // message box named "ButtonsDialog" counts as the restart question.
                    if (!box || box->objectName() != QStringLiteral("ButtonsDialog")) {
                        dialog->reject();
                        return;
                    }
                    ++questionsAsked;
                    // Every button whose caption equals the answer is clicked.
                    for (QAbstractButton *button : box->buttons())
                        if (button->text() == answer)
                            button->click();
                },
                Qt::QueuedConnection);
        });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        languages = dir.path() + QStringLiteral("/Languages");
    }

    void init()
    {
        storedChoices.clear();
        questionsAsked = 0;
        // No restart command is left over from an earlier case.
        platform::setNewInstanceCommand({});
        dialogs::clearAnswers(); // a question armed for but never asked
    }

    void noLanguageFolder()
    {
        QDir(languages).removeRecursively();
        // The name is empty and the folder is missing. The list then holds only English, and the
        // credit box shows the credit used for English.
        m_catalogue.LoadLanguage(QString(), languages, 1031);
        auto form = openChooser();
        QCOMPARE(items(*form), QStringList{QStringLiteral("English")});
        QCOMPARE(form->ComboBox1->currentText(), QStringLiteral("English"));
        QCOMPARE(form->RichEdit1->toPlainText(), QStringLiteral("Zelmora"));
        // Nothing changed: OK closes at once without a question.
        form->BitBtn1->click();
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QVERIFY(storedChoices.isEmpty());
    }

    void englishActiveWithGermanAndTurkish()
    {
        makeLanguages();
        m_catalogue.LoadLanguage(QStringLiteral("English.lang.txt"), languages, 1031);
        auto form = openChooser();
        // English is listed even though no file for it was written. The other items come from the
        // file names with ".lang.txt" removed.
        QCOMPARE(items(*form), (QStringList{"English", "German", "Turkish"}));
        QCOMPARE(form->ComboBox1->currentText(), QStringLiteral("English"));
        QCOMPARE(form->StartLanguage, QStringLiteral("English"));
        QCOMPARE(form->RichEdit1->toPlainText(), QStringLiteral("Zelmora"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Language"));
        // Index 2 is Turkish. The credit box follows the selection.
        form->ComboBox1->setCurrentIndex(2);
        QCOMPARE(form->RichEdit1->toPlainText(), QStringLiteral("Deniz Kaya"));
    }

    void germanActiveShowsTwoTranslators()
    {
        makeLanguages();
        m_catalogue.LoadLanguage(QStringLiteral("German.lang.txt"), languages, 1033);
        auto form = openChooser();
        QCOMPARE(form->ComboBox1->currentText(), QStringLiteral("German"));
        QCOMPARE(form->StartLanguage, QStringLiteral("German"));
        // The comma-separated credit is shown as one line per name.
        QCOMPARE(form->RichEdit1->toPlainText(), QStringLiteral("Anna Schmidt\nJonas Weber"));
        // The title comes from the German file's {Language} entry and the cancel button from its
        // {Cancel} entry.
        QCOMPARE(form->windowTitle(), QStringLiteral("Sprache"));
        QCOMPARE(form->BitBtn2->text(), QStringLiteral("Abbrechen"));
    }

    void odditiesOfFileNames()
    {
        makeLanguages();
        writeFile(QStringLiteral("german.lang.txt"), "no credit line here\n");
        writeFile(QStringLiteral("Klingonlang.txt"), "{INFO:Translated By}Somebody\n");
        m_catalogue.LoadLanguage(QStringLiteral("English.lang.txt"), languages, 1033);
        auto form = openChooser();
        // The name without ".lang.txt" gives an empty item; case is ignored when sorting.
        QCOMPARE(items(*form), (QStringList{"", "English", "German", "german", "Turkish"}));
        // Index 3 is the lowercase "german". Flag names are matched by exact case, so it gets
        // "xx".
        form->ComboBox1->setCurrentIndex(3);
        QCOMPARE(flagPictureName(form->ComboBox1->currentText()), QStringLiteral("xx"));
        // A file without the credit line shows an empty box, not the words of the key.
        QCOMPARE(form->RichEdit1->toPlainText(), QString());
    }

    // The item selected at opening is the one that equals the loaded language's name exactly; with
    // no language loaded that name is empty, which an empty item (a file named ".lang.txt") equals.
    void initialSelection_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("emptyItem");
        QTest::addColumn<QString>("selected");
        QTest::newRow("German loaded") << "German.lang.txt" << true << "German";
        // "English.lang.txt" is loaded, but no such file is in the folder.
        QTest::newRow("none loaded, an empty item") << "English.lang.txt" << true << "";
        QTest::newRow("none loaded, no empty item") << "English.lang.txt" << false << "English";
    }

    void initialSelection()
    {
        QFETCH(QString, setting);
        QFETCH(bool, emptyItem);
        QFETCH(QString, selected);
        makeLanguages();
        if (emptyItem)
            writeFile(QStringLiteral(".lang.txt"), "{INFO:Translated By}Nobody\n");
        m_catalogue.LoadLanguage(setting, languages, 1033);
        auto form = openChooser();
        QCOMPARE(form->ComboBox1->currentText(), selected);
        QCOMPARE(form->StartLanguage, selected);
    }

    void creditLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one name") << QByteArray("{INFO:Translated By}Ada\n") << QStringList{"Ada"};
        // The credit is split at commas and each part is trimmed. The empty part between ",," is
        // kept, and the trailing CR is not part of the last name.
        QTest::newRow("spaces trimmed, empty parts kept")
            << QByteArray("{INFO:Translated By} Ada ,, Bo  \r\n") << QStringList{"Ada", "", "Bo"};
        QTest::newRow("first line wins") << QByteArray("{INFO:Translated By}Ada\n{INFO:Translated By}Bo\n")
                                         << QStringList{"Ada"};
        // The key only counts when its case matches and it starts the line.
        QTest::newRow("key case matters") << QByteArray("{INFO:translated by}Ada\n") << QStringList{};
        QTest::newRow("indented key never matches") << QByteArray(" {INFO:Translated By}Ada\n") << QStringList{};
        QTest::newRow("empty credit") << QByteArray("{INFO:Translated By}\n") << QStringList{""};
    }

    void creditLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, lines);
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("Dutch.lang.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QCOMPARE(translatorCreditLines(folder.path(), QStringLiteral("Dutch")), lines);
        // A language with no file gives an empty list.
        QCOMPARE(translatorCreditLines(folder.path(), QStringLiteral("Missing")), QStringList{});
    }

    void flagPictures_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("picture");
        // Each row gives the item name and the picture name expected for it. English maps to
        // "flag", and any name not in the table, including a lowercase one or an empty one, maps
        // to "xx".
        QTest::newRow("English") << "English"
                                 << "flag";
        QTest::newRow("German") << "German"
                                << "de";
        QTest::newRow("Arabic") << "Arabic"
                                << "sa";
        QTest::newRow("ChineseTraditional") << "ChineseTraditional"
                                            << "tw";
        QTest::newRow("PortugueseBrazil") << "PortugueseBrazil"
                                          << "br";
        QTest::newRow("Vietnamese") << "Vietnamese"
                                    << "vi";
        QTest::newRow("lower case") << "german"
                                    << "xx";
        QTest::newRow("unknown") << "Klingon"
                                 << "xx";
        QTest::newRow("empty") << ""
                               << "xx";
    }

    void flagPictures()
    {
        QFETCH(QString, item);
        QFETCH(QString, picture);
        QCOMPARE(flagPictureName(item), picture);
        // The picture that each name maps to must exist as a file.
        QVERIFY(QFile::exists(flagPicturePath(item)));
    }

    void everyFlagIsDrawn()
    {
        // Each of these pictures must load from the resources as a non-empty 16×16 pixmap.
        const QStringList names = {"xx", "flag", "de", "fr", "tr", "al", "sa", "bg", "cn", "tw",
                                   "cz", "nl",   "fi", "gr", "il", "hu", "it", "jp", "kr", "ir",
                                   "pl", "br",   "pt", "ru", "si", "es", "se", "ua", "vi", "us"};
        for (const QString &name : names)
            QVERIFY2(!QIcon(QStringLiteral(":/flags/%1.svg").arg(name)).pixmap(16, 16).isNull(), qPrintable(name));
    }

    void answeringNoKeepsTheChooserOpen()
    {
        makeLanguages();
        m_catalogue.LoadLanguage(QStringLiteral("English.lang.txt"), languages, 1033);
        auto form = openChooser();
        // The selection differs from the loaded language, so OK asks the restart question.
        form->ComboBox1->setCurrentIndex(2); // Turkish
        answerNextQuestion(QStringLiteral("No"));
        form->BitBtn1->click();
        // Answering No keeps the chooser open with Turkish still selected and nothing stored.
        // Pressing OK again asks again, which brings the count to 2.
        QCOMPARE(questionsAsked, 1);
        QVERIFY(form->isVisible());
        QVERIFY(storedChoices.isEmpty());
        QCOMPARE(form->ComboBox1->currentText(), QStringLiteral("Turkish"));
        answerNextQuestion(QStringLiteral("No"));
        form->BitBtn1->click();
        QCOMPARE(questionsAsked, 2);
        QVERIFY(form->isVisible());
    }

    void cancelStoresNothing()
    {
        makeLanguages();
        m_catalogue.LoadLanguage(QStringLiteral("German.lang.txt"), languages, 1033);
        auto form = openChooser();
        // Even with the selection changed, Cancel stores nothing and rejects the dialog.
        form->ComboBox1->setCurrentIndex(0);
        form->BitBtn2->click();
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QVERIFY(storedChoices.isEmpty());
    }

    void choosingEnglishStoresItAndRestarts()
    {
        makeLanguages();
        m_catalogue.LoadLanguage(QStringLiteral("German.lang.txt"), languages, 1033);
        // The "new instance" is a tiny program that leaves a marker: no second window appears.
        const QString marker = dir.filePath(QStringLiteral("restarted"));
        QFile::remove(marker);
        // The "new instance" is `touch` on the marker path, so the restart leaves only that file
        // behind.
        platform::setNewInstanceCommand(QStringLiteral("touch"), {marker});
        IniFile ini(dir.filePath(QStringLiteral("settings.ini")));
        // The callback writes to a real settings file, so the test can read the stored value back.
        auto form = std::make_unique<TTranslateForm>(m_catalogue, [&ini](const QString &name) {
            ini.writeString(QStringLiteral("Settings"), QStringLiteral("LanguageFile"), name);
        });
        form->show();
        form->ComboBox1->setCurrentIndex(form->ComboBox1->findText(QStringLiteral("English")));
        QCOMPARE(form->RichEdit1->toPlainText(), QStringLiteral("Zelmora"));
        answerNextQuestion(QStringLiteral("Yes")); // the test's German file does not translate it
        form->BitBtn1->click();
        // The stored value is the file name "English.lang.txt", even though no such file exists in
        // the folder.
        QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("LanguageFile"), QString()),
                 QStringLiteral("English.lang.txt"));
        QVERIFY(!form->isVisible());
        // The marker is polled for up to 20 seconds after OK.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);
    }
};

ORVENDALE_TEST_MAIN(TestTranslateForm)
#include "tst_translateform.moc"
