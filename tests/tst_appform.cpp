// The main window: its controls, start-up from the settings, option handlers, placement saving,
// captions through the catalogue, the confirmation dialog and the standard error box.
#include "testenv.h"
#include "dialoganswers.h"
#include "localization/catalogue.h"
#include "actions/resultlist.h"
#include "shell/appform.h"
#include "common/appstate.h"
#include "common/buttonsdialog.h"
#include "common/dialogs.h"
#include "common/dpi.h"
#include "common/errorbox.h"
#include "common/inifile.h"
#include "platform/restart.h"
#include "platform/userfolders.h"
#include "search/customfiletypesform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

class TestAppForm : public QObject {
    Q_OBJECT

    QString settingsPath() const { return platform::executableFolder() + QStringLiteral("settings.ini"); }
    QString languagesPath() const { return platform::executableFolder() + QStringLiteral("Languages"); }

    // Replaces the whole file with a [Settings] section header followed by the given raw lines.
    // Callers pass their own CRLF endings and may pass bytes that are not valid text.
    void writeSettings(const QByteArray &lines)
    {
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Settings]\r\n" + lines);
    }
    // Reads the key back through a fresh IniFile each time, so the result reflects what is on disk
    // now. Returns "<absent>" when the key is not there, which lets a test tell "never written"
    // apart from an empty value.
    QString stored(const QString &key) const
    {
        return IniFile(settingsPath()).readString(QStringLiteral("Settings"), key, QStringLiteral("<absent>"));
    }

