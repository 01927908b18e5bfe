/*
 * Builds the main window's controls in code, each under its designed object name, and lays them
 * out in rows. The folder bar comes first, then the option bar, then a body with the category
 * column beside the filter row, the result list and the export button. The start-up routine then
 * reads the executable's version data, the locale's separators, the settings file and the stored
 * placement, folder, extension lists and options. Last, it loads the language and captions the
 * controls. The captions set while building are English, and captionControls replaces them with
 * the catalogue's text.
 */
#include "shell/appform.h"
#include "actions/resultlist.h"
#include "common/widgetnames.h"
#include "content/contentrows.h"
#include "content/contentsearch.h"
#include "content/textcache.h"
#include "search/contenthistory.h"
#include "search/searchcontroller.h"
#include "common/asciicase.h"
#include "common/connectguarded.h"
#include "common/dpi.h"
#include "common/errorbox.h"
#include "common/inifile.h"
#include "common/pictures.h"
#include "common/placement.h"
#include "common/settings.h"
#include "common/versioninfo.h"
#include "localization/catalogue.h"
#include "online/checker.h"
#include "platform/userfolders.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Design sizes at 96 pixels per inch.
constexpr int kClientWidth = 805;
constexpr int kClientHeight = 541;
// The side of each category picture in design pixels, scaled through ScaleDimension like the
// client size.
constexpr int kCategoryIconSize = 40;

// Every category button gets the same picture size, text under its picture, minimum width and size
// policy, so the buttons in the column look and line up alike.
QToolButton *categoryButton(QWidget *parent, const char *name, const QString &text, const QString &icon)
{
    auto *button = named(new QToolButton(parent), name);
    button->setText(text);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(ScaleDimension(kCategoryIconSize), ScaleDimension(kCategoryIconSize)));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // As tall as the picture and caption need: the spare height belongs to the list beside them.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumWidth(ScaleDimension(120));
    // With auto-raise off, each button keeps its frame even when the pointer is not over it.
    button->setAutoRaise(false);
    return button;
}

} // namespace

// Each connect step runs after buildUi because it wires controls that buildUi made. FormCreate
// comes last so that the settings and captions it applies land on controls that already exist.
TAppForm::TAppForm(QWidget *parent, std::function<void(const QString &)> folderObserver)
    : QMainWindow(parent)
    , m_resultList(new ResultList(this, m_appState, nullptr)) // its widgets join the layout in buildUi
{
    setObjectName(QStringLiteral("AppForm"));
    initPictures();
    buildUi();
    connectOptions();
    connectMenus();
    connectFolderChoice();
    connectSearch(std::move(folderObserver));
    connectActions();
    connectUpdateCheck();
    connectTextCache();
    connectContentQuery();
    // A failure in the start-up routine leaves the window open without its settings and captions.
    runGuarded([this] { FormCreate(); });
}

// The update check is cancelled and waited for first; the search and the reader pool end before the
// text cache they may still be using goes.
TAppForm::~TAppForm()
{
    // These are deleted in the body, while m_textCache still exists; as a member, it is destroyed
    // only after the body ends.
    delete Checker;
    delete Search;
    delete m_contentRows;
    delete m_contentSearch;
}

// ---- building the window ----

