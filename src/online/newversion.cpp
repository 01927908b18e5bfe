/*
 * Builds and runs the update notice: a frameless, always-on-top tool window with the program icon,
 * a caption, a clickable download link and a close button. The constructor builds the widgets,
 * fills them in and places the window in the top-right corner of the primary screen. It then
 * starts three timers. A one-shot start timer records the full geometry and grows the window out
 * of its centre point. A once-a-second countdown shrinks the window back and closes it. A 100 ms
 * poll colours the link while the cursor is over it. An event filter on the frame and its plain
 * children lets the user drag the window, and activation is handed back to the main window
 * whenever the notice receives it.
 */
#include "online/newversion.h"
#include "common/logging.h"
#include "common/widgetnames.h"
#include "common/pictures.h"
#include "localization/catalogue.h"
#include "online/onlineconfig.h"
#include "online/updatecheck.h"
#include "platform/shellopen.h"
#include "common/appstate.h"
#include "common/dpi.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Unscaled client size in pixels; each value goes through ScaleDimension before use.
constexpr int kClientWidth = 320;
constexpr int kClientHeight = 68;
// Gap in pixels between the notice and the top and right edges of the primary screen.
constexpr int kEdgeDistance = 5;
// Duration of both the grow and the shrink animation.
constexpr int kAnimationMs = 100;

// The labels' font at a pixel size passed through ScaleDimension, so both labels share one face
// and differ only in weight and underline.
QFont tahoma(int pixelSize, bool bold, bool underline)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(ScaleDimension(pixelSize));
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

} // namespace

// ---- link label ----

void TLinkLabel::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A click is reported only for a left-button release that is still inside the label, so moving
    // the pointer off before releasing cancels it.
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

// ---- the notice ----

TNewVer::TNewVer(QWidget *mainWindow, const AppState &state, const Catalogue &catalogue,
                 const online::UpdateCheckResult &found)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_mainWindow(mainWindow)
    , m_downloadUrl(found.DownloadURL)
{
    initPictures();
    setObjectName(QStringLiteral("NewVer"));
    // A tool window gets no taskbar button; shown without activation it never takes the focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    buildUi();
    FormCreate(state, catalogue, found.NewVersion);

    // The timers are children of the notice, so they go when it goes. TimerStart at 1 ms fires
    // once the event loop runs, after FormCreate has positioned the window. TimerClose ticks every
    // 1000 ms against NoticeTicksLeft, so starting at 11 the notice begins closing on the 11th
    // tick, about 11 seconds after construction.
    TimerStart = named(new QTimer(this), "TimerStart");
    TimerStart->setInterval(1);
    TimerClose = named(new QTimer(this), "TimerClose");
    TimerClose->setInterval(1000);
    TimerLink = named(new QTimer(this), "TimerLink");
    TimerLink->setInterval(100);
    connect(TimerStart, &QTimer::timeout, this, &TNewVer::TimerStartTimer);
    connect(TimerClose, &QTimer::timeout, this, &TNewVer::TimerCloseTimer);
    connect(TimerLink, &QTimer::timeout, this, &TNewVer::TimerLinkTimer);
    TimerStart->start();
    TimerClose->start();
    TimerLink->start();
}

