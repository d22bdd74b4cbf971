// The relay configuration dialog in both modes: the relay types offered, the label duplicate
// checks as the focus and the current cell move, the Cancel question, and what it remembers.

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "DialogTestSupport.h"
#include "model/Messages.h"
#include "model/RTA_Test.h"
#include "ui/relay/TConfigFRM.h"
#include "ui/editor/TStateFRM.h"
#include "ui/relay/TUutfrm.h"

namespace kov {
namespace {

using testing::DialogTest;
using testing::Lines;
using testing::TypeBlock;
using Answer = Prompt::Answer;

// Builds the UUT text the fixture loads: each relay line names a relay and a type number, and each
// type block lists one channel per entry as label, scale factor and unit. F51, m46 and F50 all
// point at block 2, which is why a test of one of them offers exactly those three in edit mode;
// OTHER points at 0, which has no block, and it is never offered.
std::string Database()
{
    // D21 uses block 3, whose single channel is VA, 120.00, KV. That is what row 1 shows when the
    // new-test combo loads its first entry. The second entry of block 2 has an empty label with
    // scale 0.00 and unit X.
    return Lines({"UUT", "R10 ,1", "F51 ,2", "m46 ,2", "F50 ,2", "D21 ,3", "OTHER ,0", "TYPE"}) +
           TypeBlock(1, {"IA,20.00,A", "IB,20.00,A", "IC,20.00,A", "VA,30.00,V"}) +
           TypeBlock(2, {"IA,100.00,A", ",0.00,X", "IC,100.00,A"}) + TypeBlock(3, {"VA,120.00,KV"}) +
           Lines({"END"});
}

// Every test starts from the same loaded database, so the combo lists and channel grids below are
// predictable.
class ConfigFRMTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Runs after the base SetUp, so the database is in place before any form of the test is
        // created.
        LoadDatabase(Database());
    }

    // The mode is chosen before Activate. The returned pointer owns the dialog, so a form opened
    // inside a block is destroyed at the block's end; the Cancel and settings tests rely on this.
    std::unique_ptr<TConfigFRM> OpenNew()
    {
        auto form = std::make_unique<TConfigFRM>();
        form->SetNewTestMode();
        Activate(*form);
        return form;
    }

    // The form reads the test's relay, description, memo, channels and labels; the test itself is
    // only passed by reference.
    std::unique_ptr<TConfigFRM> OpenEdit(const RTA_Test& test)
    {
        auto form = std::make_unique<TConfigFRM>();
        form->SetEditMode(test);
        Activate(*form);
        return form;
    }

    // A test for relay with its labels changed as given.
    static std::unique_ptr<RTA_Test> TestFor(const char* relay, std::vector<std::pair<int, const char*>> outputs = {},
                                             std::vector<std::pair<int, const char*>> inputs = {})
    {
        // Labels are numbered from 1 and stored at number minus 1. For example, {3, "Trip"} writes
        // OutputLabels[2]. The configuration is copied, edited and applied back as a whole.
        auto test = std::make_unique<RTA_Test>(relay);
        RelayConfiguration config = test->Configuration();
        for (const auto& [number, label] : outputs)
            config.OutputLabels[number - 1] = label;
        for (const auto& [number, label] : inputs)
            config.InputLabels[number - 1] = label;
        test->ApplyConfiguration(config);
        return test;
    }

    // Keeps the combo's order, so a comparison also checks the order in which relay types are
    // listed.
    static QStringList Items(const QComboBox* box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }

    // The row is 1-based and the column 0-based. Column 0 holds the row number, column 1 the
    // label, column 2 the scale factor and column 3 the unit.
    static QString Cell(const QTableWidget* grid, int row, int column) { return grid->item(row - 1, column)->text(); }

    // The expected Err80 text takes the kind twice, the row being left and the row it clashes
    // with. For example, ("Output", 7, 3) is the message for leaving row 7 while row 3 holds the
    // same label.
    std::string Err80(const char* kind, long long row, long long other)
    {
        return FormatMessage(msg::Err80, {std::string(kind), row, std::string(kind), other});
    }
};

