/*
 * Keeps a table's cursor in chosen stop columns and asks a leave check before it moves away from
 * the current cell. Key moves go through moveCursor: Tab and Backtab can walk the stops directly,
 * and any other move lets the table move first and then snaps the result to the nearest stop.
 * Clicks go through mousePressEvent, which drops clicks on other columns. Both paths share
 * stopColumns_ and the leave check, so a refused value keeps the cursor where it is.
 */
#include "ui/common/ValidatingGrid.h"

#include <QMouseEvent>

#include <cstdlib>

namespace kov {

ValidatingGrid::ValidatingGrid(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent) {}

bool ValidatingGrid::IsStopColumn(int column) const
{
    // An empty list makes every column a stop.
    return stopColumns_.isEmpty() || stopColumns_.contains(column);
}

QModelIndex ValidatingGrid::NearestStop(const QModelIndex& index) const
{
    if (!index.isValid() || IsStopColumn(index.column()))
        return index;
    int best = -1;
    for (const int column : stopColumns_) {
        // Only a strictly smaller distance replaces the best, so a tie keeps the earlier listed
        // column: with stops {1,5}, column 3 lands in 1.
        if (best < 0 || std::abs(column - index.column()) < std::abs(best - index.column()))
            best = column;
    }
    return model()->index(index.row(), best);
}

QModelIndex ValidatingGrid::TabStop(const QModelIndex& current, bool forward) const
{
    QList<int> stops = stopColumns_;
    if (stops.isEmpty())
        for (int column = 0; column < columnCount(); ++column)
            stops << column;
    // A sorted copy lets the scans below find the next higher or lower stop whatever order
    // SetStopColumns received.
    std::sort(stops.begin(), stops.end());
    int row = current.isValid() ? current.row() : 0;
    const int column = current.isValid() ? current.column() : stops.first();
    int next = -1;
    if (forward) {
        for (const int stop : stops)
            if (stop > column) {
                next = stop;
                break;
            }
        if (next < 0) {
            // Past the last stop (or from a column after it): the first stop of the next row; from a
            // column before the first stop: the first stop of this row.
            next = stops.first();
            if (column >= stops.last())
                ++row;
        }
    } else {
        for (auto it = stops.crbegin(); it != stops.crend(); ++it)
            if (*it < column) {
                next = *it;
                break;
            }
        if (next < 0) {
            next = stops.last();
            // Backward mirror of the forward case: with stops {1,3}, Backtab from column 1 of row
            // 2 gives column 3 of row 1.
            if (column <= stops.first())
                --row;
        }
    }
    // Stepping off the first or last row yields an invalid index, which moveCursor returns without
    // asking the leave check.
    if (row < 0 || row >= rowCount())
        return QModelIndex();
    return model()->index(row, next);
}

QModelIndex ValidatingGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    QModelIndex next;
    if (tabWalksStops_ && (action == MoveNext || action == MovePrevious))
        next = TabStop(current, action == MoveNext);
    else
        next = NearestStop(QTableWidget::moveCursor(action, modifiers));
    // Only a real change of cell consults the check; a refusal returns the current index, so the
    // view stays put.
    if (next.isValid() && next != current && !MayLeaveCurrentCell())
        return current;
    return next;
}

void ValidatingGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    if (target.isValid() && target != currentIndex()) {
        // A click on another cell outside the stop columns is swallowed whole, so the table never
        // sees it and the selection does not change either.
        if (!IsStopColumn(target.column()))
            return;
        if (!MayLeaveCurrentCell())
            return;
    }
    QTableWidget::mousePressEvent(event);
}

}  // namespace kov
