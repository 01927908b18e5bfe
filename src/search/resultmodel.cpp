#include "search/resultmodel.h"
#include "search/filetypeicons.h"
#include "search/ordering.h"
#include "search/rowsort.h"
#include "search/rowtexts.h"

#include <algorithm>
#include <stdexcept>

ResultModel::ResultModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    m_headers[0] = QStringLiteral("Filename");
    m_headers[1] = QStringLiteral("Size (bytes)");
    m_headers[2] = QStringLiteral("Date modified");
}

int ResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ResultRow &r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0: return r.caption;
        case 1: return r.sizeShown ? ::sizeText(r.size) : QStringLiteral("-");
        case 2: return r.hasDate ? ::dateText(r.mtime) : QStringLiteral("-");
        }
        break;
    case Qt::DecorationRole:
        if (index.column() == 0)
            return filetypeicons::icon(r.icon);
        break;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment((index.column() == 1 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter));
    case PathRole:
        return r.path;
    }
    return {};
}

Qt::ItemFlags ResultModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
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
    if (orientation != Qt::Horizontal || section < 0 || section >= 3 || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    m_headers[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

const ResultRow &ResultModel::row(int index) const
{
    if (index < 0 || index >= m_rows.size())
        throw std::out_of_range("result row index out of range");
    return m_rows.at(index);
}

QString ResultModel::caption(int index) const
{
    return row(index).caption;
}

QString ResultModel::sizeText(int index) const
{
    const ResultRow &r = row(index);
    return r.sizeShown ? ::sizeText(r.size) : QStringLiteral("-");
}

QString ResultModel::dateText(int index) const
{
    const ResultRow &r = row(index);
    return r.hasDate ? ::dateText(r.mtime) : QStringLiteral("-");
}

QString ResultModel::fullPath(int index) const
{
    return row(index).path;
}

void ResultModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_rows.squeeze();
    endResetModel();
}

// ---- adding rows ----

void ResultModel::appendRows(const QList<ResultRow> &rows)
{
    if (rows.isEmpty())
        return;
    if (m_sortingMode)
        mergeSorted(rows);
    else
        appendInWalkOrder(rows);
}

void ResultModel::appendInWalkOrder(const QList<ResultRow> &rows)
{
    const int first = int(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    m_rows.append(rows);
    endInsertRows();
}

int ResultModel::compare(const ResultRow &a, const ResultRow &b) const
{
    return ListView1Compare(a, b, m_sortedColumn, m_descending);
}

// Every row of the batch goes to its sorted place: the batch is sorted on its own and then merged
// into the list from the back, so a batch costs one pass over the list instead of a sort per row.
void ResultModel::mergeSorted(QList<ResultRow> rows)
{
    const auto less = [this](const ResultRow &a, const ResultRow &b) { return compare(a, b) < 0; };
    std::stable_sort(rows.begin(), rows.end(), less);
    if (m_rows.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, int(rows.size()) - 1);
        m_rows = std::move(rows);
        endInsertRows();
        return;
    }
    // The place of each new row among the old ones by binary search (equal rows: the old first),
    // then one pass from the back that only moves rows.
    const qsizetype oldCount = m_rows.size();
    std::vector<qsizetype> place(std::size_t(rows.size()));
    for (qsizetype j = 0; j < rows.size(); ++j) {
        const auto from = m_rows.cbegin() + (j > 0 ? place[std::size_t(j - 1)] : 0);
        place[std::size_t(j)] = std::upper_bound(from, m_rows.cbegin() + oldCount, rows.at(j), less) - m_rows.cbegin();
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const bool trackRows = !persistentIndexList().isEmpty();
    std::vector<int> newRowOfOld(trackRows ? std::size_t(oldCount) : 0);
    m_rows.resize(oldCount + rows.size());
    qsizetype end = oldCount; // old rows [0, end) not yet moved
    for (qsizetype j = rows.size() - 1; j >= 0; --j) {
        const qsizetype at = place[std::size_t(j)];
        // Old rows [at, end) move up by j + 1, then the new row takes its place behind them.
        if (trackRows) {
            for (qsizetype i = at; i < end; ++i)
                newRowOfOld[std::size_t(i)] = int(i + j + 1);
        }
        std::move_backward(m_rows.begin() + at, m_rows.begin() + end, m_rows.begin() + end + j + 1);
        m_rows[at + j] = std::move(rows[j]);
        end = at;
    }
    if (trackRows) {
        for (qsizetype i = 0; i < end; ++i)
            newRowOfOld[std::size_t(i)] = int(i);
        remapPersistentIndexes(newRowOfOld);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ResultModel::remapPersistentIndexes(const std::vector<int> &newRowOfOld)
{
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from) {
        const int old = index.row();
        to.append(old >= 0 && std::size_t(old) < newRowOfOld.size() ? this->index(newRowOfOld[std::size_t(old)], index.column())
                                                                   : QModelIndex());
    }
    changePersistentIndexList(from, to);
}

// ---- sorting ----

void ResultModel::sortBy(int column, bool descending)
{
    m_sortingMode = true;
    m_sortedColumn = column;
    m_descending = descending;
    if (m_rows.size() < 2)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int> order = sortedOrder();
    QList<ResultRow> sorted;
    sorted.reserve(m_rows.size());
    for (int old : order)
        sorted.append(std::move(m_rows[old]));
    m_rows = std::move(sorted);
    if (!persistentIndexList().isEmpty()) {
        std::vector<int> newRowOfOld(order.size());
        for (std::size_t n = 0; n < order.size(); ++n)
            newRowOfOld[std::size_t(order[n])] = int(n);
        remapPersistentIndexes(newRowOfOld);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The row numbers in sorted order, in the order of ListView1Compare.
std::vector<int> ResultModel::sortedOrder() const
{
    std::vector<const ResultRow *> rows(std::size_t(m_rows.size()));
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        rows[std::size_t(i)] = &m_rows.at(i);
    const std::vector<uint32_t> positions = rowOrder(rows, m_sortedColumn, m_descending);
    return std::vector<int>(positions.cbegin(), positions.cend());
}

void ResultModel::resetSortedColumn()
{
    m_sortedColumn = 0;
}

int ResultModel::sortedPlaceFor(const ResultRow &row) const
{
    // After the last row that does not come after it: a renamed row lands behind its equals.
    const auto place = std::upper_bound(m_rows.cbegin(), m_rows.cend(), row,
                                        [this](const ResultRow &a, const ResultRow &b) { return compare(a, b) < 0; });
    return int(place - m_rows.cbegin());
}

// ---- removing and renaming ----

void ResultModel::removeRowsAt(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= m_rows.size(); }),
               rows.end());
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
            m_rows.remove(run->first, run->second - run->first + 1);
            endRemoveRows();
        }
        return;
    }
    // Many scattered rows: one pass over the list instead of one move of the tail per run.
    beginResetModel();
    qsizetype write = 0;
    qsizetype next = 0;
    for (qsizetype read = 0; read < m_rows.size(); ++read) {
        if (next < rows.size() && rows.at(next) == read) {
            ++next;
            continue;
        }
        if (write != read)
            m_rows[write] = std::move(m_rows[read]);
        ++write;
    }
    m_rows.resize(write);
    endResetModel();
}

int ResultModel::renameRow(int index, const QString &newPath)
{
    ResultRow renamed = row(index);
    renamed.path = newPath;
    renamed.caption = captionOfPath(newPath, renamed.hidePath, renamed.hideExtension);
    if (!m_sortingMode) {
        m_rows[index] = std::move(renamed);
        emit dataChanged(this->index(index, 0), this->index(index, 2));
        return index;
    }
    // Its place among the other rows, counted without it.
    ResultRow taken = std::move(m_rows[index]);
    m_rows.remove(index);
    const int place = sortedPlaceFor(renamed);
    m_rows.insert(index, std::move(taken));
    if (place != index) {
        // beginMoveRows counts the destination in the list before the move.
        beginMoveRows(QModelIndex(), index, index, QModelIndex(), place > index ? place + 1 : place);
        m_rows.move(index, place);
        endMoveRows();
    }
    m_rows[place] = std::move(renamed);
    emit dataChanged(this->index(place, 0), this->index(place, 2));
    return place;
}