void TNewVer::buildUi()
{
    // The fixed size keeps the layout from resizing the window; the animation has to lift it
    // first.
    setFixedSize(ScaleDimension(kClientWidth), ScaleDimension(kClientHeight));
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The notice's size is its own (fixed, or animated from a single point): never the layout's minimum.
    outer->setSizeConstraint(QLayout::SetNoConstraint);

    Panel1 = named(new QFrame(this), "Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    outer->addWidget(Panel1);
    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);

    Image1 = named(new QLabel(Panel1), "Image1");
    const int image = ScaleDimension(60);
    // The icon label is the 60-pixel picture plus a 3-pixel margin on each side, all scaled.
    Image1->setFixedSize(image + 2 * ScaleDimension(3), image + 2 * ScaleDimension(3));
    Image1->setAlignment(Qt::AlignCenter);
    row->addWidget(Image1);

    Panel2 = named(new QFrame(Panel1), "Panel2");
    // Presses on the middle area outside the two labels do nothing, as on a plain panel.
    Panel2->setAttribute(Qt::WA_NoMousePropagation);
    auto *middle = new QVBoxLayout(Panel2);
    middle->setContentsMargins(0, ScaleDimension(3), 0, ScaleDimension(3));
    middle->setSpacing(0);
    Label1 = named(new QLabel(Panel2), "Label1");
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setFont(tahoma(13, true, false));
    Label2 = named(new TLinkLabel(Panel2), "Label2");
    Label2->setTextFormat(Qt::PlainText);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    Label2->setFont(tahoma(13, false, true));
    Label2->setCursor(Qt::PointingHandCursor);
    connect(Label2, &TLinkLabel::clicked, this, &TNewVer::Label2Click);
    middle->addWidget(Label1);
    // A stretch of 1 gives the link label the room left under the caption, where it wraps.
    middle->addWidget(Label2, 1);
    row->addWidget(Panel2, 1);

    Panel3 = named(new QFrame(Panel1), "Panel3");
    Panel3->setFixedWidth(ScaleDimension(22));
    auto *strip = new QVBoxLayout(Panel3);
    strip->setContentsMargins(0, 0, 0, 0);
    Button1 = named(new QToolButton(Panel3), "Button1");
    Button1->setFixedSize(ScaleDimension(22), ScaleDimension(22));
    Button1->setIcon(QIcon(QStringLiteral(":/images/close.svg")));
    Button1->setAutoRaise(true);
    Button1->setFocusPolicy(Qt::NoFocus);
    Button1->setCursor(Qt::PointingHandCursor);
    connect(Button1, &QToolButton::clicked, this, &TNewVer::Button1Click);
    strip->addWidget(Button1);
    strip->addStretch(1);
    row->addWidget(Panel3);

    // Only these widgets get the drag filter. Presses on Panel2, Label2 and Button1 are accepted
    // or kept from propagating, so they never start a drag.
    for (QObject *draggable : std::initializer_list<QObject *>{this, Panel1, Image1, Label1, Panel3})
        draggable->installEventFilter(this);
}

void TNewVer::FormCreate(const AppState &state, const Catalogue &catalogue, const QString &newVersion)
{
    // When the application has no window icon, the bundled program picture is used instead.
    const QIcon icon = QApplication::windowIcon().isNull() ? QIcon(QStringLiteral(":/images/program.svg"))
                                                           : QApplication::windowIcon();
    Image1->setPixmap(icon.pixmap(ScaleDimension(60), ScaleDimension(60)));
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a width of 1024 is assumed. For example, a notice 320 pixels wide
    // on a screen 1920 pixels wide goes to x = 1920 − 320 − 5 = 1595, y = 5.
    const int screenWidth = screen ? screen->geometry().width() : 1024;
    move(screenWidth - width() - kEdgeDistance, kEdgeDistance);
    Label1->setText(catalogue.TranslateString(QStringLiteral("UPDATE AVAILABLE")));
    Label2->setText(catalogue.TranslateString(QStringLiteral("Click to download")) + QLatin1Char(' ')
                    + state.AppProductName + QLatin1Char(' ') + newVersion);
}

// The notice grows out of its centre point in both directions and shrinks back into it.
QRect TNewVer::centrePoint() const
{
    // For a full geometry at (1595, 5) of 320×68, QRect::center gives ((1595+1914)/2, (5+72)/2) =
    // (1754, 38).
    return QRect(m_fullGeometry.center(), QSize(1, 1));
}

