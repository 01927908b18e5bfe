/*
 * Checks the notice that tells of a newer version, built as a TNewVer over a fresh main window for
 * each test. shownNotice waits for its first timer tick to show it and for the grow animation to
 * reach 320 pixels wide. The tests then read its window flags, texts and place, and drive it
 * through its timers, its countdown, its close button and mouse events. They also check which
 * download link it would open. The main window is made active first, so a test can tell whether
 * the notice took the focus from it.
 */
#include "testenv.h"

#include "online/newversion.h"
#include "online/onlineconfig.h"
#include "online/updatecheck.h"
#include "common/appstate.h"
#include "localization/catalogue.h"

#include <QFrame>
#include <QMainWindow>
#include <QScreen>
#include <QToolButton>
#include <QtTest>

class TestNewVersion : public QObject {
    Q_OBJECT

private:
    // Made, shown and made active in init, and deleted in cleanup, so each test starts with one
    // active main window.
    QMainWindow *m_main = nullptr;
    AppState m_state;
    Catalogue m_catalogue; // English
    // Set once in initTestCase to report version 1.7 as found; every notice in the test is built
    // from it.
    online::UpdateCheckResult m_found;

    // Returns nullptr if the notice is not visible at full width within 5 seconds, so each caller
    // checks the result with QVERIFY before using it.
    TNewVer *shownNotice()
    {
        auto *notice = new TNewVer(m_main, m_state, m_catalogue, m_found);
        notice->NoticeTicksLeft = 1000; // stays while the test looks at it
        // Shown by its first timer tick; the grow animation ends at the full size.
        const bool grown = QTest::qWaitFor([notice] { return notice->isVisible() && notice->width() == 320; }, 5000);
        return grown ? notice : nullptr;
    }

private slots:
    void initTestCase()
    {
        // The product name and version found make up the link text that windowKindAndTexts
        // expects.
        m_state.AppProductName = QStringLiteral("Orvendale");
        m_found.NewVersion = QStringLiteral("1.7");
        m_found.NewVersionFound = true;
    }
    void init()
    {
        m_main = new QMainWindow;
        m_main->resize(400, 300);
        m_main->show();
        // Activated so neverTakesTheFocus has an active window whose focus the notice could take.
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main));
    }
    void cleanup()
    {
        delete m_main;
        m_main = nullptr;
    }

    void windowKindAndTexts()
    {
        TNewVer *notice = shownNotice();
        QVERIFY(notice);
        const Qt::WindowFlags flags = notice->windowFlags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        QCOMPARE(notice->windowType(), Qt::Tool); // no taskbar button
        QVERIFY(notice->testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(notice->Label1->text(), QStringLiteral("UPDATE AVAILABLE"));
        // The link text is built from the product name and the version found in initTestCase.
        QCOMPARE(notice->Label2->text(), QStringLiteral("Click to download Orvendale 1.7"));
        QVERIFY(notice->Label2->font().underline());
        QVERIFY(notice->Label1->font().bold());
        QVERIFY(!notice->Image1->pixmap().isNull());
        QVERIFY(!notice->Button1->icon().isNull());
    }

    void topRightCornerGrowingIntoView()
    {
        TNewVer *notice = shownNotice();
        QVERIFY(notice);
        QTRY_COMPARE(notice->size(), QSize(320, 68));
        const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
        // The notice sits 5 pixels in from the primary screen's top-right corner; on a screen 1920
        // wide that is x 1920 - 320 - 5 = 1595.
        QCOMPARE(notice->pos(), QPoint(screenWidth - 320 - 5, 5));
        // The start timer has stopped once the notice reaches its full size.
        QVERIFY(!notice->TimerStart->isActive());
    }

    void neverTakesTheFocus()
    {
        TNewVer *notice = shownNotice();
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        // Gives a window activation time to arrive before checking that the main window is still
        // the active one.
        QTest::qWait(50);
        QCOMPARE(QApplication::activeWindow(), m_main);
    }

    void closesWhenTheCountdownRunsOut()
    {
        TNewVer *notice = shownNotice();
        QVERIFY(notice);
        // Two ticks left, so the close timer ends the countdown within the 10-second wait.
        notice->NoticeTicksLeft = 2;
        QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 10000);
        // The countdown stops at zero, and the close timer has stopped along with it.
        QCOMPARE(notice->NoticeTicksLeft, 0);
        QVERIFY(!notice->TimerClose->isActive());
    }

    void closeButton()
    {
        TNewVer *notice = shownNotice();
        QVERIFY(notice);
        // A click on the close button hides the notice straight away, with no wait.
        QTest::mouseClick(notice->Button1, Qt::LeftButton);
        QVERIFY(!notice->isVisible());
    }

    // Where a press starts and which button: does the notice follow the mouse?
    void dragging_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("moves");
        QTest::newRow("title, left") << "Label1" << int(Qt::LeftButton) << true;
        QTest::newRow("picture, middle") << "Image1" << int(Qt::MiddleButton) << true;
        QTest::newRow("close strip, left") << "Panel3" << int(Qt::LeftButton) << true;
        QTest::newRow("title, right") << "Label1" << int(Qt::RightButton) << false;
        QTest::newRow("link, left") << "Label2" << int(Qt::LeftButton) << false;
        QTest::newRow("close button, left") << "Button1" << int(Qt::LeftButton) << false;
    }
    void dragging()
    {
        QFETCH(QString, part);
        QFETCH(int, button);
        QFETCH(bool, moves);
        TNewVer *notice = shownNotice();
        QVERIFY(notice);
        QTRY_COMPARE(notice->size(), QSize(320, 68));
        // Stops the start timer so that only the mouse can move the notice while the drag is
        // checked.
        notice->TimerStart->stop();
        auto *widget = notice->findChild<QWidget *>(part);
        QVERIFY(widget);
        const QPoint start = notice->pos();
        // The press lands 3 pixels inside the widget; the events are sent straight to it, so no
        // real cursor or window manager takes part.
        const QPoint at(3, 3);
        const auto mouseButton = Qt::MouseButton(button);
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), mouseButton, mouseButton,
                          Qt::NoModifier);
        // The notice must follow the move from press to release, 40 pixels left and 25 down, only
        // for the parts and buttons marked as moving.
        QApplication::sendEvent(widget, &press);
        const QPoint to = at + QPoint(-40, 25);
        QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, mouseButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, widget->mapToGlobal(to), mouseButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
        QCOMPARE(notice->pos(), moves ? start + QPoint(-40, 25) : start);
        // A left release on the close button or the link may hide the notice; for every other part
        // it must stay shown.
        if (part != QLatin1String("Button1"))
            QVERIFY(notice->isVisible() || part == QLatin1String("Label2"));
    }

    void linkHoverColour()
    {
        TNewVer *notice = shownNotice();
        QVERIFY(notice);
        QTRY_COMPARE(notice->size(), QSize(320, 68));
        const QPalette &app = QApplication::palette();
        QCursor::setPos(notice->Label2->mapToGlobal(notice->Label2->rect().center()));
        // The hover check is run by calling the timer's slot directly, so the test does not wait
        // for the timer.
        notice->TimerLinkTimer();
        QCOMPARE(notice->Label2->palette().color(QPalette::WindowText), app.color(QPalette::Highlight));
        // A point 50 pixels above and to the left of the notice is outside the link, so the colour
        // returns to the normal text colour.
        QCursor::setPos(notice->mapToGlobal(QPoint(-50, -50)));
        notice->TimerLinkTimer();
        QCOMPARE(notice->Label2->palette().color(QPalette::WindowText), app.color(QPalette::WindowText));
    }

    void linkTarget_data()
    {
        QTest::addColumn<QString>("download");
        QTest::addColumn<bool>("home");
        // Only http and https download links are used as given; empty text, file links, text
        // without a scheme and any other scheme lead to the home page instead.
        QTest::newRow("http page") << "http://127.0.0.1:1/dl" << false;
        QTest::newRow("https page") << "https://127.0.0.1:1/dl?x=1" << false;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("local file") << "file:///usr/bin/env" << true;
        QTest::newRow("no scheme") << "127.0.0.1/dl" << true;
        QTest::newRow("other scheme") << "javascript:alert(1)" << true;
    }
    void linkTarget()
    {
        QFETCH(QString, download);
        QFETCH(bool, home);
        // linkTarget needs no notice window, so it is called as a static function.
        QCOMPARE(TNewVer::linkTarget(download), home ? online::homePageUrl() : download);
    }
};

ORVENDALE_TEST_MAIN(TestNewVersion)
#include "tst_newversion.moc"
