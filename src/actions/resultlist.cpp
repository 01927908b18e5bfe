#include "actions/resultlist.h"
#include "actions/appendingtableview.h"
#include "actions/clipboard.h"
#include "actions/columnfill.h"
#include "actions/filedrop.h"
#include "actions/listexport.h"
#include "actions/nametexts.h"
#include "actions/popupunderbutton.h"
#include "actions/renamefileform.h"
#include "actions/renamepath.h"
#include "common/appstate.h"
#include "common/buttonsdialog.h"
#include "common/dialogs.h"
#include "common/dpi.h"
#include "common/errorbox.h"
#include "common/logging.h"
#include "common/pictures.h"
#include "common/widgetnames.h"
#include "localization/catalogue.h"
#include "platform/fileops.h"
#include "platform/reveal.h"
#include "platform/shellopen.h"
#include "platform/trash.h"
#include "search/categories.h"
#include "search/filetypeicons.h"
#include "search/filterdescription.h"
#include "search/resultmodel.h"

#include <QAction>
#include <QDrag>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>
#include <vector>

namespace {

// The found text loses its end, not its middle as the captions do: the hit is near its start.
class FoundTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideRight;
    }
};

// Design widths of the columns at 96 pixels per inch; the Filename column gets no narrower than its
// floor while it fills the list, which then scrolls.
constexpr int kFilenameWidth = 330;
constexpr int kSizeWidth = 100;
constexpr int kDateWidth = 200;
constexpr int kFilenameFloor = 150;
constexpr int kFoundWidth = 360; // about 80 characters of found text, most of them visible
constexpr int kHitsWidth = 60;

// The list's keys and double clicks, passed on as the component's signals or the list's actions.
class ListViewEvents : public QObject {
public:
    ListViewEvents(ResultList *list, const std::function<void(int)> &keyPressed,
                   const std::function<void()> &doubleClicked)
        : QObject(list)
        , m_list(list)
        , m_view(list->ListView1)
        , m_viewport(list->ListView1->viewport())
        , m_keyPressed(keyPressed)
        , m_doubleClicked(doubleClicked)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_view && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
            auto *key = static_cast<QKeyEvent *>(event);
            const std::function<void()> command = commandOf(key);
            if (!command)
                return QObject::eventFilter(watched, event);
            // Claimed before any shortcut of the window can take it, then run on the key press.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                command();
            return true;
        }
        if (watched == m_viewport && event->type() == QEvent::MouseButtonDblClick) {
            // Before the view handles it, so Open File acts on the selection the double click found.
            m_doubleClicked();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The list's own keys; an empty function for every other key, which the view handles.
    std::function<void()> commandOf(const QKeyEvent *key) const
    {
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        switch (key->key()) {
        case Qt::Key_Delete:
            // Shift+Delete removes the files from disk, after its question; Delete with any other
            // modifier keys removes rows only, never files.
            if (modifiers == Qt::ShiftModifier)
                return [this] { m_list->DeleteFile1->trigger(); };
            return [this] { m_keyPressed(Qt::Key_Delete); };
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (modifiers == Qt::NoModifier)
                return m_doubleClicked; // opens the selected files, as a double click does
            return {};
        default:
            if (key->matches(QKeySequence::Copy))
                return [this] { m_list->CopyFilesToClipboard1->trigger(); };
            return {};
        }
    }

    ResultList *m_list;
    // The watched widgets, compared by address only: while the list is destroyed its viewport
    // still sends events, and neither the list nor the view is whole any more to ask.
    const QObject *const m_view;
    const QObject *const m_viewport;
    std::function<void(int)> m_keyPressed;
    std::function<void()> m_doubleClicked;
};

// The list view; a drag of rows carries the selected files, as Copy Files to Clipboard lists them.
class ResultTableView : public AppendingTableView {
public:
    ResultTableView(QWidget *parent, const ResultList *list)
        : AppendingTableView(parent)
        , m_list(list)
    {
    }

protected:
    void startDrag(Qt::DropActions supportedActions) override
    {
        QMimeData *files = m_list->selectedFilesMimeData();
        if (!files)
            return;
        auto *drag = new QDrag(this);
        drag->setMimeData(files);
        // Copy only: a receiver that moved the files would leave rows naming files that are gone.
        drag->exec(supportedActions & Qt::CopyAction ? Qt::CopyAction : supportedActions, Qt::CopyAction);
    }

private:
    const ResultList *m_list;
};