void TAppForm::buildUi()
{
    // FormCreate sets the title again once the version data has filled AppTitle.
    setWindowTitle(m_appState.AppTitle);
    setWindowIcon(QIcon(QStringLiteral(":/images/program.svg")));
    // This is the design size scaled for the screen; during FormCreate, applySavedPlacement
    // replaces it with the stored size.
    resize(ScaleDimension(kClientWidth), ScaleDimension(kClientHeight));

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("CentralWidget"));
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 2);
    layout->setSpacing(4);
    setCentralWidget(central);

    // The bars are parented to centralWidget(), so setCentralWidget has to come before these
    // calls.
    buildFolderBar();
    buildOptionBar();
    layout->addWidget(Panel4);
    layout->addWidget(Panel6);

    auto *body = new QHBoxLayout;
    body->setSpacing(6);
    buildCategoryButtons();
    body->addWidget(Panel7);

    auto *listColumn = new QVBoxLayout;
    listColumn->setSpacing(4);
    // The name filter keeps its place; the content box sits beside it on the same row.
    auto *filterRow = new QHBoxLayout;
    filterRow->setSpacing(6);
    filterRow->addWidget(m_resultList->FilterEdit, 1);
    buildContentEdit();
    // Both boxes have stretch 1, so the name filter and the content box each take half of the row.
    filterRow->addWidget(ContentEdit, 1);
    listColumn->addLayout(filterRow);
    listColumn->addWidget(m_resultList->ListView1, 1);

    auto *exportRow = new QHBoxLayout;
    exportRow->addStretch(1);
    exportRow->addWidget(m_resultList->ButtonExport);
    listColumn->addLayout(exportRow);
    // With stretch 1 for the list column here and for the body below, the list takes the spare
    // width and height. The bars and the category column keep their own sizes.
    body->addLayout(listColumn, 1);
    layout->addLayout(body, 1);
    // Tab from the filter goes on to the rows it left.
    setTabOrder(m_resultList->FilterEdit, m_resultList->ListView1);

    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusPanel0 = named(new QLabel(StatusBar1), "StatusPanel0");
    StatusPanel1 = named(new QLabel(StatusBar1), "StatusPanel1");
    // Plain text, so a file or folder name that contains markup characters is shown as written
    // rather than read as rich text.
    StatusPanel0->setTextFormat(Qt::PlainText);
    StatusPanel1->setTextFormat(Qt::PlainText);
    // Panel 0 keeps at least 250 design pixels, and panel 1, with stretch 1, takes the rest of the
    // bar.
    StatusPanel0->setMinimumWidth(ScaleDimension(250));
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1, 1);
    setStatusBar(StatusBar1);

    TimerChecker = named(new QTimer(this), "TimerChecker");
    // Only the interval is set here; the timer does not run until something starts it.
    TimerChecker->setInterval(1000);

    buildMenus();
}

void TAppForm::buildFolderBar()
{
    Panel4 = named(new QFrame(centralWidget()), "Panel4");
    auto *bar = new QHBoxLayout(Panel4);
    bar->setContentsMargins(2, 2, 2, 2);
    // This English caption, like the others set while building, is replaced by captionControls
    // once the language is loaded.
    Label4 = named(new QLabel(QStringLiteral("Directory:"), Panel4), "Label4");
    Label4->setTextFormat(Qt::PlainText);
    ButtonBrowse = named(new QPushButton(QStringLiteral("Browse..."), Panel4), "ButtonBrowse");
    ButtonBrowse->setIcon(QIcon(QStringLiteral(":/images/folder.svg")));
    Label3 = named(new QLabel(Panel4), "Label3");
    Label3->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // An ignored width lets a long folder path be cut off instead of widening the window; the
    // label gets whatever space the bar leaves.
    Label3->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    bar->addWidget(Label4);
    bar->addWidget(ButtonBrowse);
    bar->addWidget(Label3, 1);
}

void TAppForm::buildOptionBar()
{
    Panel6 = named(new QFrame(centralWidget()), "Panel6");
    auto *bar = new QHBoxLayout(Panel6);
    bar->setContentsMargins(2, 0, 2, 0);
    bar->setSpacing(0);
    // Makes one option box on Panel6 with its initial state and appends it to the bar, so the
    // order of the calls below is the boxes' left-to-right order.
    auto box = [this, bar](const char *name, const QString &text, bool checked) {
        auto *check = named(new QCheckBox(text, Panel6), name);
        check->setChecked(checked);
        bar->addWidget(check);
        return check;
    };
    // Include Subfolders and Calculate Filesize start checked; these are the boxes' states before
    // FormCreate reads the stored options.
    CheckBox3 = box("CheckBox3", QStringLiteral("Include Subfolders"), true);
    CheckBox1 = box("CheckBox1", QStringLiteral("Calculate Filesize"), true);
    CheckBox4 = box("CheckBox4", QStringLiteral("Show Icons"), false);
    CheckBox2 = box("CheckBox2", QStringLiteral("Hide Initial Path"), false);
    CheckBox6 = box("CheckBox6", QStringLiteral("Hide File Extension"), false);
    // The stretch keeps the boxes packed to the left.
    bar->addStretch(1);
}

