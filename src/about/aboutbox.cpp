/*
 * Builds a fixed-size black About dialog whose central panel covers a hidden picture, with a
 * falling-character animation painted behind both. The constructor creates every widget and timer
 * first and only then runs FormCreate, which translates the texts, renders the pictures and starts
 * the animation. Every 50 ms tmTimer asks MatrixRain for one tick's cells, paintCells draws them
 * into outCanvas, and paintEvent copies that image into the window. Presses on the dialog and on
 * its filtered children drag the window, double-clicks slide the panel away or bring it back, and
 * the link strip opens the web site.
 */
#include "about/aboutbox.h"
#include "common/website.h"
#include "common/pictures.h"
#include "actions/popupunderbutton.h"
#include "localization/catalogue.h"
#include "platform/shellopen.h"
#include "platform/userfolders.h"
#include "common/appstate.h"
#include "common/dialogs.h"
#include "common/errorbox.h"
#include "common/screencentre.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#include <QWindow>

namespace {

// Design sizes at 96 pixels per inch.
constexpr QSize kClientSize(446, 374);
// The central panel; recentring computes (446 - 350) / 2 = 48, the same x as here.
constexpr QRect kPanel1(48, 42, 350, 291);
// The hidden picture's frame, centred in FormCreate at ((446 - 324) / 2, (374 - 220) / 2) = (61,
// 77).
constexpr QSize kPanelEgg(324, 220);
constexpr QSize kLogoSize(344, 105);
constexpr QSize kCatSize(320, 214);
// Interval of the animation timer, given when InitMatrix starts it.
constexpr int kAnimationMs = 50;
// The slide moves the panel kSlideStep pixels every kSlideMs: from x 48 it takes 80 ticks to pass
// x 446.
constexpr int kSlideMs = 5;
constexpr int kSlideStep = 5;

QLabel *pictureLabel(QWidget *parent, const char *name, const QRect &geometry)
{
    // Scaled contents stretch any pixmap to the label's geometry, and the translucent background
    // lets the black behind show around the drawing.
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setScaledContents(true);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace

TAboutBox::TAboutBox(const AppState &state, const Catalogue &catalogue, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_state(state)
    , m_catalogue(catalogue)
{
    setObjectName(QStringLiteral("AboutBox"));
    // Order matters: buildUi makes the timers and labels that FormCreate then uses through
    // InitMatrix and HighDPIImageYukle.
    initPictures();
    buildUi();
    runGuarded([this] { FormCreate(); });
}

// ---- building the window ----

void TAboutBox::buildUi()
{
    setModal(true);
    setFixedSize(kClientSize);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    // The dialog does not fill its own background, because paintEvent paints black and the
    // animation image itself.
    setAutoFillBackground(false);
    buildHiddenPicture();
    buildPanel();

    tmTimer = new QTimer(this);
    tmTimer->setObjectName(QStringLiteral("tmTimer"));
    // No interval is set here: InitMatrix starts this timer with kAnimationMs.
    connect(tmTimer, &QTimer::timeout, this, [this] { tmTimerTimer(); });
    TimerEgg = new QTimer(this);
    TimerEgg->setObjectName(QStringLiteral("TimerEgg"));
    TimerEgg->setInterval(kSlideMs);
    connect(TimerEgg, &QTimer::timeout, this, [this] { TimerEggTimer(); });
}

void TAboutBox::buildHiddenPicture()
{
    // Created first, so that the central panel covers it until it slides away.
    PanelEgg = new QFrame(this);
    PanelEgg->setObjectName(QStringLiteral("PanelEgg"));
    PanelEgg->resize(kPanelEgg);
    QPalette black = PanelEgg->palette();
    black.setColor(QPalette::Window, Qt::black);
    PanelEgg->setPalette(black);
    PanelEgg->setAutoFillBackground(true);
    PanelEgg->hide();
    // Inset two pixels at left and right, so a strip of the frame's black shows on each side.
    ImageEgg = pictureLabel(PanelEgg, "ImageEgg", QRect(2, 0, kPanelEgg.width() - 4, kPanelEgg.height()));
    ImageEgg->installEventFilter(this);
}

void TAboutBox::buildPanel()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(kPanel1);
    QPalette panel = Panel1->palette();
    panel.setColor(QPalette::Window, Qt::black);
    panel.setColor(QPalette::WindowText, Qt::white);
    Panel1->setPalette(panel);
    Panel1->setAutoFillBackground(true);
    // Filtering lets presses on the panel and its pictures drag the window and lets double-clicks
    // on Image1 be seen.
    Panel1->installEventFilter(this);

    Image2 = pictureLabel(Panel1, "Image2", QRect(QPoint(3, 6), kLogoSize));
    Image2->installEventFilter(this);

    Bevel1 = new QFrame(Panel1);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    // A one-pixel grey box drawn one pixel outside the 32 x 32 icon placed below.
    Bevel1->setGeometry(9, 122, 34, 34);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setStyleSheet(QStringLiteral("QFrame#Bevel1 { border: 1px solid #5a5a5a; }"));
    Image1 = pictureLabel(Panel1, "Image1", QRect(10, 123, 32, 32));
    Image1->installEventFilter(this);

    Label2 = new QLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    // Plain text, so a product name or version is never taken as markup.
    Label2->setTextFormat(Qt::PlainText);
    Label2->setGeometry(52, 123, 290, 40);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont productFont = Label2->font();
    productFont.setPixelSize(16);
    Label2->setFont(productFont);
    Label2->installEventFilter(this);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(45, 190, 122, 33);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Info"), Panel1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(183, 190, 122, 33);
    BitBtn2->setIcon(QIcon(QStringLiteral(":/images/arrow.svg")));
    BitBtn2->setLayoutDirection(Qt::RightToLeft); // the arrow at the right of the caption
    // Only OK answers the Enter key.
    BitBtn2->setAutoDefault(false);
    for (QPushButton *button : {BitBtn1, BitBtn2}) {
        // Buttons keep the usual look on the black panel.
        button->setPalette(QApplication::palette(button));
    }

    // The whole strip is the link: a click anywhere on it opens the web site, and its presses are
    // its own, so they never start dragging the window.
    Label5 = new QLabel(Panel1);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(0, 250, kPanel1.width(), 22);
    Label5->setAlignment(Qt::AlignCenter);
    Label5->setTextFormat(Qt::PlainText);
    QPalette lime = Label5->palette();
    lime.setColor(QPalette::WindowText, QColor(0x00, 0xff, 0x00));
    Label5->setPalette(lime);
    QFont underlined = Label5->font();
    underlined.setUnderline(true);
    Label5->setFont(underlined);
    Label5->setCursor(Qt::PointingHandCursor);
    Label5->setToolTip(homePageUrl());
    Label5->setText(website::host());
    Label5->installEventFilter(this);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Credits1 = PopupMenu1->addAction(QStringLiteral("Acknowledgements..."));
    Credits1->setObjectName(QStringLiteral("Credits1"));
    Howtouninstall1 = PopupMenu1->addAction(QStringLiteral("How to uninstall..."));
    Howtouninstall1->setObjectName(QStringLiteral("Howtouninstall1"));
    LicensePrivacyPolicy1 = PopupMenu1->addAction(QStringLiteral("License..."));
    LicensePrivacyPolicy1->setObjectName(QStringLiteral("LicensePrivacyPolicy1"));

    connect(BitBtn1, &QPushButton::clicked, this, [this] { runGuarded([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { runGuarded([this] { BitBtn2Click(); }); });
    connect(Credits1, &QAction::triggered, this, [this] { runGuarded([this] { Credits1Click(); }); });
    connect(Howtouninstall1, &QAction::triggered, this, [this] { runGuarded([this] { Howtouninstall1Click(); }); });
    connect(LicensePrivacyPolicy1, &QAction::triggered, this,
            [this] { runGuarded([this] { LicensePrivacyPolicy1Click(); }); });
}

// ---- start-up ----

QString TAboutBox::tr_(const char *text) const
{
    // The UTF-8 source text is looked up in the catalogue; callers substitute any %s themselves.
    return m_catalogue.TranslateString(QString::fromUtf8(text));
}

void TAboutBox::FormCreate()
{
    m_matrix.MatrixChars = QStringLiteral("zelmora");
    // Before the first show frameGeometry has no window frame yet; showEvent starts the grid again
    // once the outer size is known.
    InitMatrix();
    // The translated title keeps a literal %s, and every occurrence is replaced by the product
    // name.
    setWindowTitle(tr_("About %s").replace(QStringLiteral("%s"), m_state.AppProductName));
    setWindowIcon(QIcon(QStringLiteral(":/images/program.svg")));
    Label2->setText(m_state.AppProductName + QLatin1Char(' ') + m_state.AppVersion);
    BitBtn1->setText(tr_("OK"));
    BitBtn2->setText(tr_("Info"));
    Credits1->setText(tr_("Acknowledgements..."));
    Howtouninstall1->setText(tr_("How to uninstall..."));
    LicensePrivacyPolicy1->setText(tr_("License..."));
    HighDPIImageYukle();
    // Relies on the fixed size set in buildUi, so the picture lies centred behind the panel.
    PanelEgg->move((width() - PanelEgg->width()) / 2, (height() - PanelEgg->height()) / 2);
}

void TAboutBox::HighDPIImageYukle()
{
    // Rendered from the drawings at the screen's pixel density, so the pictures stay sharp.
    const qreal ratio = devicePixelRatioF();
    Image1->setPixmap(QIcon(QStringLiteral(":/images/program.svg")).pixmap(Image1->size(), ratio));
    Image2->setPixmap(QIcon(QStringLiteral(":/images/logo.svg")).pixmap(kLogoSize, ratio));
    ImageEgg->setPixmap(QIcon(QStringLiteral(":/images/cat.svg")).pixmap(kCatSize, ratio));
}

void TAboutBox::showEvent(QShowEvent *event)
{
    // The dialog's usual place is over the main window; this one opens in the middle of the screen.
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring the window, and keeps the
    // place the user left it at.
    if (!event->spontaneous())
        CentreOnScreen(this);
    // Only now does the window have its frame: the grid covers the outer size, frame included.
    if (frameGeometry().size() != QSize(m_matrix.bitmapWidth(), m_matrix.bitmapHeight()))
        InitMatrix();
    // Connected only once; the window handle exists only after the first show, and moving to a
    // screen of another density renders the pictures again.
    if (!m_watchingScreen && windowHandle()) {
        m_watchingScreen = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { HighDPIImageYukle(); });
    }
}

// ---- animation ----

void TAboutBox::InitMatrix()
{
    const QRect outer = frameGeometry();
    // Example: an outer size of 462 x 405 gives 57 columns, 33 rows and 114 drops.
    m_matrix.InitMatrix(outer.width(), outer.height());
    SetupMatrix();
    // QTimer::start restarts a running timer, so calling this again never adds a second one.
    tmTimer->start(kAnimationMs);
}

void TAboutBox::SetupMatrix()
{
    // The surface covers the recorded outer size; whatever lies beyond the client area is unseen.
    outCanvas = QImage(m_matrix.bitmapWidth(), m_matrix.bitmapHeight(), QImage::Format_RGB32);
    // A new grid starts from black, so characters from the old one vanish.
    outCanvas.fill(Qt::black);
    // Keeps the recorded outer size and the frame count and only deals new drops.
    m_matrix.SetupMatrix();
    update();
}

void TAboutBox::tmTimerTimer()
{
    paintCells(m_matrix.UpdateMatrix());
    update();
}

void TAboutBox::paintCells(const std::vector<MatrixCell> &cells)
{
    // Null until InitMatrix has run.
    if (outCanvas.isNull())
        return;
    QPainter painter(&outCanvas);
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    // The glyph height equals the 12-pixel cell height, so each character fills one cell.
    font.setPixelSize(m_matrix.charHeight());
    painter.setFont(font);
    const int w = m_matrix.charWidth();
    const int h = m_matrix.charHeight();
    for (const MatrixCell &cell : cells) {
        const QRect rect(cell.x, cell.y, w, h);
        painter.fillRect(rect, Qt::black); // characters are drawn on the black brush
        // An Erase cell is only the black rectangle, which removes a tail character.
        if (cell.kind == MatrixCell::Erase)
            continue;
        painter.setPen(QColor::fromRgb(cell.colour));
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop, QString(cell.character));
    }
}

void TAboutBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // Child widgets such as Panel1 paint over this image.
    if (!outCanvas.isNull())
        painter.drawImage(0, 0, outCanvas);
}

void TAboutBox::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // During buildUi, setFixedSize reaches here before any grid exists; that call is skipped.
    if (m_matrix.started())
        SetupMatrix();
}

// ---- hidden picture ----

void TAboutBox::Image1DblClick()
{
    // A double-click while the slide is running is ignored.
    if (TimerEgg->isActive())
        return;
    // The picture becomes visible beneath the panel, which still covers it until it moves.
    PanelEgg->show();
    TimerEgg->start();
}

void TAboutBox::TimerEggTimer()
{
    Panel1->move(Panel1->x() + kSlideStep, Panel1->y());
    // Stops once the panel's left edge has passed the dialog's right edge, leaving the panel
    // wholly outside.
    if (width() < Panel1->x())
        TimerEgg->stop();
}

void TAboutBox::ImageEggDblClick()
{
    // Ignored until the slide has finished, so the panel is never caught half-way.
    if (TimerEgg->isActive())
        return;
    PanelEgg->hide();
    // Back to x 48 in the 446-wide dialog; y never changed during the slide.
    Panel1->move((width() - Panel1->width()) / 2, Panel1->y());
}

// ---- dragging ----

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    // The link strip is handled on its own and never reaches the drag code.
    if (watched == Label5)
        return linkStripEvent(event);
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (watched == Image1)
            runGuarded([this] { Image1DblClick(); });
        else if (watched == ImageEgg)
            runGuarded([this] { ImageEggDblClick(); });
        // Returning false lets the watched widget still receive the event.
        return false;
    // Children report positions in their own coordinates, but dragging uses only global positions,
    // so the same code serves them and the dialog.
    case QEvent::MouseButtonPress: FormMouseDown(static_cast<QMouseEvent *>(event)); return false;
    case QEvent::MouseMove: FormMouseMove(static_cast<QMouseEvent *>(event)); return false;
    case QEvent::MouseButtonRelease: FormMouseUp(); return false;
    default: return QDialog::eventFilter(watched, event);
    }
}