// The name filter box: Esc clears it; Down hands the focus to the list below, to walk the rows found.
class FilterLineEdit : public QLineEdit {
public:
    FilterLineEdit(QWidget *parent, QWidget *list)
        : QLineEdit(parent)
        , m_list(list)
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
            clear();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Down && modifiers == Qt::NoModifier) {
            m_list->setFocus(Qt::TabFocusReason);
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    QWidget *m_list;
};

// The file is sent to the trash; false (with the reason) when it is missing or cannot be trashed.
bool RecycleFile(const QByteArray &path, int *error)
{
    return platform::moveToTrash(path, nullptr, error);
}

bool DeleteFileNow(const QByteArray &path, int *error)
{
    return platform::deleteFileOnly(path, error);
}

// At most this many files are named in the message after a batch; the rest are counted.
constexpr qsizetype kNamedFailures = 20;

QString failuresText(const QStringList &failures)
{
    QString text = TranslateString(QStringLiteral("These files could not be removed:"));
    for (qsizetype i = 0; i < failures.size() && i < kNamedFailures; ++i)
        text += QLatin1Char('\n') + failures.at(i);
    if (failures.size() > kNamedFailures)
        text += QStringLiteral("\n... (%1)").arg(failures.size() - kNamedFailures);
    return text;
}

QString exceptionClassName(const std::exception &error)
{
    int status = 0;
    char *name = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    const QString text = QString::fromUtf8(status == 0 && name ? name : typeid(error).name());
    std::free(name);
    return text;
}

// The row numbers of the selection in list order, each once, from the selection's ranges.
std::vector<char> selectionMarks(const QItemSelectionModel *selection, int rowCount)
{
    std::vector<char> marks(size_t(rowCount), 0);
    if (!selection)
        return marks;
    for (const QItemSelectionRange &range : selection->selection()) {
        const int last = std::min(range.bottom(), rowCount - 1);
        for (int row = std::max(range.top(), 0); row <= last; ++row)
            marks[size_t(row)] = 1;
    }
    return marks;
}

// Whole ranges go to the selection model at once: a million rows cost one call, not a million.
// The old selection is cleared first and the new one then added: the selection model compares an
// old and a new selection range by range, which costs old x new steps for a scattered selection,
// but nothing when either side is empty. The ranges span every column already: the Rows flag would
// make the model expand them one by one against all the others.
void replaceSelection(QItemSelectionModel *selection, const QItemSelection &rows)
{
    selection->clearSelection();
    if (!rows.isEmpty())
        selection->select(rows, QItemSelectionModel::Select);
}

} // namespace

ResultList::ResultList(QWidget *window, const AppState &state, QWidget *parent)
    : QObject(window)
    , m_window(window)
    , m_state(state)
    , m_model(new ResultModel(this))
{
    setObjectName(QStringLiteral("ResultList"));
    m_model->setObjectName(QStringLiteral("ListModel"));
    m_model->setThousandsSeparator(&state.ThousandsSeparator);
    m_model->setIconPictures([](int iconIndex) { return QVariant(filetypeicons::icon(iconIndex)); });
    initPictures(); // the icons below come from the program's resources
    buildList(parent);
    setupColumns();
    buildFilter(window, parent);
    buildListPopup(window);
    auto *events = new ListViewEvents(
        this, [this](int key) { emit keyPressed(key); }, [this] { emit doubleClicked(); });
    ListView1->installEventFilter(events);
    ListView1->viewport()->installEventFilter(events);
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(pos)); });
}

