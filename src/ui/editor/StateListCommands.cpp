// Commands that move through the states and change the state list: where the current state lands
// afterwards, how the three Standard panels scroll, and the state-number popup.

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <QTableWidget>
#include <QToolButton>
#include <QUndoStack>

#include "model/RTA_Test.h"
#include "ui/common/Prompt.h"
#include "ui/editor/StatePopup.h"
#include "ui/editor/TStateFRM.h"

namespace kov {

namespace {

QString ToEnd()
{
    return TStateFRM::tr("To End");
}

QString LimitText(const QString& what)
{
    return TStateFRM::tr("Total state number can not exceed %1.\r\n").arg(kMaxStates) + what;
}

}  // namespace

void TStateFRM::FillStatePopup(bool full)
{
    const int count = document_.Test() ? document_.Test()->StateCount() : 0;
    if (full)
        statePopup_->Rebuild(count);
    else
        statePopup_->Adjust(count);
}

void TStateFRM::GoToState(int number)
{
    if (!document_.Test() || number < 1 || number > document_.Test()->StateCount())
        return;
    int first = 1;
    int panel = 1;
    standard_->PlacementOf(number, first, panel);
    if (panel != SelectedPanel()) {
        SelectPanel(first, panel, true);
    } else {
        // The panels scroll under the focused control, which stays where it is.
        standard_->Place(first, panel);
        document_.SetCurrentStateNumber(number);
    }
}

QPoint TStateFRM::StatePopupPosition(QAction* action) const
{
    // From the tool button: below its right end; from the menu: near the left of the tool bar.
    QWidget* button = ui_.ToolBar->widgetForAction(action);
    if (button && button->underMouse())
        return button->mapToGlobal(QPoint(button->width(), button->height()));
    return ui_.ToolBar->mapToGlobal(QPoint(8, ui_.ToolBar->height()));
}

// Shows the state-number popup; the number chosen, count + 1 for "To End", or -1 when dismissed.
int TStateFRM::ChooseFromStatePopup(bool withToEnd)
{
    if (withToEnd)
        statePopup_->AddExtra(ToEnd());
    QAction* chosen = CurrentPrompt().Popup(*statePopup_, StatePopupPosition(withToEnd ? act_.CopyState : act_.MoveState));
    if (chosen)
        popupChoice_ = chosen->text();
    if (withToEnd)
        statePopup_->RemoveExtra();
    if (popupChoice_ == ToEnd())
        return document_.Test()->StateCount() + 1;
    bool ok = false;
    const int number = popupChoice_.toInt(&ok);
    return ok ? number : -1;
}

void TStateFRM::NextStateClick()
{
    CommitPendingEdit();
    if (!editValid_ || !document_.Test())
        return;
    if (CurrentStateNumber() < document_.Test()->StateCount())
        GoToState(CurrentStateNumber() + 1);
}

void TStateFRM::PrevStateClick()
{
    CommitPendingEdit();
    if (!editValid_ || !document_.Test())
        return;
    if (CurrentStateNumber() > 1)
        GoToState(CurrentStateNumber() - 1);
}

void TStateFRM::GoToStateClick()
{
    CommitPendingEdit();
    if (!editValid_ || !document_.Test())
        return;
    // The choice is not cleared first: dismissing the popup repeats the last choice of any popup.
    QAction* chosen = CurrentPrompt().Popup(*statePopup_, StatePopupPosition(act_.GoToState));
    if (chosen)
        popupChoice_ = chosen->text();
    bool ok = false;
    int number = popupChoice_.toInt(&ok);
    if (!ok || number < 1 || number > document_.Test()->StateCount())
        number = FirstShownState();
    GoToState(number);
}

void TStateFRM::GoToStateFromViewer()
{
    CommitPendingEdit();
    if (!editValid_ || !document_.Test())
        return;
    bool ok = false;
    int number = popupChoice_.toInt(&ok);
    if (!ok || number < 1 || number > document_.Test()->StateCount())
        number = FirstShownState();
    GoToState(number);
}

void TStateFRM::CloseGridEditors()
{
    for (QTableWidget* grid : findChildren<QTableWidget*>())
        if (InfoOf(grid))
            FlushGridEditor(grid);
}

void TStateFRM::InsertStateClick()
{
    if (testLockedByRun_)
        return;  // the run's results are numbered by the states as they are now
    CommitPendingEdit();
    if (!editValid_ || !document_.Test())
        return;
    CloseGridEditors();
    const int current = CurrentStateNumber();
    if (document_.EditStateList(StateListInsert, 1, current, current, tr("Insert State %1").arg(current)) != 0)
        return;
    RefreshPanels();
}

void TStateFRM::AppendStateClick()
{
    if (testLockedByRun_)
        return;  // the run's results are numbered by the states as they are now
    CommitPendingEdit();
    if (!editValid_ || !document_.Test())
        return;
    const int count = document_.Test()->StateCount();
    if (count >= kMaxStates) {
        CurrentPrompt().Information(this, LimitText(tr("Append operation failed. ")));
        return;
    }
    CloseGridEditors();
    if (document_.EditStateList(StateListAppend, 1, count + 1, CurrentStateNumber(),
                                tr("Append State %1").arg(count + 1)) != 0)
        return;
    GoToState(document_.Test()->StateCount());
    RefreshPanels();
}

void TStateFRM::DeleteStateClick()
{
    if (testLockedByRun_)
        return;  // the run's results are numbered by the states as they are now
    CommitPendingEdit();
    if (!editValid_ || !document_.Test() || document_.Test()->StateCount() <= 1)
        return;
    const int current = CurrentStateNumber();
    if (CurrentPrompt().Ask(this, tr("Delete state %1?").arg(current),
                            Prompt::Icon::Question, Prompt::Buttons::OkCancel) != Prompt::Answer::Ok ||
        testLockedByRun_)
        return;
    // An answer's focus moves may have opened an edit; the list changes under no open editor.
    CommitPendingEdit();
    if (!editValid_)
        return;
    CloseGridEditors();
    const int countBefore = document_.Test()->StateCount();
    int first = FirstShownState();
    int panel = SelectedPanel();
    if (countBefore <= 3) {
        if (panel != 1)
            --panel;
    } else if (first > 1) {
        --first;
    }
    // Otherwise the state that followed moves into the place of the deleted one.
    if (document_.EditStateList(StateListDelete, current, 0, first + panel - 1, tr("Delete State %1").arg(current)) != 0)
        return;
    SelectPanel(first, panel, true);
    RefreshPanels();
}

void TStateFRM::MoveStateClick()
{
    if (testLockedByRun_)
        return;  // the run's results are numbered by the states as they are now
    CommitPendingEdit();
    if (!editValid_ || !document_.Test() || document_.Test()->StateCount() <= 1)
        return;
    popupChoice_ = QStringLiteral("-1");
    const int target = ChooseFromStatePopup(false);
    if (testLockedByRun_ || target < 1 || target > document_.Test()->StateCount())
        return;
    CloseGridEditors();
    const int current = CurrentStateNumber();
    if (document_.EditStateList(StateListMove, current, target, target,
                                tr("Move State %1 to %2").arg(current).arg(target)) != 0)
        return;
    GoToState(target);
    RefreshPanels();
}

void TStateFRM::CopyStateClick()
{
    if (testLockedByRun_)
        return;  // the run's results are numbered by the states as they are now
    CommitPendingEdit();
    if (!editValid_ || !document_.Test())
        return;
    if (document_.Test()->StateCount() >= kMaxStates) {
        CurrentPrompt().Information(this, LimitText(tr("This state can not be copied.")));
        return;
    }
    popupChoice_ = QStringLiteral("-1");
    const int target = ChooseFromStatePopup(true);
    if (testLockedByRun_ || target < 1 || target > document_.Test()->StateCount() + 1)
        return;
    CloseGridEditors();
    const int current = CurrentStateNumber();
    if (document_.EditStateList(StateListCopy, current, target, target,
                                tr("Copy State %1 to %2").arg(current).arg(target)) != 0)
        return;
    GoToState(target);
    RefreshPanels();
}

void TStateFRM::UndoClick()
{
    CommitPendingEdit();
    if (!editValid_ || !document_.CanUndo())
        return;
    CloseGridEditors();
    document_.Undo();
    ShowAfterHistory();
}

void TStateFRM::RedoClick()
{
    CommitPendingEdit();
    if (!editValid_ || !document_.CanRedo())
        return;
    CloseGridEditors();
    document_.Redo();
    ShowAfterHistory();
}

void TStateFRM::ShowAfterHistory()
{
    if (!document_.Test())
        return;
    // The panels are placed around the state the command concerned, which becomes current. A state
    // that is gone (an append or insert undone) leaves the last state of the test current, never a
    // panel of a state that no longer exists.
    const int count = document_.Test()->StateCount();
    if (count < 1)
        return;
    const int number = std::clamp(document_.LastEditedState(), 1, count);
    int first = 1;
    int panel = 1;
    standard_->PlacementOf(number, first, panel);
    SelectPanel(first, panel, true);
    RefreshPanels();
}

void TStateFRM::UpdateHistoryActions()
{
    if (!act_.Undo)
        return;
    QUndoStack& stack = document_.UndoStack();
    act_.Undo->setEnabled(document_.CanUndo());
    act_.Redo->setEnabled(document_.CanRedo());
    act_.Undo->setText(stack.canUndo() ? tr("Undo %1").arg(stack.undoText()) : tr("Undo"));
    act_.Redo->setText(stack.canRedo() ? tr("Redo %1").arg(stack.redoText()) : tr("Redo"));
}

}  // namespace kov