bool TAboutBox::linkStripEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    // Consumed: otherwise the press would reach Panel1 and start a drag.
    case QEvent::MouseMove: return true;
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left-button release inside the strip counts as a click, so pressing and moving
        // off cancels it.
        if (mouse->button() == Qt::LeftButton && Label5->rect().contains(mouse->position().toPoint()))
            runGuarded([this] { Label5Click(); });
        return true;
    }
    default: return false;
    }
}

void TAboutBox::mousePressEvent(QMouseEvent *event)
{
    FormMouseDown(event);
}
void TAboutBox::mouseMoveEvent(QMouseEvent *event)
{
    FormMouseMove(event);
}
void TAboutBox::mouseReleaseEvent(QMouseEvent *)
{
    FormMouseUp();
}

void TAboutBox::FormMouseDown(const QMouseEvent *event)
{
    // A right press leaves the drag state as it was.
    if (event->button() == Qt::RightButton)
        return;
    dragging = true;
    const QPoint p = event->globalPosition().toPoint();
    // dx and dy hold the last global mouse position, not an offset.
    dx = p.x();
    dy = p.y();
}

void TAboutBox::FormMouseMove(const QMouseEvent *event)
{
    if (!dragging)
        return;
    const QPoint p = event->globalPosition().toPoint();
    // Example: last position (500, 300), now (510, 305): the window moves by (10, 5) and (510,
    // 305) becomes the last position.
    move(pos() + QPoint(p.x() - dx, p.y() - dy));
    dx = p.x();
    dy = p.y();
}

