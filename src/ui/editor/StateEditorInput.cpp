// Keys and mouse of the state editor's controls: what each control accepts, the toggles, the unit
// cycle, the popups, clicks that select a Standard panel and double clicks on labels.

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTableWidget>

#include "model/RTA_Test.h"
#include "ui/common/GridDelegate.h"
#include "ui/editor/KeyRules.h"
#include "ui/common/Prompt.h"
#include "ui/common/QtText.h"
#include "ui/editor/StateCells.h"
#include "ui/editor/TStateFRM.h"

namespace kov {

// Returns true when the key is used up here (refused with a beep, or acted on) and false to let
// the control or its cell editor handle it as usual; Control, Alt and Meta combinations always
// pass through.
bool TStateFRM::HandleKey(QWidget* control, const ControlInfo& info, QKeyEvent* event, QObject* watched)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;  // shortcuts and accelerators
    const QChar key = KeyCharacter(event->key(), event->text());
    if (key.isNull())
        return false;  // arrows, Delete, Home ... move or edit as usual
    // Shift+Tab arrives as Key_Backtab; the grid case below tells it from a forward Tab by this
    // flag, since both are checked against the tab character.
    const bool backward = event->key() == Qt::Key_Backtab;
    auto* edit = qobject_cast<QLineEdit*>(control);

    switch (info.kind) {
    case Kind::Memo:
        return false;
    case Kind::Time:
    case Kind::Frequency:
    case Kind::InitialFrequency:
    case Kind::FinalFrequency: {
        // A refused key beeps and is swallowed. Enter moves the focus on, and leaving the control
        // is what commits its value. Any other key is typed normally.
        const KeyOutcome outcome = NumberEditKey(key);
        if (outcome.verdict == KeyOutcome::Refuse) {
            CurrentPrompt().Beep();
            return true;
        }
        if (key == QLatin1Char('\r')) {
            focusNextPrevChild(true);
            return true;
        }
        return false;
    }
    case Kind::Unit: {
        // A Replace verdict sets the whole unit text at once, so the unit is never typed in
        // character by character.
        const KeyOutcome outcome = UnitEditKey(key, edit->text());
        if (outcome.verdict == KeyOutcome::Replace) {
            edit->setText(outcome.text);
            return true;
        }
        if (key == QLatin1Char('\r')) {
            focusNextPrevChild(true);
            return true;
        }
        // Only a Type verdict reaches the edit; every other verdict swallows the key.
        return outcome.verdict != KeyOutcome::Type;
    }
    case Kind::Toggle: {
        bool toggles = false;
        // OutputToggleKey may ask for a toggle, which ToggleOutput stores at once. Tab still
        // passes through so the focus can leave, and every other key is swallowed, so the toggle
        // text is never typed into.
        const KeyOutcome outcome = OutputToggleKey(key, edit->text(), toggles);
        if (outcome.verdict == KeyOutcome::Refuse) {
            CurrentPrompt().Beep();
            return true;
        }
        if (toggles)
            ToggleOutput(edit);
        if (key == QLatin1Char('\r')) {
            focusNextPrevChild(true);
            return true;
        }
        return key != QLatin1Char('\t');
    }
    case Kind::AnalogGrid:
    case Kind::InputGrid:
    case Kind::NextStateGrid: {
        auto* grid = static_cast<QTableWidget*>(control);
        if (backward && key == QLatin1Char('\t')) {
            MoveToNextCell(grid, true);
            return true;
        }
        // When the key was caught on the open cell editor rather than on the grid, the two objects
        // differ, and inEditor is true.
        return HandleGridKey(grid, info, key, watched != control);
    }
    }
    return false;
}

