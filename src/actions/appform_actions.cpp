// The main window's file actions on the result list: selection and list editing, open, reveal,
// rename, trash and delete, clipboard and export. Every action works on the full path each row
// keeps, never on its caption, so a caption shortened by "Hide Initial Path" or "Hide File
// Extension" can never lead an action to another file.
#include "shell/appform.h"
#include "actions/filedrop.h"
#include "actions/listexport.h"
#include "actions/nametexts.h"
#include "actions/renamefileform.h"
#include "actions/renamepath.h"
#include "localization/catalogue.h"
#include "platform/fileops.h"
#include "platform/reveal.h"
#include "platform/shellopen.h"
#include "platform/trash.h"
#include "search/resultmodel.h"
#include "search/rowtexts.h"
#include "search/searchstate.h"
#include "common/appglobals.h"
#include "common/buttonsdialog.h"
#include "common/errorbox.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>
#include <vector>

namespace {

// The list's keys and double clicks, handed to the window's handlers.
class ListViewEvents : public QObject {
public:
    explicit ListViewEvents(TAppForm *form)
        : QObject(form)
        , m_form(form)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_form->ListView1 && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Delete) { // with any modifier keys: rows only, never files
                runGuarded([this, key] { m_form->ListView1KeyDown(key); });
                return true;
            }
        } else if (watched == m_form->ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
            // Before the view handles it, so Open File acts on the selection the double click found.
            runGuarded([this] { m_form->ListView1DblClick(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TAppForm *m_form;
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

// "Text File (*.txt)|*.txt" in the form the file dialog reads: the pattern in parentheses.
QString dialogFilter(const QString &filter)
{
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return filter;
    const QString description = filter.left(bar);
    const QString pattern = filter.mid(bar + 1);
    if (description.trimmed().endsWith(QLatin1Char('(') + pattern + QLatin1Char(')')))
        return description;
    return description + QStringLiteral(" (") + pattern + QLatin1Char(')');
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

} // namespace

void TAppForm::connectActions()
{
    auto guarded = [this](QAction *action, void (TAppForm::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
    };
    guarded(SelectAll1, &TAppForm::SelectAll1Click);
    guarded(Selectnone1, &TAppForm::Selectnone1Click);
    guarded(InvertSelection1, &TAppForm::InvertSelection1Click);
    guarded(RemovefromList1, &TAppForm::RemovefromList1Click);
    guarded(SelectAll2, &TAppForm::SelectAll2Click);
    guarded(SelectNone2, &TAppForm::SelectNone2Click);
    guarded(InvertSelection2, &TAppForm::InvertSelection2Click);
    guarded(DeletefromList1, &TAppForm::DeletefromList1Click);
    guarded(Open1, &TAppForm::Open1Click);
    guarded(ShowInExplorer1, &TAppForm::ShowInExplorer1Click);
    guarded(Rename1, &TAppForm::Rename1Click);
    guarded(SendtoRecycleBin1, &TAppForm::SendtoRecycleBin1Click);
    guarded(DeleteFile1, &TAppForm::DeleteFile1Click);
    guarded(CopyFilesToClipboard1, &TAppForm::CopyFilesToClipboard1Click);
    guarded(CopytoClipboard2, &TAppForm::CopytoClipboard2Click);
    guarded(CopytoClipboardIncludePaths1, &TAppForm::CopytoClipboardIncludePaths1Click);
    guarded(ExporttoTXT2, &TAppForm::ExporttoTXT2Click);
    guarded(ExporttoCSV2, &TAppForm::ExporttoCSV2Click);
    guarded(ExporttoTXT1, &TAppForm::ExporttoTXT1Click);
    guarded(ExporttoCSV1, &TAppForm::ExporttoCSV1Click);
    connect(ButtonExport, &QPushButton::clicked, this, [this] { runGuarded([this] { ButtonExportClick(); }); });

    auto *events = new ListViewEvents(this);
    ListView1->installEventFilter(events);
    ListView1->viewport()->installEventFilter(events);
}

// ---- the rows the actions take ----

ResultModel *TAppForm::resultModel() const
{
    return qobject_cast<ResultModel *>(ListView1->model());
}

// Selected rows from index 0 upward: the present display order, not the order of the clicks.
QList<int> TAppForm::selectedRowsInOrder() const
{
    const ResultModel *model = resultModel();
    if (!model)
        return {};
    const int count = model->rowCount();
    const std::vector<char> marks = selectionMarks(ListView1->selectionModel(), count);
    QList<int> rows;
    for (int row = 0; row < count; ++row)
        if (marks[size_t(row)])
            rows.append(row);
    return rows;
}

// ---- selection and list editing ----
// Whole ranges go to the selection model at once: a million rows cost one call, not a million.
// The old selection is cleared first and the new one then added: the selection model compares an
// old and a new selection range by range, which costs old x new steps for a scattered selection,
// but nothing when either side is empty.

// The ranges span every column already: the Rows flag would make the model expand them one by one
// against all the others.
static void replaceSelection(QItemSelectionModel *selection, const QItemSelection &rows)
{
    selection->clearSelection();
    if (!rows.isEmpty())
        selection->select(rows, QItemSelectionModel::Select);
}

void TAppForm::SelectAll1Click()
{
    const ResultModel *model = resultModel();
    QItemSelectionModel *selection = ListView1->selectionModel();
    if (!model || !selection || model->rowCount() == 0)
        return;
    const QItemSelection all(model->index(0, 0), model->index(model->rowCount() - 1, model->columnCount() - 1));
    replaceSelection(selection, all);
}

void TAppForm::Selectnone1Click()
{
    if (QItemSelectionModel *selection = ListView1->selectionModel())
        selection->clearSelection();
}

void TAppForm::InvertSelection1Click()
{
    const ResultModel *model = resultModel();
    QItemSelectionModel *selection = ListView1->selectionModel();
    if (!model || !selection || model->rowCount() == 0)
        return;
    const int count = model->rowCount();
    const int lastColumn = model->columnCount() - 1;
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
        inverted.append(QItemSelectionRange(model->index(first, 0), model->index(row - 1, lastColumn)));
    }
    replaceSelection(selection, inverted);
}

void TAppForm::RemovefromList1Click()
{
    ResultModel *model = resultModel();
    const QList<int> rows = selectedRowsInOrder();
    if (!model || rows.isEmpty())
        return;
    // One batch: the files on disk are not touched.
    model->removeRowsAt(rows);
    showFileCount();
}

// The status bar's count follows the list; during a search it shows "Searching..." instead.
void TAppForm::showFileCount()
{
    if (!Searching && resultModel())
        setStatusText(0, FileCountText(resultModel()->rowCount()));
}

void TAppForm::SelectAll2Click() { SelectAll1->trigger(); }
void TAppForm::SelectNone2Click() { Selectnone1->trigger(); }
void TAppForm::InvertSelection2Click() { InvertSelection1->trigger(); }
void TAppForm::DeletefromList1Click() { RemovefromList1Click(); }
void TAppForm::ListView1DblClick() { Open1->trigger(); }

void TAppForm::ListView1KeyDown(int key)
{
    if (key == Qt::Key_Delete)
        RemovefromList1Click();
}

// ---- open, reveal, rename ----

void TAppForm::Open1Click()
{
    const ResultModel *model = resultModel();
    for (int row : selectedRowsInOrder()) {
        const QByteArray path = model->pathBytes(row);
        // A folder opens in the file manager, a file in the application for its type; a row whose
        // file is gone is skipped in silence. The result of the hand-over is not examined.
        if (platform::isExistingFolder(path) || platform::isExistingFile(path))
            platform::openLocalPath(path);
    }
}

void TAppForm::ShowInExplorer1Click()
{
    const ResultModel *model = resultModel();
    for (int row : selectedRowsInOrder())
        platform::showInFileManager(model->pathBytes(row));
}

void TAppForm::Rename1Click()
{
    ResultModel *model = resultModel();
    const QList<int> rows = selectedRowsInOrder();
    if (!model || rows.isEmpty())
        return;
    const QByteArray path = model->pathBytes(rows.first());
    auto *dialog = new TFormRenameFile(this, model);
    dialog->setFilePath(path);
    dialog->show();
    // The name before the extension is selected, the extension is not.
    dialog->Edit1->setSelection(0, int(splitRenamePath(QFile::decodeName(path)).baseLength));
}

// ---- trash and delete ----

void TAppForm::SendtoRecycleBin1Click()
{
    removeSelectedFiles(QStringLiteral("Are you sure you want to move selected files to Recycle Bin?"), &RecycleFile);
}

void TAppForm::DeleteFile1Click()
{
    removeSelectedFiles(QStringLiteral("Are you sure you want to permanently delete the selected files from disk?"),
                        &DeleteFileNow);
}

// One question, then each file in list order, once: the rows of a file that was removed leave the
// list; a file that could not be removed (gone, refused, name too long) keeps its rows, and one
// message after the batch names those files and why. Rows that are not selected stay.
void TAppForm::removeSelectedFiles(const QString &question, bool (*operation)(const QByteArray &, int *))
{
    ResultModel *model = resultModel();
    const QList<int> selected = selectedRowsInOrder();
    if (!model || selected.isEmpty())
        return;
    QList<QByteArray> work;
    for (int row : selected)
        work.append(model->pathBytes(row));
    if (!confirmYesNo(question)) // shown as it stands, untranslated
        return;

    // The rows of each file, gathered once (not one scan of the list per file); gathered again
    // after a message box, during which a running search may have added rows.
    auto selectedRowsByPath = [this, model] {
        QHash<QByteArray, QList<int>> byPath;
        for (int row : selectedRowsInOrder())
            byPath[model->pathBytes(row)].append(row);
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
            model->removeRowsAt(leaving);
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
        model->removeRowsAt(leaving);
    showFileCount();
    if (!failures.isEmpty())
        ShowMessageBox(failuresText(failures));
}

// ---- clipboard ----

void TAppForm::CopyFilesToClipboard1Click()
{
    const ResultModel *model = resultModel();
    QStringList paths;
    QList<QByteArray> pathBytes;
    for (int row : selectedRowsInOrder()) {
        paths.append(model->fullPath(row));
        pathBytes.append(model->pathBytes(row));
    }
    if (paths.isEmpty())
        return; // the clipboard keeps its content
    CopyFileDropToClipboard(makeFileDropTable(paths), pathBytes);
}

void TAppForm::CopytoClipboard2Click()
{
    const ResultModel *model = resultModel();
    QStringList names;
    for (int row : selectedRowsInOrder())
        names.append(fileNamePart(model->caption(row)));
    if (!names.isEmpty())
        copyTextToClipboard(joinCrLfLines(names));
}

void TAppForm::CopytoClipboardIncludePaths1Click()
{
    const ResultModel *model = resultModel();
    QStringList captions;
    for (int row : selectedRowsInOrder())
        captions.append(model->caption(row));
    if (!captions.isEmpty())
        copyTextToClipboard(joinCrLfLines(captions));
}

// ---- export ----

QString TAppForm::runSaveDialog(const char *name, const QString &filter, const QString &defaultSuffix, QString &lastName)
{
    QFileDialog dialog(this);
    dialog.setObjectName(QLatin1String(name));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(dialogFilter(filter));
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setSizeGripEnabled(true);
    // The dialog asks before replacing an existing file (its default).
    if (!lastName.isEmpty())
        dialog.selectFile(lastName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    lastName = dialog.selectedFiles().first();
    return lastName;
}

void TAppForm::ExporttoTXT2Click()
{
    const QString fileName = runSaveDialog("SaveDialog1", SaveDialog1Filter, QStringLiteral("txt"), SaveDialog1FileName);
    if (fileName.isEmpty())
        return;
    // Every row in display order, selected or not.
    const ResultModel *model = resultModel();
    exportLines(fileName, model ? model->rowCount() : 0, [model](qsizetype row) { return model->caption(int(row)); });
}

void TAppForm::ExporttoCSV2Click()
{
    const QString fileName = runSaveDialog("SaveDialog2", SaveDialog2Filter, QStringLiteral("csv"), SaveDialog2FileName);
    if (fileName.isEmpty())
        return;
    const ResultModel *model = resultModel();
    const QString separator = CsvSeparator;
    exportLines(fileName, model ? model->rowCount() : 0, [model, &separator](qsizetype row) {
        return csvLine(model->caption(int(row)), model->sizeText(int(row)), separator);
    });
}

void TAppForm::ExporttoTXT1Click() { ExporttoTXT2->trigger(); }
void TAppForm::ExporttoCSV1Click() { ExporttoCSV2->trigger(); }