void ResultList::buildList(QWidget *parent)
{
    ListView1 = named(new ResultTableView(parent, this), "ListView1");
    ListView1->setDragEnabled(true);
    ListView1->setDragDropMode(QAbstractItemView::DragOnly);
    ListView1->setDefaultDropAction(Qt::CopyAction);
    ListView1->setShowGrid(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab and Shift+Tab move the focus out of the list, to the window's next control.
    ListView1->setTabKeyNavigation(false);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView1->setWordWrap(false);
    ListView1->verticalHeader()->hide();
    ListView1->verticalHeader()->setDefaultSectionSize(QFontMetrics(ListView1->font()).height() + 6);
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListView1->horizontalHeader()->setHighlightSections(false);
    ListView1->horizontalHeader()->setStretchLastSection(true);
    ListView1->horizontalHeader()->setSectionsClickable(true);
    ListView1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ListView1->setIconSize(QSize(16, 16));
    // Long captions lose their middle, so that both the start of the path and the file name show.
    ListView1->setTextElideMode(Qt::ElideMiddle);

    ButtonExport = named(new QPushButton(parent), "ButtonExport");
    ButtonExport->setText(QStringLiteral("Export to File..."));
    ButtonExport->setIcon(QIcon(QStringLiteral(":/images/arrow.svg")));
    ButtonExport->setLayoutDirection(Qt::RightToLeft); // image at the right of the caption
}

void ResultList::setupColumns()
{
    ListView1->setModel(m_model);
    ListView1->setColumnWidth(ColumnFilename, ScaleDimension(kFilenameWidth));
    ListView1->setColumnWidth(ColumnSize, ScaleDimension(kSizeWidth));
    ListView1->setColumnWidth(ColumnDate, ScaleDimension(kDateWidth));
    new ColumnFill(ListView1, ColumnFilename, ScaleDimension(kFilenameFloor));
    ListView1->setItemDelegateForColumn(ColumnFound, new FoundTextDelegate(ListView1));
    // The columns of a content search come and go with it; each time they come they start at their
    // own widths, and the file names give up what they take.
    connect(ListView1->horizontalHeader(), &QHeaderView::sectionCountChanged, this, [this](int oldCount, int newCount) {
        if (oldCount <= ColumnFound && newCount > ColumnHits) {
            ListView1->horizontalHeader()->resizeSection(ColumnFound, ScaleDimension(kFoundWidth));
            ListView1->horizontalHeader()->resizeSection(ColumnHits, ScaleDimension(kHitsWidth));
        }
    });
}

void ResultList::captionControls()
{
    auto tr_ = [](const char *text) { return TranslateString(QString::fromUtf8(text)); };
    ButtonExport->setText(tr_("Export to File..."));
    FilterEdit->setPlaceholderText(tr_("Filter by name"));
    FilterEdit->setToolTip(filterToolTip(FilterEdit->text(), m_state.ThousandsSeparator));
    const std::pair<ResultColumn, const char *> headers[] = {{ColumnFilename, "Filename"},
                                                             {ColumnSize, "Size (bytes)"},
                                                             {ColumnDate, "Date modified"},
                                                             {ColumnFound, "Found"},
                                                             {ColumnHits, "Hits"}};
    for (const auto &[column, text] : headers)
        m_model->setHeaderData(column, Qt::Horizontal, tr_(text), Qt::DisplayRole);
    SaveDialog1Filter = tr_("Text File (*.txt)") + QStringLiteral("|*.txt");
    SaveDialog2Filter = tr_("CSV File (*.csv)") + QStringLiteral("|*.csv");
    ExporttoTXT2->setText(tr_("Export to TXT..."));
    ExporttoCSV2->setText(tr_("Export to CSV..."));
    Open1->setText(tr_("Open File"));
    Rename1->setText(tr_("Rename"));
    ShowInExplorer1->setText(tr_("Show in Explorer"));
    CopyFilesToClipboard1->setText(tr_("Copy Files to Clipboard"));
    FileNames1->setTitle(tr_("File Names"));
    CopytoClipboard2->setText(tr_("Copy to Clipboard"));
    CopytoClipboardIncludePaths1->setText(tr_("Copy to Clipboard (Include Paths)"));
    SelectAll2->setText(tr_("Select All"));
    SelectNone2->setText(tr_("Select None"));
    InvertSelection2->setText(tr_("Invert Selection"));
    DeletefromList1->setText(tr_("Remove from List"));
    SendtoRecycleBin1->setText(tr_("Send to Recycle Bin"));
    DeleteFile1->setText(tr_("Permanently Delete"));
}

void ResultList::buildFilter(QWidget *window, QWidget *parent)
{
    FilterEdit = named(new FilterLineEdit(parent, ListView1), "FilterEdit");
    FilterEdit->setClearButtonEnabled(true);
    FilterEdit->setPlaceholderText(QStringLiteral("Filter by name"));
    connect(FilterEdit, &QLineEdit::textChanged, this, &ResultList::applyFilter);
    // Ctrl+F anywhere in the window, the list included.
    auto *find = named(new QAction(window), "FindAction");
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WindowShortcut);
    window->addAction(find);
    connect(find, &QAction::triggered, this, &ResultList::focusFilter);
}

