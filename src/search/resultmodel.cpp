#include "search/resultmodel.h"
#include "common/queuedcall.h"
#include "search/categories.h"
#include "search/ordering.h"
#include "search/rowsort.h"
#include "search/rowtexts.h"
#include "search/threadpriority.h"

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <unordered_set>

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
    m_headers[ColumnFilename] = QStringLiteral("Filename");
    m_headers[ColumnSize] = QStringLiteral("Size (bytes)");
    m_headers[ColumnDate] = QStringLiteral("Date modified");
    m_headers[ColumnFound] = QStringLiteral("Found");
    m_headers[ColumnHits] = QStringLiteral("Hits");
}

ResultModel::~ResultModel()
{
    if (m_pendingSort)
        m_pendingSort->thread.join();
}

int ResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(shownOrder().size());
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_withFindings ? AllColumnCount : ResultColumnCount;
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= shownOrder().size())
        return {};
    const ResultRow &r = shown(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColumnFilename: return r.caption();
        case ColumnSize: return r.sizeShown ? sizeTextOf(r.size) : QStringLiteral("-");
        case ColumnDate: return r.hasDate ? m_dates.text(r.mtime) : QStringLiteral("-");
        case ColumnFound: return foundText(index.row());
        case ColumnHits: return hitsText(index.row());
        }
        break;
    case Qt::DecorationRole:
        if (index.column() == ColumnFilename && m_iconPictures)
            return m_iconPictures(r.icon);
        break;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(
            (index.column() == ColumnSize || index.column() == ColumnHits ? Qt::AlignHCenter : Qt::AlignLeft)
            | Qt::AlignVCenter));
    case Qt::ToolTipRole: // the whole path, however the caption is shortened or elided; the whole finding
        if (index.column() == ColumnFound)
            return foundText(index.row());
        return r.path();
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
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_headers[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment((section == 1 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
}

bool ResultModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= AllColumnCount
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    m_headers[section] = value.toString();
    if (section < columnCount())
        emit headerDataChanged(orientation, section, section);
    return true;
}

const ResultRow &ResultModel::row(int index) const
{
    if (index < 0 || index >= shownOrder().size())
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
    return r.sizeShown ? sizeTextOf(r.size) : QStringLiteral("-");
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

QString ResultModel::foundText(int index) const
{
    if (!m_withFindings)
        return {};
    row(index); // checks the index
    return m_findings[shownOrder()[index]].text;
}

int ResultModel::hits(int index) const
{
    if (!m_withFindings)
        return 0;
    row(index); // checks the index
    return m_findings[shownOrder()[index]].hits;
}

QString ResultModel::hitsText(int index) const
{
    const int count = hits(index);
    if (count >= 0)
        return QString::number(count);
    return count == RowFinding::HitsPending ? QStringLiteral("…") : QString();
}

void ResultModel::clear(bool withFindings)
{
    finishPendingSort();
    beginResetModel();
    m_withFindings = withFindings;
    m_findings = std::vector<RowFinding>();
    m_awaitingCount.clear();
    m_store.clear();
    m_order = QList<uint32_t>();
    m_shown = QList<uint32_t>();
    m_filter.clearRows();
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
    appendRows(std::span<ResultRow>(rows.data(), std::size_t(rows.size())));
}

// The rows are moved out of `rows` into the list.
void ResultModel::appendRows(std::span<ResultRow> rows)
{
    appendStored(rows, {});
}

void ResultModel::appendRows(std::span<ResultRow> rows, std::span<RowFinding> findings)
{
    appendStored(rows, findings);
}

void ResultModel::appendStored(std::span<ResultRow> rows, std::span<RowFinding> findings)
{
    if (rows.empty())
        return;
    finishPendingSort();
    const uint32_t firstStored = storeRows(rows, findings);
    if (m_sortingMode)
        mergeSorted(firstStored);
    else
        appendInWalkOrder(firstStored);
}

// Every row goes into the store through here, so that the filter knows the name of each stored row
// and, with findings, each stored row has its finding at the same index.
uint32_t ResultModel::storeRows(std::span<ResultRow> rows, std::span<RowFinding> findings)
{
    const uint32_t first = m_store.size();
    for (ResultRow &row : rows)
        m_store.append(std::move(row));
    m_filter.addStored(m_store, first, m_store.size() - first);
    if (m_withFindings) {
        m_findings.resize(m_store.size());
        for (std::size_t i = 0; i < rows.size() && i < findings.size(); ++i) {
            m_findings[first + i] = std::move(findings[i]);
            awaitCount(first + uint32_t(i));
        }
    }
    return first;
}

uint32_t ResultModel::storeRow(ResultRow &&row, RowFinding finding)
{
    const uint32_t stored = m_store.append(std::move(row));
    m_filter.addStored(m_store, stored, 1);
    if (m_withFindings) {
        m_findings.resize(m_store.size());
        m_findings[stored] = std::move(finding);
        awaitCount(stored);
    }
    return stored;
}

// A stored row whose count is on its way is found by its key when the count arrives; a row stored
// anew (renamed) takes over its key.
void ResultModel::awaitCount(uint32_t stored)
{
    const RowFinding &finding = m_findings[stored];
    if (finding.countPending())
        m_awaitingCount.insert_or_assign(finding.countKey, stored);
}

void ResultModel::forgetCount(uint32_t stored)
{
    const RowFinding &finding = m_findings[stored];
    if (!finding.countPending())
        return;
    const auto it = m_awaitingCount.find(finding.countKey);
    if (it != m_awaitingCount.end() && it->second == stored)
        m_awaitingCount.erase(it);
}

void ResultModel::appendInWalkOrder(uint32_t firstStored)
{
    const uint32_t end = m_store.size();
    const auto appendToOrder = [this, firstStored, end] {
        for (uint32_t stored = firstStored; stored < end; ++stored)
            m_order.push_back(stored);
    };
    if (!m_filter.active()) {
        const int first = rowCount();
        beginInsertRows(QModelIndex(), first, first + int(end - firstStored) - 1);
        appendToOrder();
        endInsertRows();
        return;
    }
    appendToOrder();
    const QList<uint32_t> kept = m_filter.keepStored(firstStored, end);
    if (kept.isEmpty())
        return;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + int(kept.size()) - 1);
    m_shown.append(kept);
    endInsertRows();
}

int ResultModel::compare(const ResultRow &a, const ResultRow &b) const
{
    return ListView1Compare(a, b, m_sortedColumn, m_descending);
}

// The findings compare by their texts, ignoring letter case, or by their hits; equal ones by caption.
// By hits, a row whose count is on its way comes after every counted row in either direction, so
// the counted order stands at once and each row moves into it when its count arrives. An unknown
// count (HitsUnknown, below 0) sorts as less than any count: last of the counted rows downward.
int ResultModel::compareStored(uint32_t a, uint32_t b, int column, bool descending) const
{
    if (!isFindingColumn(column))
        return ListView1Compare(m_store[a], m_store[b], column, descending);
    const RowFinding &x = m_findings[a], &y = m_findings[b];
    if (column == ColumnHits && x.countPending() != y.countPending())
        return x.countPending() ? 1 : -1;
    int result = column == ColumnHits ? (x.hits > y.hits) - (x.hits < y.hits)
                                      : x.text.compare(y.text, Qt::CaseInsensitive);
    if (result == 0)
        return ListView1Compare(m_store[a], m_store[b], ColumnFilename, descending);
    return descending ? -result : result;
}

// The positions 0 .. count-1 of the stored rows `stored` in sorted order (equal rows keep theirs).
std::vector<uint32_t> ResultModel::storedOrder(const uint32_t *stored, std::size_t count, int column,
                                               bool descending) const
{
    if (!isFindingColumn(column))
        return rowOrder(ListedRows(m_store, stored, count), column, descending);
    std::vector<uint32_t> positions(count);
    for (std::size_t i = 0; i < count; ++i)
        positions[i] = uint32_t(i);
    std::stable_sort(positions.begin(), positions.end(), [&](uint32_t a, uint32_t b) {
        return compareStored(stored[a], stored[b], column, descending) < 0;
    });
    return positions;
}

// The store indexes firstStored .. firstStored+count-1 in sorted order (equal rows in store order).
std::vector<uint32_t> ResultModel::sortedBatch(uint32_t firstStored, uint32_t count) const
{
    if (isFindingColumn(m_sortedColumn)) {
        std::vector<uint32_t> stored(count);
        for (uint32_t i = 0; i < count; ++i)
            stored[i] = firstStored + i;
        std::vector<uint32_t> batch = storedOrder(stored.data(), count, m_sortedColumn, m_descending);
        for (uint32_t &s : batch)
            s += firstStored;
        return batch;
    }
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
// With the filter active the whole list takes every new row in silence, and the views see the
// shown ones arrive.
void ResultModel::mergeSorted(uint32_t firstStored)
{
    const std::vector<uint32_t> batch = sortedBatch(firstStored, m_store.size() - firstStored);
    if (!m_filter.active()) {
        mergeInto(m_order, batch.data(), batch.size(), true);
        return;
    }
    mergeInto(m_order, batch.data(), batch.size(), false);
    const QList<uint32_t> kept = m_filter.keep(batch.data(), batch.size());
    if (!kept.isEmpty())
        mergeInto(m_shown, kept.constData(), std::size_t(kept.size()), true);
}

// The sorted batch goes into `order`, telling the views when `notify` (the order they see).
void ResultModel::mergeInto(QList<uint32_t> &order, const uint32_t *batch, std::size_t count, bool notify)
{
    // The place of each new row among the old ones (equal rows: the old first). The places only grow,
    // so each search gallops from the place of the row before it (steps of 1, 2, 4 ...) and then
    // bisects the last step: a few comparisons when the new rows are spread over the list.
    const std::size_t oldCount = std::size_t(order.size());
    std::vector<std::size_t> place(count);
    const auto before = [this](uint32_t row, uint32_t stored) { return compareStored(row, stored) < 0; };
    std::size_t from = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const uint32_t row = batch[j];
        std::size_t low = from, high = from, step = 1;
        while (high < oldCount && !before(row, order[high])) {
            low = high + 1;
            high += step;
            step *= 2;
        }
        high = std::min(high, oldCount);
        from = std::size_t(
            std::upper_bound(order.cbegin() + std::ptrdiff_t(low), order.cbegin() + std::ptrdiff_t(high), row, before)
            - order.cbegin());
        place[j] = from;
    }

    if (notify)
        beginInsertRows(QModelIndex(), int(oldCount), int(oldCount + count) - 1);
    order.append(QList<uint32_t>(batch, batch + count));
    if (notify)
        endInsertRows();
    if (place.front() == oldCount)
        return; // every new row belongs behind the old ones: already in place

    if (notify)
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::size_t end = oldCount; // old rows [0, end) not yet moved
    for (std::size_t j = count; j-- > 0;) {
        const std::size_t at = place[j];
        // Old rows [at, end) move up by j + 1, then the new row takes its place behind them.
        std::move_backward(order.begin() + std::ptrdiff_t(at), order.begin() + std::ptrdiff_t(end),
                           order.begin() + std::ptrdiff_t(end + j + 1));
        order[at + j] = batch[j];
        end = at;
    }
    if (!notify)
        return;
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
    const std::vector<uint32_t> positions = storedOrder(m_order.constData(), std::size_t(m_order.size()), column,
                                                        descending);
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
        job->positions = storedOrder(m_order.constData(), std::size_t(m_order.size()), job->column, job->descending);
        job->order = reordered(job->positions);
        // Delivered only while the model exists: its destructor joins this thread first.
        postCall(this, [this, job] {
            if (m_pendingSort.get() == job)
                finishPendingSort();
        });
    });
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

