/*
 * Tests the feedback window: the e-mail check, the composed feedback text and the test of the
 * service's answer on their own, then the whole window from click to stored row. A send goes
 * either to a running OnlineService, whose stored rows are compared, or to TestHttpServer, which
 * records the fields of each request and answers with a chosen text after an optional delay; each
 * test calls online::setServiceHost with the host it wants before building its window. send fills
 * the window as a user would and returns every dialog that DialogAnswers saw while Send ran. init
 * restores English, the OnlineService host and the OK answer before each test, so German loaded by
 * one row does not carry over to the next.
 */
#include "testenv.h"
#include "dialoganswers.h"
#include "onlineservice.h"
#include "testhttpserver.h"

#include "localization/catalogue.h"
#include "online/emailcheck.h"
#include "online/feedbackform.h"
#include "online/feedbacktext.h"
#include "online/onlineconfig.h"
#include "common/appstate.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>
#include <memory>

class TestFeedback : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<OnlineService> m_service;
    std::unique_ptr<TestHttpServer> m_fake;
    // Folder for language files; its subfolder "none" does not exist, and init loads from there to
    // get no translation.
    QTemporaryDir m_languages;
    // The title, product name and version set once in initTestCase; the window title and the
    // request fields come from them.
    AppState m_state;
    Catalogue m_catalogue;

    // Fills the window as the user would and presses Send; the boxes that appear are recorded.
    static QList<SeenDialog> send(TFeedbackForm &form, const QString &message, const QString &email = QString(),
                                  int choice = 0)
    {
        // Created before any click, so every dialog shown while Send runs is recorded.
        DialogAnswers watch;
        // A choice of 1 clicks the like panel, 2 clicks the dislike image, and 0 leaves both
        // unselected.
        if (choice == 1)
            QTest::mouseClick(form.Panel4, Qt::LeftButton);
        if (choice == 2)
            QTest::mouseClick(form.Image2, Qt::LeftButton);
        form.Memo1->setPlainText(message);
        form.Edit1->setText(email);
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        return watch.seen;
    }
    void loadGerman(const QString &folder)
    {
        QFile file(folder + QStringLiteral("/Deutsch.lang.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each {English} text is followed by its translation, with lines ending in CR LF; the
        // literal is split after \xBC because a following c would otherwise be read as part of the
        // hex escape.
        file.write("{I like it!}Gef\xC3\xA4llt mir!\r\n{I dislike it!}Gef\xC3\xA4llt mir nicht!\r\n{Send}Senden\r\n"
                   "{feedback}R\xC3\xBC"
                   "ckmeldung\r\n");
        file.close();
        m_catalogue.LoadLanguage(QStringLiteral("Deutsch.lang.txt"), folder, 1031);
    }

private slots:
    void initTestCase()
    {
        // The stored row and the request fields carry these exact values, and fieldsInOrder checks
        // appname and version against them.
        m_state.AppTitle = QStringLiteral("ZELMORA - Orvendale");
        m_state.AppProductName = QStringLiteral("Orvendale");
        m_state.AppVersion = QStringLiteral("1.6");
        m_service = std::make_unique<OnlineService>();
        QVERIFY2(m_service->isRunning(), "the web service did not start");
        m_fake = std::make_unique<TestHttpServer>();
    }
    void init()
    {
        // A missing folder and no file name load no translation, which undoes loadGerman from an
        // earlier row.
        m_catalogue.LoadLanguage(QString(), m_languages.path() + QStringLiteral("/none"), 1033); // English
        online::setServiceHost(m_service->host());
        m_fake->clearRequests();
        // Each test starts with TestHttpServer answering OK and holding no recorded requests.
        m_fake->setAnswer("OK");
    }

    void emailAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("usual") << "name@example.com" << true;
        QTest::newRow("plus and dots in the name") << "first.last+tag@example.com" << true;
        QTest::newRow("several dots in the domain") << "user@mail.example.co.uk" << true;
        QTest::newRow("hyphens in the domain") << "a_b-c@my-host.example-x.org" << true;
        QTest::newRow("digits at the end") << "user@example.c0m1" << true;
        // Consecutive dots after the first one are accepted, while a leading or trailing dot in
        // the domain is not.
        QTest::newRow("two dots in a row after the first") << "user@example.co..uk" << true;
        QTest::newRow("no at sign") << "name.example.com" << false;
        QTest::newRow("domain without a dot") << "name@example" << false;
        QTest::newRow("domain starting with a dot") << "name@.example.com" << false;
        QTest::newRow("trailing dot") << "name@example.com." << false;
        QTest::newRow("trailing hyphen") << "name@example.com-" << false;
        QTest::newRow("underscore after the at sign") << "name@ex_ample.com" << false;
        QTest::newRow("space in the name") << "na me@example.com" << false;
        QTest::newRow("space before") << " name@example.com" << false;
        QTest::newRow("non-ASCII letter") << QStringLiteral("n\u00E4me@example.com") << false;
        QTest::newRow("non-ASCII domain") << QStringLiteral("name@b\u00FCcher.de") << false;
        QTest::newRow("two at signs") << "a@b@example.com" << false;
        QTest::newRow("comma is no range end") << "a@b.c,d" << false;
        QTest::newRow("empty") << "" << false;
        // A NUL after an otherwise valid address must fail, so the check covers the whole string
        // and does not stop at the NUL.
        QTest::newRow("embedded NUL") << QStringLiteral("a@b.c") + QChar(0) + QStringLiteral("x") << false;
    }
    void emailAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(IsValidEmail(address), valid);
    }

    void feedbackText_data()
    {
        QTest::addColumn<bool>("like");
        QTest::addColumn<bool>("dislike");
        QTest::addColumn<QString>("likeCaption");
        QTest::addColumn<QString>("dislikeCaption");
        QTest::addColumn<QString>("expected");
        QTest::newRow("like, English") << true << false << "I like it!"
                                       << "I dislike it!"
                                       << "I like it!\rWord";
        QTest::newRow("dislike, translated") << false << true << "Mag ich"
                                             << "Mag ich nicht"
                                             << "I dislike it! (Mag ich nicht)\rWord";
        QTest::newRow("neither") << false << false << "Mag ich"
                                 << "Mag ich nicht"
                                 << "Word";
    }
    void feedbackText()
    {
        QFETCH(bool, like);
        QFETCH(bool, dislike);
        QFETCH(QString, likeCaption);
        QFETCH(QString, dislikeCaption);
        QFETCH(QString, expected);
        const QString likeText = feedback::choiceText(feedback::LikeText, likeCaption);
        const QString dislikeText = feedback::choiceText(feedback::DislikeText, dislikeCaption);
        QCOMPARE(feedback::composeFeedback(like, dislike, likeText, dislikeText, QStringLiteral("Word")), expected);
    }

    void answers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("OK") << "OK" << true;
        // Blanks and line breaks around OK are allowed; anything else, including a change in
        // letter case, is refused.
        QTest::newRow("OK and a line break") << "OK\r\n" << true;
        QTest::newRow("blanks around") << " \tOK \n" << true;
        QTest::newRow("lower case") << "ok" << false;
        QTest::newRow("full stop") << "OK." << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("error page") << "<html>404</html>" << false;
    }
    void answers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, accepted);
        QCOMPARE(feedback::answerAccepted(answer), accepted);
    }

    void windowTextsAndLimits()
    {
        TFeedbackForm form(m_state, m_catalogue);
        // The title joins the product name with the translated word "feedback".
        QCOMPARE(form.windowTitle(), QStringLiteral("Orvendale feedback"));
        QCOMPARE(form.Panel4->caption(), QStringLiteral("I like it!"));
        QCOMPARE(form.Panel5->caption(), QStringLiteral("I dislike it!"));
        QCOMPARE(form.BitBtn1->text(), QStringLiteral("Send"));
        QVERIFY(!form.BitBtn1->isDefault() && !form.BitBtn1->autoDefault());
        // The address box takes at most 100 characters.
        QCOMPARE(form.Edit1->maxLength(), 100);
        QCOMPARE(form.size(), QSize(525, 326));
        form.show();
        form.Memo1->setFocus();
        // After 9998 letters a, only "bc" of "bcdef" fits, so the memo stops at 10000 characters
        // and ends in "abc".
        form.Memo1->insertPlainText(QString(9998, QLatin1Char('a')));
        form.Memo1->insertPlainText(QStringLiteral("bcdef"));
        QCOMPARE(form.Memo1->toPlainText().size(), 10000);
        QVERIFY(form.Memo1->toPlainText().endsWith(QStringLiteral("abc")));
    }

    void choiceToggles()
    {
        TFeedbackForm form(m_state, m_catalogue);
        form.show();
        QVERIFY(!form.Panel4->isSelected() && !form.Panel5->isSelected());
        // Clicking the image selects its panel just as clicking the panel itself does.
        QTest::mouseClick(form.Image1, Qt::LeftButton);
        QVERIFY(form.Panel4->isSelected() && !form.Panel5->isSelected());
        QTest::mouseClick(form.Panel5, Qt::LeftButton);
        QVERIFY(!form.Panel4->isSelected() && form.Panel5->isSelected());
        // A second click on the selected panel keeps it selected, so the choice can switch but
        // never clear.
        QTest::mouseClick(form.Panel5, Qt::LeftButton);
        QVERIFY(!form.Panel4->isSelected() && form.Panel5->isSelected());
        // The selected panel looks pressed in, and the other looks raised.
        QCOMPARE(form.Panel5->frameShadow(), QFrame::Sunken);
        QCOMPARE(form.Panel4->frameShadow(), QFrame::Raised);
    }

    void escapeCloses_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("memo") << "Memo1";
        QTest::newRow("e-mail box") << "Edit1";
        QTest::newRow("send button") << "BitBtn1";
    }
    void escapeCloses()
    {
        QFETCH(QString, control);
        TFeedbackForm form(m_state, m_catalogue);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *widget = form.findChild<QWidget *>(control);
        widget->setFocus();
        // Text that has not been sent does not stop Esc from closing the window.
        form.Memo1->setPlainText(QStringLiteral("unsent"));
        QTest::keyClick(widget, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
        QCOMPARE(m_fake->requests().size(), 0);
    }

    void emptyMessageSendsNothing()
    {
        online::setServiceHost(m_fake->host());
        TFeedbackForm form(m_state, m_catalogue);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        // Focus starts in the address box, so the focus check below shows that Send moved it to
        // the memo.
        form.Edit1->setFocus();
        // A message made only of blanks and line breaks counts as empty, so no box appears and no
        // request is made.
        const QList<SeenDialog> boxes = send(form, QStringLiteral("  \r\n \n\t "), QStringLiteral("a@b.cd"), 1);
        QVERIFY(boxes.isEmpty());
        QCOMPARE(m_fake->requests().size(), 0);
        QCOMPARE(QApplication::focusWidget(), form.Memo1);
        QVERIFY(form.isVisible());
    }

    void invalidAddressSendsNothing()
    {
        online::setServiceHost(m_fake->host());
        TFeedbackForm form(m_state, m_catalogue);
        form.show();
        // name@example has no dot in its domain, so the address is refused before any request is
        // made.
        const QList<SeenDialog> boxes = send(form, QStringLiteral("Nice"), QStringLiteral("name@example"));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Invalid e-mail address!"));
        QCOMPARE(boxes[0].title, QStringLiteral("Failure"));
        QCOMPARE(boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(m_fake->requests().size(), 0);
        QVERIFY(form.isVisible());
    }

    // End to end against the service: the stored text and address are exactly what was sent.
    void storedByTheService_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("german");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("storedText");
        QTest::addColumn<QString>("storedEmail");
        QTest::newRow("like, English, no address") << 1 << false << "Great"
                                                   << ""
                                                   << "I like it!\rGreat" << QString();
        // The message and the address are trimmed at both ends, while the line break inside the
        // message stays as typed.
        QTest::newRow("dislike, English, trimmed address") << 2 << false << "  Too slow\non big trees \n"
                                                           << "  me+x@mail.example.org "
                                                           << "I dislike it!\rToo slow\non big trees"
                                                           << "me+x@mail.example.org";
        QTest::newRow("like, translated") << 1 << true << "Prima"
                                          << "" << QStringLiteral("I like it! (Gef\u00E4llt mir!)\rPrima") << QString();
        QTest::newRow("dislike, translated")
            << 2 << true << "Schlecht"
            << "" << QStringLiteral("I dislike it! (Gef\u00E4llt mir nicht!)\rSchlecht") << QString();
        // With no choice the message is sent alone, and the ü comes back unchanged from the
        // service.
        QTest::newRow("no choice") << 0 << false << QStringLiteral("Just text \u00FC") << ""
                                   << QStringLiteral("Just text \u00FC") << QString();
    }
    void storedByTheService()
    {
        QFETCH(int, choice);
        QFETCH(bool, german);
        QFETCH(QString, message);
        QFETCH(QString, email);
        QFETCH(QString, storedText);
        QFETCH(QString, storedEmail);
        if (german)
            loadGerman(m_languages.path());
        // The row count is taken first because the service keeps the rows stored by earlier rows
        // of this test.
        const qsizetype before = m_service->feedback().size();
        TFeedbackForm form(m_state, m_catalogue);
        form.show();
        const QList<SeenDialog> boxes = send(form, message, email, choice);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].name, QStringLiteral("SuccessBox"));
        QCOMPARE(boxes[0].title, QStringLiteral("Success"));
        QCOMPARE(boxes[0].text, QStringLiteral("Your feedback is received.\n\nThank you!"));
        QCOMPARE(boxes[0].icon, QMessageBox::Information);
        QVERIFY(!form.isVisible());
        const QList<QStringList> rows = m_service->feedback();
        QCOMPARE(rows.size(), before + 1);
        QCOMPARE(rows.last().value(0), storedText);
        QCOMPARE(rows.last().value(1), storedEmail);
    }

    void fieldsInOrder()
    {
        online::setServiceHost(m_fake->host());
        TFeedbackForm form(m_state, m_catalogue);
        form.show();
        send(form, QStringLiteral("Hello"), QString(), 1);
        QCOMPARE(m_fake->requests().size(), 1);
        // The fields come in a fixed order, cmd, appname, version and feedback, and email is added
        // as a fifth field only when an address is given.
        QCOMPARE(m_fake->requests()[0], (QStringList{"cmd=feedback", "appname=ZELMORA - Orvendale", "version=1.6",
                                                     "feedback=I like it!\rHello"}));
        m_fake->clearRequests();
        TFeedbackForm second(m_state, m_catalogue);
        second.show();
        send(second, QStringLiteral("Hello"), QStringLiteral(" a@b.cd "));
        // The address is trimmed before it is sent.
        QCOMPARE(m_fake->requests().value(0).value(4), QStringLiteral("email=a@b.cd"));
    }

    void answerDecides_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("success");
        QTest::newRow("OK and a line break") << QByteArray("OK\r\n") << true;
        QTest::newRow("lower case") << QByteArray("ok") << false;
        QTest::newRow("full stop") << QByteArray("OK.") << false;
        // Any answer other than OK with blanks around it counts as a failure, whatever it says.
        QTest::newRow("error text") << QByteArray("ERROR missing feedback\r\n") << false;
    }
    void answerDecides()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, success);
        online::setServiceHost(m_fake->host());
        m_fake->setAnswer(answer);
        TFeedbackForm form(m_state, m_catalogue);
        form.show();
        const QList<SeenDialog> boxes = send(form, QStringLiteral("Some text"), QStringLiteral("x@y.zz"), 2);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].name, success ? QStringLiteral("SuccessBox") : QStringLiteral("FailureBox"));
        QCOMPARE(form.isVisible(), !success);
        if (!success) {
            QCOMPARE(boxes[0].title, QStringLiteral("Failure"));
            QCOMPARE(boxes[0].text, QStringLiteral("Something went wrong. Your feedback could not be delivered.\n\n"
                                                   "Please try again later."));
            QCOMPARE(boxes[0].icon, QMessageBox::Critical);
            // Everything typed stays for another try.
            QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("Some text"));
            QCOMPARE(form.Edit1->text(), QStringLiteral("x@y.zz"));
            QVERIFY(form.Panel5->isSelected());
        }
    }

    // While the answer is awaited the window keeps running its events, shows the busy cursor and
    // drops the user's input.
    void busyWhileWaiting()
    {
        online::setServiceHost(m_fake->host());
        // TestHttpServer holds its answer for 600 ms, and the timer below fires at 200 ms, in the
        // middle of the wait.
        m_fake->setDelay(600);
        TFeedbackForm form(m_state, m_catalogue);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        bool ticked = false;
        Qt::CursorShape shape = Qt::ArrowCursor;
        // This runs only if events keep being processed while Send waits; it records the cursor
        // and tries a click and a key.
        QTimer::singleShot(200, &form, [&] {
            ticked = true;
            if (QApplication::overrideCursor())
                shape = QApplication::overrideCursor()->shape();
            QTest::mouseClick(form.Panel4, Qt::LeftButton);
            QTest::keyClick(form.Memo1, Qt::Key_X);
        });
        const QList<SeenDialog> boxes = send(form, QStringLiteral("Slow"));
        // The delay is reset so later tests get prompt answers.
        m_fake->setDelay(0);
        QVERIFY(ticked);
        QCOMPARE(shape, Qt::WaitCursor);
        QCOMPARE(boxes.value(0).name, QStringLiteral("SuccessBox"));
        QCOMPARE(m_fake->requests().value(0).value(3), QStringLiteral("feedback=Slow"));
        // The like click made during the wait was dropped.
        QVERIFY(!form.Panel4->isSelected());
        // The busy cursor is removed once the answer has been handled.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void unreachableServiceFails()
    {
        // Taking a free port from the system and then closing it leaves an address where
        // connections are refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close(); // nothing listens there any more
        online::setServiceHost(QStringLiteral("127.0.0.1:%1").arg(port));
        TFeedbackForm form(m_state, m_catalogue);
        form.show();
        const QList<SeenDialog> boxes = send(form, QStringLiteral("Anyone there?"));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].name, QStringLiteral("FailureBox"));
        QVERIFY(form.isVisible());
        // The busy cursor is removed on failure as well as on success.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }
};

ORVENDALE_TEST_MAIN(TestFeedback)
#include "tst_feedback.moc"
