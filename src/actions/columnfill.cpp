#include "actions/columnfill.h"

#include <QEvent>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QTableView>

#include <algorithm>

ColumnFill::ColumnFill(QTableView *view, int fillingColumn, int floor)
    : QObject(view)
    , m_view(view)
    , m_viewport(view->viewport())
    , m_filling(fillingColumn)
    , m_floor(floor)
{
    QHeaderView *header = view->horizontalHeader();
    // The header's own stretching would hand the spare width to the last column behind our back.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    connect(header, &QHeaderView::sectionResized, this, &ColumnFill::sectionResized);
    connect(header, &QHeaderView::sectionCountChanged, this, &ColumnFill::fill);
    // The viewport narrows and widens with the window and with the vertical scroll bar.
    view->viewport()->installEventFilter(this);
    fill();
}

bool ColumnFill::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport && event->type() == QEvent::Resize)
        fill();
    return QObject::eventFilter(watched, event);
}

// Any resize that is not our own is the user's (a drag, or a double click on a border).
void ColumnFill::sectionResized(int column, int /*oldWidth*/, int newWidth)
{
    if (m_resizing)
        return;
    if (column == m_filling) {
        if (m_filling != m_view->horizontalHeader()->count() - 1) {
            handOverToLastColumn();
        } else {
            // The last column fills: a drag sets its narrowest width, as wide as the user pulled it.
            m_floor = newWidth;
        }
    }
    fill();
}

void ColumnFill::handOverToLastColumn()
{
    const QHeaderView *header = m_view->horizontalHeader();
    m_filling = header->logicalIndex(header->count() - 1);
    m_floor = header->sectionSize(m_filling);
}

void ColumnFill::fill()
{
    QHeaderView *header = m_view->horizontalHeader();
    if (m_filling < 0 || m_filling >= header->count())
        return;
    int others = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (column != m_filling && !header->isSectionHidden(column))
            others += header->sectionSize(column);
    }
    const int width = std::max(m_floor, m_view->viewport()->width() - others);
    if (width == header->sectionSize(m_filling))
        return;
    const QScopedValueRollback<bool> ours(m_resizing, true);
    header->resizeSection(m_filling, width);
}
