/*
 * Tests the About box. Each test builds its own TAboutBox from one AppState, whose product name
 * and version are set once before any test runs, and an English Catalogue. The tests check its
 * texts and pictures, the animation timer and the surface it paints, the hidden picture's slide
 * out and back, dragging the window with several buttons on several controls, the missing-licence
 * message, closing, and where the Info menu opens. Message boxes are not shown: an answer is
 * queued with dialogs::setNextAnswer before the action, and the request that was asked is read
 * back with dialogs::takeAnswered.
 */
#include "testenv.h"
#include "about/aboutbox.h"
#include "common/dialogs.h"
#include "common/appstate.h"
#include "localization/catalogue.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The About box: texts, animation, the hidden picture, dragging and the licence.
class TestAboutBox : public QObject {
    Q_OBJECT

    AppState m_state;
    Catalogue m_catalogue; // English

    // Double-clicks at the centre of the widget, in the widget's own coordinates.
    static void doubleClick(QWidget *widget)
    {
        QTest::mouseDClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    // Builds a mouse event by hand and sends it straight to the widget. A press of the right
    // button carries button Right and buttons Right. A move carries NoButton as its own button,
    // while buttons still holds Right. A release carries Right with no buttons held.
    static void mouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button, QPoint global)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, widget->mapFromGlobal(QPointF(global)), QPointF(global),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

private slots:
    // The title and Label2 are expected to come from these two values: "About Orvendale" and
    // "Orvendale 1.6".
    void initTestCase()
    {
        m_state.AppProductName = QStringLiteral("Orvendale");
        m_state.AppVersion = QStringLiteral("1.6");
    }

    void textsAndPictures()
    {
        TAboutBox box(m_state, m_catalogue);
        box.show();
        QCOMPARE(box.windowTitle(), QStringLiteral("About Orvendale"));
        QCOMPARE(box.Label2->text(), QStringLiteral("Orvendale 1.6"));
        QCOMPARE(box.BitBtn2->text(), QStringLiteral("Info"));
        QCOMPARE(box.PopupMenu1->actions().size(), 3);
        QCOMPARE(box.LicensePrivacyPolicy1->text(), QStringLiteral("License..."));
        QVERIFY(!box.Image1->pixmap().isNull());
        QVERIFY(!box.Image2->pixmap().isNull());
        QVERIFY(!box.ImageEgg->pixmap().isNull());
        QVERIFY(box.windowFlags() & Qt::Tool);
        QVERIFY(!box.PanelEgg->isVisible());
        // The hidden panel waits at ((446-324)/2, (374-220)/2), that is (61, 77).
        QCOMPARE(box.PanelEgg->pos(), QPoint((446 - 324) / 2, (374 - 220) / 2));
        QCOMPARE(box.Panel1->geometry(), QRect(48, 42, 350, 291));
        QVERIFY(box.Label5->toolTip().startsWith(QStringLiteral("http://")));
    }

    void animationRunsOnTheSurface()
    {
        TAboutBox box(m_state, m_catalogue);
        box.show();
        QVERIFY(box.tmTimer->isActive());
        QCOMPARE(box.tmTimer->interval(), 50);
        // The matrix has one column per 8 pixels of bitmap width and twice as many drops as
        // columns. A bitmap 80 wide would give 10 columns and 20 drops.
        QCOMPARE(box.matrix().matrixWidth(), box.matrix().bitmapWidth() / 8);
        QCOMPARE(box.matrix().DropCount(), 2 * box.matrix().matrixWidth());
        // QTRY_VERIFY runs the event loop so the 50 ms timer can paint at least three frames
        // before the surface is sampled.
        QTRY_VERIFY(box.matrix().FrameCount() >= 3);
        // Some green-tinted character pixels were painted.
        const QImage surface = box.surface();
        bool painted = false;
        for (int y = 0; y < surface.height() && !painted; ++y)
            for (int x = 0; x < surface.width() && !painted; ++x)
                painted = qGreen(surface.pixel(x, y)) > 0;
        QVERIFY(painted);
    }

