#pragma once
// The result list's rows and model. The file actions work through exactly this interface.
#include "search/resultrow.h"
#include "search/rowstore.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <cstdint>
#include <vector>


class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) override;

    const ResultRow &row(int index) const;
    QString caption(int index) const;
    QString sizeText(int index) const;   // grouped digits, "-" when not calculated
    QString dateText(int index) const;   // short date + long time, "-" when unreadable
    QString fullPath(int index) const;   // the path as text, for showing
    QByteArray pathBytes(int index) const; // the path as the file system names it, for actions

    void clear();
    // Appends rows in the given order (or inserts each at its sorted place in sorting mode).
    void appendRows(const QList<ResultRow> &rows);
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
    // A new search orders its rows by caption again; the direction stays as last chosen.
    void resetSortedColumn();
    // The ordering function under the current sort state (negative, 0 or positive).
    int compare(const ResultRow &a, const ResultRow &b) const;

private:
    const ResultRow &shown(int index) const { return m_store[m_order[index]]; }
    void appendInWalkOrder(const QList<ResultRow> &rows);
    void mergeSorted(const QList<ResultRow> &rows);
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
    uint32_t m_droppedRows = 0;    // store rows no longer in the list (freed by compactStore)
    QString m_headers[3];
    int m_sortedColumn = 0;
    bool m_descending = false;
    bool m_sortingMode = false;
};
