// The main window's side of the search: the category buttons start and stop it through the search
// controller, and the window enables and disables its own inputs when a search starts and ends.
// The mirrors in search/searchstate.h are written here, on this thread only.
#include "shell/appform.h"
#include "localization/catalogue.h"
#include "search/categories.h"
#include "search/customfiletypesform.h"
#include "search/filesearcher.h"
#include "search/resultmodel.h"
#include "search/rowtexts.h"
#include "search/searchcontroller.h"
#include "search/searchstate.h"
#include "search/sortarrow.h"
#include "actions/columnfill.h"
#include "common/appglobals.h"
#include "common/categories.h"
#include "common/dpi.h"
#include "common/errorbox.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

// The Filename column gets no narrower than this while it fills the list; the list then scrolls.
constexpr int kFilenameFloor = 150;

void setBold(QWidget *widget, bool bold)
{
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

} // namespace

void TAppForm::connectSearch()
{
    setupResultList();
    Search = new SearchController(ListModel, StatusBar1, this);
    SearchBusyBar = Search->busyBar();
    SearchBusyLabel = Search->busyLabel();
    ListSortArrow = new SortArrow(ListView1->horizontalHeader(), ListModel);
    connect(Search, &SearchController::started, this, &TAppForm::searchStarted);
    connect(Search, &SearchController::walkEnded, this, [] { Walking = false; });
    connect(Search, &SearchController::finished, this, &TAppForm::searchFinished);
    void (TAppForm::*handlers[])() = {&TAppForm::Button1Click, &TAppForm::Button2Click, &TAppForm::Button3Click,
                                      &TAppForm::Button4Click, &TAppForm::Button5Click, &TAppForm::Button6Click};
    for (int category = categories::kFirst; category <= categories::kLast; ++category) {
        auto handler = handlers[category - 1];
        connect(buttonOfCategory(category), &QToolButton::clicked, this,
                [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
    }
    connect(ListView1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { runGuarded([this, column] { ListView1ColumnClick(column); }); });
}

void TAppForm::setupResultList()
{
    ListModel = new ResultModel(this);
    ListModel->setObjectName(QStringLiteral("ListModel"));
    ListView1->setModel(ListModel);
    ListView1->setShowGrid(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setIconSize(QSize(16, 16));
    ListView1->horizontalHeader()->setSectionsClickable(true);
    ListView1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ListView1->setColumnWidth(0, ScaleDimension(330));
    ListView1->setColumnWidth(1, ScaleDimension(100));
    ListView1->setColumnWidth(2, ScaleDimension(200));
    // Long captions lose their middle, so that both the start of the path and the file name show.
    ListView1->setTextElideMode(Qt::ElideMiddle);
    new ColumnFill(ListView1, ColumnFilename, ScaleDimension(kFilenameFloor));
}

QToolButton *TAppForm::buttonOfCategory(int category) const
{
    QToolButton *const buttons[] = {Button1, Button2, Button3, Button4, Button5, Button6};
    return buttons[qBound(categories::kFirst, category, categories::kLast) - 1];
}

QString TAppForm::categoryCaption(int category)
{
    return categories::caption(category);
}

// ---- the designed handlers ----

// The six category buttons: the pressed category is remembered, then its extension list searched.
void TAppForm::searchCategory(int category)
{
    CurrentCategory = category;
    DosyalariGetir(categories::extensions(category));
}
void TAppForm::Button1Click()
{
    searchCategory(1);
}
void TAppForm::Button2Click()
{
    searchCategory(2);
}
void TAppForm::Button3Click()
{
    searchCategory(3);
}
void TAppForm::Button4Click()
{
    searchCategory(4);
}
void TAppForm::Button5Click()
{
    searchCategory(5);
}
void TAppForm::Button6Click()
{
    searchCategory(6);
}
void TAppForm::ListView1ColumnClick(int column)
{
    Search->sortByColumn(column);
    ListSortArrow->refresh();
}
void TAppForm::Edit1Click()
{
    (new TFormCustomFileTypes(this))->show();
}

// While a search runs only its own button is enabled: this click is STOP.
void TAppForm::DosyalariGetir(const QString &what)
{
    if (Search->isSearching()) {
        StopRequested = true;
        Search->stop();
    } else {
        SearchFolderMissing = !showFolderState(SearchFolder);
        Search->start(SearchFolder, what, searchOptions());
    }
}

// ---- the window's inputs around a search ----

SearchOptions TAppForm::searchOptions() const
{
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
    for (QWidget *input :
         {static_cast<QWidget *>(CheckBox1), static_cast<QWidget *>(CheckBox2), static_cast<QWidget *>(CheckBox3),
          static_cast<QWidget *>(CheckBox4), static_cast<QWidget *>(CheckBox6), static_cast<QWidget *>(ButtonBrowse)})
        input->setEnabled(enabled);
}

void TAppForm::searchStarted()
{
    Searching = true;
    Walking = true;
    StopRequested = false;
    for (int category = categories::kFirst; category <= categories::kLast; ++category)
        buttonOfCategory(category)->setEnabled(false);
    QToolButton *pressed = buttonOfCategory(CurrentCategory);
    pressed->setEnabled(true);
    pressed->setText(TranslateString(QStringLiteral("STOP")));
    setBold(pressed, true);
    setSearchInputsEnabled(false);
    ButtonExport->setEnabled(false);
    setStatusText(0, TranslateString(QStringLiteral("Searching...")));
    setStatusText(1, QString());
    ListSortArrow->refresh(); // a new search orders by caption again
}

// Everything is restored before Searching is cleared, so nothing sees a search that is over while
// the controls are still being restored.
void TAppForm::searchFinished(bool interrupted, const QString &elapsedText)
{
    for (int category = categories::kFirst; category <= categories::kLast; ++category) {
        buttonOfCategory(category)->setEnabled(true);
        setBold(buttonOfCategory(category), false);
    }
    buttonOfCategory(CurrentCategory)->setText(categoryCaption(CurrentCategory));
    setSearchInputsEnabled(true);
    ButtonExport->setEnabled(true);
    // A folder that was not there gives no rows: the status says why instead of a bare count.
    setStatusText(0, SearchFolderMissing ? TranslateString(QStringLiteral("This folder does not exist"))
                                         : ShownFileCountText(ListModel->rowCount(), ListModel->totalRowCount()));
    const QString text = interrupted ? QStringLiteral("Interrupted by user (Elapsed Time: %s sec)")
                                     : QStringLiteral("Finished (Elapsed Time: %s sec)");
    setStatusText(1, TranslateString(text).replace(QStringLiteral("%s"), elapsedText));
    Searching = false;
}
