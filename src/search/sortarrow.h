#pragma once
// The header's sort arrow shows the order the list is kept in: none until the first column click
// switches the sorting mode on, then the arrow of the sorted column, pointing the way the list runs.
// It follows the list by itself whenever its rows or order change. The window also asks for it
// after each column click (a click that sorts nothing must not leave the header's own flipped
// arrow behind) and when a search starts (which orders by Filename again, before any row arrives).
#include <QObject>

class QHeaderView;
class ResultModel;

class SortArrow : public QObject {
    Q_OBJECT
public:
    SortArrow(QHeaderView *header, const ResultModel *model);

    // Shows the sort state of the model now.
    void refresh();

private:
    QHeaderView *const m_header;
    const ResultModel *const m_model;
};
