#include "search/sortarrow.h"
#include "search/resultmodel.h"

#include <QHeaderView>

SortArrow::SortArrow(QHeaderView *header, const ResultModel *model)
    : QObject(header)
    , m_header(header)
    , m_model(model)
{
    connect(model, &ResultModel::sortFinished, this, &SortArrow::refresh);
    connect(model, &QAbstractItemModel::layoutChanged, this, &SortArrow::refresh);
    connect(model, &QAbstractItemModel::modelReset, this, &SortArrow::refresh);
    connect(model, &QAbstractItemModel::rowsInserted, this, &SortArrow::refresh);
    refresh();
}

void SortArrow::refresh()
{
    // A click on a header flips the arrow by itself; the order in force decides what it shows.
    m_header->setSortIndicatorShown(m_model->sortingMode());
    if (m_model->sortingMode())
        m_header->setSortIndicator(m_model->sortedColumn(),
                                   m_model->descending() ? Qt::DescendingOrder : Qt::AscendingOrder);
}
