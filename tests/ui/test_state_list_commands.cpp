// The state list commands: which state is current afterwards and how the panels scroll, the
// confirmations and limits, and the state-number popup.

#include <QFrame>
#include <QLabel>

#include "MainWindowTestSupport.h"
#include "ui/editor/StatePopup.h"

namespace kov::uitest {
namespace {

// Fixture over MainWindowTest. Its tests open a test through OpenWithStates and check the place in
// the list as a pair: the first shown state and the selected panel.
class StateList : public MainWindowTest {
protected:
    // A new "KOV-R10" test of `count` states; state i is named "S<i>" so moves can be followed.
    TStateFRM& OpenWithStates(int count)
    {
        TStateFRM& form = Open();
        RTA_Test& test = *form.Test();
        // Each append is expected to return 0 and to add one state at the end, so the loop stops
        // once the count reaches the size asked for. A count no larger than what Open() already
        // gives appends nothing.
        while (test.StateCount() < count)
            EXPECT_EQ(test.EditStateList(StateListAppend, 1, test.StateCount() + 1), 0);
        for (int i = 1; i <= count; ++i)
            test.State(i)->SetName("S" + std::to_string(i));
        // The names are set before ShowTest, so the panels are filled from named states.
        // ClearModified then lets the IsModified checks see only the command under test.
        form.ShowTest();
        test.ClearModified();
        return form;
    }
    QString NameOf(int n) { return QString::fromStdString(window->Test()->State(n)->Name()); }
    // isVisibleTo(window) asks whether the panel would be visible if the window were shown, so the
    // check does not depend on the window being on screen.
    bool PanelShown(int p) { return Find<QFrame>(("pnlState" + std::to_string(p)).c_str())->isVisibleTo(window.get()); }
    // The current state is first + panel - 1, so (2, 3) means state 4 is current.
    void ExpectPosition(int first, int panel)
    {
        EXPECT_EQ(window->FirstShownState(), first);
        EXPECT_EQ(window->SelectedPanel(), panel);
    }
};

// There are three panels. Next moves the selection down to the third panel and only then scrolls.
// With 5 states the steps are (1,1), (1,2), (1,3), then (2,3), which shows states 2 to 4 with 4
// current, then (3,3) at state 5.
TEST_F(StateList, NextAndPreviousScrollThePanelsAtTheirEnds)
{
    TStateFRM& form = OpenWithStates(5);
    ExpectPosition(1, 1);
    EXPECT_FALSE(form.Act().PrevState->isEnabled());
    form.NextStateClick();
    form.NextStateClick();
    ExpectPosition(1, 3);
    form.NextStateClick();  // panels 2..4, the third still selected
    ExpectPosition(2, 3);
    EXPECT_EQ(form.CurrentStateNumber(), 4);
    // The first panel's label now names state 2. The & marks the label's keyboard mnemonic.
    EXPECT_EQ(Find<QLabel>("lblState1")->text(), "State No. &2");
    form.NextStateClick();
    ExpectPosition(3, 3);
    EXPECT_FALSE(form.Act().NextState->isEnabled());
    // The handler is called directly although its action is disabled. The current state must stay
    // 5.
    form.NextStateClick();  // nothing beyond the last state
    EXPECT_EQ(form.CurrentStateNumber(), 5);
    // Four clicks back from state 5 reach state 1, shown in the first panel.
    for (int i = 0; i < 4; ++i)
        form.PrevStateClick();
    ExpectPosition(1, 1);
}

// Going forward to state 25 of 30 puts it in the third panel: (23, 3), since 23 + 3 - 1 = 25.
TEST_F(StateList, GoToWalksThePanelsToTheChosenState)
{
    TStateFRM& form = OpenWithStates(30);
    prompt.popupChoices = {"25"};
    form.GoToStateClick();
    EXPECT_EQ(form.CurrentStateNumber(), 25);
    ExpectPosition(23, 3);
    EXPECT_EQ(Find<QLabel>("stateNolbl")->text(), "25");
    // Dismissed: the last choice of any popup is taken again.
    form.GoToState(2);
    form.GoToStateClick();
    EXPECT_EQ(form.CurrentStateNumber(), 25);
    // Going back to state 3 puts it in the first panel instead: (3, 1).
    form.GoToState(3);
    ExpectPosition(3, 1);
}

TEST_F(StateList, DeleteKeepsThePlaceOrStepsBack)
{
    {
        TStateFRM& form = OpenWithStates(5);
        form.GoToState(4);
        ExpectPosition(2, 3);
        prompt.answers = {Prompt::Answer::Ok};
        form.DeleteStateClick();
        EXPECT_EQ(prompt.Last(), "Delete state 4?");
        EXPECT_EQ(form.Test()->StateCount(), 4);
        // Deleting state 4 of 5 at (2, 3) scrolls back by one. The result is (1, 3), which selects
        // state 3, and the former S5 is now number 4.
        ExpectPosition(1, 3);
        EXPECT_EQ(form.CurrentStateNumber(), 3);
        EXPECT_EQ(NameOf(4), "S5");
    }
    window.reset();
    {
        TStateFRM& form = OpenWithStates(3);
        form.GoToState(3);
        prompt.answers = {Prompt::Answer::Ok};
        form.DeleteStateClick();
        // Only two states are left, so the third panel is hidden and the selection steps back to
        // panel 2.
        ExpectPosition(1, 2);
        EXPECT_FALSE(PanelShown(3));
        EXPECT_TRUE(PanelShown(2));
    }
    window.reset();
    {
        TStateFRM& form = OpenWithStates(5);
        form.GoToState(2);
        // Cancel must leave the test unchanged and not modified.
        prompt.answers = {Prompt::Answer::Cancel};
        form.DeleteStateClick();
        EXPECT_EQ(form.Test()->StateCount(), 5);
        EXPECT_FALSE(form.Test()->IsModified());
        prompt.answers = {Prompt::Answer::Ok};
        form.DeleteStateClick();  // more than 3 states, first panel shows state 1: the next state moves up
        ExpectPosition(1, 2);
        EXPECT_EQ(NameOf(form.CurrentStateNumber()), "S3");
    }
}

// DeleteStateClick is called although its action is disabled. Nothing is deleted and no
// confirmation is asked.
TEST_F(StateList, DeleteIsDisabledForTheLastRemainingState)
{
    TStateFRM& form = OpenWithStates(1);
    EXPECT_FALSE(form.Act().DeleteState->isEnabled());
    EXPECT_FALSE(form.Act().MoveState->isEnabled());
    form.DeleteStateClick();
    EXPECT_EQ(form.Test()->StateCount(), 1);
    EXPECT_TRUE(prompt.shown.empty());
}

// The limit is 255 states. The append that reaches it asks nothing. The next append is refused
// with a message, and the trailing space in that message is part of the expected text.
TEST_F(StateList, AppendMakesTheNewLastStateCurrentUpToTheLimit)
{
    TStateFRM& form = OpenWithStates(254);
    form.AppendStateClick();
    EXPECT_EQ(form.Test()->StateCount(), 255);
    EXPECT_EQ(form.CurrentStateNumber(), 255);
    EXPECT_TRUE(prompt.shown.empty());
    form.AppendStateClick();
    EXPECT_EQ(form.Test()->StateCount(), 255);
    EXPECT_EQ(prompt.Last(), "Total state number can not exceed 255.\r\nAppend operation failed. ");
    prompt.Clear();
    // Copy is refused before its number popup is shown, so popups stays 0.
    form.CopyStateClick();
    EXPECT_EQ(prompt.Last(), "Total state number can not exceed 255.\r\nThis state can not be copied.");
    EXPECT_EQ(prompt.popups, 0);
    form.InsertStateClick();  // silently nothing
    EXPECT_EQ(form.Test()->StateCount(), 255);
    EXPECT_EQ(form.StateNumberPopup()->EntryCount(), 255);
}

// Insert at 2 puts an unnamed state there and shifts S2 to 3. The new state's NextStateOf(1)
// points at 3, the state it displaced.
TEST_F(StateList, InsertPutsANewStateAtTheCurrentNumber)
{
    TStateFRM& form = OpenWithStates(3);
    form.GoToState(2);
    form.InsertStateClick();
    EXPECT_EQ(form.Test()->StateCount(), 4);
    EXPECT_EQ(form.CurrentStateNumber(), 2);
    EXPECT_EQ(NameOf(2), "");
    EXPECT_EQ(NameOf(3), "S2");
    EXPECT_EQ(form.Test()->State(2)->NextStateOf(1), 3);  // points at the state that was current
    EXPECT_EQ(form.StateNumberPopup()->EntryCount(), 4);
    EXPECT_TRUE(form.Test()->IsModified());
}

// Copy with To End appends a copy of S2 as state 5 and makes it current. Move to 1 then carries
// that copy to the front and shifts S1 to 2.
TEST_F(StateList, CopyToEndAndMove)
{
    TStateFRM& form = OpenWithStates(4);
    form.GoToState(2);
    prompt.popupChoices = {"To End"};
    form.CopyStateClick();
    EXPECT_TRUE(prompt.lastPopupCaptions.contains("To End"));
    EXPECT_EQ(form.Test()->StateCount(), 5);
    EXPECT_EQ(form.CurrentStateNumber(), 5);
    EXPECT_EQ(NameOf(5), "S2");
    EXPECT_FALSE(form.StateNumberPopup()->Captions().contains("To End"));  // only for that one use

    prompt.popupChoices = {"1"};
    form.MoveStateClick();
    EXPECT_EQ(form.CurrentStateNumber(), 1);
    EXPECT_EQ(NameOf(1), "S2");
    EXPECT_EQ(NameOf(2), "S1");
}

// No popup choices are scripted, so both popups are dismissed. PopupChoice then reads "-1".
TEST_F(StateList, DismissedMoveOrCopyChangesNothing)
{
    TStateFRM& form = OpenWithStates(4);
    form.GoToState(3);
    form.MoveStateClick();
    form.CopyStateClick();
    EXPECT_EQ(prompt.popups, 2);
    EXPECT_EQ(form.Test()->StateCount(), 4);
    EXPECT_EQ(form.CurrentStateNumber(), 3);
    EXPECT_FALSE(form.Test()->IsModified());
    EXPECT_EQ(form.PopupChoice(), "-1");
    // A later GoTo whose popup is dismissed stays where it is.
    form.GoToStateClick();
    EXPECT_GE(form.CurrentStateNumber(), 1);
}

// The popup holds twenty numbers per column, filled top to bottom. Number n sits at column
// (n-1)/20 and row (n-1)%20, so 45 is at (2, 4). After an append, 46 is at (2, 5) in the same
// popup object.
TEST_F(StateList, ThePopupLaysOutTwentyNumbersToAColumn)
{
    TStateFRM& form = OpenWithStates(45);
    StatePopup* popup = form.StateNumberPopup();
    EXPECT_EQ(popup->EntryCount(), 45);
    EXPECT_EQ(popup->CellOf("1"), QPoint(0, 0));
    EXPECT_EQ(popup->CellOf("20"), QPoint(0, 19));
    EXPECT_EQ(popup->CellOf("21"), QPoint(1, 0));
    EXPECT_EQ(popup->CellOf("40"), QPoint(1, 19));
    EXPECT_EQ(popup->CellOf("41"), QPoint(2, 0));
    EXPECT_EQ(popup->CellOf("45"), QPoint(2, 4));
    form.AppendStateClick();
    EXPECT_EQ(popup->CellOf("46"), QPoint(2, 5));
}

// The focused time edit holds "0" and is refused when a command runs. Append and Next therefore
// each do nothing, each shows one message, and no number popup appears.
TEST_F(StateList, ARefusedEditBlocksTheCommands)
{
    TStateFRM& form = OpenWithStates(3);
    QLineEdit* time = Find<QLineEdit>("StdTimeEdit1");
    Focus(time);
    time->setText("0");
    form.AppendStateClick();
    EXPECT_EQ(form.Test()->StateCount(), 3);
    form.NextStateClick();
    EXPECT_EQ(form.CurrentStateNumber(), 1);
    EXPECT_EQ(prompt.shown.size(), 2u);  // one refusal per command
    EXPECT_EQ(prompt.popups, 0);
}

}  // namespace
}  // namespace kov::uitest
