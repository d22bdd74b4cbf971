// The phasor diagrams of the editor: one under each Standard panel for the panel's state, one on
// the Extended page for the current state. They are laid out again from the model whenever the
// editor commits or shows a state, so they never show anything the grids do not.

#include <QApplication>
#include <QTableWidget>

#include "model/RTA_Test.h"
#include "ui/editor/TStateFRM.h"
#include "ui/plot/PhasorWidget.h"

namespace kov {

void TStateFRM::ShowPlots()
{
    for (int p = 1; p <= 3; ++p) {
        const RTA_State* state = document_.Test() ? document_.Test()->State(FirstShownState() + p - 1) : nullptr;
        if (PhasorWidget* phasors = ui_.Panels[p - 1].Phasors)
            phasors->ShowState(document_.Test(), state);
    }
    if (ui_.ExtPhasors)
        ui_.ExtPhasors->ShowState(document_.Test(), CurrentState());
    emit StateShown();
}

void TStateFRM::PhasorClicked(int panel, int channel)
{
    if (!document_.Test() || redraw_.Active() || channel < 1 || channel > 12)
        return;
    QTableWidget* grid = ui_.ChValStrGrid;
    int row = channel - 1;
    if (panel > 0) {
        if (panel != SelectedPanel()) {
            PanelClicked(panel);
            if (!editValid_ || SelectedPanel() != panel)
                return;
        }
        row = StandardRowOfChannel(channel);
        if (row >= 0) {
            grid = ui_.Panels[panel - 1].StdAnalogGrid;
        } else {
            // Only the first seven labelled channels have a row in a panel: the Extended page has all.
            if (!ShowPage(true))
                return;
            row = channel - 1;
        }
    }
    // Entering the grid commits the pending edit.
    grid->setFocus(Qt::MouseFocusReason);
    if (!editValid_)
        return;
    if (grid->currentRow() != row) {
        CommitPendingEdit();
        if (!editValid_)
            return;
        grid->setCurrentCell(row, 1);
    }
    if (QTableWidgetItem* item = grid->item(row, 1))
        grid->scrollToItem(item);
}

}  // namespace kov