// The store indexes of the whole list's rows in the order of `positions`.
QList<uint32_t> ResultModel::reordered(const std::vector<uint32_t> &positions) const
{
    QList<uint32_t> order(qsizetype(positions.size()));
    for (std::size_t n = 0; n < positions.size(); ++n)
        order[qsizetype(n)] = m_order[positions[n]];
    return order;
}

// The whole list takes `order` (its rows in the order of `positions`); the shown rows follow it.
void ResultModel::applyOrder(const std::vector<uint32_t> &positions, QList<uint32_t> order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    if (m_filter.active()) {
        m_order = std::move(order);
        reorderShown();
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        return;
    }
    if (!persistentIndexList().isEmpty()) {
        std::vector<int> newRowOfOld(positions.size());
        for (std::size_t n = 0; n < positions.size(); ++n)
            newRowOfOld[positions[n]] = int(n);
        movePersistentRows(newRowOfOld);
    }
    m_order = std::move(order);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The shown rows (the same ones) take the order of the whole list again, after it was sorted.
void ResultModel::reorderShown()
{
    std::vector<int> oldRowOf(m_store.size(), -1);
    for (qsizetype row = 0; row < m_shown.size(); ++row)
        oldRowOf[m_shown[row]] = int(row);
    QList<uint32_t> shown;
    shown.reserve(m_shown.size());
    std::vector<int> newRowOfOld(std::size_t(m_shown.size()));
    for (const uint32_t stored : std::as_const(m_order)) {
        if (oldRowOf[stored] < 0)
            continue;
        newRowOfOld[std::size_t(oldRowOf[stored])] = int(shown.size());
        shown.append(stored);
    }
    movePersistentRows(newRowOfOld);
    m_shown = std::move(shown);
}

// The selection and current row follow their rows to the new places (row r goes to newRowOfOld[r]).
void ResultModel::movePersistentRows(const std::vector<int> &newRowOfOld)
{
    const QModelIndexList persistent = persistentIndexList();
    if (persistent.isEmpty())
        return;
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex &index : persistent)
        moved.append(this->index(newRowOfOld[std::size_t(index.row())], index.column()));
    changePersistentIndexList(persistent, moved);
}

