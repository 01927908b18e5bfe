// Details of the windows as designed, on an offscreen screen of 1920 x 1080 whose windows have a
// 2-pixel frame: the titles of the message boxes, the File menu's images, the width of "Browse...",
// where the language chooser and the About box open, the About box's animation grid and link
// strip, and how the update notice grows and shrinks.
#include "testenv.h"
#include "dialoganswers.h"
#include "about/aboutbox.h"
#include "localization/catalogue.h"
#include "localization/translateform.h"
#include "online/newversion.h"
#include "online/updatecheck.h"
#include "platform/userfolders.h"
#include "shell/appform.h"
#include "common/appstate.h"
#include "common/dpi.h"
#include "common/errorbox.h"
#include "common/inifile.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <stdexcept>

// Collects every URL that QDesktopServices hands over for http and https once initTestCase
// registers this object as their handler, so a link click is recorded and no browser starts; the
// slot's name must stay "open", the name passed to setUrlHandler.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Cleared by init() before each test, so a comparison against a one-element list proves
    // exactly one link was opened in that test.
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// Shared state for all tests: the URL catcher, and the application state and catalogue that
// initTestCase fills once and every box and form below is built from.
class TestWindowDetails : public QObject {
    Q_OBJECT

    UrlCatcher m_urls;
    AppState m_state;
    Catalogue m_catalogue; // English

    // Icons are compared by rendering both at 16 x 16 and comparing the images pixel by pixel,
    // since two QIcon objects from the same file are not equal as objects.
    static QImage picture(const QIcon &icon) { return icon.pixmap(16, 16).toImage(); }

    // Builds one mouse event at a widget-local point and delivers it synchronously, so the test's
    // next line already sees its effect.
    static void mouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button, QPoint local)
    {
        // A release leaves no button held; a press or a move reports `button` as held, which is
        // what drag handling reads during a move.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        // For a move the event's own button is NoButton, because a move changes no button, while
        // the held set still carries it.
        QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    // The top-left corner of a window whose outer size is `outer`, centred on the screen.
    static QPoint screenCentred(const QSize &outer)
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Integer halving: a 450 x 378 frame gives ((1920 - 450) / 2, (1080 - 378) / 2) = (735,
        // 351).
        return QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2);
    }