void ResultList::focusFilter()
{
    FilterEdit->setFocus(Qt::ShortcutFocusReason);
    FilterEdit->selectAll();
}

void ResultList::applyFilter(const QString &text)
{
    FilterEdit->setToolTip(filterToolTip(text, m_state.ThousandsSeparator));
    if (ResultModel *rows = model()) {
        rows->setNameFilter(text);
        emit filterChanged();
    }
}

void ResultList::buildListPopup(QWidget *window)
{
    PopupMenu1 = named(new QMenu(window), "PopupMenu1");
    Open1 = newItem(PopupMenu1, "Open1", QStringLiteral("Open File"));
    PopupMenu1->setDefaultAction(Open1); // drawn in bold
    Rename1 = newItem(PopupMenu1, "Rename1", QStringLiteral("Rename"));
    Rename1->setShortcut(QKeySequence(Qt::Key_F2));
    Rename1->setShortcutContext(Qt::WidgetShortcut);
    ListView1->addAction(Rename1); // F2 works while the list has the focus
    ShowInExplorer1 = newItem(PopupMenu1, "ShowInExplorer1", QStringLiteral("Show in Explorer"));
    PopupMenu1->addSeparator();
    CopyFilesToClipboard1 = newItem(PopupMenu1, "CopyFilesToClipboard1", QStringLiteral("Copy Files to Clipboard"));
    FileNames1 = named(PopupMenu1->addMenu(QStringLiteral("File Names")), "FileNames1");
    CopytoClipboard2 = newItem(FileNames1, "CopytoClipboard2", QStringLiteral("Copy to Clipboard"));
    CopytoClipboardIncludePaths1 = newItem(FileNames1, "CopytoClipboardIncludePaths1",
                                           QStringLiteral("Copy to Clipboard (Include Paths)"));
    PopupMenu1->addSeparator();
    SelectAll2 = newItem(PopupMenu1, "SelectAll2", QStringLiteral("Select All"));
    SelectNone2 = newItem(PopupMenu1, "SelectNone2", QStringLiteral("Select None"));
    InvertSelection2 = newItem(PopupMenu1, "InvertSelection2", QStringLiteral("Invert Selection"));
    PopupMenu1->addSeparator();
    DeletefromList1 = newItem(PopupMenu1, "DeletefromList1", QStringLiteral("Remove from List"));
    SendtoRecycleBin1 = newItem(PopupMenu1, "SendtoRecycleBin1", QStringLiteral("Send to Recycle Bin"));
    DeleteFile1 = newItem(PopupMenu1, "DeleteFile1", QStringLiteral("Permanently Delete"));
    DeleteFile1->setIcon(QIcon(QStringLiteral(":/images/delete.svg")));

    PopupMenu2 = named(new QMenu(window), "PopupMenu2");
    ExporttoTXT2 = newItem(PopupMenu2, "ExporttoTXT2", QStringLiteral("Export to TXT..."));
    ExporttoCSV2 = newItem(PopupMenu2, "ExporttoCSV2", QStringLiteral("Export to CSV..."));
}

// ---- the rows the actions take ----

QList<int> ResultList::selectedRowsInOrder() const
{
    const ResultModel *rows = model();
    if (!rows)
        return {};
    const int count = rows->rowCount();
    const std::vector<char> marks = selectionMarks(ListView1->selectionModel(), count);
    QList<int> selected;
    for (int row = 0; row < count; ++row)
        if (marks[size_t(row)])
            selected.append(row);
    return selected;
}

// ---- selection and list editing ----

void ResultList::selectAll()
{
    const ResultModel *rows = model();
    QItemSelectionModel *selection = ListView1->selectionModel();
    if (!rows || !selection || rows->rowCount() == 0)
        return;
    const QItemSelection all(rows->index(0, 0), rows->index(rows->rowCount() - 1, rows->columnCount() - 1));
    replaceSelection(selection, all);
}

