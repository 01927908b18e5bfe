/*
 * Tests the update check end to end through the main window, TAppForm. Each test points the
 * program at either a real local web service (OnlineService, whose check count and stored rows can
 * be queried) or a scripted TestHttpServer, then creates the window and waits until its check is
 * done. It then looks at the store, the requests made, the TNewVer notice and any message box,
 * which DialogAnswers watches. Links for http, https and, in one test, file go to UrlCatcher, so
 * they are recorded instead of opened. The program's default store is removed before each test.
 */
#include "testenv.h"
#include "dialoganswers.h"
#include "onlineservice.h"
#include "testhttpserver.h"

#include "online/checker.h"
#include "online/newversion.h"
#include "online/onlineconfig.h"
#include "online/updatecheck.h"
#include "online/updatestore.h"
#include "shell/appform.h"
#include "common/inifile.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QtTest>
#include <memory>

namespace {

// Upper bound for a check to finish; only a check that hangs reaches it.
constexpr int kCheckTimeoutMs = 45000;

// Today's date in the short form the store keeps, so it compares equal to the stored date.
QString today()
{
    return online::shortDateText(QDate::currentDate());
}

// The same five-line layout as the service's answer, as bytes for TestHttpServer, with an optional
// sixth line such as an <important> tag. A null sixth adds nothing, while an empty but non-null
// one would add an empty line.
QByteArray answer(const QByteArray &version, const QByteArray &url, const QByteArray &result,
                  const QByteArray &sixth = QByteArray())
{
    QByteArray text = "<version>" + version + "</version>\r\n<url>" + url
                      + "</url>\r\n<released></released>\r\n<result>" + result + "</result>\r\n<checked></checked>\r\n";
    if (!sixth.isNull())
        text += sixth + "\r\n";
    return text;
}

} // namespace

// Catches the addresses handed to the desktop, so that no browser is started.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL handed to the desktop while the handlers are set, in order.
    QList<QUrl> opened;
public slots:
    // setUrlHandler calls the slot by the name "open" with a QUrl, so it must stay a slot with
    // this signature.
    void open(const QUrl &url) { opened.append(url); }
};

class TestUpdateNotice : public QObject {
    Q_OBJECT

private:
    // The real web service, started once in initTestCase for all tests.
    std::unique_ptr<OnlineService> m_service;
    // Scripted server whose answer, delay and request list init() resets before each test.
    std::unique_ptr<TestHttpServer> m_fake;
    // Receives the URL handlers set in initTestCase, which cleanupTestCase unsets.
    UrlCatcher m_urls;

    // The store of the program this test is (its version block names ZELMORA and Orvendale).
    static QString storePath()
    {
        return UpdateStore::defaultPath(QStringLiteral("ZELMORA"), QStringLiteral("Orvendale"));
    }
    static IniFile store() { return IniFile(storePath()); }
    // Writes all three keys, the date included even when it is null.
    static void writeStore(const QString &date, int count, int show)
    {
        IniFile ini = store();
        ini.writeString(UpdateStore::Section, UpdateStore::LastUpdateCheckKey, date);
        ini.writeInteger(UpdateStore::Section, UpdateStore::LastUpdateCheckCountKey, count);
        ini.writeInteger(UpdateStore::Section, UpdateStore::ShowUpdateKey, show);
    }
    static QString storedDate()
    {
        return store().readString(UpdateStore::Section, UpdateStore::LastUpdateCheckKey, QStringLiteral("<none>"));
    }
    static int storedCount()
    {
        return store().readInteger(UpdateStore::Section, UpdateStore::LastUpdateCheckCountKey, -1);
    }
    // -1 means the key is absent.
    static int storedShow() { return store().readInteger(UpdateStore::Section, UpdateStore::ShowUpdateKey, -1); }