private slots:
    void initTestCase()
    {
        // Every size and position the tests expect rests on the screen that main() configures, so
        // a wrong screen fails here first.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));
        // Removes any stored window placement, so a previous run cannot change where or how large
        // the main form opens.
        QFile::remove(platform::executableFolder() + QStringLiteral("settings.ini"));
        m_catalogue.LoadLanguage(QString(), QStringLiteral("/nonexistent"), 1033);
        m_state.AppProductName = QStringLiteral("Orvendale");
        // boxTitles expects exactly this string as the boxes' title.
        m_state.AppVersion = QStringLiteral("1.6");
        // The main window's caption names the maker too; the boxes do not.
        m_state.AppTitle = QStringLiteral("ZELMORA - Orvendale");
        // Routes link opening into m_urls; undone in cleanupTestCase.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_urls, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "open");
    }
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QFile::remove(platform::executableFolder() + QStringLiteral("settings.ini"));
    }
    // Each test starts with no recorded URLs.
    void init() { m_urls.opened.clear(); }

    void boxTitles_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("icon");
        QTest::newRow("error box") << "error" << int(QMessageBox::Critical);
        QTest::newRow("escaped exception") << "exception" << int(QMessageBox::Critical);
        QTest::newRow("message of one file") << "message" << int(QMessageBox::NoIcon);
    }

    void boxTitles()
    {
        QFETCH(QString, box);
        QFETCH(int, icon);
        QString title, text;
        // Starts at -1, which no compared icon value takes in this table, so the comparison fails
        // if no box ever reaches the watcher.
        int shownIcon = -1;
        // The watcher is given each modal widget; accepting it closes the box so the call that
        // showed it can return and the test goes on.
        DialogAnswers watch([&](QWidget *modal) {
            auto *shown = qobject_cast<QMessageBox *>(modal);
            QVERIFY(shown);
            title = shown->windowTitle();
            text = shown->text();
            shownIcon = int(shown->icon());
            shown->accept();
        });
        if (box == QLatin1String("error"))
            ShowErrorBox(QStringLiteral("broken"));
        else if (box == QLatin1String("exception"))
            runGuarded([] { throw std::runtime_error("broken"); });
        else
            ShowMessageBox(QStringLiteral("broken"));
        QCOMPARE(title, QStringLiteral("Orvendale"));
        // The box title must match ApplicationTitle too, not only the literal product name.
        QCOMPARE(title, ApplicationTitle);
        QCOMPARE(text, QStringLiteral("broken"));
        QCOMPARE(shownIcon, icon);
    }

    void fileMenuImages_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("image");
        QTest::newRow("Export to TXT") << "ExporttoTXT1"
                                       << ":/images/save.svg";
        QTest::newRow("Export to CSV") << "ExporttoCSV1"
                                       << ":/images/save.svg";
    }

    void fileMenuImages()
    {
        QFETCH(QString, item);
        QFETCH(QString, image);
        TAppForm form;
        auto *action = form.findChild<QAction *>(item);
        QVERIFY(action);
        QVERIFY(!action->icon().isNull());
        QCOMPARE(picture(action->icon()), picture(QIcon(image)));
    }

    // The stored Width and Height are the outer size, frame included: the window opens exactly that
    // large, stores the same size again, and a restart does not make it grow by the frame.
    void savedSizeIsTheOuterSize_data()
    {
        QTest::addColumn<QByteArray>("placement");
        QTest::addColumn<QRect>("outer");
        // The stored Left and Top place the outer frame itself, so the frame's top-left is (100,
        // 50).
        QTest::newRow("stored position") << QByteArray("Left=100\r\nTop=50\r\n") << QRect(100, 50, 900, 600);
        // Without a stored position the frame is centred: ((1920 - 900) / 2, (1080 - 600) / 2) =
        // (510, 240).
        QTest::newRow("centred") << QByteArray() << QRect(QPoint(510, 240), QSize(900, 600));
    }
    void savedSizeIsTheOuterSize()
    {
        QFETCH(QByteArray, placement);
        QFETCH(QRect, outer);
        const QString path = platform::executableFolder() + QStringLiteral("settings.ini");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("[Settings]\r\n" + placement + "Width=900\r\nHeight=600\r\n");
        }
        // The second pass opens from whatever the first pass left in the file, so a size that grew
        // by the frame would show up there as a failed comparison.
        for (int start = 0; start < 2; ++start) {
            TAppForm form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            // Window system events are not synchronous on this screen, so the geometry may settle
            // only after exposure; QTRY keeps polling until it does.
            QTRY_COMPARE(form.frameGeometry(), outer);
            QVERIFY(form.size() != outer.size()); // the frame is not part of the client area
            const IniFile ini(path);
            QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("Width"), QString()),
                     QStringLiteral("900"));
            QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("Height"), QString()),
                     QStringLiteral("600"));
        }
        QFile::remove(path);
    }

    void browseButtonFitsItsCaption()
    {
        TAppForm form;
        form.show();
        QPushButton *button = form.ButtonBrowse;
        QVERIFY(!button->icon().isNull());
        const int caption = QFontMetrics(button->font()).horizontalAdvance(button->text());
        // The button's width is the caption's text advance plus a scaled fixed margin that leaves
        // room for the folder icon.
        QCOMPARE(button->width(), caption + ScaleDimension(50));
        // The folder icon and the caption both fit in that width.
        QVERIFY(button->width() >= button->sizeHint().width());
    }

    // Both dialogs open in the middle of the screen, wherever the main window is.
    void dialogsCentredOnTheScreen_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("language chooser") << "language";
        QTest::newRow("About box") << "about";
    }

    void dialogsCentredOnTheScreen()
    {
        QFETCH(QString, dialog);
        QMainWindow main;
        // The main window's centre, (390, 310), is far from the screen's centre, so the last check
        // tells screen centring from centring on the parent.
        main.setGeometry(40, 60, 700, 500);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        std::unique_ptr<QDialog> window;
        if (dialog == QLatin1String("language"))
            window = std::make_unique<TTranslateForm>(
                m_catalogue, [](const QString &) {}, &main);
        else
            window = std::make_unique<TAboutBox>(m_state, m_catalogue, &main);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QRect outer = window->frameGeometry();
        // Guards the setup: without frame margins the outer and client sizes would match and the
        // centring check would not cover the frame.
        QVERIFY(outer.size() != window->size()); // the screen's windows have a frame
        QCOMPARE(outer.topLeft(), screenCentred(outer.size()));
        QVERIFY(outer.center() != main.frameGeometry().center());
    }

    // The grid covers the outer size the window has once shown: 450 x 378 gives 56 x 31 cells.
    void aboutGridFromTheOuterSize()
    {
        TAboutBox box(m_state, m_catalogue);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The client area is 446 x 374; the 2-pixel frame on each side makes the outer size 450 x
        // 378, which the grid's bitmap uses.
        QCOMPARE(box.size(), QSize(446, 374));
        QCOMPARE(box.frameGeometry().size(), QSize(450, 378));
        QCOMPARE(box.matrix().bitmapWidth(), 450);
        QCOMPARE(box.matrix().bitmapHeight(), 378);
        QCOMPARE(box.matrix().matrixWidth(), 56);
        QCOMPARE(box.matrix().matrixHeight(), 31);
        QCOMPARE(box.matrix().DropCount(), 112);
        QVERIFY(box.tmTimer->isActive());
    }

    // Anywhere on the link strip a click opens the web site, and a press never drags the window.
    void aboutLinkStrip_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("left end") << "left";
        QTest::newRow("middle") << "middle";
        QTest::newRow("right end") << "right";
    }

    void aboutLinkStrip()
    {
        QFETCH(QString, where);
        TAboutBox box(m_state, m_catalogue);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QLabel *strip = box.Label5;
        const QRect area = strip->rect();
        // Three points along the strip: 2 pixels in from the left end, 2 pixels in from the right
        // end, and the centre.
        const QPoint at = where == QLatin1String("left")    ? QPoint(2, area.center().y())
                          : where == QLatin1String("right") ? QPoint(area.right() - 2, area.center().y())
                                                            : area.center();
        const QPoint start = box.pos();
        mouse(strip, QEvent::MouseButtonPress, Qt::LeftButton, at);
        // A small move on the strip and then a larger one over the panel, as a drag would produce;
        // the window's position must not change after either.
        mouse(strip, QEvent::MouseMove, Qt::LeftButton, at + QPoint(1, 1));
        mouse(box.Panel1, QEvent::MouseMove, Qt::LeftButton, strip->mapTo(box.Panel1, at) + QPoint(40, 30));
        QCOMPARE(box.pos(), start);
        mouse(strip, QEvent::MouseButtonRelease, Qt::LeftButton, at + QPoint(1, 1));
        QCOMPARE(box.pos(), start);
        // The release opens exactly one URL, the home page.
        QCOMPARE(m_urls.opened, QList<QUrl>{QUrl(TAboutBox::homePageUrl())});
    }

    void aboutLinkStripIgnoresOtherButtons()
    {
        TAboutBox box(m_state, m_catalogue);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QPoint at = box.Label5->rect().center();
        // A right-button press and release on the strip must open nothing.
        mouse(box.Label5, QEvent::MouseButtonPress, Qt::RightButton, at);
        mouse(box.Label5, QEvent::MouseButtonRelease, Qt::RightButton, at);
        QVERIFY(m_urls.opened.isEmpty());
    }

    // The notice grows out of its centre point in both directions, and shrinks back into it.
    void noticeGrowsAndShrinksAroundItsCentre()
    {
        QMainWindow main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        online::UpdateCheckResult found;
        found.NewVersion = QStringLiteral("1.7");
        // Parented to the main window, yet deleted explicitly at the end so it is gone before the
        // main window is destroyed.
        auto *notice = new TNewVer(&main, m_state, m_catalogue, found);
        notice->NoticeTicksLeft = 1000;
        QList<QRect> frames;
        // Appends a geometry only when it differs from the last one recorded, so frames holds each
        // distinct step of the animation once.
        auto record = [notice, &frames] {
            if (frames.isEmpty() || frames.last() != notice->geometry())
                frames.append(notice->geometry());
        };
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, record);
        // Stops the notice's own start timer so the test triggers growth itself; the full
        // rectangle is taken before growth begins.
        notice->TimerStart->stop();
        const QRect full(notice->pos(), notice->size());
        notice->TimerStartTimer();
        record();
        // Samples the geometry every millisecond while the animation runs.
        watch.start(1);
        QTRY_COMPARE(notice->geometry(), full);
        watch.stop();
        // Growth starts from a single pixel at the centre of the full rectangle.
        QCOMPARE(frames.first(), QRect(full.center(), QSize(1, 1)));
        for (const QRect &frame : frames) {
            // One pixel of tolerance, because halving an odd width or height rounds.
            QVERIFY(qAbs(frame.center().x() - full.center().x()) <= 1);
            QVERIFY(qAbs(frame.center().y() - full.center().y()) <= 1);
        }

        frames.clear();
        // Set to 1 before the close timer is triggered, where growth used 1000.
        notice->NoticeTicksLeft = 1;
        watch.start(1);
        notice->TimerCloseTimer();
        // The closing phase ends with the notice hidden, not merely small.
        QTRY_VERIFY(!notice->isVisible());
        watch.stop();
        for (const QRect &frame : frames) {
            QVERIFY(qAbs(frame.center().x() - full.center().x()) <= 1);
            QVERIFY(qAbs(frame.center().y() - full.center().y()) <= 1);
            QVERIFY(frame.width() <= full.width() && frame.height() <= full.height());
        }
        // At least one frame smaller in both directions proves the notice shrank rather than
        // vanishing at full size.
        QVERIFY(std::any_of(frames.cbegin(), frames.cend(), [&full](const QRect &frame) {
            return frame.width() < full.width() && frame.height() < full.height();
        }));
        delete notice;
    }
};

// The test's own screen: 1920 x 1080 at 96 dpi, windows with a frame.
int main(int argc, char *argv[])
{
    // Holds the screen description; it lives in main, so the file exists while the whole test run
    // uses it.
    QTemporaryDir config;
    const QString file = config.filePath(QStringLiteral("screen.json"));
    {
        QFile json(file);
        if (!json.open(QIODevice::WriteOnly))
            return 1;
        // windowFrameMargins gives windows the 2-pixel frame the tests rely on; asynchronous
        // window system events are why several checks poll with QTRY.
        json.write(R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": true,
                      "screens": [{"name": "Screen1920", "x": 0, "y": 0, "width": 1920, "height": 1080,
                                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    // Must be set before QApplication is constructed, since the platform plugin and its config
    // file are chosen when it starts.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(file));
    testenv::isolateHome();
    QApplication app(argc, argv);
    // Fixes the logical DPI at 96, matching the screen description, so scaled sizes do not depend
    // on the machine.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestWindowDetails tc;
    // Records this source file's path for QTest before the tests run.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_windowdetails.moc"
