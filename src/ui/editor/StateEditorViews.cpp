// The editor's side of the display: which state is current and which Standard panel shows it,
// the grid cursors, the state commands' availability, and the wrappers that have both views draw
// again. What each view shows is drawn by the view itself (StandardView, ExtendedView) on the test
// document's signals.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>

#include "model/RTA_Test.h"
#include "ui/common/GridDelegate.h"
#include "ui/editor/ExtendedView.h"
#include "ui/editor/StandardView.h"
#include "ui/editor/StatePopup.h"
#include "ui/editor/StateCells.h"
#include "ui/editor/TStateFRM.h"
#include "ui/common/QtText.h"

namespace kov {

// Maps the control's kind onto the grid kind used by the shared row helper; any grid that is
// neither an input nor a next-state grid is treated as analog.
void TStateFRM::UpdateRowEditing(QTableWidget* grid, int row)
{
    const ControlInfo* info = InfoOf(grid);
    if (!info)
        return;
    const GridKind kind = info->kind == Kind::InputGrid       ? GridKind::Input
                          : info->kind == Kind::NextStateGrid ? GridKind::NextState
                                                              : GridKind::Analog;
    kov::UpdateRowEditing(grid, row, kind);
}

void TStateFRM::ShowHeaders()
{
    extended_->ShowHeaders();
    ShowLabels();
}

void TStateFRM::ShowLabels()
{
    extended_->ShowLabels();
    standard_->ShowLabels();
}

// Nothing is drawn here: the views and OnTestChanged respond to the document's announcement.
void TStateFRM::ShowTest()
{
    document_.AnnounceTestRewritten();
}

// For a new test, an edit still open is dropped, and so is the text of any cell editor, without
// being stored. Panel 1 then shows state 1, the dirty-row flags are cleared, and editValid_ is set
// again, all under the redraw guard.
void TStateFRM::OnTestChanged()
{
    if (!document_.Test())
        return;
    RedrawGuard::Scope redrawing(redraw_);
    // An edit open in the test that was there goes with it, and so does a cell editor's text.
    EndEdit();
    for (QTableWidget* grid : findChildren<QTableWidget*>())
        if (InfoOf(grid))
            DelegateOf(grid)->CloseOpenEditor(false);
    SelectPanel(1, 1, true);
    analogEditPending_ = false;
    inputEditPending_ = false;
    reportingGuard_ = false;
    FillStatePopup(true);
    editValid_ = true;
}

void TStateFRM::RefreshPanels()
{
    if (!document_.Test())
        return;
    standard_->ShowPanels();
    extended_->ShowCurrentState();
    UpdateNavigation();
    ShowPlots();
}

void TStateFRM::ShowPanel(int panel)
{
    standard_->ShowPanel(panel);
}

void TStateFRM::ShowCurrentState()
{
    extended_->ShowCurrentState();
    ShowPlots();
}

void TStateFRM::ShowTotalStates()
{
    // Shows 0 when no test is loaded.
    ui_.lblTotalStates->setText(tr("Total Test States: ") +
                                QString::number(document_.Test() ? document_.Test()->StateCount() : 0));
}

void TStateFRM::HighlightSelectedPanel()
{
    standard_->HighlightSelectedPanel();
    UpdateNavigation();
}

// The current state becomes first + panel - 1; for example, first 4 and panel 2 give state 5. With
// moveFocus on a Standard page, the focus follows to the matching control of the new panel,
// keeping the grid's row and column. When the focus was elsewhere, the new panel's description
// memo takes it. On the Extended page the focus is left alone.
void TStateFRM::SelectPanel(int first, int panel, bool moveFocus)
{
    const int oldPanel = SelectedPanel();

    QWidget* target = nullptr;
    int row = -1, column = -1;
    if (moveFocus && !ExtendedPageShowing()) {
        const StandardPanel& from = ui_.Panels[oldPanel - 1];
        const StandardPanel& to = ui_.Panels[panel - 1];
        QWidget* focus = QApplication::focusWidget();
        QWidget* control = nullptr;
        // InfoOf fills control with the registered control that owns the focused widget, so a
        // focused cell editor still counts as its grid.
        const ControlInfo* info = focus ? InfoOf(focus, &control) : nullptr;
        if (info && info->panel == oldPanel) {
            if (control == from.StdStateDescMemo) target = to.StdStateDescMemo;
            else if (control == from.StdTimeEdit) target = to.StdTimeEdit;
            else if (control == from.StdMTUnitEdit) target = to.StdMTUnitEdit;
            else if (control == from.StdFreqEdit) target = to.StdFreqEdit;
            else if (control == from.StdAnalogGrid || control == from.StdInputGrid) {
                auto* grid = static_cast<QTableWidget*>(control);
                row = grid->currentRow();
                column = grid->currentColumn();
                target = control == from.StdAnalogGrid ? to.StdAnalogGrid : to.StdInputGrid;
            } else if (info->kind == Kind::Toggle) {
                // Output numbers start at 1, so output n is OcsEdit[n - 1].
                target = to.OcsEdit[info->output - 1];
            }
        } else {
            target = to.StdStateDescMemo;
        }
    }

    // The panels are placed first, so that the views redraw for the new current state in place.
    standard_->Place(first, panel);
    document_.SetCurrentStateNumber(first + panel - 1);
    if (target && target->isVisible() && target->isEnabled() && target != QApplication::focusWidget()) {
        // The control was committed by the command that moves; the move itself commits nothing.
        const bool moving = movingFocus_;
        movingFocus_ = true;
        if (auto* grid = qobject_cast<QTableWidget*>(target); grid && row >= 0) {
            RedrawGuard::Scope cursor(redraw_);
            grid->setCurrentCell(row, column);
        }
        target->setFocus(Qt::OtherFocusReason);
        ResetGridCursors(target);
        // The outer value is put back rather than cleared, so a nested move leaves an enclosing
        // one still marked.
        movingFocus_ = moving;
    }
    UpdateNavigation();
}

// Other grids are parked under the redraw guard, so OnCurrentCellChanged commits no row as their
// cursors are cleared. Text still open in a cell editor is written to its cell first.
void TStateFRM::ResetGridCursors(QWidget* except)
{
    RedrawGuard::Scope parking(redraw_);
    QList<QTableWidget*> grids;
    if (ExtendedPageShowing()) {
        grids = {ui_.ChValStrGrid, ui_.InputStrGrid, ui_.SSelStrGrid};
    } else {
        for (StandardPanel& panel : ui_.Panels)
            grids << panel.StdAnalogGrid << panel.StdInputGrid;
    }
    for (QTableWidget* grid : grids) {
        if (grid == except)
            continue;
        FlushGridEditor(grid);
        // A parked grid shows no selected cell.
        grid->setCurrentIndex(QModelIndex());
        grid->clearSelection();
    }
}

void TStateFRM::UpdateNavigation()
{
    const int count = document_.Test() ? document_.Test()->StateCount() : 0;
    // For example, with 3 states and state 3 current, Next is disabled and Previous enabled.
    // Moving or deleting a state needs at least two states.
    act_.NextState->setEnabled(CurrentStateNumber() < count);
    act_.PrevState->setEnabled(CurrentStateNumber() > 1);
    act_.MoveState->setEnabled(count > 1);
    act_.DeleteState->setEnabled(count > 1);
}

int TStateFRM::FindChannelByLabel(const QString& text) const
{
    return ChannelOfLabel(document_.Test(), text);
}

int TStateFRM::StandardRowOfChannel(int channel) const
{
    return standard_->RowOfChannel(channel);
}

// Channels 1 to 12 are rows 0 to 11 of the Extended grid, in magnitude, phase, ramp column order.
// The selected Standard panel gets only magnitude and phase, at the row RowOfChannel gives; a
// negative row means that panel does not show the channel.
void TStateFRM::SetChannelCells(int channel, const QString& magnitudeText, const QString& rampText,
                                const QString& phaseText)
{
    if (channel < 1 || channel > 12)
        return;
    RedrawGuard::Scope redrawing(redraw_);
    SetCell(ui_.ChValStrGrid, channel - 1, 1, magnitudeText);
    SetCell(ui_.ChValStrGrid, channel - 1, 2, phaseText);
    SetCell(ui_.ChValStrGrid, channel - 1, 3, rampText);
    UpdateRowEditing(ui_.ChValStrGrid, channel - 1);
    const int row = StandardRowOfChannel(channel);
    if (row >= 0) {
        QTableWidget* grid = SelectedAnalogGrid();
        SetCell(grid, row, 1, magnitudeText);
        SetCell(grid, row, 2, phaseText);
        UpdateRowEditing(grid, row);
    }
}

QTableWidget* TStateFRM::SelectedAnalogGrid() const
{
    // SelectedPanel is 1-based, so panel 1 is Panels[0].
    return ui_.Panels[SelectedPanel() - 1].StdAnalogGrid;
}

QTableWidget* TStateFRM::SelectedInputGrid() const
{
    return ui_.Panels[SelectedPanel() - 1].StdInputGrid;
}

}  // namespace kov
