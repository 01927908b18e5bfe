#pragma once
// The result list's rows and model. The file actions work through exactly this interface.
//
// The model shows the rows that the name filter keeps (all rows without a filter text): every row
// number below counts the shown rows only, so selection, the file actions, export and sorting act on
// exactly what the user sees.
#include "search/categories.h"
#include "search/resultrow.h"
#include "search/rowfinding.h"
#include "search/rowfilter.h"
#include "search/rowsort.h"
#include "search/rowstore.h"
#include "search/rowtexts.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultModel(QObject *parent = nullptr);
    ~ResultModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) override;

    const ResultRow &row(int index) const;
    QString caption(int index) const;
    QString sizeText(int index) const;     // grouped digits, "-" when not calculated
    QString dateText(int index) const;     // short date + long time, "-" when unreadable
    QString fullPath(int index) const;     // the path as text, for showing
    QByteArray pathBytes(int index) const; // the path as the file system names it, for actions
    // The "Found" text and the hits of a content search's row; empty and 0 in a list without findings.
    // The hits may be RowFinding::HitsPending (the count is on its way) or RowFinding::HitsUnknown.
    QString foundText(int index) const;
    int hits(int index) const;
    // The "Hits" cell: the number, "…" while the count is on its way, empty when it is unknown.
    QString hitsText(int index) const;
    // The separator the size texts group digits with, read whenever a text is made (the window's, which
    // follows the user's regional settings; it must outlive the model); without one, the user's own.
    void setThousandsSeparator(const QString *separator) { m_thousandsSeparator = separator; }

    // Empties the list; the time zone and formats of the date texts are looked up again.
    // withFindings: the rows to come are a content search's, each with its finding, shown in the
    // columns "Found" and "Hits"; otherwise the list has the three columns of a name search.
    void clear(bool withFindings = false);
    bool hasFindings() const { return m_withFindings; }
    // Appends rows in the given order (or inserts each at its sorted place in sorting mode).
    void appendRows(const QList<ResultRow> &rows);
    // The same, moving the rows into the list instead of copying them.
    void appendRows(QList<ResultRow> &&rows);
    void appendRows(std::span<ResultRow> rows);
    // Rows of a content search with their findings (findings[i] belongs to rows[i]), moved in.
    void appendRows(std::span<ResultRow> rows, std::span<RowFinding> findings);
    // Counts of rows listed with their hits pending, by the findings' countKey. Each counted row's
    // "Hits" cell changes alone; in a list sorted by hits the row moves to its place (selection and
    // current row follow it). A count for a row no longer listed changes nothing.
    void takeCounts(const QList<FindingCount> &counts);
    // Removes the given rows (any order, duplicates allowed) in one batch; the rest keep their order.
    void removeRowsAt(QList<int> rows);
    // The file of row `index` now has the full path `newPath` (the file system's bytes): the caption
    // follows with the row's own hide options and, in sorting mode, the row moves to its sorted place.
    // Returns the row's new index.
    int renameRow(int index, const QByteArray &newPath);
    // Whether a row of the whole list, shown or hidden by the filter, names the file `path`.
    bool listsPath(const QByteArray &path) const;
    // The file `oldPath` is now `newPath`: its first row follows, as renameRow does when it is shown;
    // a row the filter hides meanwhile stays hidden and keeps its place in the whole list.
    void renamePath(const QByteArray &oldPath, const QByteArray &newPath);

    // The name filter (see rowfilter.h): only the rows whose file names match `text` are shown, in
    // the list's order; rows added later are filtered too, until the text is cleared, which shows
    // every row again in the list's present order. A row renamed while a filter is typed stays
    // shown until the text changes, so that it does not vanish under the user's eyes.
    void setNameFilter(const QString &text);
    QString nameFilter() const { return m_filter.text(); }
    // Every row of the list, shown or hidden by the filter.
    int totalRowCount() const { return int(m_order.size()); }
    // Bytes held for the filter: the folded names and the order of the shown rows.
    size_t filterMemoryBytes() const;

    // The file's full path, for views and delegates.
    static constexpr int PathRole = Qt::UserRole;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The picture shown beside a file name (Qt::DecorationRole) for the row's icon index
    // (search/filetypeindex.h). The model itself needs no window: the list that shows it gives the
    // pictures; without them a row has none.
    using IconPictures = std::function<QVariant(int iconIndex)>;
    void setIconPictures(IconPictures pictures) { m_iconPictures = std::move(pictures); }

    // Sorting. The sorting mode is off until the first column click and then stays on: the list is
    // kept ordered by SortedColumn and Descending, and rows added later go to their sorted place.
    bool sortingMode() const { return m_sortingMode; }
    int sortedColumn() const { return m_sortedColumn; }
    bool descending() const { return m_descending; }
    // Switches the sorting mode on with this order and sorts the whole list at once.
    void sortBy(int column, bool descending);
    // The same, with the ordering worked out on a thread of its own: the list keeps painting and
    // answering meanwhile, and the new order is swapped in at once when it is ready (sortFinished).
    // Any change to the list in between first waits for it and swaps it in.
    void sortInBackground(int column, bool descending);
    bool sortRunning() const { return bool(m_pendingSort); }
    // A new search orders its rows by caption again; the direction stays as last chosen.
    void resetSortedColumn();
    // The ordering function under the current sort state (negative, 0 or positive).
    int compare(const ResultRow &a, const ResultRow &b) const;
    // The same for two stored rows, findings included.
    int compareStored(uint32_t a, uint32_t b) const { return compareStored(a, b, m_sortedColumn, m_descending); }

