#include "actions/appendingtableview.h"

#include <QHeaderView>
#include <QScrollBar>

#include <utility>

AppendingTableView::AppendingTableView(QWidget *parent)
    : QTableView(parent)
{
}

void AppendingTableView::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    m_change = Change::Other;
    if (!model)
        return;
    connect(model, &QAbstractItemModel::rowsRemoved, this, &AppendingTableView::noteOtherChange);
    connect(model, &QAbstractItemModel::rowsMoved, this, &AppendingTableView::noteOtherChange);
    connect(model, &QAbstractItemModel::columnsInserted, this, &AppendingTableView::noteOtherChange);
    connect(model, &QAbstractItemModel::columnsRemoved, this, &AppendingTableView::noteOtherChange);
    connect(model, &QAbstractItemModel::columnsMoved, this, &AppendingTableView::noteOtherChange);
    connect(model, &QAbstractItemModel::layoutChanged, this, &AppendingTableView::noteOtherChange);
    connect(model, &QAbstractItemModel::modelReset, this, &AppendingTableView::noteOtherChange);
}

// Called after the vertical header has taken in the new rows.
void AppendingTableView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QTableView::rowsInserted(parent, start, end);
    const bool below = !parent.isValid() && end == model()->rowCount() - 1 && startsBelowView(start);
    if (!below)
        m_change = Change::Other;
    else if (m_change == Change::None)
        m_change = Change::AppendedBelow;
}

// Whether row `row` starts below the last visible row of a full view. With rows of one fixed height
// (the list's) this is arithmetic on the scroll offset: asking the header where a row is would make it
// recount every row's position after each addition, a cost that grows with the list.
bool AppendingTableView::startsBelowView(int row) const
{
    const QHeaderView *rows = verticalHeader();
    const int height = rows->defaultSectionSize();
    if (rows->sectionResizeMode(0) != QHeaderView::Fixed || rows->hiddenSectionCount() > 0 || height <= 0) {
        const int lastVisible = rowAt(viewport()->height() - 1); // -1 while the view is not full
        return lastVisible >= 0 && row > lastVisible;
    }
    const qint64 bottom = qint64(rows->offset()) + viewport()->height() - 1;
    return qint64(row) * height > bottom;
}

void AppendingTableView::doItemsLayout()
{
    const Change change = std::exchange(m_change, Change::None);
    if (change == Change::AppendedBelow && verticalHeader()->updatesEnabled()) {
        updateGeometries(); // the scroll bar's range; the visible rows stay as they are painted
        return;
    }
    QTableView::doItemsLayout();
}