void TNewVer::releaseFixedSize()
{
    // The fixed size would keep the animation from changing the size.
    setMinimumSize(0, 0);
    // The finished handler of the animation puts the fixed size back.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void TNewVer::animateGeometry(const QRect &from, const QRect &to, bool closeWhenDone)
{
    // Stopping an animation started with DeleteWhenStopped deletes it and clears the QPointer, so
    // a shrink can replace a grow that is still running.
    if (m_animation)
        m_animation->stop();
    releaseFixedSize();
    m_animation = new QPropertyAnimation(this, "geometry", this);
    m_animation->setDuration(kAnimationMs);
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    connect(m_animation, &QPropertyAnimation::finished, this, [this, closeWhenDone] {
        // After a shrink, the notice closes first and then regains its full geometry while hidden,
        // so a later show does not start at a single point. In both cases the size is fixed again.
        if (closeWhenDone) {
            close();
            setGeometry(m_fullGeometry);
        }
        setFixedSize(m_fullGeometry.size());
    });
    m_animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TNewVer::TimerStartTimer()
{
    TimerStart->stop();
    // Taken after FormCreate has moved the window; it is both the target of the growth and the
    // source of the centre point.
    m_fullGeometry = QRect(pos(), size());
    releaseFixedSize();
    // The window is shrunk to the point before it is shown, so it never flashes at full size.
    setGeometry(centrePoint());
    show();
    animateGeometry(centrePoint(), m_fullGeometry, false);
    // The notice never keeps the focus: should the system have activated it, hand it back.
    handFocusBack();
}

void TNewVer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    handFocusBack();
}

void TNewVer::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A window system that activates it all the same gets the activation handed straight back.
    if (event->type() == QEvent::ActivationChange)
        handFocusBack();
}

void TNewVer::handFocusBack()
{
    // Acts only while the notice is the active window and the main window still exists; the
    // QPointer is null once that window is deleted.
    if (m_mainWindow && isActiveWindow())
        m_mainWindow->activateWindow();
}

void TNewVer::TimerCloseTimer()
{
    --NoticeTicksLeft;
    if (NoticeTicksLeft > 0)
        return;
    TimerClose->stop();
    // While the growth is still running, the current geometry is an in-between size, so the
    // recorded full geometry is kept. Otherwise the current position is taken, so the notice
    // shrinks where it now stands.
    const bool growing = m_animation && m_animation->state() == QAbstractAnimation::Running;
    if (!growing)
        m_fullGeometry = QRect(pos(), size()); // where the user may have dragged it
    // A notice that was never shown, or is already hidden, closes without an animation.
    if (isVisible())
        animateGeometry(geometry(), centrePoint(), true);
    else
        close();
}

void TNewVer::TimerLinkTimer()
{
    // Hover is found by polling the cursor position. Over the label the text takes the
    // application's Highlight colour; elsewhere it takes the application's WindowText colour.
    const QPoint local = Label2->mapFromGlobal(QCursor::pos());
    QPalette palette = Label2->palette();
    const QPalette &app = QApplication::palette();
    palette.setColor(QPalette::WindowText,
                     Label2->rect().contains(local) ? app.color(QPalette::Highlight) : app.color(QPalette::WindowText));
    Label2->setPalette(palette);
}

QString TNewVer::linkTarget(const QString &downloadUrl)
{
    // The address comes from the network: only a web page is handed to the desktop, never a local
    // file or another kind of address that could start a program.
    const QUrl url(downloadUrl, QUrl::StrictMode);
    // An http or https address with a host is returned exactly as given. An empty string, an
    // address that does not parse in strict mode, a file address or an address without a host
    // gives the home page instead.
    const QString scheme = url.scheme().toLower();
    if (!downloadUrl.isEmpty() && url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty())
        return downloadUrl;
    return online::homePageUrl();
}

void TNewVer::Label2Click()
{
    // A failure to hand the address to the desktop is ignored; the notice closes all the same.
    if (!platform::openUrl(QUrl(linkTarget(m_downloadUrl))))
        qCDebug(lcOnline) << "the desktop did not open the download page";
    // The notice closes whether or not the page opened.
    close();
}

void TNewVer::Button1Click()
{
    close();
}

bool TNewVer::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Any button except the right one starts a drag from the global cursor position. A right
        // press is swallowed without starting a drag.
        if (mouse->button() != Qt::RightButton) {
            m_dragging = true;
            m_lastCursor = mouse->globalPosition().toPoint();
        }
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint now = mouse->globalPosition().toPoint();
        // The window moves by the cursor's change since the last event, so the grabbed point stays
        // under the pointer. For example, a cursor going from (100, 20) to (104, 18) moves the
        // notice by (4, −2).
        const QPoint delta = now - m_lastCursor;
        m_lastCursor = now;
        move(pos() + delta);
        return true;
    }
    // Ends any drag; the release is swallowed like the press.
    case QEvent::MouseButtonRelease: m_dragging = false; return true;
    default: break;
    }
    // All other events, and moves while not dragging, get the default handling.
    return QWidget::eventFilter(watched, event);
}
