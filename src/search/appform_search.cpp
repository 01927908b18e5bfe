// The main window's search: category buttons, start and stop, the result list and its sorting.
#include "shell/appform.h"
#include "localization/catalogue.h"
#include "search/filesearcher.h"
#include "search/resultmodel.h"
#include "search/rowtexts.h"
#include "search/searchstate.h"
#include "search/searchthreadowner.h"
#include "common/appglobals.h"
#include "common/dpi.h"
#include "common/errorbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>

namespace {

// The extension list of each category button, 1 to 6; CUSTOMIZED reads CustomFileTypes.
QString categoryExtensions(int category)
{
    // For example, category 3 gives "ppt;pptx", a semicolon-separated list that DosyalariGetir
    // uses as the search's extension filter. Category 6 and any other number fall to the default.
    switch (category) {
    case 1: return QStringLiteral("doc;docx");
    case 2: return QStringLiteral("xls;xlsx");
    case 3: return QStringLiteral("ppt;pptx");
    case 4: return QStringLiteral("pdf");
    // The list is read on each click, so a change to CustomFileTypes applies from the next
    // CUSTOMIZED search on.
    case 5: return CustomFileTypes;
    default: return QString(); // ALL FILES: one empty element matches every file
    }
}

// Copies the widget's font, changes only its weight and sets it back, so its size and family stay.
void setBold(QWidget *widget, bool bold)
{
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

} // namespace

void TAppForm::connectSearch()
{
    // Created before any button is connected, since every search start goes through
    // RunningSearch->start.
    RunningSearch = new SearchThreadOwner(this);
    setupResultList();
    setupBusyIndicator();
    // Button N is bound to entry N-1 of this table of member pointers. Each click runs inside
    // runGuarded instead of calling the handler directly.
    void (TAppForm::*handlers[])() = {&TAppForm::Button1Click, &TAppForm::Button2Click, &TAppForm::Button3Click,
                                      &TAppForm::Button4Click, &TAppForm::Button5Click, &TAppForm::Button6Click};
    for (int category = 1; category <= 6; ++category) {
        auto handler = handlers[category - 1];
        connect(buttonOfCategory(category), &QToolButton::clicked, this,
                [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
    }
    // A header click passes the clicked column's index to ListView1ColumnClick, also inside
    // runGuarded.
    connect(ListView1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { runGuarded([this, column] { ListView1ColumnClick(column); }); });
}

void TAppForm::setupResultList()
{
    // The model is parented to the form, so it lives as long as the window.
    ListModel = new ResultModel(this);
    ListModel->setObjectName(QStringLiteral("ListModel"));
    ListView1->setModel(ListModel);
    ListView1->setShowGrid(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows are read-only and are selected whole. ExtendedSelection allows several rows to be
    // picked with Shift and Ctrl.
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setIconSize(QSize(16, 16));
    ListView1->horizontalHeader()->setSectionsClickable(true);
    ListView1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Only the first three columns get a starting width here; any further column keeps the view's
    // default.
    ListView1->setColumnWidth(0, ScaleDimension(330));
    ListView1->setColumnWidth(1, ScaleDimension(100));
    ListView1->setColumnWidth(2, ScaleDimension(200));
}

void TAppForm::setupBusyIndicator()
{
    SearchBusyBar = new QProgressBar(StatusBar1);
    SearchBusyBar->setObjectName(QStringLiteral("SearchBusyBar"));
    SearchBusyBar->setRange(0, 0); // no end known: the bar shows activity only
    SearchBusyBar->setTextVisible(false);
    SearchBusyBar->setMaximumWidth(ScaleDimension(60));
    SearchBusyBar->setMaximumHeight(ScaleDimension(14));
    SearchBusyLabel = new QLabel(StatusBar1);
    SearchBusyLabel->setObjectName(QStringLiteral("SearchBusyLabel"));
    SearchBusyLabel->setTextFormat(Qt::PlainText);
    // The label is added first, so the count and folder text sit to the left of the bar in the
    // status bar's permanent area.
    StatusBar1->addPermanentWidget(SearchBusyLabel);
    StatusBar1->addPermanentWidget(SearchBusyBar);
    // Both stay hidden until DosyalariGetir shows them, and FinishSearch hides them again.
    SearchBusyBar->hide();
    SearchBusyLabel->hide();
}

QToolButton *TAppForm::buttonOfCategory(int category) const
{
    QToolButton *const buttons[] = {Button1, Button2, Button3, Button4, Button5, Button6};
    // qBound keeps the index inside the array: category 0 gives Button1 and category 9 gives
    // Button6.
    return buttons[qBound(1, category, 6) - 1];
}

// Gives back a button's caption after its STOP text. Only CUSTOMIZED and ALL FILES go through
// TranslateString; the format names stay untranslated.
QString TAppForm::categoryCaption(int category)
{
    switch (category) {
    case 1: return QStringLiteral("WORD");
    case 2: return QStringLiteral("EXCEL");
    case 3: return QStringLiteral("POWERPOINT");
    case 4: return QStringLiteral("PDF");
    case 5: return TranslateString(QStringLiteral("CUSTOMIZED"));
    default: return TranslateString(QStringLiteral("ALL FILES"));
    }
}

// ---- the category buttons ----

void TAppForm::Button1Click() { CurrentCategory = 1; DosyalariGetir(categoryExtensions(1)); }
// Each handler records its category first, because DosyalariGetir reads CurrentCategory to find
// the button that becomes STOP.
void TAppForm::Button2Click() { CurrentCategory = 2; DosyalariGetir(categoryExtensions(2)); }
void TAppForm::Button3Click() { CurrentCategory = 3; DosyalariGetir(categoryExtensions(3)); }
void TAppForm::Button4Click() { CurrentCategory = 4; DosyalariGetir(categoryExtensions(4)); }
void TAppForm::Button5Click() { CurrentCategory = 5; DosyalariGetir(categoryExtensions(5)); }
void TAppForm::Button6Click() { CurrentCategory = 6; DosyalariGetir(categoryExtensions(6)); }

// ---- start and stop ----

SearchOptions TAppForm::searchOptions() const
{
    // The options are read once, when the search starts. The boxes are disabled during the search,
    // so they cannot change while it runs.
    SearchOptions options;
    options.includeSubfolders = CheckBox3->isChecked();
    options.calculateSize = CheckBox1->isChecked();
    options.showIcons = CheckBox4->isChecked();
    options.hidePath = CheckBox2->isChecked();
    options.hideExtension = CheckBox6->isChecked();
    return options;
}

void TAppForm::setSearchInputsEnabled(bool enabled)
{
    for (QWidget *input : {static_cast<QWidget *>(CheckBox1), static_cast<QWidget *>(CheckBox2),
                           static_cast<QWidget *>(CheckBox3), static_cast<QWidget *>(CheckBox4),
                           static_cast<QWidget *>(CheckBox6), static_cast<QWidget *>(ButtonBrowse)})
        input->setEnabled(enabled);
}

// Starts a search for the extension list. A click while a search runs only asks it to stop. The
// searcher reports back through three queued signals, the last of which reaches FinishSearch.
void TAppForm::DosyalariGetir(const QString &what)
{
    // While a search runs only its own button is enabled: this click is STOP.
    if (Searching) {
        // Only the flag is set here. FinishSearch later clears Searching and reads StopRequested
        // to leave the interrupted status in place.
        StopRequested = true;
        return;
    }
    // All six buttons are disabled, then the pressed one is enabled again with STOP in bold, so
    // the only click left is a stop.
    for (int category = 1; category <= 6; ++category)
        buttonOfCategory(category)->setEnabled(false);
    QToolButton *pressed = buttonOfCategory(CurrentCategory);
    pressed->setEnabled(true);
    pressed->setText(TranslateString(QStringLiteral("STOP")));
    setBold(pressed, true);
    StopRequested = false;
    setSearchInputsEnabled(false);
    Searching = true;
    ButtonExport->setEnabled(false);
    // The old rows and the sorted column are dropped, so the new search's rows start in an empty,
    // unsorted list.
    ListModel->clear();
    ListModel->resetSortedColumn();
    setStatusText(0, TranslateString(QStringLiteral("Searching...")));
    setStatusText(1, QString());
    SearchBusyLabel->setText(FormatThousands(0));
    SearchBusyLabel->show();
    SearchBusyBar->show();
    // Started after the setup, so the elapsed time that FinishSearch shows counts only the search
    // itself.
    SearchStopwatch.start();
    // Draw the changes before the walk starts; clicks wait for the event loop, so none can run here.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    SearchOptions options = searchOptions();
    // When the model is in sorting mode, the searcher's batches are capped at 4096 rows.
    if (ListModel->sortingMode())
        options.maxBatchRows = 4096;
    auto *searcher = new TFileSearcher(SearchFolder, what, options);
    // Queued connections run each slot in the form's thread from the event loop, whatever thread
    // the searcher emits from.
    connect(searcher, &TFileSearcher::rowsFound, this, &TAppForm::searchRowsFound, Qt::QueuedConnection);
    connect(searcher, &TFileSearcher::stopNoticed, this, &TAppForm::searchStopNoticed, Qt::QueuedConnection);
    connect(searcher, &TFileSearcher::walkFinished, this, &TAppForm::FinishSearch, Qt::QueuedConnection);
    RunningSearch->start(searcher);
}

void TAppForm::searchRowsFound(const QList<ResultRow> &rows, const QString &folder, qint64 found)
{
    ListModel->appendRows(rows);
    const QString count = FormatThousands(found);
    // The folder is elided in the middle to fit ScaleDimension(260) pixels, keeping both its start
    // and its end visible; the tooltip holds the full path.
    const QString shownFolder = SearchBusyLabel->fontMetrics().elidedText(folder, Qt::ElideMiddle, ScaleDimension(260));
    SearchBusyLabel->setText(count + QStringLiteral("  ") + shownFolder);
    SearchBusyLabel->setToolTip(folder);
}

void TAppForm::searchStopNoticed(const QString &elapsedText)
{
    // The interrupted case writes its own status here, which is why FinishSearch skips the
    // Finished text when StopRequested is set.
    setStatusText(0, FileCountText(ListModel->rowCount()));
    // %s is replaced after translation, so a translated text can put the placeholder wherever its
    // language needs it.
    setStatusText(1, TranslateString(QStringLiteral("Interrupted by user (Elapsed Time: %s sec)"))
                         .replace(QStringLiteral("%s"), elapsedText));
}

// The end of a search: everything is restored before Searching is cleared, so a new search cannot
// start while the old one still restores the controls.
void TAppForm::FinishSearch()
{
    for (int category = 1; category <= 6; ++category)
        buttonOfCategory(category)->setEnabled(true);
    // Only the pressed button had its text changed to STOP, so only it gets its caption back,
    // while bold is cleared on all six.
    buttonOfCategory(CurrentCategory)->setText(categoryCaption(CurrentCategory));
    for (int category = 1; category <= 6; ++category)
        setBold(buttonOfCategory(category), false);
    setSearchInputsEnabled(true);
    ButtonExport->setEnabled(true);
    if (!StopRequested) {
        setStatusText(0, FileCountText(ListModel->rowCount()));
        setStatusText(1, TranslateString(QStringLiteral("Finished (Elapsed Time: %s sec)"))
                             .replace(QStringLiteral("%s"), elapsedSecondsText(SearchStopwatch.nsecsElapsed())));
    }
    SearchBusyBar->hide();
    SearchBusyLabel->hide();
    Searching = false;
}

// ---- sorting ----

void TAppForm::ListView1ColumnClick(int column)
{
    // Never re-sorted while the walk still adds rows.
    if (Walking)
        return;
    // Clicking the sorted column again flips the direction, and any other column starts ascending.
    // For example, clicking column 1 twice sorts it ascending, then descending.
    const bool descending = column == ListModel->sortedColumn() ? !ListModel->descending() : false;
    ListModel->sortBy(column, descending);
}
