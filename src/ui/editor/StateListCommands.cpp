// Commands that move through the states and change the state list: where the current state lands
// afterwards, how the three Standard panels scroll, and the state-number popup.

#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <QToolButton>

#include "model/RTA_Test.h"
#include "ui/common/Prompt.h"
#include "ui/editor/StatePopup.h"
#include "ui/editor/TStateFRM.h"

namespace kov {

namespace {

const QString kToEnd = QStringLiteral("To End");

QString LimitText(const char* what)
{
    return QStringLiteral("Total state number can not exceed ") + QString::number(kMaxStates) +
           QStringLiteral(".\r\n") + QString::fromLatin1(what);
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
    int first = firstShownState_;
    int panel = selectedPanel_;
    while (first + panel - 1 != number) {
        if (first + panel - 1 < number) {
            if (panel == 3)
                ++first;
            else
                ++panel;
        } else if (panel == 1) {
            --first;
        } else {
            --panel;
        }
    }
    if (panel != selectedPanel_)
        SelectPanel(first, panel, true);
    else
        firstShownState_ = first;
    document_.SetCurrentStateNumber(first + panel - 1);
    RefreshPanels();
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
        statePopup_->AddExtra(kToEnd);
    QAction* chosen = CurrentPrompt().Popup(*statePopup_, StatePopupPosition(withToEnd ? act_.CopyState : act_.MoveState));
    if (chosen)
        popupChoice_ = chosen->text();
    if (withToEnd)
        statePopup_->RemoveExtra();
    if (popupChoice_ == kToEnd)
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
        number = firstShownState_;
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
        number = firstShownState_;
    GoToState(number);
}

void TStateFRM::InsertStateClick()
{
    if (testLockedByRun_)
        return;  // the run's results are numbered by the states as they are now
    CommitPendingEdit();
    if (!editValid_ || !document_.Test())
        return;
    if (document_.Test()->EditStateList(StateListInsert, 1, CurrentStateNumber()) != 0)
        return;
    FillStatePopup(false);
    document_.AnnounceStateListEdited();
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
        CurrentPrompt().Information(this, LimitText("Append operation failed. "));
        return;
    }
    if (document_.Test()->EditStateList(StateListAppend, 1, count + 1) != 0)
        return;
    FillStatePopup(false);
    document_.AnnounceStateListEdited();
    RefreshPanels();
    GoToState(document_.Test()->StateCount());
}

void TStateFRM::DeleteStateClick()
{
    if (testLockedByRun_)
        return;  // the run's results are numbered by the states as they are now
    CommitPendingEdit();
    if (!editValid_ || !document_.Test() || document_.Test()->StateCount() <= 1)
        return;
    const int current = CurrentStateNumber();
    if (CurrentPrompt().Ask(this, QStringLiteral("Delete state ") + QString::number(current) + QStringLiteral("?"),
                            Prompt::Icon::Question, Prompt::Buttons::OkCancel) != Prompt::Answer::Ok ||
        testLockedByRun_)
        return;
    const int countBefore = document_.Test()->StateCount();
    if (document_.Test()->EditStateList(StateListDelete, current, 0) != 0)
        return;
    FillStatePopup(false);
    document_.AnnounceStateListEdited();
    if (countBefore <= 3) {
        if (selectedPanel_ != 1)
            SelectPanel(firstShownState_, selectedPanel_ - 1, true);
    } else if (firstShownState_ > 1) {
        SelectPanel(firstShownState_ - 1, selectedPanel_, true);
    }
    // Otherwise the state that followed moves into the place of the deleted one.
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
    if (document_.Test()->EditStateList(StateListMove, CurrentStateNumber(), target) != 0)
        return;
    FillStatePopup(false);
    document_.AnnounceStateListEdited();
    RefreshPanels();
    GoToState(target);
}

void TStateFRM::CopyStateClick()
{
    if (testLockedByRun_)
        return;  // the run's results are numbered by the states as they are now
    CommitPendingEdit();
    if (!editValid_ || !document_.Test())
        return;
    if (document_.Test()->StateCount() >= kMaxStates) {
        CurrentPrompt().Information(this, LimitText("This state can not be copied."));
        return;
    }
    popupChoice_ = QStringLiteral("-1");
    const int target = ChooseFromStatePopup(true);
    if (testLockedByRun_ || target < 1 || target > document_.Test()->StateCount() + 1)
        return;
    if (document_.Test()->EditStateList(StateListCopy, CurrentStateNumber(), target) != 0)
        return;
    FillStatePopup(false);
    document_.AnnounceStateListEdited();
    RefreshPanels();
    GoToState(target);
}

}  // namespace kov