TEST_F(ConfigFRMTest, NewTestModeOffersEveryRelayTypeAndLoadsTheFirst)
{
    auto form = OpenNew();
    EXPECT_EQ(form->windowTitle(), "Relay Configuration");
    // The list is sorted with case ignored, not in database order, and OTHER is absent.
    EXPECT_EQ(Items(form->RelayTypeCmb), QStringList({"D21", "F50", "F51", "m46", "R10"}));
    EXPECT_EQ(form->RelayTypeCmb->currentText(), "D21");
    EXPECT_EQ(Cell(form->ChLblStrGrid, 1, 1), "VA");
    EXPECT_EQ(Cell(form->ChLblStrGrid, 1, 2), "120.00");
    EXPECT_EQ(Cell(form->ChLblStrGrid, 1, 3), "KV");
    // The grid always has 12 channel rows, even when the type block has only one channel.
    EXPECT_EQ(Cell(form->ChLblStrGrid, 12, 0), "12");
    EXPECT_EQ(form->ChLblStrGrid->horizontalHeaderItem(1)->text(), "Channel Labels");
    EXPECT_EQ(Cell(form->OutputStrGrid, 10, 1), "OUT10");
    EXPECT_EQ(Cell(form->InputStrGrid, 6, 1), "IN6");

    // Another relay type replaces the channels and puts every label back to its default.
    form->OutputStrGrid->item(2, 1)->setText("TRIP");
    form->InputStrGrid->item(0, 1)->setText("52A");
    // Switching type reloads the channels from block 1 and resets the outputs and inputs edited
    // just above to their defaults.
    form->RelayTypeCmb->setCurrentText("R10");
    EXPECT_EQ(Cell(form->ChLblStrGrid, 4, 1), "VA");
    EXPECT_EQ(Cell(form->ChLblStrGrid, 4, 3), "V");
    EXPECT_EQ(Cell(form->OutputStrGrid, 3, 1), "OUT3");
    EXPECT_EQ(Cell(form->InputStrGrid, 1, 1), "IN1");
    // In new-test mode neither edited labels nor a type switch count as a change.
    EXPECT_FALSE(form->Changed());
}

TEST_F(ConfigFRMTest, ChannelsWithoutALabelShowNoScaleFactorOrUnit)
{
    auto form = OpenNew();
    // Row 1 comes from block 2's first entry. Row 2 is that block's empty-label entry, shown with
    // no scale or unit although the block gives 0.00 and X. Rows 4 and 12 lie beyond the block.
    form->RelayTypeCmb->setCurrentText("F51");
    EXPECT_EQ(Cell(form->ChLblStrGrid, 1, 2), "100.00");
    for (int row : {2, 4, 12}) {
        EXPECT_EQ(Cell(form->ChLblStrGrid, row, 1), "") << row;
        EXPECT_EQ(Cell(form->ChLblStrGrid, row, 2), "") << row;
        EXPECT_EQ(Cell(form->ChLblStrGrid, row, 3), "") << row;
    }
}

TEST_F(ConfigFRMTest, EditModeOffersOnlyTheRelayTypesSharingTheTestsChannels)
{
    auto test = TestFor("F51", {{1, "TRIP"}}, {{2, "BF"}});
    test->SetDescription("Feeder 7");
    RelayConfiguration config = test->Configuration();
    // Memo lines are shown after the description, one per line.
    config.Memo = {"first", "second"};
    test->ApplyConfiguration(config);

    auto form = OpenEdit(*test);
    EXPECT_EQ(Items(form->RelayTypeCmb), QStringList({"F50", "F51", "m46"}));
    EXPECT_EQ(form->RelayTypeCmb->currentText(), "F51");
    EXPECT_EQ(form->TestDescMemo->toPlainText(), "Feeder 7\nfirst\nsecond");
    EXPECT_EQ(Cell(form->OutputStrGrid, 1, 1), "TRIP");
    EXPECT_EQ(Cell(form->InputStrGrid, 2, 1), "BF");
    EXPECT_EQ(Cell(form->ChLblStrGrid, 3, 2), "100.00");
    // Loading a test into edit mode is not a change.
    EXPECT_FALSE(form->Changed());

    // Another relay type keeps the channels and counts as a change.
    form->RelayTypeCmb->setCurrentText("m46");
    // The channels stay those of the test rather than being reloaded from the new type.
    EXPECT_EQ(Cell(form->ChLblStrGrid, 1, 1), "IA");
    EXPECT_TRUE(form->Changed());
}

