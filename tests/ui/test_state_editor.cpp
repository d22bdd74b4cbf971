// The state editor views: what they show, how a value is committed or refused when the user leaves
// it, and how a committed value reaches the other view (through the test document both observe).

#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>

#include "MainWindowTestSupport.h"
#include "model/Messages.h"
#include "ui/editor/TestDocument.h"
#include "ui/result/TResultFRM.h"

namespace kov::uitest {
namespace {

class StateEditor : public MainWindowTest {
protected:
    // The delivered overcurrent sample: 2 states, channels IA IB IC IN (scale 20 A), input 1 "TRIP".
    TStateFRM& OpenOvercurrent()
    {
        TStateFRM& form = Open();
        form.OpenTestFile(Sample("overcurrent.rta"));
        // Letting queued events run means the updates from opening the file reach every view
        // before the test reads them.
        QCoreApplication::processEvents();
        return form;
    }
    // Types text into a grid cell through the keyboard, as the user does.
    void TypeIntoCell(QTableWidget* grid, int row, int column, const QString& text)
    {
        // Focus goes to the grid first so the key clicks land there. The first character typed
        // into the current cell starts its editor.
        Focus(grid);
        grid->setCurrentCell(row, column);
        // Each key goes to whichever widget has focus at that moment, so after the first character
        // the cell editor receives the rest.
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    void Key(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key);
        // Events are processed after each key so commits and mirrored updates are finished before
        // the next check.
        QCoreApplication::processEvents();
    }
    // State numbers start at 1 here, as in every test below.
    RTA_State& State(int n) { return *window->Test()->State(n); }
    QString Message(MessageId id) { return QString::fromStdString(LoadMessage(id)); }
};

TEST_F(StateEditor, BothViewsShowTheCurrentState)
{
    TStateFRM& form = OpenOvercurrent();
    EXPECT_EQ(form.CurrentStateNumber(), 1);
    // The & before the number is Qt's shortcut mark in a label's text.
    EXPECT_EQ(Find<QLabel>("lblState1")->text(), "State No. &1");
    // isVisibleTo checks against the form, so the result does not depend on the window itself
    // being shown.
    EXPECT_TRUE(Find<QFrame>("pnlState2")->isVisibleTo(&form));
    EXPECT_FALSE(Find<QFrame>("pnlState3")->isVisibleTo(&form));  // only two states
    EXPECT_EQ(Find<QLabel>("stateNolbl")->text(), "1");
    EXPECT_EQ(Find<QLineEdit>("MTTimeEdit")->text(), "2.00");
    EXPECT_EQ(Find<QLineEdit>("MTUnitEdit")->text(), "SEC");
    QTableWidget* analog = Find<QTableWidget>("ChValStrGrid");
    EXPECT_EQ(Cell(analog, 0, 0), "IA");
    EXPECT_EQ(Cell(analog, 0, 1), "1.00");
    EXPECT_EQ(Cell(analog, 1, 2), "-120.00");
    EXPECT_EQ(Cell(analog, 4, 0), "");  // channel 5 is not used by this relay
    QTableWidget* next = Find<QTableWidget>("SSelStrGrid");
    // The rows count through the eight open and closed combinations of three inputs, with C as 1.
    // Each row is spelled across three cells.
    const QStringList patterns = {"OOO", "OOC", "OCO", "OCC", "COO", "COC", "CCO", "CCC"};
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(Cell(next, r, 0) + Cell(next, r, 1) + Cell(next, r, 2), patterns[r]);
    EXPECT_EQ(next->horizontalHeaderItem(2)->text(), "TRIP");  // input 1 heads the right-most pattern column
    EXPECT_EQ(Find<QLabel>("OcsLbl1")->text(), "OUT1");
    EXPECT_EQ(Find<QLabel>("lblTotalStates")->text(), "Total Test States: 2");
}

// The views, the result viewer and the status panels observe the test document: a change announced
// there reaches every one of them, and none is told by hand.
TEST_F(StateEditor, TheViewsTheViewerAndThePanelsFollowTheDocument)
{
    TStateFRM& form = OpenOvercurrent();
    TResultFRM* viewer = form.ShowResultViewer();
    TestDocument& document = form.Document();
    EXPECT_FALSE(document.IsModified());
    // Only changes of the flag are counted. That gives two here: false to true on the first edit,
    // then true to false on the save, and the edits in between add none.
    QSignalSpy modified(&document, &TestDocument::ModifiedChanged);

    // A change to the current state made in the model and announced.
    State(1).SetMaxTime(RunTime{3.0, "MIN"});
    document.AnnounceStateEdited(1);
    EXPECT_EQ(Find<QLineEdit>("StdTimeEdit1")->text(), "3.00");
    EXPECT_EQ(Find<QLineEdit>("StdMTUnitEdit1")->text(), "MIN");
    EXPECT_EQ(Find<QLineEdit>("MTTimeEdit")->text(), "3.00");
    EXPECT_EQ(Find<QLineEdit>("MTUnitEdit")->text(), "MIN");
    EXPECT_EQ(viewer->RUnitStrLbl->text(), "MIN");
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(modified.count(), 1);

    // A change to a state beside the current one reaches its panel only.
    State(2).SetName("Fault B");
    document.AnnounceStateEdited(2);
    EXPECT_EQ(Find<QPlainTextEdit>("StdStateDescMemo2")->toPlainText(), "Fault B");
    // The Extended page still shows state 1, so it keeps its own description.
    EXPECT_NE(Find<QPlainTextEdit>("StateDescMemo")->toPlainText(), "Fault B");

    // Another current state: the Extended page, the selected panel and the viewer follow it.
    form.GoToState(2);
    EXPECT_EQ(document.CurrentStateNumber(), 2);
    EXPECT_EQ(form.SelectedPanel(), 2);
    EXPECT_EQ(Find<QLabel>("stateNolbl")->text(), "2");
    EXPECT_EQ(Find<QPlainTextEdit>("StateDescMemo")->toPlainText(), "Fault B");
    EXPECT_TRUE(viewer->StateNoLbl->text().startsWith("State No.2"));
    document.SetCurrentStateNumber(3);  // not a state of the test
    EXPECT_EQ(document.CurrentStateNumber(), 2);

    // A state appended: a third panel and the state count.
    form.AppendStateClick();
    // The appended state becomes the current one.
    EXPECT_EQ(document.CurrentStateNumber(), 3);
    EXPECT_TRUE(Find<QFrame>("pnlState3")->isVisibleTo(&form));
    EXPECT_EQ(Find<QLabel>("lblTotalStates")->text(), "Total Test States: 3");
    EXPECT_EQ(viewer->GoToCmb->count(), 3);

    // Saved under another name: the caption shows it and the modified mark is gone.
    const QString path = TempPath("renamed.rta");
    ASSERT_TRUE(form.Test()->SaveToFile(path.toStdString()));
    // Saving goes through the test object. AnnounceSaved then clears the modified flag and puts
    // the new name in the caption.
    document.AnnounceSaved();
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(modified.count(), 2);
    EXPECT_TRUE(form.windowTitle().contains("renamed.rta"));
}

TEST_F(StateEditor, ACommittedTimeIsMirroredIntoTheOtherView)
{
    TStateFRM& form = OpenOvercurrent();
    QLineEdit* time = Find<QLineEdit>("StdTimeEdit1");
    Focus(time);
    time->setText("2.5");
    // Moving focus away is what commits the typed time.
    Focus(Find<QPlainTextEdit>("StdStateDescMemo1"));
    EXPECT_TRUE(form.EditValid());
    EXPECT_DOUBLE_EQ(State(1).MaxTime().Value, 2.5);
    // The committed value is reformatted to two decimals and copied into the Extended page.
    EXPECT_EQ(time->text(), "2.50");
    EXPECT_EQ(Find<QLineEdit>("MTTimeEdit")->text(), "2.50");
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(StateEditor, ARefusedValueBeepsShowsItsMessageOnceAndBlocksEverything)
{
    TStateFRM& form = OpenOvercurrent();
    QLineEdit* time = Find<QLineEdit>("StdTimeEdit1");
    Focus(time);
    time->setText("0.001");  // below 0.01 seconds
    Focus(Find<QPlainTextEdit>("StdStateDescMemo1"));
    EXPECT_FALSE(form.EditValid());
    ASSERT_EQ(prompt.shown.size(), 1u);
    // The refusal shows the Err25 text once, together with a single beep.
    EXPECT_EQ(prompt.Last(), Message(msg::Err25));
    EXPECT_EQ(prompt.beeps, 1);
    // Focus goes back to the refused edit.
    EXPECT_EQ(QApplication::focusWidget(), time);
    EXPECT_EQ(time->text(), "0.001");  // the text typed stays
    EXPECT_DOUBLE_EQ(State(1).MaxTime().Value, 2.0);

    // Commands and the page change are refused; each try shows the message again, once.
    form.NextStateClick();
    EXPECT_EQ(form.CurrentStateNumber(), 1);
    // The prompts are cleared so the count below covers only the page change.
    prompt.Clear();
    EXPECT_FALSE(form.ShowPage(true));
    EXPECT_FALSE(form.ExtendedPageShowing());
    EXPECT_EQ(prompt.shown.size(), 1u);

    // Correcting the text is enough: the next command commits it and then goes ahead.
    time->setText("0.5");
    EXPECT_TRUE(form.ShowPage(true));
    EXPECT_TRUE(form.ExtendedPageShowing());
    EXPECT_DOUBLE_EQ(State(1).MaxTime().Value, 0.5);
}

TEST_F(StateEditor, UnitKeysStepTheUnitAndLeavingCommitsIt)
{
    TStateFRM& form = OpenOvercurrent();
    QLineEdit* unit = Find<QLineEdit>("StdMTUnitEdit1");
    Focus(unit);
    // Starting from SEC, M gives MSEC and then MIN, and Space gives MSEC. None of these keys
    // beeps.
    Key(Qt::Key_M);
    EXPECT_EQ(unit->text(), "MSEC");
    Key(Qt::Key_M);
    EXPECT_EQ(unit->text(), "MIN");
    Key(Qt::Key_Space);
    EXPECT_EQ(unit->text(), "MSEC");
    EXPECT_EQ(prompt.beeps, 0);
    Focus(Find<QLineEdit>("StdTimeEdit1"));
    EXPECT_TRUE(form.EditValid());
    EXPECT_EQ(State(1).MaxTime().Unit, "MSEC");
    EXPECT_EQ(Find<QLineEdit>("MTUnitEdit")->text(), "MSEC");
}

TEST_F(StateEditor, NumberEditsRefuseLettersWithABeep)
{
    OpenOvercurrent();
    QLineEdit* frequency = Find<QLineEdit>("IFreqEdit");
    // The frequency edit lives on the Extended page, so that page is shown first.
    ASSERT_TRUE(window->ShowPage(true));
    Focus(frequency);
    frequency->selectAll();
    // With the whole text selected and replaced, x and - are each refused with a beep, which
    // leaves 50.
    QTest::keyClicks(frequency, "5x0-");
    EXPECT_EQ(frequency->text(), "50");
    EXPECT_EQ(prompt.beeps, 2);
}

TEST_F(StateEditor, AnInitialFrequencyTooFarFromTheFinalOneTakesItAlong)
{
    TStateFRM& form = OpenOvercurrent();
    ASSERT_TRUE(form.ShowPage(true));
    QLineEdit* initial = Find<QLineEdit>("IFreqEdit");
    QLineEdit* final = Find<QLineEdit>("FFreqEdit");
    Focus(final);
    // Leaving the final edit commits 100 before the initial value is typed.
    final->setText("100");
    Focus(initial);
    EXPECT_DOUBLE_EQ(State(1).FinalFrequency(), 100.0);
    initial->setText("40");
    Focus(final);
    // With a final of 100 and an initial of 40, the final is set to 40 as well, and no prompt is
    // shown.
    EXPECT_TRUE(form.EditValid());
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_DOUBLE_EQ(State(1).InitialFrequency(), 40.0);
    EXPECT_DOUBLE_EQ(State(1).FinalFrequency(), 40.0);
    EXPECT_EQ(final->text(), "40.00");
    EXPECT_EQ(Find<QLineEdit>("StdFreqEdit1")->text(), "40.00");
}

TEST_F(StateEditor, TheStandardFrequencyShowsTheInitialFrequency)
{
    TStateFRM& form = OpenOvercurrent();
    // The arguments are the initial and final frequency, and 0 means success. The standard edit
    // shows the initial 50, not the final 60.
    ASSERT_EQ(State(2).SetFrequencies("50", "60"), 0);
    // The model was changed without an announcement, so the panels are redrawn by hand.
    form.RefreshPanels();
    EXPECT_EQ(Find<QLineEdit>("StdFreqEdit2")->text(), "50.00");
}

TEST_F(StateEditor, ExtendedOutputsAboveSixHaveNoStandardToggle)
{
    TStateFRM& form = OpenOvercurrent();
    ASSERT_TRUE(form.ShowPage(true));
    QLineEdit* out8 = Find<QLineEdit>("OcsEdit8");
    QLineEdit* out3 = Find<QLineEdit>("OcsEdit3");
    Focus(out8);
    // Space toggles output 8 from O to C. The model stores closed as 0 and open as 1.
    Key(Qt::Key_Space);
    EXPECT_EQ(out8->text(), "C");
    EXPECT_EQ(State(1).Output(8), 0);
    // All six standard toggles keep O, so output 8 has no toggle there.
    for (const char* name : {"OcsEdit11", "OcsEdit21", "OcsEdit31", "OcsEdit41", "OcsEdit51", "OcsEdit61"})
        EXPECT_EQ(Find<QLineEdit>(name)->text(), "O") << name;
    Focus(out3);
    // C closes output 3, and the standard toggle for output 3 follows.
    Key(Qt::Key_C);
    EXPECT_EQ(State(1).Output(3), 0);
    EXPECT_EQ(Find<QLineEdit>("OcsEdit31")->text(), "C");
    Key(Qt::Key_C);  // already closed: nothing changes
    EXPECT_EQ(State(1).Output(3), 0);
    Key(Qt::Key_O);
    EXPECT_EQ(State(1).Output(3), 1);
    EXPECT_EQ(Find<QLineEdit>("OcsEdit31")->text(), "O");
    Key(Qt::Key_X);
    // X is refused with a beep; the earlier O and C keys produced none.
    EXPECT_EQ(prompt.beeps, 1);
}

TEST_F(StateEditor, AnAnalogRowIsCommittedWhenTheCursorLeavesItAndMirrored)
{
    TStateFRM& form = OpenOvercurrent();
    ASSERT_TRUE(form.ShowPage(true));
    QTableWidget* grid = Find<QTableWidget>("ChValStrGrid");
    TypeIntoCell(grid, 0, 1, "5.5");
    // Moving the cursor off the row commits the row.
    Key(Qt::Key_Down);
    EXPECT_TRUE(form.EditValid());
    EXPECT_DOUBLE_EQ(State(1).Channel(1)->Magnitude, 5.5);
    EXPECT_EQ(Cell(grid, 0, 1), "5.50");
    EXPECT_EQ(Cell(Find<QTableWidget>("StdAnalogGrid1"), 0, 1), "5.50");
}

TEST_F(StateEditor, ARefusedMagnitudeKeepsTheCursorAndTheModelsValue)
{
    TStateFRM& form = OpenOvercurrent();
    QTableWidget* grid = Find<QTableWidget>("StdAnalogGrid1");
    TypeIntoCell(grid, 0, 1, "1000");  // IA: 20 A scale, at most 70.71 A
    Key(Qt::Key_Down);
    EXPECT_FALSE(form.EditValid());
    EXPECT_EQ(prompt.Last(), Message(msg::Err16));
    // The cursor stays on row 0, the typed text stays, and the model keeps 1.0 at phase 0.
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(Cell(grid, 0, 1), "1000");
    ASSERT_NE(State(1).Channel(1), nullptr);
    EXPECT_DOUBLE_EQ(State(1).Channel(1)->Magnitude, 1.0);
    EXPECT_DOUBLE_EQ(State(1).Channel(1)->Phase, 0.0);
}

TEST_F(StateEditor, AnalogCellsRefuseLetters)
{
    OpenOvercurrent();
    QTableWidget* grid = Find<QTableWidget>("StdAnalogGrid1");
    // Letters are refused in a phase cell as well, and the cell keeps its value.
    TypeIntoCell(grid, 1, 2, "x");
    EXPECT_EQ(prompt.beeps, 1);
    EXPECT_EQ(Cell(grid, 1, 2), "-120.00");
}

TEST_F(StateEditor, InputKeysSetFunctionAndTerminateFlag)
{
    TStateFRM& form = OpenOvercurrent();
    QTableWidget* grid = Find<QTableWidget>("StdInputGrid1");
    Focus(grid);
    grid->setCurrentCell(0, 1);
    // On the function column, O sets "O -> C".
    Key(Qt::Key_O);
    EXPECT_EQ(Cell(grid, 0, 1), "O -> C");
    Key(Qt::Key_Tab);
    EXPECT_EQ(grid->currentColumn(), 2);
    // Two Tabs reach the terminate column, column 3 of the standard grid.
    Key(Qt::Key_Tab);
    Key(Qt::Key_O);  // not allowed with O -> C
    EXPECT_EQ(prompt.beeps, 1);
    Key(Qt::Key_C);
    EXPECT_EQ(Cell(grid, 0, 3), "C");
    Focus(Find<QPlainTextEdit>("StdStateDescMemo1"));
    EXPECT_TRUE(form.EditValid());
    ASSERT_NE(State(1).Input(1), nullptr);
    EXPECT_EQ(State(1).Input(1)->Function, InputOpenToClose);
    EXPECT_EQ(State(1).Input(1)->Terminate, TerminateOnClose);
    QTableWidget* extended = Find<QTableWidget>("InputStrGrid");
    EXPECT_EQ(Cell(extended, 0, 1), "O -> C");
    // On the Extended grid the terminate flag sits one column further right, in column 4.
    EXPECT_EQ(Cell(extended, 0, 4), "C");
}

TEST_F(StateEditor, ARefusedDelayNamesTheDelay)
{
    TStateFRM& form = OpenOvercurrent();
    QTableWidget* grid = Find<QTableWidget>("StdInputGrid1");
    TypeIntoCell(grid, 0, 2, "256");
    // The first leave refuses the delay, and the later focus change shows no second prompt.
    Key(Qt::Key_Up);
    Focus(Find<QPlainTextEdit>("StdStateDescMemo1"));
    EXPECT_FALSE(form.EditValid());
    EXPECT_EQ(prompt.Last(), Message(msg::Err21));
    EXPECT_EQ(prompt.shown.size(), 1u);
}

TEST_F(StateEditor, NextStateEntriesAreStoredAndBadOnesDroppedSilently)
{
    TStateFRM& form = OpenOvercurrent();
    ASSERT_TRUE(form.ShowPage(true));
    QTableWidget* grid = Find<QTableWidget>("SSelStrGrid");
    // The current entry for pattern 3 is saved, so the silent drop can be checked against it.
    const int thirdBefore = State(1).NextStateOf(3);
    // Row 1 holds pattern 2, so row index and pattern number differ by one.
    TypeIntoCell(grid, 1, 3, "1");
    Key(Qt::Key_Down);
    EXPECT_EQ(State(1).NextStateOf(2), 1);
    // The value 300 is dropped without a prompt, the state keeps its earlier entry, and EditValid
    // stays true.
    TypeIntoCell(grid, 2, 3, "300");
    Focus(Find<QLineEdit>("MTTimeEdit"));
    EXPECT_TRUE(form.EditValid());
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(State(1).NextStateOf(3), thirdBefore);
    // The dropped text does not stay on screen: the cell shows the entry the state holds.
    EXPECT_EQ(Cell(grid, 2, 3), QString::number(thirdBefore));
    form.RefreshPanels();
    EXPECT_EQ(Cell(grid, 2, 3), QString::number(thirdBefore));
}

TEST_F(StateEditor, DescriptionsAreMirrored)
{
    TStateFRM& form = OpenOvercurrent();
    QPlainTextEdit* memo = Find<QPlainTextEdit>("StdStateDescMemo1");
    Focus(memo);
    // The line break turns into a single space in the state name.
    memo->setPlainText("Prefault\nbalanced");
    Focus(Find<QLineEdit>("StdTimeEdit1"));
    EXPECT_EQ(State(1).Name(), "Prefault balanced");
    EXPECT_EQ(Find<QPlainTextEdit>("StateDescMemo")->toPlainText(), "Prefault balanced");
    EXPECT_TRUE(form.EditValid());
}

TEST_F(StateEditor, ClickingAnotherPanelsControlMakesItsStateCurrent)
{
    TStateFRM& form = OpenOvercurrent();
    // Focusing a control in panel 2 selects that panel and makes state 2 current.
    Focus(Find<QLineEdit>("StdTimeEdit2"));
    EXPECT_EQ(form.SelectedPanel(), 2);
    EXPECT_EQ(form.CurrentStateNumber(), 2);
    EXPECT_EQ(Find<QLabel>("stateNolbl")->text(), "2");
}

TEST_F(StateEditor, ComtradeChannelsTurnIntoPhasorsWhenAMagnitudeIsTyped)
{
    // The sample names its COMTRADE records relative to the program folder.
    QDir::setCurrent(KOV_PROGRAM_DIR);
    TStateFRM& form = Open();
    form.OpenTestFile(Sample("comtrade_fault.rta"));
    form.GoToState(2);  // the fault state plays the record
    ASSERT_TRUE(form.ShowPage(true));
    QTableWidget* grid = Find<QTableWidget>("ChValStrGrid");
    int row = -1;
    // The first twelve rows are searched for a magnitude cell showing COMTRADE.
    for (int r = 0; r < 12 && row < 0; ++r)
        if (Cell(grid, r, 1) == "COMTRADE")
            row = r;
    ASSERT_GE(row, 0) << "the sample has a COMTRADE channel";
    // Typing a magnitude turns the channel into a phasor at once, before any commit. The phase and
    // frequency cells then show 0.0.
    TypeIntoCell(grid, row, 1, "2");
    // Grid rows count from 0 and channels from 1.
    ASSERT_NE(State(2).Channel(row + 1), nullptr);
    EXPECT_EQ(State(2).Channel(row + 1)->Kind, ChannelKind::Phasor);
    EXPECT_EQ(Cell(grid, row, 2), "0.0");
    EXPECT_EQ(Cell(grid, row, 3), "0.0");
    // Moving down commits the magnitude of 2.
    Key(Qt::Key_Down);
    EXPECT_TRUE(form.EditValid()) << prompt.Last().toStdString();
    EXPECT_DOUBLE_EQ(State(2).Channel(row + 1)->Magnitude, 2.0);
}

TEST_F(StateEditor, StandardGridsShowTheFirstSevenLabelledChannels)
{
    // Find a relay of the delivered database with more than seven channels.
    std::vector<std::string> names;
    CurrentUut->RelayNames(names);
    std::string wide;
    for (const std::string& name : names) {
        // A test is built for each relay, and its channels 1 to 12 are counted by non-empty label.
        RTA_Test probe(name);
        int labelled = 0;
        for (int i = 1; i <= 12; ++i)
            labelled += probe.ChannelLabel(i).empty() ? 0 : 1;
        if (labelled > 7) {
            wide = name;
            break;
        }
    }
    ASSERT_FALSE(wide.empty());
    TStateFRM& form = Open();
    form.StartNewTest(QString::fromStdString(wide));
    QTableWidget* standard = Find<QTableWidget>("StdAnalogGrid1");
    int shown = 0;
    // The standard grid lists the labelled channels in channel order, skipping unlabelled ones, up
    // to seven rows.
    for (int i = 1; i <= 12 && shown < 7; ++i) {
        const QString label = QString::fromStdString(form.Test()->ChannelLabel(i));
        if (!label.isEmpty()) {
            EXPECT_EQ(Cell(standard, shown++, 0), label);
        }
    }
    EXPECT_EQ(shown, 7);
    EXPECT_EQ(standard->rowCount(), 7);
}

TEST_F(StateEditor, TheUnitPopupSetsTheTextAndLeavingCommitsIt)
{
    TStateFRM& form = OpenOvercurrent();
    ASSERT_TRUE(form.ShowPage(true));
    QLineEdit* unit = Find<QLineEdit>("MTUnitEdit");
    // The preset choice answers the popup in place of the user.
    prompt.popupChoices = {"MIN"};
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), unit->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(unit, &click);
    QCoreApplication::processEvents();
    // The popup offers the four units in this order.
    EXPECT_EQ(prompt.lastPopupCaptions, QStringList({"CYC", "MIN", "MSEC", "SEC"}));
    EXPECT_EQ(unit->text(), "MIN");
    EXPECT_EQ(form.PopupChoice(), "MIN");
    // Choosing from the popup keeps focus on the edit. The unit is committed only when focus
    // leaves.
    EXPECT_EQ(QApplication::focusWidget(), unit);
    Focus(Find<QLineEdit>("MTTimeEdit"));
    EXPECT_EQ(State(1).MaxTime().Unit, "MIN");
    EXPECT_EQ(Find<QLineEdit>("StdMTUnitEdit1")->text(), "MIN");

    // Dismissed: the text stays.
    QCoreApplication::sendEvent(unit, &click);
    EXPECT_EQ(unit->text(), "MIN");
}

TEST_F(StateEditor, ChannelCellsAreFoundByLabel)
{
    TStateFRM& form = OpenOvercurrent();
    // The result is a channel number starting at 1, and -1 when no label matches.
    EXPECT_EQ(form.FindChannelByLabel("IB"), 2);
    EXPECT_EQ(form.FindChannelByLabel("ib"), -1);  // labels compare exactly
    EXPECT_EQ(form.FindChannelByLabel(""), -1);
    // The result is a standard-grid row starting at 0. Channel 4 is row 3; channel 5 has no row,
    // so the result is -1.
    EXPECT_EQ(form.StandardRowOfChannel(4), 3);
    EXPECT_EQ(form.StandardRowOfChannel(5), -1);
    // In this COMTRADE row, the fourth argument shows in column 2 and column 3 stays empty.
    form.SetChannelCells(2, "COMTRADE", "", "fault1000");
    QTableWidget* extended = Find<QTableWidget>("ChValStrGrid");
    EXPECT_EQ(Cell(extended, 1, 1), "COMTRADE");
    EXPECT_EQ(Cell(extended, 1, 2), "fault1000");
    EXPECT_EQ(Cell(extended, 1, 3), "");
    QTableWidget* standard = Find<QTableWidget>("StdAnalogGrid1");
    EXPECT_EQ(Cell(standard, 1, 1), "COMTRADE");
    EXPECT_EQ(Cell(standard, 1, 2), "fault1000");
    // The phase of a COMTRADE row is not typed into.
    EXPECT_FALSE(standard->item(1, 2)->flags() & Qt::ItemIsEditable);
}

}  // namespace
}  // namespace kov::uitest
