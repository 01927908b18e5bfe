#include "search/resultmodel.h"
#include "search/filetypeicons.h"
#include "search/ordering.h"
#include "search/rowsort.h"
#include "search/rowtexts.h"
#include "search/threadpriority.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include <QScopeGuard>

// A sort worked out on its own thread. It reads the rows through their stored addresses, which stay
// valid because every change to the list waits for it first.
struct ResultModel::PendingSort {
    int column = 0;
    bool descending = false;
    std::vector<uint32_t> positions; // written by the thread, read after it was joined
    QList<uint32_t> order;           // the list in that order, likewise
    std::thread thread;
};

ResultModel::ResultModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    m_headers[0] = QStringLiteral("Filename");
    m_headers[1] = QStringLiteral("Size (bytes)");
    m_headers[2] = QStringLiteral("Date modified");
}

ResultModel::~ResultModel()
{
    if (m_pendingSort)
        m_pendingSort->thread.join();
}

int ResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_order.size())
        return {};
    const ResultRow &r = shown(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0: return r.caption();
        case 1: return r.sizeShown ? ::sizeText(r.size) : QStringLiteral("-");
        case 2: return r.hasDate ? m_dates.text(r.mtime) : QStringLiteral("-");
        }
        break;
    case Qt::DecorationRole:
        if (index.column() == 0)
            return filetypeicons::icon(r.icon);
        break;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::Alignment((index.column() == 1 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter));
    case PathRole: return r.path();
    }
    return {};
}