void ResultModel::resetSortedColumn()
{
    finishPendingSort();
    m_sortedColumn = ColumnFilename;
}

int ResultModel::sortedPlaceIn(const QList<uint32_t> &order, uint32_t row) const
{
    // After the last row that does not come after it: a renamed row lands behind its equals.
    const auto place = std::upper_bound(order.cbegin(), order.cend(), row,
                                        [this](uint32_t r, uint32_t stored) { return compareStored(r, stored) < 0; });
    return int(place - order.cbegin());
}

// ---- counts that follow their rows ----

void ResultModel::takeCounts(const QList<FindingCount> &counts)
{
    std::vector<std::pair<uint32_t, int>> arrived;
    for (const FindingCount &count : counts) {
        const auto it = m_awaitingCount.find(count.key);
        if (it == m_awaitingCount.end())
            continue;
        arrived.emplace_back(it->second, count.hits >= 0 ? count.hits : RowFinding::HitsUnknown);
        m_awaitingCount.erase(it);
    }
    if (arrived.empty())
        return;
    finishPendingSort(); // a sort being worked out reads the findings
    const bool sortedByHits = m_sortingMode && m_sortedColumn == ColumnHits;
    std::vector<uint32_t> counted;
    for (const auto &[stored, hits] : arrived) {
        m_findings[stored].hits = hits;
        m_findings[stored].countKey = 0;
        if (sortedByHits)
            moveToCountedPlace(stored);
        else
            counted.push_back(stored);
    }
    repaintHits(counted);
}

