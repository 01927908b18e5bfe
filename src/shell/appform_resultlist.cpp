// The main window's result list handlers: each forwards to the result list component, which owns
// the list, its menus, the export button and the work behind them.
#include "shell/appform.h"
#include "actions/resultlist.h"
#include "common/connectguarded.h"
#include "search/searchcontroller.h"
#include "search/resultmodel.h"
#include "search/rowtexts.h"

#include <QAction>
#include <QPushButton>

void TAppForm::connectActions()
{
    // Each action is paired with its handler here so that one loop connects all of them through
    // connectGuarded, and each handler runs guarded.
    const std::pair<QAction *, void (TAppForm::*)()> items[] = {
        {SelectAll1, &TAppForm::SelectAll1Click},
        {Selectnone1, &TAppForm::Selectnone1Click},
        {InvertSelection1, &TAppForm::InvertSelection1Click},
        {RemovefromList1, &TAppForm::RemovefromList1Click},
        {m_resultList->SelectAll2, &TAppForm::SelectAll2Click},
        {m_resultList->SelectNone2, &TAppForm::SelectNone2Click},
        {m_resultList->InvertSelection2, &TAppForm::InvertSelection2Click},
        {m_resultList->DeletefromList1, &TAppForm::DeletefromList1Click},
        {m_resultList->Open1, &TAppForm::Open1Click},
        {m_resultList->ShowInExplorer1, &TAppForm::ShowInExplorer1Click},
        {m_resultList->Rename1, &TAppForm::Rename1Click},
        {m_resultList->SendtoRecycleBin1, &TAppForm::SendtoRecycleBin1Click},
        {m_resultList->DeleteFile1, &TAppForm::DeleteFile1Click},
        {m_resultList->CopyFilesToClipboard1, &TAppForm::CopyFilesToClipboard1Click},
        {m_resultList->CopytoClipboard2, &TAppForm::CopytoClipboard2Click},
        {m_resultList->CopytoClipboardIncludePaths1, &TAppForm::CopytoClipboardIncludePaths1Click},
        {m_resultList->ExporttoTXT2, &TAppForm::ExporttoTXT2Click},
        {m_resultList->ExporttoCSV2, &TAppForm::ExporttoCSV2Click},
        {ExporttoTXT1, &TAppForm::ExporttoTXT1Click},
        {ExporttoCSV1, &TAppForm::ExporttoCSV1Click},
    };
    for (const auto &[action, handler] : items)
        connectGuarded(action, &QAction::triggered, this, handler);
    connectGuarded(m_resultList->ButtonExport, &QPushButton::clicked, this, &TAppForm::ButtonExportClick);
    // The pressed key is passed on to ListView1KeyDown inside runGuarded, so a failure in the key
    // handler is handled the same way as in the other handlers.
    connect(m_resultList, &ResultList::keyPressed, this,
            [this](int key) { runGuarded([this, key] { ListView1KeyDown(key); }); });
    connectGuarded(m_resultList, &ResultList::doubleClicked, this, &TAppForm::ListView1DblClick);
    // Removing rows and changing the filter both update the status bar count at once. These two
    // are connected directly, not through connectGuarded.
    connect(m_resultList, &ResultList::rowsRemoved, this, &TAppForm::showFileCount);
    connect(m_resultList, &ResultList::filterChanged, this, &TAppForm::showFileCount);
}

// The status bar's count follows the list, and the whole list's count while the filter hides rows;
// during a search it shows "Searching..." instead.
void TAppForm::showFileCount()
{
    // While a search runs, nothing is written, so the "Searching..." text set when the search
    // started stays in place. Otherwise the shown and total row counts are passed on. For example,
    // a filter showing 3 of 120 rows passes 3 and 120.
    if (const ResultModel *rows = m_resultList->model(); !Search->Searching())
        setStatusText(0, ShownFileCountText(rows->rowCount(), rows->totalRowCount(), m_appState.ThousandsSeparator));
}

void TAppForm::SelectAll1Click()
{
    m_resultList->selectAll();
}
void TAppForm::Selectnone1Click()
{
    m_resultList->selectNone();
}
void TAppForm::InvertSelection1Click()
{
    m_resultList->invertSelection();
}
void TAppForm::RemovefromList1Click()
{
    m_resultList->removeSelectedRows();
}
// The list's own menu items trigger the main menu's actions. Both paths then reach the same
// guarded handler, here SelectAll1Click.
void TAppForm::SelectAll2Click()
{
    SelectAll1->trigger();
}
void TAppForm::SelectNone2Click()
{
    Selectnone1->trigger();
}
void TAppForm::InvertSelection2Click()
{
    InvertSelection1->trigger();
}
// This calls the handler directly rather than triggering RemovefromList1, so it takes no second
// trip through the action's signal.
void TAppForm::DeletefromList1Click()
{
    RemovefromList1Click();
}
// A double-click triggers the list's Open action, so it opens the selection exactly as the menu
// item does.
void TAppForm::ListView1DblClick()
{
    m_resultList->Open1->trigger();
}

// Only the Delete key is acted on, and it removes the selected rows from the list, not the files
// from disk. Every other key is ignored here.
void TAppForm::ListView1KeyDown(int key)
{
    if (key == Qt::Key_Delete)
        RemovefromList1Click();
}

void TAppForm::Open1Click()
{
    m_resultList->openSelected();
}
void TAppForm::ShowInExplorer1Click()
{
    m_resultList->revealSelected();
}
void TAppForm::Rename1Click()
{
    m_resultList->renameFirstSelected();
}
void TAppForm::SendtoRecycleBin1Click()
{
    m_resultList->recycleSelected();
}
void TAppForm::DeleteFile1Click()
{
    m_resultList->deleteSelected();
}
void TAppForm::CopyFilesToClipboard1Click()
{
    m_resultList->copyFiles();
}
void TAppForm::CopytoClipboard2Click()
{
    m_resultList->copyNames();
}
void TAppForm::CopytoClipboardIncludePaths1Click()
{
    m_resultList->copyNamesWithPaths();
}
void TAppForm::ButtonExportClick()
{
    m_resultList->showExportMenu();
}
void TAppForm::ExporttoTXT2Click()
{
    m_resultList->exportTxt();
}
void TAppForm::ExporttoCSV2Click()
{
    m_resultList->exportCsv();
}
// The main menu's export items trigger the list's export actions. Both then run ExporttoTXT2Click
// and ExporttoCSV2Click.
void TAppForm::ExporttoTXT1Click()
{
    m_resultList->ExporttoTXT2->trigger();
}
void TAppForm::ExporttoCSV1Click()
{
    m_resultList->ExporttoCSV2->trigger();
}