void TAppForm::buildCategoryButtons()
{
    Panel7 = named(new QFrame(centralWidget()), "Panel7");
    auto *column = new QVBoxLayout(Panel7);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    Button1 = categoryButton(Panel7, "Button1", QStringLiteral("WORD"), QStringLiteral(":/images/word.svg"));
    Button2 = categoryButton(Panel7, "Button2", QStringLiteral("EXCEL"), QStringLiteral(":/images/excel.svg"));
    Button3 = categoryButton(Panel7, "Button3", QStringLiteral("POWERPOINT"),
                             QStringLiteral(":/images/powerpoint.svg"));
    Button4 = categoryButton(Panel7, "Button4", QStringLiteral("PDF"), QStringLiteral(":/images/pdf.svg"));
    Button6 = categoryButton(Panel7, "Button6", QStringLiteral("ALL FILES"), QStringLiteral(":/images/allfiles.svg"));
    Button5 = categoryButton(Panel7, "Button5", QStringLiteral("CUSTOMIZED"), QStringLiteral(":/images/custom.svg"));
    // This is the CUSTOMIZED button's menu; its only item, Edit1, runs Edit1Click.
    PopupMenu3 = named(new QMenu(this), "PopupMenu3");
    Edit1 = newItem(PopupMenu3, "Edit1", QStringLiteral("Edit..."));
    Button5->setMenu(PopupMenu3);
    // With MenuButtonPopup, a click on the button's face still clicks the button, while its arrow
    // opens the menu.
    Button5->setPopupMode(QToolButton::MenuButtonPopup);
    connectGuarded(Edit1, &QAction::triggered, this, &TAppForm::Edit1Click);
    // The column shows ALL FILES above CUSTOMIZED, following the order of this list rather than
    // the buttons' numbers.
    for (QToolButton *button : {Button1, Button2, Button3, Button4, Button6, Button5})
        column->addWidget(button);
    column->addStretch(1);
}

void TAppForm::buildMenus()
{
    // menuBar() makes the bar on its first call, and the bar then gets its designed object name
    // like the other controls.
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    File1 = named(bar->addMenu(QStringLiteral("File")), "File1");
    ChangeDirectory1 = newItem(File1, "ChangeDirectory1", QStringLiteral("Change Directory..."));
    File1->addSeparator();
    ExporttoTXT1 = newItem(File1, "ExporttoTXT1", QStringLiteral("Export to TXT..."));
    ExporttoTXT1->setIcon(QIcon(QStringLiteral(":/images/save.svg")));
    ExporttoCSV1 = newItem(File1, "ExporttoCSV1", QStringLiteral("Export to CSV..."));
    ExporttoCSV1->setIcon(QIcon(QStringLiteral(":/images/save.svg")));
    File1->addSeparator();
    Exit1 = newItem(File1, "Exit1", QStringLiteral("Exit"));
    Exit1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    File1->setDefaultAction(Exit1);

    Select1 = named(bar->addMenu(QStringLiteral("Select")), "Select1");
    SelectAll1 = newItem(Select1, "SelectAll1", QStringLiteral("Select All"));
    Selectnone1 = newItem(Select1, "Selectnone1", QStringLiteral("Select None"));
    InvertSelection1 = newItem(Select1, "InvertSelection1", QStringLiteral("Invert Selection"));
    InvertSelection1->setIcon(QIcon(QStringLiteral(":/images/reverse.svg")));
    Select1->addSeparator();
    RemovefromList1 = newItem(Select1, "RemovefromList1", QStringLiteral("Remove from List"));
    RemovefromList1->setIcon(QIcon(QStringLiteral(":/images/remove.svg")));

    Settings1 = named(bar->addMenu(QStringLiteral("Settings")), "Settings1");
    LeaveOut1 = newItem(Settings1, "LeaveOut1", QStringLiteral("Folders to Leave Out..."));
    Settings1->addSeparator();
    RememberText1 = newItem(Settings1, "RememberText1", QStringLiteral("Remember Document Text"));
    RememberText1->setCheckable(true);
    // Checked by default; FormCreate then calls applyRememberText with the stored option.
    RememberText1->setChecked(true);
    ForgetText1 = newItem(Settings1, "ForgetText1", QStringLiteral("Forget Remembered Text and Searches"));
    MatchAccents1 = newItem(Settings1, "MatchAccents1", QStringLiteral("Match Accents Exactly"));
    MatchAccents1->setCheckable(true);
    Settings1->addSeparator();
    ResettoDefaults1 = newItem(Settings1, "ResettoDefaults1", QStringLiteral("Reset to Defaults"));

    Help1 = named(bar->addMenu(QStringLiteral("Help")), "Help1");
    Help2 = newItem(Help1, "Help2", QStringLiteral("Online Help"));
    Help2->setShortcut(QKeySequence(Qt::Key_F1));
    Help1->addSeparator();
    UpdateNotifications1 = newItem(Help1, "UpdateNotifications1", QStringLiteral("Update Notifications"));
    UpdateNotifications1->setCheckable(true);
    UpdateNotifications1->setChecked(true);
    UpdateNotifications1->setEnabled(false);
    // The separator is kept as an action with its own object name, so it can be found by name like
    // the menu items.
    UpdateNotificationsBar = Help1->addSeparator();
    UpdateNotificationsBar->setObjectName(QStringLiteral("UpdateNotificationsBar"));
    Language1 = newItem(Help1, "Language1", QStringLiteral("Language..."));
    SendFeedback1 = newItem(Help1, "SendFeedback1", QStringLiteral("Send Feedback..."));
    About1 = newItem(Help1, "About1", QStringLiteral("About..."));
}

