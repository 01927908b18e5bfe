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

// Called after the vertical header has taken in the new rows, so rowAt sees the list as it now is.
void AppendingTableView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QTableView::rowsInserted(parent, start, end);
    const int lastVisible = rowAt(viewport()->height() - 1); // -1 while the view is not full
    const bool below = !parent.isValid() && end == model()->rowCount() - 1 && lastVisible >= 0 && start > lastVisible;
    if (!below)
        m_change = Change::Other;
    else if (m_change == Change::None)
        m_change = Change::AppendedBelow;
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