TEST_F(ConfigFRMTest, GetConfigurationGivesWhatTheDialogShows)
{
    // The lower-case name is matched to the combo entry R10, and the result uses the combo's
    // spelling.
    auto test = TestFor("r10");  // the test spells the relay as its file does
    RelayConfiguration config = test->Configuration();
    // The result must keep 1.234. The grid shows only two decimals, so the scale factor is not
    // read back from the cell text.
    config.Channels[0].ScaleFactor = 1.234;  // finer than the two decimals shown
    test->ApplyConfiguration(config);
    test->SetDescription("Old description");

    auto form = OpenEdit(*test);
    EXPECT_EQ(form->RelayTypeCmb->currentText(), "R10");
    // A trailing newline adds no empty memo line, and the description box is returned as Memo
    // lines.
    form->TestDescMemo->setPlainText("line 1\nline 2\n");
    // Labels come back with their leading and trailing spaces removed.
    form->OutputStrGrid->item(1, 1)->setText("  52 TRIP  ");
    RelayConfiguration result;
    form->GetConfiguration(result);
    EXPECT_EQ(result.RelayName, "R10");
    EXPECT_EQ(result.Memo, (std::vector<std::string>{"line 1", "line 2"}));
    EXPECT_EQ(result.Channels[0], (ChannelConfig{"IA", 1.234, "A"}));
    EXPECT_EQ(result.Channels[3], (ChannelConfig{"VA", 30.0, "V"}));
    // A channel with no label still returns its scale 0.0 and unit X, although the grid shows
    // neither.
    EXPECT_EQ(result.Channels[4], (ChannelConfig{"", 0.0, "X"}));
    EXPECT_EQ(result.OutputLabels[1], "52 TRIP");
    EXPECT_EQ(result.InputLabels[5], "IN6");
}

TEST_F(ConfigFRMTest, ATestOfARelayTheDatabaseDoesNotHoldKeepsItsName)
{
    auto test = TestFor("R10");
    // Block 1 is used only by R10, so once R10 is deleted no type shares the test's channels and
    // the combo stays empty.
    CurrentUut->DeleteRelay("R10");
    auto form = OpenEdit(*test);
    EXPECT_EQ(form->RelayTypeCmb->count(), 0);
    EXPECT_EQ(Cell(form->ChLblStrGrid, 1, 1), "IA");
    RelayConfiguration result;
    form->GetConfiguration(result);
    EXPECT_EQ(result.RelayName, "R10");
    EXPECT_EQ(result.Channels[0].Label, "IA");

    // With no database type to restore from, Restore blanks the channel, output and input labels
    // alike.
    form->RestoreBtnClick();
    EXPECT_EQ(Cell(form->ChLblStrGrid, 1, 1), "");
    EXPECT_EQ(Cell(form->ChLblStrGrid, 1, 2), "");
    EXPECT_EQ(Cell(form->OutputStrGrid, 1, 1), "");
    EXPECT_EQ(Cell(form->InputStrGrid, 1, 1), "");
}

