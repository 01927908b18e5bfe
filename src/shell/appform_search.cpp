// The main window's side of the search: the category buttons start and stop it through the search
// controller, which keeps the search's state, and the window enables and disables its own inputs
// when a search starts and ends. With words in the content box the walk's rows go through the
// readers first (see content/contentrows.h), and only the documents holding every word are listed.
#include "shell/appform.h"
#include "actions/resultlist.h"
#include "localization/catalogue.h"
#include "search/categories.h"
#include "search/customfiletypesform.h"
#include "search/leaveoutform.h"
#include "search/filesearcher.h"
#include "search/resultmodel.h"
#include "search/rowtexts.h"
#include "search/searchcontroller.h"
#include "search/sortarrow.h"
#include "common/errorbox.h"
#include "common/widgetnames.h"
#include "contentcore/contentquery.h"
#include "content/contentrows.h"
#include "content/contentsearch.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

void setBold(QWidget *widget, bool bold)
{
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

} // namespace

void TAppForm::connectSearch(std::function<void(const QString &)> folderObserver)
{
    QTableView *list = m_resultList->ListView1;
    Search = new SearchController(m_resultList->model(), StatusBar1, std::move(folderObserver), this);
    SearchBusyBar = Search->busyBar();
    SearchBusyLabel = Search->busyLabel();
    ListSortArrow = new SortArrow(list->horizontalHeader(), m_resultList->model());
    connect(Search, &SearchController::started, this, &TAppForm::searchStarted);
    connect(Search, &SearchController::finished, this, &TAppForm::searchFinished);
    m_contentSearch = new ContentSearch(this);
    m_contentRows = new ContentRows(m_contentSearch, this);
    m_lastCategory = Category::All;
    NotReadableLabel = named(new QLabel(StatusBar1), "NotReadableLabel");
    NotReadableLabel->setTextFormat(Qt::PlainText);
    StatusBar1->addPermanentWidget(NotReadableLabel);
    NotReadableLabel->hide();
    connect(ContentEdit, &QLineEdit::returnPressed, this, [this] { runGuarded([this] { searchLastCategory(); }); });
    void (TAppForm::*handlers[])() = {&TAppForm::Button1Click, &TAppForm::Button2Click, &TAppForm::Button3Click,
                                      &TAppForm::Button4Click, &TAppForm::Button5Click, &TAppForm::Button6Click};
    for (Category category : categories::kAll) {
        auto handler = handlers[categories::indexOf(category)];
        connect(buttonOfCategory(category), &QToolButton::clicked, this,
                [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
    }
    connect(list->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { runGuarded([this, column] { ListView1ColumnClick(column); }); });
}

void TAppForm::buildContentEdit()
{
    ContentEdit = named(new QLineEdit(this), "ContentEdit");
    ContentEdit->setClearButtonEnabled(true);
    ContentEdit->setPlaceholderText(QStringLiteral("Containing text"));
}

// Enter in the content box: the category used last, or every file before the first search. A search
// still running is left alone: Enter is not STOP.
void TAppForm::searchLastCategory()
{
    if (!Search->Searching())
        searchCategory(m_lastCategory);
}

QToolButton *TAppForm::buttonOfCategory(Category category) const
{
    QToolButton *const buttons[] = {Button1, Button2, Button3, Button4, Button5, Button6};
    return buttons[categories::indexOf(category)];
}

QString TAppForm::categoryCaption(Category category)
{
    return categories::caption(category);
}

// ---- the designed handlers ----

// The six category buttons: each searches for its category's extension list.
void TAppForm::searchCategory(Category category)
{
    DosyalariGetir(category, categories::extensions(category, CustomFileTypes));
}
void TAppForm::Button1Click()
{
    searchCategory(Category::Word);
}
void TAppForm::Button2Click()
{
    searchCategory(Category::Excel);
}
void TAppForm::Button3Click()
{
    searchCategory(Category::PowerPoint);
}
void TAppForm::Button4Click()
{
    searchCategory(Category::Pdf);
}
void TAppForm::Button5Click()
{
    searchCategory(Category::Custom);
}
void TAppForm::Button6Click()
{
    searchCategory(Category::All);
}
void TAppForm::ListView1ColumnClick(int column)
{
    Search->sortByColumn(column);
    ListSortArrow->refresh();
}
void TAppForm::Edit1Click()
{
    auto *editor = new TFormCustomFileTypes(CustomFileTypes, this);
    connect(editor, &TFormCustomFileTypes::accepted, this, &TAppForm::storeCustomFileTypes);
    editor->show();
}

void TAppForm::LeaveOut1Click()
{
    auto *editor = new TFormLeaveOut(LeaveOutFolders, this);
    connect(editor, &TFormLeaveOut::accepted, this, &TAppForm::storeLeaveOutFolders);
    editor->show();
}

// While a search runs only its own button is enabled: this click is STOP.
void TAppForm::DosyalariGetir(Category category, const QString &what)
{
    if (Search->Searching()) {
        Search->stop();
        return;
    }
    const ContentQuery query = typedContentQuery();
    if (query.onlyExclusions) {
        // It would read every document to list almost all of them.
        setStatusText(1, onlyExclusionsText());
        return;
    }
    SearchFolderMissing = !showFolderState(SearchFolder);
    m_lastCategory = category;
    m_contentSearched = !query.isEmpty();
    if (m_contentSearched)
        rememberContentQuery(ContentEdit->text());
    m_queryShortened = m_contentSearched && query.shortened;
    if (m_contentSearched) // ALL FILES and CUSTOMIZED try every file; the others name their formats
        m_contentRows->start(query, category == Category::All || category == Category::Custom);
    Search->start(category, SearchFolder, what, searchOptions(), m_contentSearched ? m_contentRows : nullptr);
    if (m_queryShortened)
        setStatusText(1, shortenedQueryText());
}

// A text too long for the readers is searched shortened; the user is told, so that a list of
// documents holding only its first words is not taken for the whole text's.
QString TAppForm::shortenedQueryText() const
{
    return m_catalogue.TranslateString(QStringLiteral("The text to find was too long and was shortened"));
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
    options.leaveOut = LeaveOutRule(LeaveOutFolders);
    return options;
}

void TAppForm::setSearchInputsEnabled(bool enabled)
{
    for (QWidget *input :
         {static_cast<QWidget *>(CheckBox1), static_cast<QWidget *>(CheckBox2), static_cast<QWidget *>(CheckBox3),
          static_cast<QWidget *>(CheckBox4), static_cast<QWidget *>(CheckBox6), static_cast<QWidget *>(ButtonBrowse),
          static_cast<QWidget *>(ContentEdit)})
        input->setEnabled(enabled);
}

void TAppForm::searchStarted()
{
    for (Category category : categories::kAll)
        buttonOfCategory(category)->setEnabled(false);
    QToolButton *pressed = buttonOfCategory(Search->CurrentCategory());
    pressed->setEnabled(true);
    pressed->setText(m_catalogue.TranslateString(QStringLiteral("STOP")));
    setBold(pressed, true);
    setSearchInputsEnabled(false);
    m_resultList->ButtonExport->setEnabled(false);
    setStatusText(0, m_catalogue.TranslateString(QStringLiteral("Searching...")));
    setStatusText(1, QString());
    NotReadableLabel->hide();
    ListSortArrow->refresh(); // a new search orders by caption again
}

void TAppForm::searchFinished(bool interrupted, const QString &elapsedText)
{
    for (Category category : categories::kAll) {
        buttonOfCategory(category)->setEnabled(true);
        setBold(buttonOfCategory(category), false);
    }
    buttonOfCategory(Search->CurrentCategory())->setText(categoryCaption(Search->CurrentCategory()));
    setSearchInputsEnabled(true);
    m_resultList->ButtonExport->setEnabled(true);
    // A folder that was not there gives no rows: the status says why instead of a bare count.
    const ResultModel *rows = m_resultList->model();
    setStatusText(0, SearchFolderMissing
                         ? m_catalogue.TranslateString(QStringLiteral("This folder does not exist"))
                         : ShownFileCountText(rows->rowCount(), rows->totalRowCount(), m_appState.ThousandsSeparator));
    const QString text = interrupted ? QStringLiteral("Interrupted by user (Elapsed Time: %s sec)")
                                     : QStringLiteral("Finished (Elapsed Time: %s sec)");
    QString finishedText = m_catalogue.TranslateString(text).replace(QStringLiteral("%s"), elapsedText);
    if (m_queryShortened)
        finishedText += QStringLiteral("  ") + shortenedQueryText();
    setStatusText(1, finishedText);
    showNotReadable();
}

// A document that could not be read is never a silent miss: the count stays in the status bar, and
// its tool tip names them with the reason.
void TAppForm::showNotReadable()
{
    const qint64 count = m_contentSearched ? m_contentRows->tally().notReadableCount() : 0;
    NotReadableLabel->setVisible(count > 0);
    NotReadableLabel->setText(count > 0 ? notReadableText(count) : QString());
    NotReadableLabel->setToolTip(count > 0 ? m_contentRows->tally().notReadableToolTip() : QString());
}
