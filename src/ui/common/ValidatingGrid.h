#pragma once
// The grid every editor of the program uses for cells the user types into (the relay database's
// channels, the relay configuration's labels): the cursor stands only in the columns that take
// input, and it leaves a cell only when the form accepts what the cell holds. Clicks and keys go
// through the same check, so a refused value keeps the cursor (and the user) where it is.

#include <QList>
#include <QTableWidget>

#include <functional>

namespace kov {

class ValidatingGrid : public QTableWidget {
    Q_OBJECT
public:
    ValidatingGrid(int rows, int columns, QWidget* parent = nullptr);

    // Asked before the cursor moves to another cell; false keeps it where it is. The form shows
    // its own message.
    void SetLeaveCheck(std::function<bool()> check) { leaveCheck_ = std::move(check); }

    // The columns the cursor may stand in (all when none are named). A move into another column
    // lands in the nearest of them in the same row; a click there is ignored.
    void SetStopColumns(QList<int> columns) { stopColumns_ = std::move(columns); }

    // With tab-walking, Tab and Backtab go from stop column to stop column and on to the next or
    // previous row; past the first or last cell the focus leaves the grid. Without it they behave
    // as the table's own moves.
    void SetTabWalksStops(bool walks) { tabWalksStops_ = walks; }

    bool IsStopColumn(int column) const;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QModelIndex NearestStop(const QModelIndex& index) const;
    QModelIndex TabStop(const QModelIndex& current, bool forward) const;
    bool MayLeaveCurrentCell() const { return !leaveCheck_ || leaveCheck_(); }

    std::function<bool()> leaveCheck_;
    QList<int> stopColumns_;
    bool tabWalksStops_ = false;
};

}  // namespace kov