void ResultList::selectNone()
{
    if (QItemSelectionModel *selection = ListView1->selectionModel())
        selection->clearSelection();
}

void ResultList::invertSelection()
{
    const ResultModel *rows = model();
    QItemSelectionModel *selection = ListView1->selectionModel();
    if (!rows || !selection || rows->rowCount() == 0)
        return;
    const int count = rows->rowCount();
    const int lastColumn = rows->columnCount() - 1;
    const std::vector<char> marks = selectionMarks(selection, count);
    QItemSelection inverted;
    for (int row = 0; row < count;) {
        if (marks[size_t(row)]) {
            ++row;
            continue;
        }
        const int first = row;
        while (row < count && !marks[size_t(row)])
            ++row;
        inverted.append(QItemSelectionRange(rows->index(first, 0), rows->index(row - 1, lastColumn)));
    }
    replaceSelection(selection, inverted);
}

void ResultList::removeSelectedRows()
{
    ResultModel *rows = model();
    const QList<int> selected = selectedRowsInOrder();
    if (!rows || selected.isEmpty())
        return;
    // One batch: the files on disk are not touched.
    rows->removeRowsAt(selected);
    emit rowsRemoved();
}

// ---- open, reveal, rename ----

void ResultList::openSelected()
{
    const ResultModel *rows = model();
    for (int row : selectedRowsInOrder()) {
        const QByteArray path = rows->pathBytes(row);
        // A folder opens in the file manager, a file in the application for its type; a row whose
        // file is gone is skipped in silence. The result of the hand-over is not examined.
        if (platform::isExistingFolder(path) || platform::isExistingFile(path))
            platform::openLocalPath(path);
        else
            qCDebug(lcActions) << "open: skipped a row whose file is gone:" << rows->fullPath(row);
    }
}

void ResultList::revealSelected()
{
    const ResultModel *rows = model();
    for (int row : selectedRowsInOrder())
        platform::showInFileManager(rows->pathBytes(row));
}

void ResultList::renameFirstSelected()
{
    ResultModel *rows = model();
    const QList<int> selected = selectedRowsInOrder();
    if (!rows || selected.isEmpty())
        return;
    const QByteArray path = rows->pathBytes(selected.first());
    auto *dialog = new TFormRenameFile(m_window, rows);
    dialog->setFilePath(path);
    dialog->show();
    // The name before the extension is selected, the extension is not.
    dialog->Edit1->setSelection(0, int(splitRenamePath(QFile::decodeName(path)).baseLength));
}

// ---- trash and delete ----

void ResultList::recycleSelected()
{
    removeSelectedFiles(QStringLiteral("Are you sure you want to move selected files to Recycle Bin?"), &RecycleFile);
}

void ResultList::deleteSelected()
{
    removeSelectedFiles(QStringLiteral("Are you sure you want to permanently delete the selected files from disk?"),
                        &DeleteFileNow);
}

// One question, then each file in list order, once: the rows of a file that was removed leave the
// list; a file that could not be removed (gone, refused, name too long) keeps its rows, and one
// message after the batch names those files and why. Rows that are not selected stay.
void ResultList::removeSelectedFiles(const QString &question, bool (*operation)(const QByteArray &, int *))
{
    ResultModel *rows = model();
    const QList<int> selected = selectedRowsInOrder();
    if (!rows || selected.isEmpty())
        return;
    QList<QByteArray> work;
    for (int row : selected)
        work.append(rows->pathBytes(row));
    if (!confirmRemoval(question)) // shown as it stands, untranslated
        return;

    // The rows of each file, gathered once (not one scan of the list per file); gathered again
    // after a message box, during which a running search may have added rows.
    auto selectedRowsByPath = [this, rows] {
        QHash<QByteArray, QList<int>> byPath;
        for (int row : selectedRowsInOrder())
            byPath[rows->pathBytes(row)].append(row);
        return byPath;
    };
    QHash<QByteArray, QList<int>> byPath = selectedRowsByPath();
    QList<int> leaving;
    QStringList failures;
    QSet<QByteArray> handled;
    for (const QByteArray &path : work) {
        if (handled.contains(path))
            continue; // equal rows are the same file
        handled.insert(path);
        int error = 0;
        bool removed = false;
        try {
            removed = operation(path, &error);
        } catch (const std::exception &exception) {
            rows->removeRowsAt(leaving);
            leaving.clear();
            ShowMessageBox(exceptionClassName(exception) + QStringLiteral(" error raised, with message : ")
                           + exceptionMessage(exception));
            byPath = selectedRowsByPath();
            error = 0;
        }
        if (removed)
            leaving += byPath.take(path);
        else
            failures.append(QFile::decodeName(path) + QStringLiteral(": ")
                            + platform::systemErrorText(error ? error : EIO));
    }
    if (!leaving.isEmpty())
        rows->removeRowsAt(leaving);
    emit rowsRemoved();
    if (!failures.isEmpty())
        ShowMessageBox(failuresText(failures));
}