// In a list sorted by hits the counted row leaves the rows still counting, at the end of the list,
// for its place among the counted ones; the whole list behind a filter follows in silence.
void ResultModel::moveToCountedPlace(uint32_t stored)
{
    if (m_filter.active()) {
        const qsizetype at = m_order.lastIndexOf(stored);
        if (at >= 0) {
            m_order.remove(at);
            m_order.insert(sortedPlaceIn(m_order, stored), stored);
        }
    }
    QList<uint32_t> &order = shownOrder();
    const qsizetype index = order.lastIndexOf(stored);
    if (index < 0)
        return; // hidden by the filter
    order.remove(index);
    const int place = sortedPlaceIn(order, stored);
    order.insert(index, stored);
    if (place != index) {
        // beginMoveRows counts the destination in the list before the move.
        beginMoveRows(QModelIndex(), int(index), int(index), QModelIndex(), place > index ? place + 1 : place);
        order.move(index, place);
        endMoveRows();
    }
    emit dataChanged(this->index(place, ColumnHits), this->index(place, ColumnHits));
}

// Only the "Hits" cells of the counted rows change. Rows still counting are the recent ones, near
// the end of a list in walk order, so the search runs from the end and stops once all are found.
void ResultModel::repaintHits(const std::vector<uint32_t> &counted)
{
    if (counted.empty())
        return;
    std::unordered_set<uint32_t> left(counted.cbegin(), counted.cend());
    const QList<uint32_t> &order = shownOrder();
    for (qsizetype row = order.size(); row-- > 0 && !left.empty();) {
        if (left.erase(order[row]) == 0)
            continue;
        const QModelIndex cell = index(int(row), ColumnHits);
        emit dataChanged(cell, cell);
    }
}