    // Creates the main window against the given service and waits until its check has finished
    // and the main window has acted on it.
    std::unique_ptr<TAppForm> runCheck(const QString &host)
    {
        // The host is set before the window exists, so the window's check goes to that host.
        online::setServiceHost(host);
        auto form = std::make_unique<TAppForm>();
        form->show();
        // The menu item is disabled while a check runs and enabled once the window has handled the
        // result. On timeout nullptr is returned, so QVERIFY(form) fails instead of testing a
        // window in the middle of its check.
        if (!QTest::qWaitFor([&] { return form->UpdateNotifications1->isEnabled(); }, kCheckTimeoutMs))
            return nullptr;
        return form;
    }
    // The notice is looked up as a child of the window; none is found when no notice was made.
    static TNewVer *noticeOf(TAppForm *form) { return form->findChild<TNewVer *>(); }
    // Shown and done growing: its size is fixed again, at the size it grew to.
    static bool fullyGrown(const TNewVer *notice)
    {
        return notice->isVisible() && notice->minimumSize() == notice->maximumSize()
               && notice->size() == notice->minimumSize();
    }

private slots:
    // The service must be running. From here on, every http and https link goes to m_urls.
    void initTestCase()
    {
        m_service = std::make_unique<OnlineService>();
        QVERIFY2(m_service->isRunning(), "the web service did not start");
        m_fake = std::make_unique<TestHttpServer>();
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_urls, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "open");
    }
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    // Gives the fake a plain OK answer with no delay, removes the store and forgets requests and
    // opened links, so each test starts with nothing counted.
    void init()
    {
        m_fake->setAnswer("OK");
        m_fake->setDelay(0);
        QFile::remove(storePath());
        m_fake->clearRequests();
        m_urls.opened.clear();
    }

    // The service announces a release; the running program is 1.6. Every answer here comes from the
    // plain-http attempt after the https attempt failed against the plain service, and it is used.
    void versionFromService_data()
    {
        QTest::addColumn<QString>("release");
        QTest::addColumn<bool>("notice");
        QTest::newRow("same version") << "1.6" << false;
        QTest::newRow("older version") << "1.5" << true;
        QTest::newRow("three parts") << "1.6.1" << true;
        // Read as one number, 2147483648 is past the signed 32-bit range, so no notice follows,
        // though the check is still counted.
        QTest::newRow("number over 32 bits") << "2147483648" << false;
    }
    void versionFromService()
    {
        QFETCH(QString, release);
        QFETCH(bool, notice);
        QVERIFY(m_service->setRelease(release, QStringLiteral("http://127.0.0.1:1/download")));
        const int checksBefore = m_service->checkCount();
        auto form = runCheck(m_service->host());
        QVERIFY(form);
        // The service counts the check in the background, so the count is polled.
        QTRY_COMPARE(m_service->checkCount(), checksBefore + 1); // the service commits in the background
        QCOMPARE(storedDate(), today());
        QCOMPARE(storedCount(), 1);
        QVERIFY(form->Checker);
        QCOMPARE(form->Checker->result().NewVersion, release);
        QCOMPARE(noticeOf(form.get()) != nullptr, notice);
        QVERIFY(form->UpdateNotifications1->isChecked());
        // TimerChecker is not left running once the check has finished.
        QVERIFY(!form->TimerChecker->isActive());
        // The service's latest stored row: the sent title must match the window's AppTitle, the
        // version is 1.6 and the locale is not empty.
        const auto sent = m_service->rows("SELECT appname, version, locale, guid FROM checks ORDER BY id DESC LIMIT 1");
        QCOMPARE(sent.value(0).value(0), form->appState().AppTitle);
        QCOMPARE(sent.value(0).value(1), QStringLiteral("1.6"));
        QVERIFY(!sent.value(0).value(2).isEmpty());
    }

    // A word as version is counted in the store but gives no notice.
    void wordAsVersionUpdatesStoreOnly()
    {
        m_fake->setAnswer(answer("beta", "", "1"));
        auto form = runCheck(m_fake->host());
        QVERIFY(form);
        QCOMPARE(m_fake->requests().size(), 1);
        QCOMPARE(storedCount(), 1);
        QCOMPARE(storedDate(), today());
        QVERIFY(!noticeOf(form.get()));
    }

    // Five answers already counted today: the window asks nothing at all.
    void sixthStartOfADayAsksNothing()
    {
        QVERIFY(m_service->setRelease(QStringLiteral("1.7")));
        writeStore(today(), 5, 1);
        const int checksBefore = m_service->checkCount();
        auto form = runCheck(m_service->host());
        QVERIFY(form);
        QTest::qWait(500); // room for a check the service would still be committing
        QCOMPARE(m_service->checkCount(), checksBefore);
        QCOMPARE(storedCount(), 5);
        QVERIFY(!noticeOf(form.get()));
    }

    // With show 0 stored, no check reaches the service and the menu item starts unchecked.
    // Triggering it writes show 1, and triggering it again writes 0.
    void notificationsOff()
    {
        QVERIFY(m_service->setRelease(QStringLiteral("1.7")));
        writeStore(QString(), 0, 0);
        const int checksBefore = m_service->checkCount();
        auto form = runCheck(m_service->host());
        QVERIFY(form);
        QTest::qWait(500); // room for a check the service would still be committing
        QCOMPARE(m_service->checkCount(), checksBefore);
        QVERIFY(!form->UpdateNotifications1->isChecked());
        QVERIFY(!noticeOf(form.get()));

        // The menu item turns them on again for later runs, and off once more.
        form->UpdateNotifications1->trigger();
        QVERIFY(form->UpdateNotifications1->isChecked());
        QCOMPARE(storedShow(), 1);
        form->UpdateNotifications1->trigger();
        QVERIFY(!form->UpdateNotifications1->isChecked());
        QCOMPARE(storedShow(), 0);
    }

    // Show 2 asks and counts, and the menu item shows checked, but no notice appears.
    void showTwoAsksButNeverNotifies()
    {
        QVERIFY(m_service->setRelease(QStringLiteral("1.7")));
        writeStore(QString(), 0, 2);
        const int checksBefore = m_service->checkCount();
        auto form = runCheck(m_service->host());
        QVERIFY(form);
        QTRY_COMPARE(m_service->checkCount(), checksBefore + 1); // the service commits in the background
        QCOMPARE(storedCount(), 1);
        QVERIFY(form->UpdateNotifications1->isChecked());
        QVERIFY(!noticeOf(form.get()));
    }

    // Answers the service never gives: nothing reaches the store and no notice appears.
    void unusableAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Each body is unusable: an ERROR first line, three lines, a fourth line that is not a
        // valid result, or an HTTP 500 status carrying an otherwise good body.
        QTest::newRow("ERROR") << QByteArray("ERROR no such product\r\n") + answer("1.7", "", "1") << 200;
        QTest::newRow("three lines") << QByteArray("<version>1.7</version>\r\n<url></url>\r\n<result>1</result>\r\n")
                                     << 200;
        QTest::newRow("fourth line not a result") << answer("1.7", "", "yes") << 200;
        QTest::newRow("fourth line result 2") << answer("1.7", "", "2") << 200;
        QTest::newRow("http error status") << answer("1.7", "", "1") << 500;
    }
    void unusableAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        m_fake->setAnswer(body, status);
        auto form = runCheck(m_fake->host());
        QVERIFY(form);
        QCOMPARE(m_fake->requests().size(), 1);
        // The store may be missing or may exist without a date; either way nothing was counted.
        QVERIFY(!QFile::exists(storePath()) || storedDate() == QStringLiteral("<none>"));
        QVERIFY(!noticeOf(form.get()));
        QVERIFY(form->UpdateNotifications1->isChecked());
    }

    // A blank important line opens no box, yet the answer is still counted.
    void blankImportantTextShowsNoBox()
    {
        DialogAnswers watch;
        m_fake->setAnswer(answer("1.6", "", "0", "<important>   </important>"));
        auto form = runCheck(m_fake->host());
        QVERIFY(form);
        QCOMPARE(storedCount(), 1);
        QVERIFY(watch.seen.isEmpty());
    }

    void importantTextWaitsForTheUser()
    {
        // LeaveUnansweredOpen keeps the box open, so the check's worker keeps waiting until the
        // test clicks a button.
        DialogAnswers watch({}, DialogAnswers::LeaveUnansweredOpen);
        m_fake->setAnswer(answer("1.7", "", "1", "<important>Security fix, please update</important>"));
        online::setServiceHost(m_fake->host());
        TAppForm form;
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(watch.last && watch.last->objectName() == QStringLiteral("ImportantBox"),
                                 kCheckTimeoutMs);
        auto *box = qobject_cast<QMessageBox *>(watch.last.data());
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Security fix, please update"));
        QCOMPARE(box->windowTitle(), QStringLiteral("IMPORTANT"));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        // The worker waits for the box; the main window goes on meanwhile.
        QTest::qWait(1500);
        QVERIFY(!form.Checker->CheckerFinished());
        QVERIFY(!form.UpdateNotifications1->isEnabled());
        QVERIFY(form.isEnabled());
        // Any button closes the box; the check then finishes and the notice for 1.7 appears.
        box->buttons().first()->click();
        QTRY_VERIFY_WITH_TIMEOUT(form.UpdateNotifications1->isEnabled(), kCheckTimeoutMs);
        QVERIFY(noticeOf(&form));
    }

    void importantMarkupShownAsText()
    {
        // The notice comes over the network: a link or markup in it is shown as text, never opened.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
        DialogAnswers watch({}, DialogAnswers::LeaveUnansweredOpen);
        const QByteArray notice
            = "Read <a href=\"file:///etc/passwd\">this</a> <b>now</b> &amp; <img src=\"file:///x\">";
        m_fake->setAnswer(answer("1.7", "", "1", "<important>" + notice + "</important>"));
        online::setServiceHost(m_fake->host());
        TAppForm form;
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(watch.last && watch.last->objectName() == QStringLiteral("ImportantBox"),
                                 kCheckTimeoutMs);
        auto *box = qobject_cast<QMessageBox *>(watch.last.data());
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), QString::fromUtf8(notice));
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // Clicks the label's middle, then the spot just past "Read th", where the linked word
        // would sit if the markup were rendered.
        QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
        QTest::mouseClick(
            label, Qt::LeftButton, {},
            QPoint(label->fontMetrics().horizontalAdvance(QStringLiteral("Read th")), label->height() / 2));
        box->buttons().first()->click();
        QTRY_VERIFY_WITH_TIMEOUT(form.UpdateNotifications1->isEnabled(), kCheckTimeoutMs);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // Checked after the file handler is unset; nothing was opened by either click.
        QVERIFY(m_urls.opened.isEmpty());
    }

    void longImportantText_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("shown"); // -1: no valid answer, nothing shown
        // A short text is shown whole and 10,000 characters are cut to 2001. An answer over 64 KiB
        // is not a valid answer, so it gives no box and no notice.
        QTest::newRow("a sentence") << 200 << 200;
        QTest::newRow("10,000 characters, cut") << 10000 << 2001;
        QTest::newRow("answer over 64 KiB") << 70000 << -1;
    }
    void longImportantText()
    {
        QFETCH(int, length);
        QFETCH(int, shown);
        DialogAnswers watch;
        m_fake->setAnswer(answer("1.7", "", "1", "<important>" + QByteArray(length, 'w') + "</important>"));
        auto form = runCheck(m_fake->host());
        QVERIFY(form);
        QList<SeenDialog> important;
        // Only boxes named ImportantBox count here; other dialogs may have been seen.
        for (const SeenDialog &box : watch.seen) {
            if (box.name == QStringLiteral("ImportantBox"))
                important.append(box);
        }
        if (shown < 0) {
            QVERIFY(important.isEmpty());
            QVERIFY(!noticeOf(form.get()));
            return;
        }
        QCOMPARE(important.size(), 1);
        QCOMPARE(important.first().text.size(), shown);
        QVERIFY(important.first().text.startsWith(QStringLiteral("wwww")));
    }

    void noticeLinkOpensPage_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QString>("opened");
        // A given web address is opened as sent; an empty URL or a file: address opens the home
        // page instead.
        QTest::newRow("download page") << QByteArray("https://127.0.0.1:1/download/")
                                       << "https://127.0.0.1:1/download/";
        QTest::newRow("no page given") << QByteArray("") << online::homePageUrl();
        QTest::newRow("not a web address") << QByteArray("file:///etc/passwd") << online::homePageUrl();
    }
    void noticeLinkOpensPage()
    {
        QFETCH(QByteArray, url);
        QFETCH(QString, opened);
        m_fake->setAnswer(answer("1.7", url, "1"));
        auto form = runCheck(m_fake->host());
        QVERIFY(form);
        TNewVer *newVer = noticeOf(form.get());
        QVERIFY(newVer);
        QTRY_VERIFY(newVer->isVisible());
        QCOMPARE(newVer->Label2->text(), QStringLiteral("Click to download Orvendale 1.7"));
        // The notice grows out of a single point: a click lands on the link once it has its full size
        // (the growing fixes it when done), as a user's would; before, the link has no area to click.
        QTRY_VERIFY(fullyGrown(newVer));
        QVERIFY(!newVer->Label2->rect().isEmpty());
        // Clicking the link opens the page through m_urls and hides the notice.
        QTest::mouseClick(newVer->Label2, Qt::LeftButton);
        QCOMPARE(m_urls.opened, QList<QUrl>{QUrl(opened)});
        QVERIFY(!newVer->isVisible());
    }

    void noticeClosesItself()
    {
        m_fake->setAnswer(answer("1.7", "", "1"));
        auto form = runCheck(m_fake->host());
        QVERIFY(form);
        TNewVer *newVer = noticeOf(form.get());
        QVERIFY(newVer);
        // NoticeTicksLeft counts down while the notice is shown, and at 0 the notice hides without
        // opening anything. The count starts above 3, is cut to 3, and the 20-second wait bounds
        // those ticks.
        QVERIFY(newVer->NoticeTicksLeft > 3);
        newVer->NoticeTicksLeft = 3; // the notice's countdown, shortened
        QTRY_VERIFY(newVer->isVisible());
        QVERIFY(newVer->NoticeTicksLeft > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!newVer->isVisible(), 20000);
        QCOMPARE(newVer->NoticeTicksLeft, 0);
        QVERIFY(m_urls.opened.isEmpty());
    }

    // Closing the window while its check still waits for the service (or for the user to close the
    // service's notice text) ends the window at once: the check is cancelled and waited for, its
    // request given up, and nothing is counted.
    void closingTheWindowCancelsAWaitingCheck_data()
    {
        QTest::addColumn<bool>("noticeOpen");
        QTest::newRow("server never answers") << false;
        QTest::newRow("notice text open") << true;
    }
    void closingTheWindowCancelsAWaitingCheck()
    {
        QFETCH(bool, noticeOpen);
        // The box is left open, so in that row the check stays waiting for the user.
        DialogAnswers watch({}, DialogAnswers::LeaveUnansweredOpen);
        m_fake->setAnswer(answer("1.7", "", "1", "<important>Security fix, please update</important>"));
        if (!noticeOpen)
            m_fake->setDelay(10 * 60 * 1000); // longer than any run
        online::setServiceHost(m_fake->host());
        auto form = std::make_unique<TAppForm>();
        form->show();
        if (noticeOpen)
            QTRY_VERIFY_WITH_TIMEOUT(watch.last && watch.last->objectName() == QStringLiteral("ImportantBox"),
                                     kCheckTimeoutMs);
        else
            QTRY_COMPARE_WITH_TIMEOUT(m_fake->requests().size(), 1, kCheckTimeoutMs);
        // QPointer clears itself once the checker is destroyed, so it shows whether destroying the
        // window took the checker with it.
        QPointer<TChecker> checker = form->Checker;
        QVERIFY(checker);
        QVERIFY(!checker->CheckerFinished());
        QVERIFY(!form->UpdateNotifications1->isEnabled());

        form->close();
        form.reset(); // returns once the check's worker has ended
        QVERIFY(!checker);
        if (!noticeOpen) {
            QTRY_COMPARE_WITH_TIMEOUT(m_fake->requestsGivenUp(), 1, kCheckTimeoutMs);
            // The request was given up, so nothing was counted in the store.
            QVERIFY(!QFile::exists(storePath()) || storedDate() == QStringLiteral("<none>"));
        }
        QCOMPARE(m_fake->requests().size(), 1);
        if (watch.last)
            DialogAnswers::close(watch.last); // the box stays for the user: the test closes it
    }
};

ORVENDALE_TEST_MAIN(TestUpdateNotice)
#include "tst_updatenotice.moc"
