// The result viewer: what it shows for a state, and its buttons walking the path the KTU took.

#include <QComboBox>
#include <QLabel>
#include <QToolButton>

#include "MainWindowTestSupport.h"
#include "ui/result/TResultFRM.h"

namespace kov::uitest {
namespace {

// Fixture for the result viewer tests; each test opens the main window through MainWindowTest and
// works on the form it returns.
class ResultViewer : public MainWindowTest {
protected:
    // A 5-state "KOV-R10" test whose run executed states 1, 5 and 3 in this order.
    TStateFRM& OpenWithRun()
    {
        // Open() supplies the form; the loop below grows its test to five states, whatever count
        // Open() starts with.
        TStateFRM& form = Open();
        RTA_Test& test = *form.Test();
        // Appends one state per pass at position StateCount()+1. If the test already has five or
        // more states, nothing is added.
        while (test.StateCount() < 5)
            test.EditStateList(StateListAppend, 1, test.StateCount() + 1);
        // The previous and next links chain the results into the executed path 1 → 5 → 3. A 0
        // marks the start (no previous state) and the end (no next state). States 2 and 4 get no
        // result.
        SetResult(1, 0, 5);
        SetResult(5, 1, 3);
        SetResult(3, 5, 0);
        // Called after the results are stored, so the form redraws with them.
        form.ShowTest();
        return form;
    }
    // Builds one result and stores it on the given state. Time is 1.5 × state, so state 5 shows
    // 7.50 and state 3 shows 4.50. 59.994 is displayed rounded to two places as 59.99.
    void SetResult(int state, int previous, int next)
    {
        RTA_Result result;
        result.Time = 1.5 * state;
        result.FinalFrequency = 59.994;
        result.PreviousState = static_cast<std::uint8_t>(previous);
        result.NextState = static_cast<std::uint8_t>(next);
        // 12.345 on channel 1 is displayed as "12.35  A", with two decimals, two spaces and the
        // unit.
        result.SetChannel(1, ResultChannel{1, 12.345, "A"});
        result.SetChannel(8, ResultChannel{1, 99.0, "A"});  // channel 8 has no label in KOV-R10
        // The last field selects the state column: true is shown as "O" and false as "C" (see the
        // ShowsValues test).
        result.SetInput(1, ResultInput{-1, "NOOP", "CYC", true});
        result.SetInput(2, ResultInput{0.25, ResultTimeText(0.25), "SEC", false});
        window->Test()->State(state)->SetResult(result);
    }
};

// From state 3, the end of the path, only the previous button is active. Previous follows the
// stored PreviousState links 3 → 5 → 1, and each step also moves the go-to combo. At state 1,
// PreviousState is 0, so Previous turns off.
TEST_F(ResultViewer, ButtonsWalkTheExecutedPath)
{
    TStateFRM& form = OpenWithRun();
    TResultFRM* viewer = form.ShowResultViewer();
    form.GoToState(3);
    EXPECT_EQ(viewer->StateNoLbl->text(), "State No.3");
    EXPECT_TRUE(viewer->PStateSpdBtn->isEnabled());
    EXPECT_FALSE(viewer->NStateSpdBtn->isEnabled());
    viewer->PStateSpdBtn->click();
    EXPECT_EQ(form.CurrentStateNumber(), 5);
    EXPECT_EQ(viewer->GoToCmb->currentText(), "5");
    viewer->PStateSpdBtn->click();
    EXPECT_EQ(form.CurrentStateNumber(), 1);
    EXPECT_FALSE(viewer->PStateSpdBtn->isEnabled());  // the first executed state
    viewer->NStateSpdBtn->click();
    EXPECT_EQ(form.CurrentStateNumber(), 5);
}

// State 2 holds no result, so both path buttons are off and the time and grid cells stay blank.
TEST_F(ResultViewer, AStateTheRunNeverEnteredHasNoResult)
{
    TStateFRM& form = OpenWithRun();
    TResultFRM* viewer = form.ShowResultViewer();
    form.GoToState(2);
    EXPECT_EQ(viewer->StateNoLbl->text(), "State No.2: No Result");
    EXPECT_FALSE(viewer->PStateSpdBtn->isEnabled());
    EXPECT_FALSE(viewer->NStateSpdBtn->isEnabled());
    EXPECT_EQ(viewer->STimePnl->text(), "");
    EXPECT_EQ(Cell(viewer->OutputStrGrid, 0, 1), "");
}

// Cell takes a grid, a row and a column. Row 7 is channel 8, which carries a value but no label.
TEST_F(ResultViewer, ShowsValuesOfLabelledChannelsAndInputs)
{
    TStateFRM& form = OpenWithRun();
    TResultFRM* viewer = form.ShowResultViewer();
    form.GoToState(5);
    EXPECT_EQ(Cell(viewer->OutputStrGrid, 0, 0), "IA");
    EXPECT_EQ(Cell(viewer->OutputStrGrid, 0, 1), "12.35  A");
    EXPECT_EQ(Cell(viewer->OutputStrGrid, 7, 1), "");  // no label: nothing shown
    EXPECT_EQ(Cell(viewer->InputStrGrid, 0, 1), "NOOP");
    EXPECT_EQ(Cell(viewer->InputStrGrid, 0, 2), "CYC");
    EXPECT_EQ(Cell(viewer->InputStrGrid, 0, 3), "O");
    EXPECT_EQ(Cell(viewer->InputStrGrid, 1, 1), "   0.250");
    EXPECT_EQ(Cell(viewer->InputStrGrid, 1, 3), "C");
    EXPECT_EQ(viewer->STimePnl->text(), "7.50");
    EXPECT_EQ(viewer->FreqPnl->text(), "59.99");
    EXPECT_EQ(viewer->NextStatePnl->text(), "3");
    EXPECT_EQ(viewer->RUnitStrLbl->text(), "CYC");
}

// The go-to list holds one entry per state of the test. Choosing the state already shown does
// nothing, which the popup marker confirms by staying unchanged. Starting a new one-state test
// rebuilds the list to a single entry.
TEST_F(ResultViewer, GoToListFollowsTheTest)
{
    TStateFRM& form = OpenWithRun();
    TResultFRM* viewer = form.ShowResultViewer();
    EXPECT_EQ(viewer->GoToCmb->count(), 5);
    viewer->GoToChosen("4");
    EXPECT_EQ(form.CurrentStateNumber(), 4);
    form.SetPopupChoice("marker");
    viewer->GoToChosen("4");  // its own number: nothing happens
    EXPECT_EQ(form.PopupChoice(), "marker");

    form.StartNewTest("KOV-R10");
    EXPECT_EQ(viewer->GoToCmb->count(), 1);
    EXPECT_EQ(viewer->StateNoLbl->text(), "State No.1: No Result");
}

// processEvents lets the close finish before the form's viewer pointer and the action's check mark
// are read. The viewer's Left position must have been written to the settings store.
TEST_F(ResultViewer, ClosingReleasesTheButtonAndRemembersThePlace)
{
    TStateFRM& form = OpenWithRun();
    TResultFRM* viewer = form.ShowResultViewer();
    EXPECT_TRUE(form.Act().ViewResult->isChecked());
    viewer->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.ResultViewer(), nullptr);
    EXPECT_FALSE(form.Act().ViewResult->isChecked());
    EXPECT_NE(SettingsStore().ReadInteger("ResultFRM", "Left", -1), -1);
}

}  // namespace
}  // namespace kov::uitest