// ---- clipboard ----

void ResultList::selectedFiles(QStringList &paths, QList<QByteArray> &pathBytes) const
{
    const ResultModel *rows = model();
    for (int row : selectedRowsInOrder()) {
        paths.append(rows->fullPath(row));
        pathBytes.append(rows->pathBytes(row));
    }
}

void ResultList::copyFiles()
{
    QStringList paths;
    QList<QByteArray> pathBytes;
    selectedFiles(paths, pathBytes);
    if (paths.isEmpty())
        return; // the clipboard keeps its content
    CopyFileDropToClipboard(makeFileDropTable(paths), pathBytes);
}

QMimeData *ResultList::selectedFilesMimeData() const
{
    QStringList paths;
    QList<QByteArray> pathBytes;
    selectedFiles(paths, pathBytes);
    if (paths.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setData(kUriListMime, makeUriList(makeFileDropTable(paths), pathBytes));
    return data;
}

void ResultList::copyNames()
{
    const ResultModel *rows = model();
    QStringList names;
    for (int row : selectedRowsInOrder())
        names.append(fileNamePart(rows->caption(row)));
    if (!names.isEmpty())
        copyTextToClipboard(joinCrLfLines(names));
}

void ResultList::copyNamesWithPaths()
{
    const ResultModel *rows = model();
    QStringList captions;
    for (int row : selectedRowsInOrder())
        captions.append(rows->caption(row));
    if (!captions.isEmpty())
        copyTextToClipboard(joinCrLfLines(captions));
}

// ---- export ----

void ResultList::showExportMenu()
{
    // The menu opens under the button; a second click while it is open only closes it.
    PopupUnderButton(ButtonExport, PopupMenu2);
}

QString ResultList::runSaveDialog(const char *name, const QString &filter, const QString &defaultSuffix,
                                  QString &lastName)
{
    dialogs::Request request;
    request.kind = dialogs::Kind::SaveFile;
    request.name = QLatin1String(name);
    request.filter = filter;
    request.defaultSuffix = defaultSuffix;
    request.fileName = lastName;
    const QString chosen = dialogs::saveFileName(m_window, request);
    if (!chosen.isEmpty())
        lastName = chosen;
    return chosen;
}

void ResultList::exportTxt()
{
    const QString fileName = runSaveDialog("SaveDialog1", SaveDialog1Filter, QStringLiteral("txt"),
                                           SaveDialog1FileName);
    if (fileName.isEmpty())
        return;
    // Every row in display order, selected or not.
    const ResultModel *rows = model();
    exportLines(fileName, rows ? rows->rowCount() : 0, [rows](qsizetype row) { return rows->caption(int(row)); });
}

void ResultList::exportCsv()
{
    const QString fileName = runSaveDialog("SaveDialog2", SaveDialog2Filter, QStringLiteral("csv"),
                                           SaveDialog2FileName);
    if (fileName.isEmpty())
        return;
    const ResultModel *rows = model();
    const QString separator = m_state.CsvSeparator;
    // A content search's list adds what was found in each document as a third field.
    const bool withFindings = rows && rows->hasFindings();
    exportLines(fileName, rows ? rows->rowCount() : 0, [rows, &separator, withFindings](qsizetype row) {
        QString line = csvLine(rows->caption(int(row)), rows->sizeText(int(row)), separator);
        if (withFindings)
            line += separator + CsvQuote(rows->foundText(int(row)), separator);
        return line;
    });
}
