#pragma once
// The result list's rows and model. The file actions work through exactly this interface.
#include "search/resultrow.h"
#include "search/rowstore.h"
#include "search/rowtexts.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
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

    // Empties the list; the time zone and formats of the date texts are looked up again.
    void clear();
    // Appends rows in the given order (or inserts each at its sorted place in sorting mode).
    void appendRows(const QList<ResultRow> &rows);
    // The same, moving the rows into the list instead of copying them.
    void appendRows(QList<ResultRow> &&rows);
    // Removes the given rows (any order, duplicates allowed) in one batch; the rest keep their order.
    void removeRowsAt(QList<int> rows);
    // The file of row `index` now has the full path `newPath` (the file system's bytes): the caption
    // follows with the row's own hide options and, in sorting mode, the row moves to its sorted place.
    // Returns the row's new index.
    int renameRow(int index, const QByteArray &newPath);

    // The file's full path, for views and delegates.
    static constexpr int PathRole = Qt::UserRole;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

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

signals:
    void sortFinished();

private:
    struct PendingSort;
    void finishPendingSort();
    std::unique_ptr<PendingSort> waitForPendingSort();
    void sortAgainLater(const std::unique_ptr<PendingSort> &job);
    void applyOrder(const std::vector<uint32_t> &positions, QList<uint32_t> order);
    QList<uint32_t> reordered(const std::vector<uint32_t> &positions) const;
    std::vector<const ResultRow *> listedRows() const;
    const ResultRow &shown(int index) const { return m_store[m_order[index]]; }
    void appendInWalkOrder(QList<ResultRow> &&rows);
    void mergeSorted(QList<ResultRow> &&rows);
    std::vector<uint32_t> sortedBatch(uint32_t firstStored, uint32_t count) const;
    int sortedPlaceFor(const ResultRow &row) const;
    void dropStoredRow(uint32_t stored);
    void compactStore();

    // The rows stay where they were stored; the list order is a separate table of store indexes,
    // so sorting and merging move 4 bytes a row instead of whole rows.
    RowStore m_store;
    // The store index of each list row, in list order. A QList because it grows by realloc, which
    // moves a large table without copying it (and without touching fresh pages all at once).
    QList<uint32_t> m_order;
    uint32_t m_droppedRows = 0; // store rows no longer in the list (freed by compactStore)
    DateTextFormat m_dates;
    std::unique_ptr<PendingSort> m_pendingSort;
    QString m_headers[3];
    int m_sortedColumn = 0;
    bool m_descending = false;
    bool m_sortingMode = false;
};