TEST_F(ConfigFRMTest, LeavingARowWithADuplicateLabelIsRefusedInBothDirections)
{
    // "Trip" and "TRIP " are taken as duplicates, so the check ignores case and trailing spaces.
    auto test = TestFor("R10", {{3, "Trip"}, {7, "TRIP "}});
    auto form = OpenEdit(*test);
    // Whether details are shown is remembered between openings, so the button is clicked only when
    // they are hidden; a second click would hide them.
    if (!form->DetailsShown())
        form->DetailBtnClick();
    form->PageControl1->setCurrentWidget(form->InOutLbls);

    // Entering the grid puts the current cell on the first label, silently.
    form->OutputStrGrid->setFocus();
    EXPECT_EQ(form->OutputStrGrid->currentRow(), 0);
    EXPECT_EQ(form->OutputStrGrid->currentColumn(), 1);
    EXPECT_TRUE(prompt_.shown.empty());

    // Row 7 left for another control: refused, the focus stays in the grid.
    form->OutputStrGrid->setCurrentCell(6, 1);
    // Moving the focus out of the grid checks the current row. Row 7 (0-based 6) clashes with row
    // 3.
    form->TestDescMemo->setFocus();
    EXPECT_EQ(prompt_.Last().toStdString(), Err80("Output", 7, 3));
    // Each refusal beeps once besides showing the message.
    EXPECT_EQ(prompt_.beeps, 1);
    EXPECT_TRUE(form->OutputStrGrid->hasFocus());
    EXPECT_TRUE(form->DuplicateFound());

    // Row 3 left for another row: refused the other way round.
    prompt_.Clear();
    form->OutputStrGrid->setCurrentCell(2, 1);
    // Moving down from row 3 runs the same check, reported from row 3's side, and the current row
    // stays at 0-based 2.
    QTest::keyClick(form->OutputStrGrid, Qt::Key_Down);
    EXPECT_EQ(prompt_.Last().toStdString(), Err80("Output", 3, 7));
    EXPECT_EQ(form->OutputStrGrid->currentRow(), 2);

    // Enter tests the row too.
    prompt_.Clear();
    QTest::keyClick(form->OutputStrGrid, Qt::Key_Return);
    EXPECT_EQ(prompt_.Last().toStdString(), Err80("Output", 3, 7));

    // Once the label differs the row may be left; the grid parks its current cell.
    prompt_.Clear();
    // Once row 7 no longer matches, the grid may be left without a message.
    form->OutputStrGrid->item(6, 1)->setText("CLOSE");
    form->TestDescMemo->setFocus();
    EXPECT_TRUE(prompt_.shown.empty());
    EXPECT_TRUE(form->TestDescMemo->hasFocus());
    // After the focus leaves, the current cell moves to column 2 of row 0, away from the label
    // column.
    EXPECT_EQ(form->OutputStrGrid->currentColumn(), 2);
    EXPECT_EQ(form->OutputStrGrid->currentRow(), 0);
}

TEST_F(ConfigFRMTest, EnterInTheCellEditorReportsADuplicateOnce)
{
    auto test = TestFor("R10", {{3, "TRIP"}});
    auto form = OpenEdit(*test);
    form->PageControl1->setCurrentWidget(form->InOutLbls);
    form->OutputStrGrid->setFocus();
    form->OutputStrGrid->setCurrentCell(6, 1);
    // A printable key starts the cell editor with that character and gives the editor the focus.
    QTest::keyClick(form->OutputStrGrid, 't');
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "rip");
    QTest::keyClick(editor, Qt::Key_Return);
    // Enter both commits the editor and checks the row, yet exactly one message must appear.
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_EQ(prompt_.Last().toStdString(), Err80("Output", 7, 3));
    // The committed text keeps its case as typed.
    EXPECT_EQ(Cell(form->OutputStrGrid, 7, 1), "trip");
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Changed());
}

TEST_F(ConfigFRMTest, InputLabelsAreCheckedByTheirOwnKind)
{
    // An output and an input may share a label; two inputs may not.
    auto test = TestFor("R10", {{1, "BF"}}, {{1, "BF"}, {4, "bf"}});
    auto form = OpenEdit(*test);
    form->PageControl1->setCurrentWidget(form->InOutLbls);
    form->InputStrGrid->setFocus();
    form->InputStrGrid->setCurrentCell(3, 1);
    QTest::keyClick(form->InputStrGrid, Qt::Key_Up);
    EXPECT_EQ(prompt_.Last().toStdString(), Err80("Input", 4, 1));
    EXPECT_EQ(form->InputStrGrid->currentRow(), 3);
}

TEST_F(ConfigFRMTest, OkWithEqualLabelsFromTheTestKeepsTheDialogOpen)
{
    auto test = TestFor("R10", {}, {{2, "52A"}, {5, "52a"}});
    auto form = OpenEdit(*test);
    // OK checks every label without the grids having been visited, and reports the first clash:
    // input 2 against input 5.
    form->OKBtn->click();
    EXPECT_EQ(prompt_.Last().toStdString(), Err80("Input", 2, 5));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->DuplicateFound());

    // The labels page cannot be left either.
    form->PageControl1->setCurrentWidget(form->InOutLbls);
    prompt_.Clear();
    // Leaving the labels page runs the same check, and the page switch is undone.
    form->PageControl1->setCurrentWidget(form->RelayCfg);
    EXPECT_EQ(prompt_.Last().toStdString(), Err80("Input", 2, 5));
    EXPECT_EQ(form->PageControl1->currentWidget(), form->InOutLbls);

    // With the clash removed, OK accepts and closes the dialog.
    form->InputStrGrid->item(4, 1)->setText("52B");
    form->OKBtn->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->DuplicateFound());
}