// ---- removing and renaming ----

void ResultModel::dropStoredRow(uint32_t stored)
{
    m_store[stored] = ResultRow(); // frees its texts now; the slot goes with the next compaction
    if (m_withFindings) {
        forgetCount(stored);
        m_findings[stored] = RowFinding();
    }
    ++m_droppedRows;
}

// Once most stored rows are gone from the list, the rest are copied into a fresh store in list order.
// That renumbers the store indexes: the shown order and the filter's names follow.
void ResultModel::compactStore()
{
    RowStore fresh;
    std::vector<uint32_t> oldIndexes;
    oldIndexes.reserve(std::size_t(m_order.size()));
    for (uint32_t &stored : m_order) {
        oldIndexes.push_back(stored);
        stored = fresh.append(std::move(m_store[stored]));
    }
    if (!m_shown.isEmpty()) {
        std::vector<uint32_t> newIndex(m_store.size());
        for (std::size_t i = 0; i < oldIndexes.size(); ++i)
            newIndex[oldIndexes[i]] = uint32_t(i);
        for (uint32_t &stored : m_shown)
            stored = newIndex[stored];
    }
    m_store = std::move(fresh);
    if (m_withFindings) {
        std::vector<RowFinding> findings(oldIndexes.size());
        for (std::size_t i = 0; i < oldIndexes.size(); ++i)
            findings[i] = std::move(m_findings[oldIndexes[i]]);
        m_findings = std::move(findings);
        m_awaitingCount.clear();
        for (uint32_t stored = 0; stored < m_findings.size(); ++stored)
            awaitCount(stored);
    }
    m_filter.renumber(oldIndexes);
    m_droppedRows = 0;
}

// Removes the given store indexes from an order the views do not see (the whole list under a filter).
void ResultModel::removeStoredFrom(QList<uint32_t> &order, const std::vector<uint32_t> &stored) const
{
    std::vector<bool> gone(m_store.size(), false);
    for (const uint32_t s : stored)
        gone[s] = true;
    order.removeIf([&gone](uint32_t s) { return gone[s]; });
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
    std::vector<uint32_t> dropped;
    dropped.reserve(std::size_t(rows.size()));
    removeShownRuns(rows, dropped);
    if (m_filter.active())
        removeStoredFrom(m_order, dropped); // hidden from the views, so no signals
    for (const uint32_t stored : dropped)
        dropStoredRow(stored);
    if (m_droppedRows > 4096 && m_droppedRows > m_store.size() / 2)
        compactStore();
}

// Removes the shown rows (sorted, each once) from the shown order, telling the views, and hands back
// their store indexes.
void ResultModel::removeShownRuns(const QList<int> &rows, std::vector<uint32_t> &dropped)
{
    QList<uint32_t> &order = shownOrder();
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
                dropped.push_back(order[r]);
            order.erase(order.begin() + run->first, order.begin() + run->second + 1);
            endRemoveRows();
        }
        return;
    }
    // Many scattered rows: one pass over the list instead of one move of the tail per run.
    beginResetModel();
    qsizetype write = 0;
    qsizetype next = 0;
    for (qsizetype read = 0; read < order.size(); ++read) {
        if (next < rows.size() && rows.at(next) == read) {
            ++next;
            dropped.push_back(order[read]);
            continue;
        }
        order[write++] = order[read];
    }
    order.resize(write);
    endResetModel();
}

