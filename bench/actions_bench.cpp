// Times the file actions on a real main window (offscreen) holding a million result rows:
// Select All, Invert Selection, Remove from List with half the rows selected, TXT and CSV export,
// and copying 100,000 selected files or names to the clipboard. Each figure includes the view's
// update. Usage: orvendale_actions_bench [rows]
#include "testenv.h"

#include "actions/listexport.h"
#include "search/resultmodel.h"
#include "actions/resultlist.h"
#include "shell/appform.h"
#include "common/appstate.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

// Builds count rows named report-i.docx, with a new folder every 100 rows. For example, i = 250
// gives folder project-2, name report-250.docx, size 1250 and mtime base + 250, so no two rows are
// equal. The folder reference is made once per hundred rows and handed to every row in that group.
QList<ResultRow> makeRows(int count)
{
    QList<ResultRow> rows;
    rows.reserve(count);
    RowFolderRef folder;
    for (int i = 0; i < count; ++i) {
        // A hundred files a folder, which the rows share as a search's rows do.
        if (i % 100 == 0) {
            const QString text = QStringLiteral("/home/user/documents/project-%1/").arg(i / 100);
            folder = makeRowFolder(text, text.toUtf8());
        }
        const QByteArray name = QStringLiteral("report-%1.docx").arg(i).toUtf8();
        ResultRow row;
        row.setName(folder, name.constData(), name.size());
        row.size = 1000 + i;
        row.mtime = 1700000000000LL + i;
        row.hasDate = true;
        rows.append(row);
    }
    return rows;
}

// The clock runs across both work() and the processEvents that follows it. The label is padded to
// 48 columns and the time has one decimal. The flush keeps the lines in order when stdout is a
// pipe.
double timed(const char *what, const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    QApplication::processEvents(); // the view's update counts too
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    std::printf("%-48s %10.1f ms\n", what, ms);
    std::fflush(stdout);
    return ms;
}

// Adds up the heights of the selection's ranges, so a range over columns 0..2 counts once per row.
// After selectEveryOther on a million rows, that is 500,000 ranges of height 1.
int selectedCount(QItemSelectionModel *selection)
{
    int count = 0;
    for (const QItemSelectionRange &range : selection->selection())
        count += range.height();
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    testenv::isolateHome();
    QApplication app(argc, argv);
    // The floor of 2 keeps count / 2 - 1 at least 0, so the half-selection below always has a
    // valid last row. A non-numeric argument makes atoi return 0, which becomes 2.
    const int count = argc > 1 ? std::max(2, std::atoi(argv[1])) : 1000000;

    TAppForm form;
    form.show();
    // qobject_cast gives null when the list view's model is not a ResultModel itself, and then the
    // bench stops with exit code 1.
    auto *model = qobject_cast<ResultModel *>(form.resultList()->ListView1->model());
    if (!model) {
        std::fprintf(stderr, "the main window has no result model\n");
        return 1;
    }
    QItemSelectionModel *selection = form.resultList()->ListView1->selectionModel();
    const QList<ResultRow> rows = makeRows(count);
    // Reloads the same rows after a removal has shrunk the list. The events are processed here so
    // that the view's update is not charged to the next timed action.
    auto refill = [&] {
        model->clear();
        model->appendRows(rows);
        QApplication::processEvents();
    };
    // Builds one range per even row across columns 0..2, so a million rows give 500,000 ranges.
    // The old selection is cleared first so the result is exactly the even rows.
    auto selectEveryOther = [&] {
        QItemSelection every;
        for (int row = 0; row < model->rowCount(); row += 2)
            every.append(QItemSelectionRange(model->index(row, 0), model->index(row, 2)));
        selection->clearSelection();
        selection->select(every, QItemSelectionModel::Select);
    };
    std::printf("rows: %d\n", count);
    refill();

    timed("Select All", [&] { form.SelectAll1->trigger(); });
    std::printf("  selected: %d\n", selectedCount(selection));
    // Run twice in a row: the first inversion turns all selected into none, and the second turns
    // none into all.
    timed("Invert Selection (all selected)", [&] { form.InvertSelection1->trigger(); });
    timed("Invert Selection (none selected)", [&] { form.InvertSelection1->trigger(); });
    selectEveryOther();
    // Starting from the even rows, the inversion should leave the odd rows, which is count / 2 for
    // an even count.
    timed("Invert Selection (every other row selected)", [&] { form.InvertSelection1->trigger(); });
    std::printf("  selected: %d\n", selectedCount(selection));
    timed("Select None", [&] { form.Selectnone1->trigger(); });

    // Selects rows 0 .. count/2 - 1. With a million rows that is rows 0..499,999, so 500,000 rows
    // should be left after the removal.
    selection->select(QItemSelection(model->index(0, 0), model->index(count / 2 - 1, 2)),
                      QItemSelectionModel::ClearAndSelect);
    timed("Remove from List (first half selected)", [&] { form.RemovefromList1->trigger(); });
    std::printf("  rows left: %d\n", model->rowCount());
    refill();
    selectEveryOther();
    timed("Remove from List (every other row selected)", [&] { form.RemovefromList1->trigger(); });
    std::printf("  rows left: %d\n", model->rowCount());
    refill();

    // The export handlers write through exportLines after their save dialog; the same call here.
    QTemporaryDir dir;
    // Set before the CSV export because the line callback reads the separator again for every row.
    form.appState().CsvSeparator = QStringLiteral(",");
    timed("Export to TXT", [&] {
        exportLines(dir.filePath(QStringLiteral("list.txt")), model->rowCount(),
                    [&](qsizetype row) { return model->caption(int(row)); });
    });
    timed("Export to CSV", [&] {
        exportLines(dir.filePath(QStringLiteral("list.csv")), model->rowCount(), [&](qsizetype row) {
            return csvLine(model->caption(int(row)), model->sizeText(int(row)), form.appState().CsvSeparator);
        });
    });
    std::printf("  TXT %lld bytes, CSV %lld bytes\n",
                static_cast<long long>(QFileInfo(dir.filePath(QStringLiteral("list.txt"))).size()),
                static_cast<long long>(QFileInfo(dir.filePath(QStringLiteral("list.csv"))).size()));

    // Clamped to count so that a small run selects only rows that exist. The labels still say
    // 100,000.
    const int copied = std::min(count, 100000);
    selection->select(QItemSelection(model->index(0, 0), model->index(copied - 1, 2)),
                      QItemSelectionModel::ClearAndSelect);
    timed("Copy to Clipboard (100,000 names)", [&] { form.resultList()->CopytoClipboard2->trigger(); });
    std::printf("  text: %lld characters\n", static_cast<long long>(QGuiApplication::clipboard()->text().size()));
    timed("Copy to Clipboard (Include Paths, 100,000)",
          [&] { form.resultList()->CopytoClipboardIncludePaths1->trigger(); });
    timed("Copy Files to Clipboard (100,000 files)", [&] { form.resultList()->CopyFilesToClipboard1->trigger(); });
    std::printf("  formats: %s\n",
                qPrintable(QGuiApplication::clipboard()->mimeData()->formats().join(QLatin1Char(' '))));
    return 0;
}