TEST_F(ConfigFRMTest, CancelAsksOnlyAfterChangesInEditMode)
{
    const QString question = "Cancel all changes and close this form?";
    {
        // New-test mode: closes without a question whatever was typed.
        auto form = OpenNew();
        form->PageControl1->setCurrentWidget(form->InOutLbls);
        form->OutputStrGrid->setFocus();
        // In new-test mode Cancel closes without a question even after a key was typed into a
        // grid.
        QTest::keyClick(form->OutputStrGrid, 'x');
        form->CancelBtn->click();
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(prompt_.shown.empty());
    }
    auto test = TestFor("R10");
    {
        // Edit mode without a change: no question.
        auto form = OpenEdit(*test);
        form->CancelBtn->click();
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(prompt_.shown.empty());
    }
    {
        // A key typed into a label grid is a change: No keeps the dialog, Yes closes it.
        auto form = OpenEdit(*test);
        form->PageControl1->setCurrentWidget(form->InOutLbls);
        form->OutputStrGrid->setFocus();
        QTest::keyClick(form->OutputStrGrid, 'x');
        EXPECT_TRUE(form->Changed());
        // Answers are taken in order from the queue. No leaves the dialog open.
        prompt_.answers = {Answer::No};
        form->CancelBtn->click();
        EXPECT_EQ(prompt_.Last(), question);
        EXPECT_EQ(prompt_.shown.back().buttons, Prompt::Buttons::YesNo);
        EXPECT_TRUE(form->isVisible());
        prompt_.answers = {Answer::Yes};
        // reject() asks the same question, and Yes closes with Rejected.
        form->reject();  // Escape and the close box go the same way
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->result(), QDialog::Rejected);
    }
    {
        // Typing in the memo is a change too.
        prompt_.Clear();
        auto form = OpenEdit(*test);
        form->TestDescMemo->setFocus();
        // A single typed character is enough to count as a change.
        QTest::keyClick(form->TestDescMemo, 'a');
        prompt_.answers = {Answer::Yes};
        form->CancelBtn->click();
        EXPECT_EQ(prompt_.Last(), question);
    }
}

TEST_F(ConfigFRMTest, PageAndWidthAreRememberedForTheNextOpening)
{
    {
        auto form = OpenNew();
        // Defaults: the labels page, details hidden.
        EXPECT_EQ(form->PageControl1->currentWidget(), form->InOutLbls);
        EXPECT_FALSE(form->DetailsShown());
        EXPECT_EQ(form->DetailBtn->text(), "&Show Details >>");
        const int narrow = form->width();
        form->DetailBtnClick();
        EXPECT_TRUE(form->DetailsShown());
        EXPECT_FALSE(form->RestoreBtn->isHidden());
        EXPECT_EQ(form->DetailBtn->text(), "<< &Hide Details");
        // The wide width is the page control's right edge plus 1, plus a margin of 10. For
        // example, a right edge of 489 gives a width of 500.
        EXPECT_EQ(form->width(), form->PageControl1->geometry().right() + 1 + 10);
        EXPECT_GT(form->width(), narrow);
        // The page is changed while the form is wide, then the form is narrowed again, so the
        // stored page and width differ from the defaults.
        form->PageControl1->setCurrentWidget(form->RelayCfg);
        form->DetailBtnClick();
        EXPECT_EQ(form->width(), narrow);
        EXPECT_TRUE(form->RestoreBtn->isHidden());
        // Settings are stored on Cancel as well as on OK.
        form->CancelBtn->click();
    }
    // The page is stored by its object name, and the narrow form as WideForm false.
    EXPECT_EQ(SettingsStore().ReadString("ConfigFRM", "ActivePage"), "RelayCfg");
    EXPECT_FALSE(SettingsStore().ReadBool("ConfigFRM", "WideForm", true));
    // The position is stored too.
    EXPECT_TRUE(SettingsStore().ValueExists("ConfigFRM", "Left"));
    {
        auto form = OpenNew();
        EXPECT_EQ(form->PageControl1->currentWidget(), form->RelayCfg);
        EXPECT_FALSE(form->DetailsShown());
        form->DetailBtnClick();
        form->PageControl1->setCurrentWidget(form->InOutLbls);
        // OK stores the labels page and the wide form, which the third opening reads back.
        form->OKBtn->click();
    }
    EXPECT_EQ(SettingsStore().ReadString("ConfigFRM", "ActivePage"), "InOutLbls");
    EXPECT_TRUE(SettingsStore().ReadBool("ConfigFRM", "WideForm", false));
    auto form = OpenNew();
    EXPECT_TRUE(form->DetailsShown());
    EXPECT_EQ(form->PageControl1->currentWidget(), form->InOutLbls);
}