signals:
    void sortFinished();

private:
    struct PendingSort;
    void finishPendingSort();
    std::unique_ptr<PendingSort> waitForPendingSort();
    void sortAgainLater(const std::unique_ptr<PendingSort> &job);
    void applyOrder(const std::vector<uint32_t> &positions, QList<uint32_t> order);
    QList<uint32_t> reordered(const std::vector<uint32_t> &positions) const;
    int compareStored(uint32_t a, uint32_t b, int column, bool descending) const;
    bool isFindingColumn(int column) const { return m_withFindings && (column == ColumnFound || column == ColumnHits); }
    QString sizeTextOf(qint64 size) const
    {
        return ::sizeText(size, m_thousandsSeparator ? *m_thousandsSeparator : UserThousandsSeparator());
    }
    std::vector<uint32_t> storedOrder(const uint32_t *stored, std::size_t count, int column, bool descending) const;
    void reorderShown();
    void movePersistentRows(const std::vector<int> &newRowOfOld);
    // The order the views see: the rows the filter keeps, or the whole list without a filter.
    const QList<uint32_t> &shownOrder() const { return m_filter.active() ? m_shown : m_order; }
    QList<uint32_t> &shownOrder() { return m_filter.active() ? m_shown : m_order; }
    const ResultRow &shown(int index) const { return m_store[shownOrder()[index]]; }
    uint32_t storeRows(std::span<ResultRow> rows, std::span<RowFinding> findings = {});
    uint32_t storeRow(ResultRow &&row, RowFinding finding = {});
    void awaitCount(uint32_t stored);
    void forgetCount(uint32_t stored);
    void moveToCountedPlace(uint32_t stored);
    void repaintHits(const std::vector<uint32_t> &counted);
    void appendStored(std::span<ResultRow> rows, std::span<RowFinding> findings);
    void appendInWalkOrder(uint32_t firstStored);
    void mergeSorted(uint32_t firstStored);
    void mergeInto(QList<uint32_t> &order, const uint32_t *batch, std::size_t count, bool notify);
    std::vector<uint32_t> sortedBatch(uint32_t firstStored, uint32_t count) const;
    int sortedPlaceIn(const QList<uint32_t> &order, uint32_t stored) const;
    void removeShownRuns(const QList<int> &rows, std::vector<uint32_t> &dropped);
    void removeStoredFrom(QList<uint32_t> &order, const std::vector<uint32_t> &stored) const;
    void replaceInWholeList(uint32_t oldStored, uint32_t newStored);
    qsizetype wholeListIndexOf(const QByteArray &path) const;
    void dropStoredRow(uint32_t stored);
    void compactStore();

    // The rows stay where they were stored; the list order is a separate table of store indexes,
    // so sorting and merging move 4 bytes a row instead of whole rows.
    RowStore m_store;
    // The store index of every row of the list (shown or hidden by the filter), in list order. A QList because it grows by realloc, which
    // moves a large table without copying it (and without touching fresh pages all at once).
    QList<uint32_t> m_order;
    // While the filter is active: the store indexes of the shown rows, in list order (a part of
    // m_order). Empty otherwise, so an unfiltered list holds no second order.
    QList<uint32_t> m_shown;
    RowFilter m_filter;
    // With findings: the finding of every stored row, by store index (an empty one for a dropped row).
    std::vector<RowFinding> m_findings;
    // The store index of every listed row whose count is on its way, by its finding's countKey.
    std::unordered_map<quint64, uint32_t> m_awaitingCount;
    bool m_withFindings = false;
    uint32_t m_droppedRows = 0; // store rows no longer in the list (freed by compactStore)
    DateTextFormat m_dates;
    IconPictures m_iconPictures;
    std::unique_ptr<PendingSort> m_pendingSort;
    QString m_headers[AllColumnCount];
    int m_sortedColumn = ColumnFilename;
    const QString *m_thousandsSeparator = nullptr;
    bool m_descending = false;
    bool m_sortingMode = false;
};
