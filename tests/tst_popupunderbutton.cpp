/*
 * Checks that a menu opened under a button appears at the button's bottom-left corner and
 * remembers its button. It also checks that clicking the same button with the same menu less than
 * 100 ticks after that menu closed only closes it. init replaces the tick source with a lambda
 * returning the member now, so every click sets its own time, and resetPopupMemory clears the
 * memory all buttons share. clickAt queues a zero-delay timer that records whether the menu is
 * visible and then closes it; processEvents afterwards drains that timer when the menu never
 * opened.
 */
#include "testenv.h"
#include "actions/popupunderbutton.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Menus shown under buttons, and the shared memory that turns a quick second click into "close".
class TestPopupUnderButton : public QObject {
    Q_OBJECT

    uint32_t now = 0;
    QWidget *window = nullptr;
    QPushButton *buttonA = nullptr, *buttonB = nullptr;
    QMenu *menuA = nullptr, *menuB = nullptr;

    // Clicks Button (through PopupUnderButton) at tick At; returns whether Menu appeared, and where.
    bool clickAt(QPushButton *button, QMenu *menu, uint32_t at, QPoint *shownAt = nullptr)
    {
        now = at;
        bool shown = false;
        QTimer::singleShot(0, menu, [&] {
            shown = menu->isVisible();
            if (shownAt)
                *shownAt = menu->pos();
            menu->close();
        });
        PopupUnderButton(button, menu);
        // The single shot must not linger into the next click when the menu never opened.
        QCoreApplication::processEvents();
        return shown;
    }

private slots:
    void init()
    {
        setPopupTickSource([this] { return now; });
        resetPopupMemory();
        window = new QWidget;
        window->setGeometry(40, 40, 300, 200);
        buttonA = new QPushButton(QStringLiteral("A"), window);
        buttonA->setGeometry(10, 10, 120, 30);
        buttonB = new QPushButton(QStringLiteral("B"), window);
        buttonB->setGeometry(10, 60, 120, 30);
        menuA = new QMenu(window);
        menuA->addAction(QStringLiteral("first"));
        menuB = new QMenu(window);
        menuB->addAction(QStringLiteral("second"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void cleanup()
    {
        delete window;
        // Removes the lambda, which captures this, before the next test builds its own.
        setPopupTickSource({});
    }

    void opensUnderTheBottomLeftCorner()
    {
        QPoint shownAt;
        QVERIFY(clickAt(buttonA, menuA, 1000, &shownAt));
        QCOMPARE(shownAt, buttonA->mapToGlobal(QPoint(0, buttonA->height())));
        // The menu's PopupComponent property must name the button it was opened from.
        QCOMPARE(menuA->property("PopupComponent").value<QObject *>(), buttonA);
    }

    void secondClick_data()
    {
        QTest::addColumn<uint32_t>("closedAt");
        QTest::addColumn<uint32_t>("delay");
        QTest::addColumn<bool>("sameButton");
        QTest::addColumn<bool>("sameMenu");
        QTest::addColumn<bool>("opens");
        // The threshold is 100 ticks: 99 only closes, 100 opens again. A different button or a
        // different menu always opens.
        QTest::newRow("same button, 0 ms: only closes") << 5000u << 0u << true << true << false;
        QTest::newRow("same button, 99 ms: only closes") << 5000u << 99u << true << true << false;
        QTest::newRow("same button, 100 ms: opens") << 5000u << 100u << true << true << true;
        QTest::newRow("other button, 10 ms: opens") << 5000u << 10u << false << true << true;
        QTest::newRow("other menu, 10 ms: opens") << 5000u << 10u << true << false << true;
        // Closing at 0xFFFFFFF0 and clicking 32 ticks later wraps the counter to 0x10. The gap
        // must still count as 32, so the click only closes; 200 ticks opens.
        QTest::newRow("tick count wrapped, 32 ms: only closes") << 0xFFFFFFF0u << 32u << true << true << false;
        QTest::newRow("tick count wrapped, 200 ms: opens") << 0xFFFFFFF0u << 200u << true << true << true;
    }

    void secondClick()
    {
        QFETCH(uint32_t, closedAt);
        QFETCH(uint32_t, delay);
        QFETCH(bool, sameButton);
        QFETCH(bool, sameMenu);
        QFETCH(bool, opens);
        // The first click opens because the memory was reset in init. Its close becomes the
        // remembered one at tick closedAt.
        QVERIFY(clickAt(buttonA, menuA, closedAt));
        QPushButton *button = sameButton ? buttonA : buttonB;
        QMenu *menu = sameMenu ? menuA : menuB;
        QCOMPARE(clickAt(button, menu, closedAt + delay), opens);
    }

    void thirdClickOpensAgain()
    {
        QVERIFY(clickAt(buttonA, menuA, 100));
        QVERIFY(!clickAt(buttonA, menuA, 150));
        // The memory was cleared by the second click, so even a quick third click opens.
        QVERIFY(clickAt(buttonA, menuA, 160));
    }

    void memorySharedByAllButtons()
    {
        QVERIFY(clickAt(buttonA, menuA, 100));
        QVERIFY(clickAt(buttonB, menuB, 120));
        // Button A's menu is no longer the remembered one.
        QVERIFY(clickAt(buttonA, menuA, 130));
    }
};

ORVENDALE_TEST_MAIN(TestPopupUnderButton)
#include "tst_popupunderbutton.moc"