// Returns true to swallow the key and false to let the grid, or its open editor, type it.
bool TStateFRM::HandleGridKey(QTableWidget* grid, const ControlInfo& info, QChar key, bool inEditor)
{
    const int row = grid->currentRow();
    const int column = grid->currentColumn();
    if (row < 0 || column < 0)
        return false;
    auto refuse = [] {
        CurrentPrompt().Beep();
        return true;
    };
    // A row whose label cell is empty is an unused row, and keys typed in it are swallowed.
    // Next-state grid rows always count as labelled.
    const bool labelled = !CellText(grid, row, 0).isEmpty() || info.kind == Kind::NextStateGrid;

    if (info.kind == Kind::AnalogGrid) {
        const KeyOutcome outcome = AnalogCellKey(key);
        if (outcome.verdict == KeyOutcome::Refuse)
            return refuse();
        if (IsMoveKey(key)) {
            MoveToNextCell(grid);
            return true;
        }
        if (!labelled)
            return true;
        // In a COMTRADE row only the magnitude column takes typing, and the first key typed there
        // turns the channel into a phasor before it is entered. Backspace is left out of this, so
        // it never converts the row.
        if (key != QLatin1Char('\b') && CellText(grid, row, 1) == QLatin1String("COMTRADE")) {
            if (column != 1)
                return true;  // phase and ramp of a COMTRADE channel are not typed into
            TurnComtradeIntoPhasor(grid, info.panel, row);
        }
        if (!(grid->item(row, column)->flags() & Qt::ItemIsEditable))
            return true;
        // Marks the row as dirty, so Commit or a cursor move off the row stores it through
        // CommitAnalogRow.
        analogEditPending_ = true;
        // Backspace on a grid with no editor open would otherwise do nothing: it opens the cell
        // editor and deletes one character there, as typing a character opens the editor.
        if (key == QLatin1Char('\b') && !inEditor) {
            // Backspace starts editing the cell, as typing does.
            grid->editItem(grid->item(row, column));
            if (QLineEdit* editor = DelegateOf(grid)->OpenEditor(grid))
                editor->backspace();
            return true;
        }
        return false;
    }

    if (info.kind == Kind::NextStateGrid) {
        // Only column 3 of the next-state grid holds a value. Elsewhere a move key steps on to the
        // next cell and any other key beeps.
        if (column != 3)
            return IsMoveKey(key) ? (MoveToNextCell(grid), true) : refuse();
        const KeyOutcome outcome = DigitCellKey(key);
        if (outcome.verdict == KeyOutcome::Refuse)
            return refuse();
        if (IsMoveKey(key)) {
            MoveToNextCell(grid);
            return true;
        }
        return false;
    }

    // Input grids: columns FUNC, DELAY, then (Extended) RSLT UNITS, then TOS.
    const bool extended = info.panel == 0;
    // The Extended grid has a RSLT UNITS column at 3, which pushes TOS to 4; a Standard panel has
    // no unit column, so its TOS is at 3.
    const int terminateColumn = extended ? 4 : 3;
    KeyOutcome outcome;
    if (column == 1) {
        outcome = FunctionCellKey(key, CellText(grid, row, 1));
    } else if (column == 2) {
        outcome = DigitCellKey(key);
        // In the delay column a move key that DigitCellKey lets through as typing is turned into a
        // step to the next cell.
        if (outcome.verdict == KeyOutcome::Type && IsMoveKey(key))
            outcome.verdict = KeyOutcome::MoveOn;
    } else if (extended && column == 3) {
        // The result unit can be changed only on a used row whose function is not NOOP.
        const bool editing = labelled && CellText(grid, row, 1) != QLatin1String("NOOP");
        outcome = ResultUnitCellKey(key, CellText(grid, row, 3), editing);
    } else if (column == terminateColumn) {
        outcome = TerminateCellKey(key, CellText(grid, row, 1), CellText(grid, row, terminateColumn));
    }
    switch (outcome.verdict) {
    case KeyOutcome::Refuse: return refuse();
    case KeyOutcome::MoveOn: MoveToNextCell(grid); return true;
    case KeyOutcome::Discard: return true;
    // The cell takes the new text directly and the row is marked dirty. UpdateRowEditing then runs
    // on the row again, since a new value such as the function can change how the rest of the row
    // is edited.
    case KeyOutcome::Replace:
        if (labelled) {
            SetCell(grid, row, column, outcome.text);
            inputEditPending_ = true;
            UpdateRowEditing(grid, row);
        }
        return true;
    case KeyOutcome::Type:
        if (!labelled)
            return true;
        inputEditPending_ = true;
        if (key == QLatin1Char('\b') && !inEditor) {
            grid->editItem(grid->item(row, column));
            if (QLineEdit* editor = DelegateOf(grid)->OpenEditor(grid))
                editor->backspace();
            return true;
        }
        return false;
    }
    return false;
}