    void hiddenPictureSlidesOutAndBack()
    {
        TAboutBox box(m_state, m_catalogue);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        doubleClick(box.Image1);
        QVERIFY(box.PanelEgg->isVisible());
        QVERIFY(box.TimerEgg->isActive());
        QCOMPARE(box.TimerEgg->interval(), 5);
        // While sliding, double clicks on the icon and on the picture are ignored.
        box.TimerEgg->stop();
        box.TimerEggTimer();
        const int sliding = box.Panel1->x();
        QCOMPARE(sliding, 48 + 5);
        box.TimerEgg->start();
        // Mid-slide, a double click on the picture must not hide the panel, and one on the icon
        // must not stop the timer.
        doubleClick(box.ImageEgg);
        QVERIFY(box.PanelEgg->isVisible());
        doubleClick(box.Image1);
        QVERIFY(box.TimerEgg->isActive());
        // Waits up to 20 seconds for the slide to finish. Panel1 ends past the box's right edge,
        // and its y stays at 42.
        QTRY_VERIFY_WITH_TIMEOUT(!box.TimerEgg->isActive(), 20000);
        QVERIFY(box.Panel1->x() > box.width());
        QCOMPARE(box.Panel1->y(), 42);
        // Back at once, centred.
        doubleClick(box.ImageEgg);
        QVERIFY(!box.PanelEgg->isVisible());
        // Centring a 350-wide panel gives (446-350)/2 = 48.
        QCOMPARE(box.Panel1->pos(), QPoint((446 - 350) / 2, 42));
    }

    void dragging_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("moves");
        // An empty control name means the box itself. Only the right-button row expects no
        // movement.
        QTest::newRow("window, left") << "" << int(Qt::LeftButton) << true;
        QTest::newRow("panel, left") << "Panel1" << int(Qt::LeftButton) << true;
        QTest::newRow("product text, middle") << "Label2" << int(Qt::MiddleButton) << true;
        QTest::newRow("logo, right") << "Image2" << int(Qt::RightButton) << false;
    }

    void dragging()
    {
        QFETCH(QString, control);
        QFETCH(int, button);
        QFETCH(bool, moves);
        TAboutBox box(m_state, m_catalogue);
        box.move(100, 100);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QWidget *target = control.isEmpty() ? &box : box.findChild<QWidget *>(control);
        QVERIFY(target);
        const QPoint start = box.pos();
        // Grabs 5 pixels inside the target, then moves 30 right and 20 down in global coordinates.
        const QPoint grab = target->mapToGlobal(QPoint(5, 5));
        const auto mouseButton = Qt::MouseButton(button);
        mouse(target, QEvent::MouseButtonPress, mouseButton, grab);
        mouse(target, QEvent::MouseMove, mouseButton, grab + QPoint(30, 20));
        mouse(target, QEvent::MouseButtonRelease, mouseButton, grab + QPoint(30, 20));
        QCOMPARE(box.pos(), moves ? start + QPoint(30, 20) : start);
        // After the button is released, moving does nothing.
        mouse(target, QEvent::MouseMove, Qt::NoButton, grab + QPoint(90, 90));
        QCOMPARE(box.pos(), moves ? start + QPoint(30, 20) : start);
    }

    void missingLicenceIsReported()
    {
        // The test needs the licence file to be absent; otherwise the action would find it and no
        // error would be asked.
        QVERIFY(!QFile::exists(TAboutBox::licensePath()));
        TAboutBox box(m_state, m_catalogue);
        box.show();
        dialogs::setNextAnswer(QMessageBox::Ok);
        box.LicensePrivacyPolicy1->trigger();
        const QList<dialogs::Request> asked = dialogs::takeAnswered();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().name, QStringLiteral("LicenseNotFound"));
        QCOMPARE(asked.first().text, QStringLiteral("File not found!"));
        QCOMPARE(asked.first().title, QStringLiteral("License"));
        QCOMPARE(asked.first().icon, QMessageBox::Critical);
    }

    void okAndEscapeClose()
    {
        TAboutBox box(m_state, m_catalogue);
        box.show();
        box.BitBtn1->click();
        QVERIFY(!box.isVisible());
        box.show();
        // Escape pressed while a child button has focus still hides the box.
        QTest::keyClick(box.BitBtn2, Qt::Key_Escape);
        QVERIFY(!box.isVisible());
    }

    void infoOpensItsMenuUnderTheButton()
    {
        TAboutBox box(m_state, m_catalogue);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QPoint shownAt;
        // The zero timer runs once the event loop turns, while the menu is open. It records where
        // the menu appeared and closes it, so the click can return.
        QTimer::singleShot(0, this, [&] {
            shownAt = box.PopupMenu1->pos();
            box.PopupMenu1->close();
        });
        box.BitBtn2->click();
        // The menu's top-left is expected at the bottom-left of the Info button, in global
        // coordinates.
        QCOMPARE(shownAt, box.BitBtn2->mapToGlobal(QPoint(0, box.BitBtn2->height())));
    }
};

ORVENDALE_TEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