private Q_SLOTS:
    // Runs before every test so each one starts with no settings file, no Languages folder and no
    // queued dialog answers.
    void init()
    {
        // The permission is restored first because readOnlySettingsShowErrorAndGoOn leaves the
        // file read-only. QFile::remove also deletes the FIFO left by
        // fifoSettingsFileStartsWithDefaults.
        QFile::setPermissions(settingsPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(settingsPath());
        QDir(languagesPath()).removeRecursively();
        dialogs::clearAnswers();
    }
    // Repeats the per-test reset at the end so the executable folder is left without the files the
    // tests created.
    void cleanupTestCase() { init(); }

    // One row per named control, pairing the object name with the Qt class it must inherit, so a
    // renamed or retyped control fails in its own row.
    void controlsCarryTheirDesignedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        const std::pair<const char *, const char *> controls[] = {
            {"Panel4", "QFrame"},
            {"Label4", "QLabel"},
            {"ButtonBrowse", "QPushButton"},
            {"Label3", "QLabel"},
            {"Panel6", "QFrame"},
            {"CheckBox1", "QCheckBox"},
            {"CheckBox2", "QCheckBox"},
            {"CheckBox3", "QCheckBox"},
            {"CheckBox4", "QCheckBox"},
            {"CheckBox6", "QCheckBox"},
            {"Panel7", "QFrame"},
            {"Button1", "QToolButton"},
            {"Button2", "QToolButton"},
            {"Button3", "QToolButton"},
            {"Button4", "QToolButton"},
            {"Button5", "QToolButton"},
            {"Button6", "QToolButton"},
            {"PopupMenu3", "QMenu"},
            {"Edit1", "QAction"},
            {"ListView1", "QTableView"},
            {"ButtonExport", "QPushButton"},
            {"StatusBar1", "QStatusBar"},
            {"TimerChecker", "QTimer"},
            {"MainMenu1", "QMenuBar"},
            {"File1", "QMenu"},
            {"ChangeDirectory1", "QAction"},
            {"ExporttoTXT1", "QAction"},
            {"ExporttoCSV1", "QAction"},
            {"Exit1", "QAction"},
            {"Select1", "QMenu"},
            {"SelectAll1", "QAction"},
            {"Selectnone1", "QAction"},
            {"InvertSelection1", "QAction"},
            {"RemovefromList1", "QAction"},
            {"Settings1", "QMenu"},
            {"ResettoDefaults1", "QAction"},
            {"Help1", "QMenu"},
            {"Help2", "QAction"},
            {"UpdateNotifications1", "QAction"},
            {"UpdateNotificationsBar", "QAction"},
            {"Language1", "QAction"},
            {"SendFeedback1", "QAction"},
            {"About1", "QAction"},
            {"PopupMenu1", "QMenu"},
            {"Open1", "QAction"},
            {"Rename1", "QAction"},
            {"ShowInExplorer1", "QAction"},
            {"CopyFilesToClipboard1", "QAction"},
            {"FileNames1", "QMenu"},
            {"CopytoClipboard2", "QAction"},
            {"CopytoClipboardIncludePaths1", "QAction"},
            {"SelectAll2", "QAction"},
            {"SelectNone2", "QAction"},
            {"InvertSelection2", "QAction"},
            {"DeletefromList1", "QAction"},
            {"SendtoRecycleBin1", "QAction"},
            {"DeleteFile1", "QAction"},
            {"PopupMenu2", "QMenu"},
            {"ExporttoTXT2", "QAction"},
            {"ExporttoCSV2", "QAction"},
        };
        // The object name doubles as the row tag, so a failure report names the control directly.
        for (const auto &[name, className] : controls)
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(className);
    }
    void controlsCarryTheirDesignedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        TAppForm form;
        // findChild searches all descendants, so this also finds actions and menus that are not
        // direct children of the window.
        QObject *control = form.findChild<QObject *>(name);
        QVERIFY2(control, qPrintable(name));
        // inherits() accepts subclasses, so a QTimer or QMenuBar subclass still passes this check.
        QVERIFY(control->inherits(className.toLatin1().constData()));
    }

    // With no settings file, the window falls back to the built-in defaults. Of the option boxes,
    // only CheckBox3 and CheckBox1 start checked, the search folder is the desktop, and the custom
    // types are "txt;csv;rtf".
    void firstStart()
    {
        TAppForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("ZELMORA - Orvendale"));
        QCOMPARE(form.appState().AppTitle, QStringLiteral("ZELMORA - Orvendale"));
        QCOMPARE(form.appState().AppVersion, QStringLiteral("1.6"));
        QCOMPARE(form.appState().SettingsFolder, platform::executableFolder());
        QVERIFY(form.CheckBox3->isChecked());
        QVERIFY(form.CheckBox1->isChecked());
        QVERIFY(!form.CheckBox4->isChecked());
        QVERIFY(!form.CheckBox2->isChecked());
        QVERIFY(!form.CheckBox6->isChecked());
        QCOMPARE(form.SearchFolder, platform::desktopFolder());
        QCOMPARE(form.Label3->text(), platform::desktopFolder());
        QCOMPARE(form.CustomFileTypes, QStringLiteral("txt;csv;rtf"));
        QVERIFY(form.UpdateNotifications1->isChecked());
        // The update-notification entry is shown checked but cannot be changed.
        QVERIFY(!form.UpdateNotifications1->isEnabled());
        QCOMPARE(form.Help2->shortcut(), QKeySequence(Qt::Key_F1));
        QCOMPARE(form.resultList()->Rename1->shortcut(), QKeySequence(Qt::Key_F2));
        QCOMPARE(form.Button5->popupMode(), QToolButton::MenuButtonPopup);
        // No chk.tmp may be left in the executable folder after start-up.
        QVERIFY(!QFile::exists(platform::executableFolder() + QStringLiteral("chk.tmp")));
    }

    // The options column lists the box states in the order CheckBox3, 1, 4, 2, 6. For example,
    // "all changed" flips every default. IncludeSubfolders and CalculateFilesize become 0 and the
    // other three become 1, giving "00111" against the default "11000".
    void startFromSettings_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("searchFolder");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<QString>("options"); // CheckBox3, 1, 4, 2, 6 as 0/1
        QTest::newRow("all changed") << QByteArray("IncludeSubfolders=OFF\r\nCalculateFilesize=OFF\r\nShowIcons="
                                                   "ON\r\nHideInitialPath=ON\r\nHideFileExtension=ON\r\n")
                                     << "<desktop>"
                                     << "txt;csv;rtf"
                                     << "00111";
        // The lower-case value "on" leaves ShowIcons at its default. Together with the "repeated
        // keys" row, this shows that values must be written exactly "ON" or "OFF".
        QTest::newRow("small letters ignored") << QByteArray("includesubfolders=off\r\nShowIcons=on\r\n") << "<desktop>"
                                               << "txt;csv;rtf"
                                               << "11000";
        // An empty LastFolder is taken as it stands and is not replaced by the desktop. A missing
        // LastFolder still gives the desktop.
        QTest::newRow("empty LastFolder") << QByteArray("LastFolder=\r\n") << ""
                                          << "txt;csv;rtf"
                                          << "11000";
        // The stored folder is used even though it does not exist.
        QTest::newRow("LastFolder kept as stored") << QByteArray("LastFolder=/no/such/folder\r\n") << "/no/such/folder"
                                                   << "txt;csv;rtf"
                                                   << "11000";
        // Only ASCII letters are lowered: "DOC;Docx;ÄB" becomes "doc;docx;Äb", and the Ä keeps its
        // case.
        QTest::newRow("Custom lower-cased")
            << QByteArray("Custom=DOC;Docx;ÄB\r\n") << "<desktop>" << QString::fromUtf8("doc;docx;Äb") << "11000";
        QTest::newRow("empty Custom") << QByteArray("Custom=\r\n") << "<desktop>"
                                      << ""
                                      << "11000";
        // The explicit length keeps the embedded NUL bytes. Expecting the defaults shows that the
        // ShowIcons line with leading junk bytes is not honoured.
        QTest::newRow("binary file") << QByteArray("\x00\xFF\xFEShowIcons=ON\x00\r\n\x80=\x81\r\n", 22) << "<desktop>"
                                     << "txt;csv;rtf"
                                     << "11000";
        // A single line of 20 MB without any key must not stop the reader. The ShowIcons=ON after
        // it is still applied, so the third state is 1.
        QTest::newRow("20 MB line") << QByteArray(20 * 1024 * 1024, 'y') + "\r\nShowIcons=ON\r\n"
                                    << "<desktop>"
                                    << "txt;csv;rtf"
                                    << "11100";
        // Keys outside the [Settings] section are ignored even when [Settings] itself is missing.
        QTest::newRow("section missing") << QByteArray("[Other]\r\nShowIcons=ON\r\n") << "<desktop>"
                                         << "txt;csv;rtf"
                                         << "11000";
        // The key matches whatever its case, and the first of the two lines wins. SHOWICONS=ON
        // checks the box, and the later showicons=OFF does not undo it.
        QTest::newRow("repeated keys, odd case") << QByteArray("SHOWICONS=ON\r\nshowicons=OFF\r\n") << "<desktop>"
                                                 << "txt;csv;rtf"
                                                 << "11100";
    }
    void startFromSettings()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QString, searchFolder);
        QFETCH(QString, custom);
        QFETCH(QString, options);
        writeSettings(lines);
        TAppForm form;
        // "<desktop>" in the data stands for platform::desktopFolder(), which is only known at run
        // time.
        if (searchFolder == QLatin1String("<desktop>"))
            searchFolder = platform::desktopFolder();
        QCOMPARE(form.SearchFolder, searchFolder);
        QCOMPARE(form.Label3->text(), searchFolder);
        QCOMPARE(form.CustomFileTypes, custom);
        // Same order as the options column of the data table.
        const QCheckBox *boxes[] = {form.CheckBox3, form.CheckBox1, form.CheckBox4, form.CheckBox2, form.CheckBox6};
        QString states;
        for (const QCheckBox *box : boxes)
            states += box->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(states, options);
    }

    // Loading a non-default option changes its box, and that change is stored again.
    // IncludeSubfolders=OFF unchecks a box that starts checked, so "OFF" is written. The ignored
    // "on" leaves CheckBox4 unchanged, so its line stays as it was.
    void changedOptionIsWrittenBackAtStart()
    {
        writeSettings("IncludeSubfolders=OFF\r\nShowIcons=on\r\n");
        TAppForm form;
        QCOMPARE(stored(QStringLiteral("IncludeSubfolders")), QStringLiteral("OFF"));
        QCOMPARE(stored(QStringLiteral("ShowIcons")), QStringLiteral("on")); // unchanged box, nothing written
    }

    // afterClick is the stored value after one click from the default state. CheckBox1 and
    // CheckBox3 start checked, so they give "OFF"; the others start unchecked and give "ON".
    void optionClicksAreStored_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("afterClick");
        QTest::newRow("CheckBox1") << "CheckBox1"
                                   << "CalculateFilesize"
                                   << "OFF";
        QTest::newRow("CheckBox2") << "CheckBox2"
                                   << "HideInitialPath"
                                   << "ON";
        QTest::newRow("CheckBox3") << "CheckBox3"
                                   << "IncludeSubfolders"
                                   << "OFF";
        QTest::newRow("CheckBox4") << "CheckBox4"
                                   << "ShowIcons"
                                   << "ON";
        QTest::newRow("CheckBox6") << "CheckBox6"
                                   << "HideFileExtension"
                                   << "ON";
    }
    void optionClicksAreStored()
    {
        QFETCH(QString, box);
        QFETCH(QString, key);
        QFETCH(QString, afterClick);
        TAppForm form;
        auto *check = form.findChild<QCheckBox *>(box);
        check->click();
        QCOMPARE(stored(key), afterClick);
        check->click();
        // A second click must store the opposite value, proving that every toggle is written and
        // not just the first one.
        QCOMPARE(stored(key), afterClick == QLatin1String("ON") ? QStringLiteral("OFF") : QStringLiteral("ON"));
    }

    // The settings file is made read-only after writing so that storing an option fails. The
    // queued Ok answers the one error box that this failure raises.
    void readOnlySettingsShowErrorAndGoOn()
    {
        writeSettings("ShowIcons=OFF\r\n");
        QFile::setPermissions(settingsPath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        TAppForm form;
        dialogs::setNextAnswer(QMessageBox::Ok);
        form.CheckBox4->click();
        const QList<dialogs::Request> asked = dialogs::takeAnswered();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].title, QStringLiteral("Orvendale")); // the application title, not the caption
        // The message names the full path of the settings file that could not be written.
        QCOMPARE(asked[0].text, QStringLiteral("Unable to write to ") + settingsPath());
        QCOMPARE(asked[0].icon, QMessageBox::Critical);
        // The click still takes effect on screen while the file keeps its old value.
        QVERIFY(form.CheckBox4->isChecked()); // the program goes on
        QCOMPARE(stored(QStringLiteral("ShowIcons")), QStringLiteral("OFF"));
    }

    // Placement is saved from resize and state-change handling. QTRY_COMPARE polls the event loop
    // until the value shows up in the file.
    void resizeSavesPlacement()
    {
        TAppForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.resize(640, 480);
        QTRY_COMPARE(stored(QStringLiteral("WindowState")), QStringLiteral("Normal"));
        // Width and height are stored as the outer frame size, not the client area, so they are
        // compared against frameGeometry().
        QCOMPARE(stored(QStringLiteral("Width")).toInt(), form.frameGeometry().width());
        QCOMPARE(stored(QStringLiteral("Height")).toInt(), form.frameGeometry().height());
        QVERIFY(stored(QStringLiteral("Left")) != QLatin1String("<absent>"));
        // Maximising must overwrite the stored state with "Maximized".
        form.showMaximized();
        QTRY_COMPARE(stored(QStringLiteral("WindowState")), QStringLiteral("Maximized"));
    }

    // The saved Left/Top become the window position, and Width/Height become the outer frame size.
    void savedPlacementIsApplied()
    {
        writeSettings("Left=30\r\nTop=40\r\nWidth=500\r\nHeight=400\r\n");
        TAppForm form;
        QCOMPARE(form.pos(), QPoint(30, 40));
        QCOMPARE(form.frameGeometry().size(), QSize(500, 400));
        // Applying the saved placement wrote nothing back.
        QCOMPARE(stored(QStringLiteral("WindowState")), QStringLiteral("<absent>"));
    }

    void captionsComeFromTheCatalogue()
    {
        // Catalogue entries use the form {English text}translation, one per line with CRLF
        // endings, in the Languages folder next to the executable.
        QDir().mkpath(languagesPath());
        QFile file(languagesPath() + QStringLiteral("/German.lang.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{About}Über\r\n{Exit}Beenden\r\n{Browse...}Durchsuchen...\r\n{ALL FILES}ALLE DATEIEN\r\n"
                   "{Include Subfolders}Unterordner einbeziehen\r\n{Text File (*.txt)}Textdatei (*.txt)\r\n"
                   "{WORD}WORT\r\n{File Names}Dateinamen\r\n");
        file.close();
        // LanguageFile names the catalogue to load at start-up.
        writeSettings("LanguageFile=German.lang.txt\r\n");
        {
            TAppForm form;
            // The form appends "..." after translating, so "About" becomes "Über...".
            QCOMPARE(form.About1->text(), QString::fromUtf8("Über..."));
            QCOMPARE(form.Exit1->text(), QStringLiteral("Beenden"));
            QCOMPARE(form.ButtonBrowse->text(), QStringLiteral("Durchsuchen..."));
            QCOMPARE(form.Button6->text(), QStringLiteral("ALLE DATEIEN"));
            // The catalogue has {WORD}WORT, but category buttons keep their fixed names.
            QCOMPARE(form.Button1->text(), QStringLiteral("WORD")); // category names stay as they are
            QCOMPARE(form.CheckBox3->text(), QStringLiteral("Unterordner einbeziehen"));
            QCOMPARE(form.resultList()->FileNames1->title(), QStringLiteral("Dateinamen"));
            // Save filters are built as "caption|pattern". The CSV caption has no entry in this
            // catalogue, so it stays English.
            QCOMPARE(form.resultList()->SaveDialog1Filter, QStringLiteral("Textdatei (*.txt)|*.txt"));
            QCOMPARE(form.resultList()->SaveDialog2Filter, QStringLiteral("CSV File (*.csv)|*.csv"));
            // The window's catalogue is in force for the texts of code that has none of its own.
            QCOMPARE(TranslateString(QStringLiteral("Exit")), QStringLiteral("Beenden"));
        }
        QCOMPARE(TranslateString(QStringLiteral("Exit")), QStringLiteral("Exit")); // and only while it lives
    }

    // The window must be shown so that the layout assigns real widths.
    void checkBoxesFitTheirCaptions()
    {
        TAppForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QCheckBox *boxes[] = {form.CheckBox3, form.CheckBox1, form.CheckBox4, form.CheckBox2, form.CheckBox6};
        // Walks the four neighbouring pairs. For each pair it checks that the first box is wide
        // enough for its caption and ends left of where the next one begins.
        for (int i = 0; i + 1 < 5; ++i) {
            QVERIFY(boxes[i]->width() >= boxes[i]->fontMetrics().horizontalAdvance(boxes[i]->text()));
            QVERIFY(boxes[i]->geometry().right() < boxes[i + 1]->geometry().left()); // side by side, no overlap
        }
    }

    // The captions list replaces button texts in order, Yes first and then No. "<stock>" marks a
    // No button that keeps Qt's own text because no caption was given for it.
    void buttonsDialogCaptions_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("yesText");
        QTest::addColumn<QString>("noText");
        QTest::newRow("two captions") << QStringList{"Ja", "Nein"} << "Ja"
                                      << "Nein";
        QTest::newRow("one caption") << QStringList{"Ja"} << "Ja"
                                     << "<stock>";
        QTest::newRow("surplus captions") << QStringList{"Ja", "Nein", "Vielleicht"} << "Ja"
                                          << "Nein";
    }
    void buttonsDialogCaptions()
    {
        QFETCH(QStringList, captions);
        QFETCH(QString, yesText);
        QFETCH(QString, noText);
        QString seenYes, seenNo, seenTitle;
        int buttonCount = 0;
        // DialogAnswers runs this callback on the modal box once it is open. The callback records
        // what is shown and then clicks Yes, so that ShowButtonsDialog returns.
        DialogAnswers watch([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            seenTitle = box->windowTitle();
            buttonCount = box->buttons().size();
            seenYes = box->button(QMessageBox::Yes)->text();
            seenNo = box->button(QMessageBox::No)->text();
            box->button(QMessageBox::Yes)->click();
        });
        const int result = ShowButtonsDialog(QStringLiteral("Sure?"), QMessageBox::Question,
                                             QMessageBox::Yes | QMessageBox::No, QStringLiteral("Confirmation"),
                                             captions);
        // A Yes click is reported as mrYes, not as the QMessageBox value.
        QCOMPARE(result, int(mrYes));
        QCOMPARE(seenTitle, QStringLiteral("Confirmation"));
        // Surplus captions never add buttons: only the two requested buttons exist.
        QCOMPARE(buttonCount, 2);
        QCOMPARE(seenYes, yesText);
        if (noText != QLatin1String("<stock>"))
            QCOMPARE(seenNo, noText);
        else
            QVERIFY(seenNo != QLatin1String("Ja") && !seenNo.isEmpty());
    }

    void buttonsDialogRefusals_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("No") << false;
        QTest::newRow("Escape") << true;
    }
    // Both clicking No and pressing Escape must count as a refusal, so confirmYesNo returns false
    // in either row.
    void buttonsDialogRefusals()
    {
        QFETCH(bool, escape);
        DialogAnswers watch([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(QMessageBox::No)->click();
        });
        QVERIFY(!confirmYesNo(QStringLiteral("Restart Application?")));
    }

    // Answering No to the reset question must leave the settings file untouched.
    void resetAnsweredNoChangesNothing()
    {
        writeSettings("ShowIcons=ON\r\n");
        TAppForm form;
        dialogs::setNextAnswer(QMessageBox::No);
        form.ResettoDefaults1->trigger();
        // Exactly one dialog is asked, which is the confirmation.
        QCOMPARE(dialogs::takeAnswered().size(), 1);
        QCOMPARE(stored(QStringLiteral("ShowIcons")), QStringLiteral("ON"));
    }

    void resetAnsweredYesDeletesSettingsAndRestarts()
    {
        // A Yes answer must delete the settings file and start a new instance.
        writeSettings("ShowIcons=ON\r\nLastFolder=/tmp\r\n");
        QTemporaryDir markerDir;
        const QString marker = markerDir.filePath(QStringLiteral("restarted"));
        // Starting a new instance is redirected to "touch <marker>", so the restart shows up as a
        // file instead of a second program. The command is cleared right after so that later tests
        // do not inherit it.
        platform::setNewInstanceCommand(QStringLiteral("touch"), {marker});
        {
            TAppForm form;
            dialogs::setNextAnswer(QMessageBox::Yes);
            form.ResettoDefaults1->trigger();
            QCOMPARE(dialogs::takeAnswered().size(), 1);
        }
        platform::setNewInstanceCommand({});
        QVERIFY(!QFile::exists(settingsPath()));
        // The new process is started without waiting, so its marker is polled for.
        QTRY_VERIFY(QFile::exists(marker)); // the new instance was started
        // The new instance starts with every default.
        TAppForm fresh;
        QVERIFY(!fresh.CheckBox4->isChecked());
        QCOMPARE(fresh.SearchFolder, platform::desktopFolder());
    }

    // A FIFO named settings.ini would hold the start until some writer came: it is not read, the
    // window starts with every default, and the FIFO is left as it is.
    void fifoSettingsFileStartsWithDefaults()
    {
        // The FIFO takes the place of settings.ini. init() removes it for the next test.
        QVERIFY(::mkfifo(QFile::encodeName(settingsPath()).constData(), 0600) == 0);
        {
            TAppForm form;
            QVERIFY(form.CheckBox3->isChecked());
            QVERIFY(!form.CheckBox4->isChecked());
            QCOMPARE(form.SearchFolder, platform::desktopFolder());
        }
        struct stat info { };
        // lstat does not follow links, so this confirms that the path is still a FIFO and has not
        // been replaced by a regular file.
        QVERIFY(::lstat(QFile::encodeName(settingsPath()).constData(), &info) == 0);
        QVERIFY(S_ISFIFO(info.st_mode));
    }

    // When the start cannot finish (the version block cannot be read) there is no settings object:
    // the handlers that store a setting still do their work without storing it, and Reset to
    // Defaults removes no settings.ini of the working folder.
    void noSettingsObject()
    {
        // A stray settings.ini is placed in a temporary working folder. If any handler fell back
        // to a path relative to the current folder, it would touch this file.
        QTemporaryDir work;
        const QString strayPath = work.filePath(QStringLiteral("settings.ini"));
        {
            QFile stray(strayPath);
            QVERIFY(stray.open(QIODevice::WriteOnly));
            stray.write("[Settings]\r\nShowIcons=ON\r\n");
        }
        const QString previousFolder = QDir::currentPath();
        // The working folder is switched to the temporary one and restored after the form is gone.
        QVERIFY(QDir::setCurrent(work.path()));
        QTemporaryDir markerDir;
        const QString marker = markerDir.filePath(QStringLiteral("restarted"));
        platform::setNewInstanceCommand(QStringLiteral("touch"), {marker});
        {
            TAppForm form;
            // Dropping the settings object and clearing its folder puts the form in the state it
            // has when start-up could not finish.
            form.appState().SettingsIni.reset();
            form.appState().SettingsFolder.clear();
            form.AddMyFolder(QStringLiteral("/tmp/"));
            // AddMyFolder drops the trailing slash: "/tmp/" is shown as "/tmp".
            QCOMPARE(form.Label3->text(), QStringLiteral("/tmp"));
            form.SetLanguageFile(QStringLiteral("German.lang.txt"));
            form.Edit1->trigger();
            auto *editor = form.findChild<TFormCustomFileTypes *>(); // closes itself for good
            QVERIFY(editor);
            editor->Memo1->setPlainText(QStringLiteral("ABC;def"));
            // Button1Click applies the edited text, which is lower-cased the same way as the
            // Custom setting: "ABC;def" becomes "abc;def".
            editor->Button1Click();
            QCOMPARE(form.CustomFileTypes, QStringLiteral("abc;def"));
            form.CheckBox4->click();
            // The watcher answers Yes to the reset confirmation so that the restart path runs.
            DialogAnswers watch(
                [](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Yes)->click(); });
            form.ResettoDefaults1->trigger();
        }
        platform::setNewInstanceCommand({});
        QVERIFY(QDir::setCurrent(previousFolder));
        QTRY_VERIFY(QFile::exists(marker)); // the restart still happens
        // The stray file survives the reset, and no settings.ini appears beside the executable.
        QVERIFY(QFile::exists(strayPath));
        QVERIFY(!QFile::exists(settingsPath())); // and nothing was written anywhere else
    }

    // runGuarded catches the exception and shows its what() text in the standard error box, named
    // "ErrorBox".
    void errorBoxForEscapedExceptions()
    {
        TAppForm form;
        dialogs::setNextAnswer(QMessageBox::Ok);
        runGuarded([] { throw std::runtime_error("Something broke"); });
        const QList<dialogs::Request> asked = dialogs::takeAnswered();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].name, QStringLiteral("ErrorBox"));
        QCOMPARE(asked[0].title, QStringLiteral("Orvendale")); // the application title, not the caption
        QCOMPARE(asked[0].text, QStringLiteral("Something broke"));
        QCOMPARE(asked[0].icon, QMessageBox::Critical);
    }

    // The result is x * screenDpi / designDpi, rounded half away from zero. For example, 50 * 144
    // / 96 gives 75. 3 * 144 / 96 = 4.5 gives 5, and -4.5 gives -5.
    void scaleDimension_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("screenDpi");
        QTest::addColumn<int>("designDpi");
        QTest::addColumn<int>("expected");
        QTest::newRow("unscaled") << 50 << 96 << 96 << 50;
        QTest::newRow("150 percent") << 50 << 144 << 96 << 75;
        QTest::newRow("half rounds away from zero") << 3 << 144 << 96 << 5;
        QTest::newRow("negative half") << -3 << 144 << 96 << -5;
        // 2000000000 * 96 does not fit in a 32-bit int. The expected unchanged value needs the
        // product to be formed in a wider type.
        QTest::newRow("large product") << 2000000000 << 96 << 96 << 2000000000;
    }
    void scaleDimension()
    {
        QFETCH(int, x);
        QFETCH(int, screenDpi);
        QFETCH(int, designDpi);
        QFETCH(int, expected);
        QCOMPARE(ScaleDimension(x, screenDpi, designDpi), expected);
    }

    // The path is the product name lower-cased with blanks turned into hyphens, between "/help/"
    // and a trailing slash. Only scheme and path are compared, not the host.
    void onlineHelpAddress_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "Orvendale"
                               << "/help/orvendale/";
        QTest::newRow("blanks and capitals") << "My Document Finder"
                                             << "/help/my-document-finder/";
    }
    void onlineHelpAddress()
    {
        QFETCH(QString, product);
        QFETCH(QString, path);
        const QUrl url(TAppForm::onlineHelpUrl(product));
        QCOMPARE(url.scheme(), QStringLiteral("http"));
        QCOMPARE(url.path(), path);
    }
};

ORVENDALE_TEST_MAIN(TestAppForm)
#include "tst_appform.moc"