// Any text in an open cell editor is written to its cell before the cursor moves. Forward in a
// 4-column grid (lastColumn 3, firstValue 1), (0,3) goes to (1,1). Backward, (2,1) goes to (1,3).
// With no current cell the start is row 0, column firstValue-1, so forward lands on the first
// value cell, while backward reaches row -1 and leaves the grid.
void TStateFRM::MoveToNextCell(QTableWidget* grid, bool backward)
{
    FlushGridEditor(grid);
    const ControlInfo* info = InfoOf(grid);
    const int firstValue = info && info->kind == Kind::NextStateGrid ? 3 : 1;
    const int lastColumn = grid->columnCount() - 1;
    int row = grid->currentRow();
    int column = grid->currentColumn();
    if (row < 0) {
        row = 0;
        column = firstValue - 1;
    }
    if (!backward) {
        if (++column > lastColumn) {
            column = firstValue;
            ++row;
        }
    } else if (--column < firstValue) {
        column = lastColumn;
        --row;
    }
    if (row < 0 || row >= grid->rowCount()) {
        // Past the last cell (or before the first) the focus goes on to the next control, which
        // commits the row as leaving the grid does.
        focusNextPrevChild(!backward);
        return;
    }
    grid->setCurrentCell(row, column);
}

// Begins an edit in the state the grid shows, then stores the channel as a phasor through
// ParseChannel: magnitude "1.0", ramp "0.0", phase "0.0". The cells are redrawn from the state
// under the redraw guard. The row is left marked dirty, so the value being typed is committed
// later as a normal row edit.
void TStateFRM::TurnComtradeIntoPhasor(QTableWidget* grid, int panel, int row)
{
    BeginEdit(grid);
    const int number = EditedState(grid);
    // EditedState is 0 when BeginEdit found no test, and then nothing is changed.
    if (number < 1)
        return;
    const int channel = panel == 0 ? row + 1 : FindChannelByLabel(CellText(grid, row, 0));
    if (channel < 1)
        return;
    const RelayConfiguration& configuration = document_.Test()->Configuration();
    EditState(number, StatePart::Channel, channel, tr("Channel %1 of State %2").arg(CellText(grid, row, 0)).arg(number),
              [&](RTA_State& state) {
                  return state.ParseChannel(std::to_string(channel), "1.0", "0.0", "0.0", configuration);
              });
    const RTA_State* state = document_.Test()->State(number);
    RedrawGuard::Scope redrawing(redraw_);
    SetCell(grid, row, 1, ToQt(state->MagnitudeText(channel)));
    SetCell(grid, row, 2, QStringLiteral("0.0"));
    // Only the Extended grid has a ramp column; a Standard panel shows the ramp nowhere.
    if (panel == 0)
        SetCell(grid, row, 3, QStringLiteral("0.0"));
    UpdateRowEditing(grid, row);
    analogEditPending_ = true;
}

// While the popup is open, popupChoice_ holds the unit currently shown, and afterwards it holds
// the chosen one. A grid choice marks the input row dirty; an edit choice only changes the text,
// which is stored when the edit loses focus.
void TStateFRM::ShowUnitPopup(QWidget* control, const QPoint& globalPosition, int row)
{
    auto* grid = qobject_cast<QTableWidget*>(control);
    auto* edit = qobject_cast<QLineEdit*>(control);
    popupChoice_ = grid ? CellText(grid, row, 3) : edit->text();
    QAction* chosen = CurrentPrompt().Popup(*ui_.UnitPopup, globalPosition);
    if (chosen) {
        popupChoice_ = chosen->text();
        if (grid) {
            SetCell(grid, row, 3, popupChoice_);
            inputEditPending_ = true;
        } else {
            edit->setText(popupChoice_);
        }
    }
    // The control takes the focus, so that leaving it commits the unit.
    control->setFocus(Qt::PopupFocusReason);
    // The cursor is set under the redraw guard, so OnCurrentCellChanged commits no row for this
    // move.
    if (grid) {
        RedrawGuard::Scope cursor(redraw_);
        grid->setCurrentCell(row, 3);
    }
}