// ---- start-up ----

void TAppForm::FormCreate()
{
    // Drops are accepted from start-up on, and dragEnterEvent and dropEvent decide which drops
    // count.
    setAcceptDrops(true);

    AppState &state = m_appState;
    const TEXEVersionData version = GetEXEVersionData(platform::executablePath());
    state.AppCompanyName = version.CompanyName;
    state.AppProductName = version.ProductName;
    state.AppVersion = versionText(version);
    // For company X and product Y, the title reads "X - Y".
    state.AppTitle = state.AppCompanyName + QStringLiteral(" - ") + state.AppProductName;
    setWindowTitle(state.AppTitle);

    const QLocale locale = QLocale::system();
    // Both separators are taken from the system locale once, at start-up.
    state.CsvSeparator = settings::listSeparator(locale);
    state.ThousandsSeparator = settings::thousandsSeparator(locale);

    // The settings folder is chosen from the executable's folder and the user's app data folder,
    // with the company and product names passed along.
    state.SettingsFolder = settings::chooseSettingsFolder(platform::executableFolder(), platform::appDataFolder(),
                                                          state.AppCompanyName, state.AppProductName);
    // The folder text is joined directly to the file name, so SettingsFolder must end in a path
    // separator.
    state.SettingsIni = std::make_unique<IniFile>(state.SettingsFolder + QStringLiteral("settings.ini"));
    // This reference stays valid only as long as SettingsIni is not replaced.
    const IniFile &ini = *state.SettingsIni;

    applySavedPlacement();
    // Set only after the stored size, position and maximized state have been applied.
    state.PlacementLoaded = true;

    SearchFolder = settings::readValue(ini, settings::keys::LastFolder);
    Label3->setText(SearchFolder);
    // The custom extension list is kept in ASCII lower case, so a stored "DOCX" becomes "docx".
    CustomFileTypes = asciiLower(settings::readValue(ini, settings::keys::Custom));
    LeaveOutFolders = settings::readValue(ini, settings::keys::LeaveOut);

    readOptions();
    applyRememberText(settings::readOption(ini, settings::keys::RememberText));
    readContentQuerySettings();
    // The language has to be loaded before captionControls, which looks up every caption in it.
    m_catalogue.LoadLanguage(settings::readValue(ini, settings::keys::LanguageFile));
    captionControls();
    showFolderState(SearchFolder); // the stored folder may be gone since
}

