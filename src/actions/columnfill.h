#pragma once
// One column of a table view takes the width the other columns leave, so that long file names
// show as much as the window allows while the narrow columns keep their widths.
//
// Every border can still be dragged, and a dragged width stays: a new search, new rows or a resized
// window never change it. Dragging another column's border makes the filling column give or take
// the difference. Dragging the filling column's own border means the user wants that width: the
// column keeps it from then on, and the last column takes the spare width instead (never narrower
// than it was). When the columns cannot all fit, the filling column stops at its floor and the
// view scrolls sideways.
#include <QObject>

class QTableView;

class ColumnFill : public QObject {
    Q_OBJECT
public:
    // The view's model and its starting widths are in place; `floor` is the narrowest the filling
    // column gets while the user has not dragged it.
    ColumnFill(QTableView *view, int fillingColumn, int floor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sectionResized(int column, int oldWidth, int newWidth);
    void handOverToLastColumn();
    void fill();

    QTableView *const m_view;
    // The widget the filter watches. Compared by address only: while the view is destroyed its
    // viewport still sends events, and the view is no table view any more to ask for it.
    const QObject *const m_viewport;
    int m_filling;
    int m_floor;
    bool m_resizing = false; // our own resize: not a drag
};
