#pragma once
// A table view over a list that grows at its end while the user watches (a search adding rows).
#include <QTableView>

// Rows added below the last visible row change nothing that is shown but the scroll bar: such an
// addition updates the scroll bar and headers only, instead of repainting every visible row as a
// plain table view does after any change in the number of rows. Every other change (rows added in
// view or removed, a new order, a reset) lays out and repaints as usual.
class AppendingTableView : public QTableView {
public:
    explicit AppendingTableView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    void doItemsLayout() override;

protected:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;

private:
    // What changed in the rows since the last layout.
    enum class Change { None, AppendedBelow, Other };
    bool startsBelowView(int row) const;
    void noteOtherChange() { m_change = Change::Other; }
    Change m_change = Change::None;
};