void TStateFRM::ShowComtradePopup(QTableWidget* grid, const QPoint& globalPosition)
{
    Q_UNUSED(grid);
    QAction* chosen = CurrentPrompt().Popup(*ui_.ComtradePopup, globalPosition);
    // An entry runs its command only while it is enabled, even when it is the one chosen.
    if (chosen == act_.ComtradePopupEntry && chosen->isEnabled())
        ComtradeClick();
    else if (chosen == act_.FaultPopupEntry && chosen->isEnabled())
        FaultClick();
}

// Ignored during a redraw, with no test loaded, or on a panel past the last state. For example,
// with state 4 shown first and 5 states in all, panel 3 would be state 6. A refused pending value
// leaves editValid_ false, and the selection then stays where it was.
void TStateFRM::PanelClicked(int panel)
{
    if (redraw_.Active() || !document_.Test() || FirstShownState() + panel - 1 > document_.Test()->StateCount())
        return;
    CommitPendingEdit();
    if (!editValid_)
        return;
    SelectPanel(FirstShownState(), panel, true);
}

// Returns true when the event has been used up. Mouse presses on a Standard panel return false, so
// the widget still gets the click.
bool TStateFRM::HandleMouse(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;

    // Grids are watched through their viewports.
    QTableWidget* grid = nullptr;
    if (widget->parentWidget())
        grid = qobject_cast<QTableWidget*>(widget->parentWidget());
    // Only the grid's own viewport counts; another child widget of the grid, such as a cell
    // editor, is not treated as the grid.
    if (grid && grid->viewport() != widget)
        grid = nullptr;
    const ControlInfo* gridInfo = grid ? InfoOf(grid) : nullptr;

    if (event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && InfoOf(edit) && InfoOf(edit)->kind == Kind::Unit) {
            ShowUnitPopup(edit, menuEvent->globalPos());
            return true;
        }
        if (gridInfo) {
            const QModelIndex index = grid->indexAt(menuEvent->pos());
            if (!index.isValid())
                return true;
            // The result-unit popup opens only on a used row whose function is not NOOP; a right
            // click on any other cell in that column is swallowed.
            if (gridInfo->kind == Kind::InputGrid && gridInfo->panel == 0 && index.column() == 3) {
                if (!CellText(grid, index.row(), 0).isEmpty() && CellText(grid, index.row(), 1) != QLatin1String("NOOP"))
                    ShowUnitPopup(grid, menuEvent->globalPos(), index.row());
                return true;
            }
            // The clicked cell becomes current before the popup opens, so the COMTRADE and fault
            // commands see that cell.
            if (gridInfo->kind == Kind::AnalogGrid && index.column() >= 1) {
                grid->setFocus(Qt::MouseFocusReason);
                grid->setCurrentCell(index.row(), index.column());
                ShowComtradePopup(grid, menuEvent->globalPos());
                return true;
            }
        }
        return false;
    }

    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            const ControlInfo* info = InfoOf(edit);
            if (info && info->kind == Kind::Toggle) {
                ToggleOutput(edit);
                return true;
            }
            // A double click steps to the next time unit. Like typing, it is stored when the edit
            // is left.
            if (info && info->kind == Kind::Unit) {
                edit->setText(NextTimeUnit(edit->text()));
                return true;
            }
        }
        if (gridInfo && (gridInfo->kind == Kind::AnalogGrid || gridInfo->kind == Kind::InputGrid)) {
            const QModelIndex index = grid->indexAt(mouse->position().toPoint());
            // A double click on a channel or input label opens the relay configuration.
            if (index.isValid() && index.column() == 0) {
                RelayConfiguration1Click();
                return true;
            }
        }
        if (qobject_cast<QLabel*>(widget) && widget->objectName().startsWith(QLatin1String("OcsLbl"))) {
            RelayConfiguration1Click();
            return true;
        }
        return false;
    }

    if (event->type() == QEvent::MouseButtonPress) {
        // Clicks on a Standard panel or its captions select the panel.
        for (int p = 1; p <= 3; ++p) {
            const StandardPanel& panel = ui_.Panels[p - 1];
            if (widget == panel.pnlState || widget == panel.lblState ||
                panel.OcsLbl.end() != std::find(panel.OcsLbl.begin(), panel.OcsLbl.end(), widget)) {
                // A click on the panel already selected changes nothing.
                if (p != SelectedPanel())
                    PanelClicked(p);
                return false;
            }
        }
    }
    return false;
}

}  // namespace kov