Qt::ItemFlags ResultModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Draggable: rows dragged out of the list carry their files.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= 3)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_headers[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment((section == 1 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
}

bool ResultModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= 3
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    m_headers[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

const ResultRow &ResultModel::row(int index) const
{
    if (index < 0 || index >= m_order.size())
        throw std::out_of_range("result row index out of range");
    return shown(index);
}

QString ResultModel::caption(int index) const
{
    return row(index).caption();
}

QString ResultModel::sizeText(int index) const
{
    const ResultRow &r = row(index);
    return r.sizeShown ? ::sizeText(r.size) : QStringLiteral("-");
}

QString ResultModel::dateText(int index) const
{
    const ResultRow &r = row(index);
    return r.hasDate ? m_dates.text(r.mtime) : QStringLiteral("-");
}

QString ResultModel::fullPath(int index) const
{
    return row(index).path();
}

QByteArray ResultModel::pathBytes(int index) const
{
    return row(index).pathBytes();
}

void ResultModel::clear()
{
    finishPendingSort();
    beginResetModel();
    m_store.clear();
    m_order = QList<uint32_t>();
    m_droppedRows = 0;
    m_dates = DateTextFormat();
    endResetModel();
}

// ---- adding rows ----

void ResultModel::appendRows(const QList<ResultRow> &rows)
{
    appendRows(QList<ResultRow>(rows));
}

void ResultModel::appendRows(QList<ResultRow> &&rows)
{
    if (rows.isEmpty())
        return;
    finishPendingSort();
    if (m_sortingMode)
        mergeSorted(std::move(rows));
    else
        appendInWalkOrder(std::move(rows));
}

// A shared list is copied row by row (the caller keeps its rows); an unshared one gives its rows up.
void ResultModel::appendInWalkOrder(QList<ResultRow> &&rows)
{
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    for (ResultRow &row : rows)
        m_order.push_back(m_store.append(std::move(row)));
    endInsertRows();
}

int ResultModel::compare(const ResultRow &a, const ResultRow &b) const
{
    return ListView1Compare(a, b, m_sortedColumn, m_descending);
}

// The store indexes firstStored .. firstStored+count-1 in sorted order (equal rows in store order).
std::vector<uint32_t> ResultModel::sortedBatch(uint32_t firstStored, uint32_t count) const
{
    std::vector<const ResultRow *> rows(count);
    for (uint32_t i = 0; i < count; ++i)
        rows[i] = &m_store[firstStored + i];
    std::vector<uint32_t> batch = rowOrder(rows, m_sortedColumn, m_descending);
    for (uint32_t &stored : batch)
        stored += firstStored;
    return batch;
}

// Every row of the batch goes to its sorted place: the batch is sorted on its own and merged into
// the list in one pass from the back, which moves only the 4-byte order entries. For the views the
// new rows are first inserted at the end and then moved to their places by one layout change, so
// that each batch costs one insertion and one layout change, not one insertion per place.
void ResultModel::mergeSorted(QList<ResultRow> &&rows)
{
    const uint32_t firstStored = m_store.size();
    for (ResultRow &row : rows)
        m_store.append(std::move(row));
    const std::vector<uint32_t> batch = sortedBatch(firstStored, uint32_t(rows.size()));

    // The place of each new row among the old ones (equal rows: the old first). The places only grow,
    // so each search gallops from the place of the row before it (steps of 1, 2, 4 ...) and then
    // bisects the last step: a few comparisons when the new rows are spread over the list.
    const std::size_t oldCount = std::size_t(m_order.size());
    std::vector<std::size_t> place(batch.size());
    const auto before = [this](const ResultRow &row, uint32_t stored) { return compare(row, m_store[stored]) < 0; };
    std::size_t from = 0;
    for (std::size_t j = 0; j < batch.size(); ++j) {
        const ResultRow &row = m_store[batch[j]];
        std::size_t low = from, high = from, step = 1;
        while (high < oldCount && !before(row, m_order[high])) {
            low = high + 1;
            high += step;
            step *= 2;
        }
        high = std::min(high, oldCount);
        from = std::size_t(std::upper_bound(m_order.cbegin() + std::ptrdiff_t(low),
                                            m_order.cbegin() + std::ptrdiff_t(high), row, before)
                           - m_order.cbegin());
        place[j] = from;
    }

    beginInsertRows(QModelIndex(), int(oldCount), int(oldCount + batch.size()) - 1);
    for (uint32_t stored : batch)
        m_order.push_back(stored);
    endInsertRows();
    if (place.front() == oldCount)
        return; // every new row belongs behind the old ones: already in place

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::size_t end = oldCount; // old rows [0, end) not yet moved
    for (std::size_t j = batch.size(); j-- > 0;) {
        const std::size_t at = place[j];
        // Old rows [at, end) move up by j + 1, then the new row takes its place behind them.
        std::move_backward(m_order.begin() + std::ptrdiff_t(at), m_order.begin() + std::ptrdiff_t(end),
                           m_order.begin() + std::ptrdiff_t(end + j + 1));
        m_order[at + j] = batch[j];
        end = at;
    }
    const QModelIndexList persistent = persistentIndexList();
    if (!persistent.isEmpty()) {
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (const QModelIndex &index : persistent) {
            const std::size_t old = std::size_t(index.row());
            // An old row moves up by the new rows placed before it; a new row j (at the end so far)
            // lands at its place plus the new rows before it.
            const std::size_t now = old < oldCount
                                        ? old
                                              + std::size_t(std::upper_bound(place.cbegin(), place.cend(), old)
                                                            - place.cbegin())
                                        : place[old - oldCount] + (old - oldCount);
            moved.append(this->index(int(now), index.column()));
        }
        changePersistentIndexList(persistent, moved);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- sorting ----

void ResultModel::sortBy(int column, bool descending)
{
    finishPendingSort();
    m_sortingMode = true;
    m_sortedColumn = column;
    m_descending = descending;
    if (m_order.size() < 2)
        return;
    const std::vector<uint32_t> positions = rowOrder(listedRows(), column, descending);
    applyOrder(positions, reordered(positions));
}

void ResultModel::sortInBackground(int column, bool descending)
{
    finishPendingSort();
    m_pendingSort = std::make_unique<PendingSort>();
    PendingSort *job = m_pendingSort.get();
    job->column = column;
    job->descending = descending;
    // The list does not change until the sort is swapped in, so the thread reads it as it stands.
    job->thread = std::thread([this, job] {
        lowerThreadPriority();
        job->positions = rowOrder(listedRows(), job->column, job->descending);
        job->order = reordered(job->positions);
        // Delivered only while the model exists: its destructor joins this thread first.
        QMetaObject::invokeMethod(
            this,
            [this, job] {
                if (m_pendingSort.get() == job)
                    finishPendingSort();
            },
            Qt::QueuedConnection);
    });
}

// The rows in list order.
std::vector<const ResultRow *> ResultModel::listedRows() const
{
    std::vector<const ResultRow *> rows(std::size_t(m_order.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = &m_store[m_order[i]];
    return rows;
}

// Waits for a sort still being worked out, if any, and swaps its order in.
void ResultModel::finishPendingSort()
{
    if (!m_pendingSort)
        return;
    const std::unique_ptr<PendingSort> job = std::move(m_pendingSort);
    job->thread.join();
    m_sortingMode = true;
    m_sortedColumn = job->column;
    m_descending = job->descending;
    if (std::size_t(m_order.size()) == job->positions.size() && m_order.size() >= 2)
        applyOrder(job->positions, std::move(job->order));
    emit sortFinished();
}

// Waits for a sort still being worked out and hands it back without swapping it in.
std::unique_ptr<ResultModel::PendingSort> ResultModel::waitForPendingSort()
{
    std::unique_ptr<PendingSort> job = std::move(m_pendingSort);
    if (job)
        job->thread.join();
    return job;
}

void ResultModel::sortAgainLater(const std::unique_ptr<PendingSort> &job)
{
    if (job)
        sortInBackground(job->column, job->descending);
}

// The list in the order of `positions` (the list rows, in their new order).
// The store indexes of the list rows in the order of `positions`.
QList<uint32_t> ResultModel::reordered(const std::vector<uint32_t> &positions) const
{
    QList<uint32_t> order(qsizetype(positions.size()));
    for (std::size_t n = 0; n < positions.size(); ++n)
        order[qsizetype(n)] = m_order[positions[n]];
    return order;
}

void ResultModel::applyOrder(const std::vector<uint32_t> &positions, QList<uint32_t> order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    if (!persistent.isEmpty()) {
        std::vector<int> newRowOfOld(positions.size());
        for (std::size_t n = 0; n < positions.size(); ++n)
            newRowOfOld[positions[n]] = int(n);
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (const QModelIndex &index : persistent)
            moved.append(this->index(newRowOfOld[std::size_t(index.row())], index.column()));
        changePersistentIndexList(persistent, moved);
    }
    m_order = std::move(order);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ResultModel::resetSortedColumn()
{
    finishPendingSort();
    m_sortedColumn = 0;
}

int ResultModel::sortedPlaceFor(const ResultRow &row) const
{
    // After the last row that does not come after it: a renamed row lands behind its equals.
    const auto place = std::upper_bound(
        m_order.cbegin(), m_order.cend(), row,
        [this](const ResultRow &r, uint32_t stored) { return compare(r, m_store[stored]) < 0; });
    return int(place - m_order.cbegin());
}

// ---- removing and renaming ----

void ResultModel::dropStoredRow(uint32_t stored)
{
    m_store[stored] = ResultRow(); // frees its texts now; the slot goes with the next compaction
    ++m_droppedRows;
}

// Once most stored rows are gone from the list, the rest are copied into a fresh store in list order.
void ResultModel::compactStore()
{
    RowStore fresh;
    for (uint32_t &stored : m_order)
        stored = fresh.append(std::move(m_store[stored]));
    m_store = std::move(fresh);
    m_droppedRows = 0;
}

void ResultModel::removeRowsAt(QList<int> rows)
{
    // The row numbers are those of the list as shown: a sort not yet swapped in is worked out again.
    const std::unique_ptr<PendingSort> pending = waitForPendingSort();
    const auto again = qScopeGuard([&] { sortAgainLater(pending); });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int count = rowCount();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [count](int r) { return r < 0 || r >= count; }), rows.end());
    if (rows.isEmpty())
        return;
    // Contiguous runs, removed from the bottom so the earlier numbers stay valid.
    QList<std::pair<int, int>> runs;
    for (int r : rows) {
        if (!runs.isEmpty() && runs.last().second + 1 == r)
            runs.last().second = r;
        else
            runs.append({r, r});
    }
    if (runs.size() <= 64) {
        for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
            beginRemoveRows(QModelIndex(), run->first, run->second);
            for (int r = run->first; r <= run->second; ++r)
                dropStoredRow(m_order[r]);
            m_order.erase(m_order.begin() + run->first, m_order.begin() + run->second + 1);
            endRemoveRows();
        }
    } else {
        // Many scattered rows: one pass over the list instead of one move of the tail per run.
        beginResetModel();
        qsizetype write = 0;
        qsizetype next = 0;
        for (qsizetype read = 0; read < m_order.size(); ++read) {
            if (next < rows.size() && rows.at(next) == read) {
                ++next;
                dropStoredRow(m_order[read]);
                continue;
            }
            m_order[write++] = m_order[read];
        }
        m_order.resize(write);
        endResetModel();
    }
    if (m_droppedRows > 4096 && m_droppedRows > m_store.size() / 2)
        compactStore();
}

int ResultModel::renameRow(int index, const QByteArray &newPath)
{
    const std::unique_ptr<PendingSort> pending = waitForPendingSort();
    const auto again = qScopeGuard([&] { sortAgainLater(pending); });
    ResultRow renamed = row(index);
    renamed.setPathBytes(newPath);
    const uint32_t stored = m_order[index];
    if (!m_sortingMode) {
        m_store[stored] = std::move(renamed);
        emit dataChanged(this->index(index, 0), this->index(index, 2));
        return index;
    }
    // Its place among the other rows, counted without it.
    m_order.remove(index);
    const int place = sortedPlaceFor(renamed);
    m_order.insert(index, stored);
    if (place != index) {
        // beginMoveRows counts the destination in the list before the move.
        beginMoveRows(QModelIndex(), index, index, QModelIndex(), place > index ? place + 1 : place);
        m_order.move(index, place);
        endMoveRows();
    }
    m_store[stored] = std::move(renamed);
    emit dataChanged(this->index(place, 0), this->index(place, 2));
    return place;
}