void TAboutBox::FormMouseUp()
{
    dragging = false;
}

// ---- buttons, menu and links ----

void TAboutBox::BitBtn1Click()
{
    accept();
}

void TAboutBox::BitBtn2Click()
{
    PopupUnderButton(BitBtn2, PopupMenu1);
}

QString TAboutBox::homePageUrl()
{
    // Scheme and path go to website::url; the home and uninstall pages use http, the credits page
    // https.
    return website::url(QStringLiteral("http"), QStringLiteral("/"));
}
QString TAboutBox::creditsUrl()
{
    return website::url(QStringLiteral("https"), QStringLiteral("/blog/credits-and-acknowledgements/"));
}
QString TAboutBox::uninstallUrl()
{
    return website::url(QStringLiteral("http"), QStringLiteral("/blog/how-to-uninstall-zelmora-software/"));
}

QString TAboutBox::licensePath()
{
    // The file name is appended as it is; no separator is added here.
    return platform::executableFolder() + QStringLiteral("license.txt");
}

// Handing an address to the browser may fail; nothing is reported.
void TAboutBox::Credits1Click()
{
    platform::openUrl(QUrl(creditsUrl()));
}
void TAboutBox::Howtouninstall1Click()
{
    platform::openUrl(QUrl(uninstallUrl()));
}
void TAboutBox::Label5Click()
{
    platform::openUrl(QUrl(homePageUrl()));
}

void TAboutBox::LicensePrivacyPolicy1Click()
{
    const QString path = licensePath();
    // Only a regular file counts; a folder of that name leads to the error box.
    if (QFileInfo(path).isFile()) {
        // The desktop's default application for text files shows it.
        platform::openLocalPath(path);
        return;
    }
    // Otherwise a critical box with a translated title and text is shown, and the About box stays
    // open.
    dialogs::okBox(this, QStringLiteral("LicenseNotFound"), QMessageBox::Critical, tr_("License"),
                   tr_("File not found!"));
}