TEST_F(ConfigFRMTest, MainWindowCommandsOpenTheDialogs)
{
    TStateFRM window;
    window.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.Act().RelayConfiguration->isEnabled());
    ASSERT_TRUE(window.Act().UutDatabase->isEnabled());

    // "New...": the dialog in new-test mode; OK gives a new test with one state for the relay chosen.
    SetConfigDialogRunner([](TConfigFRM& form) {
        form.show();
        EXPECT_EQ(form.CurrentMode(), TConfigFRM::Mode::NewTest);
        form.RelayTypeCmb->setCurrentText("F51");
        form.OutputStrGrid->item(0, 1)->setText("TRIP");
        form.OKBtn->click();
        return form.result();
    });
    window.Act().New->trigger();
    RTA_Test* test = window.Test();
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->RelayName(), "F51");
    EXPECT_EQ(test->ChannelLabel(1), "IA");
    EXPECT_EQ(test->ChannelScale(1), 100.0);
    EXPECT_EQ(test->OutputLabel(1), "TRIP");
    EXPECT_EQ(test->InputLabel(6), "IN6");
    // The new test holds a single state and starts unmodified.
    EXPECT_EQ(test->StateCount(), 1);
    EXPECT_FALSE(test->IsModified());
    // The window title ends with the relay name in parentheses after three spaces.
    EXPECT_TRUE(window.windowTitle().endsWith("   (F51)")) << window.windowTitle().toStdString();

    // Cancel keeps the open test.
    SetConfigDialogRunner([](TConfigFRM& form) {
        form.show();
        form.CancelBtn->click();
        return form.result();
    });
    window.Act().New->trigger();
    // A cancelled New leaves the same test object open.
    EXPECT_EQ(window.Test(), test);

    // "Relay Configuration...": edit mode on the open test; OK clears the description and applies.
    test->SetDescription("Feeder 7");
    // Edit mode shows the test's description in the memo box.
    SetConfigDialogRunner([](TConfigFRM& form) {
        form.show();
        EXPECT_EQ(form.CurrentMode(), TConfigFRM::Mode::Edit);
        EXPECT_EQ(form.TestDescMemo->toPlainText(), "Feeder 7");
        form.RelayTypeCmb->setCurrentText("m46");
        form.InputStrGrid->item(1, 1)->setText("52B");
        form.OKBtn->click();
        return form.result();
    });
    window.Act().RelayConfiguration->trigger();
    EXPECT_EQ(window.Test()->RelayName(), "m46");
    // OK moves the description into Memo lines and leaves the description empty.
    EXPECT_EQ(window.Test()->Description(), "");
    EXPECT_EQ(window.Test()->Configuration().Memo, (std::vector<std::string>{"Feeder 7"}));
    EXPECT_EQ(window.Test()->InputLabel(2), "52B");
    // Labels not touched in this edit keep the values from the New step.
    EXPECT_EQ(window.Test()->OutputLabel(1), "TRIP");
    EXPECT_TRUE(window.Test()->IsModified());

    // "UUT Database...": the editor.
    bool edited = false;
    SetUutEditorRunner([&edited](TUutfrm& form) {
        form.show();
        // The editor's relay list holds five entries, as many as the configuration dialog offered
        // in new-test mode.
        edited = form.RelayNameCmb->count() == 5;
        form.close();
    });
    window.Act().UutDatabase->trigger();
    EXPECT_TRUE(edited);

    // The runners are reset so that later code gets the default behaviour, and the modified mark
    // left by the edit above is cleared.
    SetConfigDialogRunner({});
    SetUutEditorRunner({});
    window.Test()->ClearModified();
}

}  // namespace
}  // namespace kov