void TAppForm::applySavedPlacement()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, the stored placement is judged against a 1024 by 768 screen.
    const QSize screenSize = screen ? screen->size() : QSize(1024, 768);
    const SavedPlacement placement = readPlacement(*m_appState.SettingsIni, screenSize);

    // The stored sizes are outer sizes, but the frame is known only once the window is shown:
    // the client area gets the outer size for now and loses the frame at the first show.
    resize(placement.size);
    PendingOuterSize = placement.size;
    if (placement.hasPosition) {
        move(placement.position);
    } else {
        // With no stored position, the window is centred: an 800 by 600 window on a 1920 by 1080
        // screen at the origin goes to (560, 240).
        const QRect area = screen ? screen->geometry() : QRect(QPoint(0, 0), screenSize);
        move(area.topLeft()
             + QPoint((area.width() - placement.size.width()) / 2, (area.height() - placement.size.height()) / 2));
    }
    // Maximized is added to the current state, and the state's other flags stay as they are.
    if (placement.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TAppForm::captionControls()
{
    // Each caption is looked up by its English text. About, Language, Send Feedback and Folders to
    // Leave Out are looked up without their dots, which are added afterwards. Browse... and the
    // menu items ending in dots are looked up with their dots.
    auto tr_ = [this](const char *text) { return m_catalogue.TranslateString(QString::fromUtf8(text)); };
    const QString dots = QStringLiteral("...");
    About1->setText(tr_("About") + dots);
    Help1->setTitle(tr_("Help"));
    Help2->setText(tr_("Online Help"));
    UpdateNotifications1->setText(tr_("Update Notifications"));
    Language1->setText(tr_("Language") + dots);
    SendFeedback1->setText(tr_("Send Feedback") + dots);
    Exit1->setText(tr_("Exit"));
    Label4->setText(tr_("Directory:"));
    ButtonBrowse->setText(tr_("Browse..."));
    ResizeMyButton(ButtonBrowse);
    // Only ALL FILES and CUSTOMIZED are translated here; the other four category buttons keep the
    // captions given in buildCategoryButtons.
    Button6->setText(tr_("ALL FILES"));
    Button5->setText(tr_("CUSTOMIZED"));
    Edit1->setText(tr_("Edit..."));
    ContentEdit->setPlaceholderText(tr_("Containing text"));
    ContentEdit->setToolTip(contentQueryTip());
    // Each option box with its English source text; each box is captioned and then resized.
    const std::pair<QCheckBox *, const char *> boxes[] = {
        {CheckBox3, "Include Subfolders"}, {CheckBox1, "Calculate Filesize"},  {CheckBox4, "Show Icons"},
        {CheckBox2, "Hide Initial Path"},  {CheckBox6, "Hide File Extension"},
    };
    for (const auto &[box, text] : boxes) {
        box->setText(tr_(text));
        ResizeMyCheckBox(box);
    }
    File1->setTitle(tr_("File"));
    ChangeDirectory1->setText(tr_("Change Directory..."));
    ExporttoTXT1->setText(tr_("Export to TXT..."));
    ExporttoCSV1->setText(tr_("Export to CSV..."));
    Select1->setTitle(tr_("Select"));
    SelectAll1->setText(tr_("Select All"));
    Selectnone1->setText(tr_("Select None"));
    InvertSelection1->setText(tr_("Invert Selection"));
    RemovefromList1->setText(tr_("Remove from List"));
    Settings1->setTitle(tr_("Settings"));
    LeaveOut1->setText(tr_("Folders to Leave Out") + dots);
    ResettoDefaults1->setText(tr_("Reset to Defaults"));
    RememberText1->setText(tr_("Remember Document Text"));
    ForgetText1->setText(tr_("Forget Remembered Text and Searches"));
    MatchAccents1->setText(tr_("Match Accents Exactly"));
    // The result list captions its own controls last.
    m_resultList->captionControls();
}