// The renamed row is stored anew (its old slot goes with the next compaction), so that the filter
// holds the folded name of every stored row as it is now.
int ResultModel::renameRow(int index, const QByteArray &newPath)
{
    const std::unique_ptr<PendingSort> pending = waitForPendingSort();
    const auto again = qScopeGuard([&] { sortAgainLater(pending); });
    ResultRow renamed = row(index);
    renamed.setPathBytes(newPath);
    QList<uint32_t> &order = shownOrder();
    const uint32_t oldStored = order[index];
    const uint32_t stored = storeRow(std::move(renamed), m_withFindings ? m_findings[oldStored] : RowFinding());
    if (m_filter.active())
        replaceInWholeList(oldStored, stored);
    dropStoredRow(oldStored);
    order[index] = stored;
    if (!m_sortingMode) {
        emit dataChanged(this->index(index, 0), this->index(index, columnCount() - 1));
        return index;
    }
    // Its place among the other rows, counted without it.
    order.remove(index);
    const int place = sortedPlaceIn(order, stored);
    order.insert(index, stored);
    if (place != index) {
        // beginMoveRows counts the destination in the list before the move.
        beginMoveRows(QModelIndex(), index, index, QModelIndex(), place > index ? place + 1 : place);
        order.move(index, place);
        endMoveRows();
    }
    emit dataChanged(this->index(place, 0), this->index(place, 2));
    return place;
}

// The whole list behind a filter follows a rename in silence: the row keeps its place, or in sorting
// mode goes to its sorted place.
void ResultModel::replaceInWholeList(uint32_t oldStored, uint32_t newStored)
{
    const qsizetype at = m_order.indexOf(oldStored);
    if (at < 0)
        return;
    if (!m_sortingMode) {
        m_order[at] = newStored;
        return;
    }
    m_order.remove(at);
    m_order.insert(sortedPlaceIn(m_order, newStored), newStored);
}

qsizetype ResultModel::wholeListIndexOf(const QByteArray &path) const
{
    for (qsizetype i = 0; i < m_order.size(); ++i)
        if (m_store[m_order[i]].pathBytes() == path)
            return i;
    return -1;
}

bool ResultModel::listsPath(const QByteArray &path) const
{
    return wholeListIndexOf(path) >= 0;
}

void ResultModel::renamePath(const QByteArray &oldPath, const QByteArray &newPath)
{
    const QList<uint32_t> &order = shownOrder();
    for (qsizetype row = 0; row < order.size(); ++row) {
        if (m_store[order[row]].pathBytes() == oldPath) {
            renameRow(int(row), newPath);
            return;
        }
    }
    const qsizetype at = wholeListIndexOf(oldPath);
    if (at < 0)
        return;
    const std::unique_ptr<PendingSort> pending = waitForPendingSort();
    const auto again = qScopeGuard([&] { sortAgainLater(pending); });
    const uint32_t oldStored = m_order[at];
    ResultRow renamed = m_store[oldStored];
    renamed.setPathBytes(newPath);
    replaceInWholeList(oldStored, storeRow(std::move(renamed), m_withFindings ? m_findings[oldStored] : RowFinding()));
    dropStoredRow(oldStored);
}

// ---- the name filter ----

// A new text narrows the rows shown before when it only grew; otherwise every row's name is scanned.
// The views get one reset with the new shown order: no per-row work here beyond building that order.
void ResultModel::setNameFilter(const QString &text)
{
    const RowFilter::Change change = m_filter.setText(text);
    if (change == RowFilter::Change::Same)
        return;
    QList<uint32_t> shown;
    if (m_filter.active())
        shown = change == RowFilter::Change::Narrower ? m_filter.keep(m_shown) : m_filter.keepInOrder(m_order);
    beginResetModel();
    m_shown = std::move(shown);
    endResetModel();
}

size_t ResultModel::filterMemoryBytes() const
{
    return m_filter.memoryBytes() + size_t(m_shown.capacity()) * sizeof(uint32_t);
}
