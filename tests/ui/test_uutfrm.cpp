// The relay database editor driven as a user drives it: keys into the channel grid, the buttons,
// the file switch; what reaches the database file is read back from disk.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextBrowser>

#include "DialogTestSupport.h"
#include "model/Messages.h"
#include "ui/help/HelpViewer.h"
#include "ui/relay/TUutfrm.h"

namespace kov {
namespace {

using testing::DialogTest;
using testing::Lines;
using testing::TypeBlock;
using Answer = Prompt::Answer;

// Type 2 is shared by five relays, type 3 by one; OTHER has no configuration.
std::string SharedDatabase()
{
    // Relay lines have the form "name ,type". Type 1 belongs to R10 and F67; type 2 to F51, M46,
    // F50, T87 and V59; type 3 to D21 alone. OTHER has type 0 and no block. Each TypeBlock lists
    // channels as label,scale,unit, so D21's channel 2 is VA, 120.00, KV.
    return Lines({"; 5 A relays", "UUT", "R10 ,1", "F51 ,2", "F67 ,1", "D21 ,3", "M46 ,2", "F50 ,2", "T87 ,2",
                  "V59 ,2", "OTHER ,0", "TYPE"}) +
           TypeBlock(1, {"IA,20.00,A", "IB,20.00,A", "IC,20.00,A", "VA,30.00,V"}) +
           TypeBlock(2, {"IA,100.00,A", "IB,100.00,A", "IC,100.00,A"}) +
           TypeBlock(3, {"IA,20.00,A", "VA,120.00,KV"}) + Lines({"END"});
}

// A second database with one relay on type 1, whose channel 1 is scaled 4.00 A. Tests write it as
// the 1 A file.
std::string OneAmpDatabase()
{
    return Lines({"UUT", "X1 ONE AMP ,1", "TYPE"}) + TypeBlock(1, {"IA,4.00,A"}) + Lines({"END"});
}

// Every test starts with SharedDatabase loaded as the current database and opens the editor
// through Open.
class UutfrmTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        LoadDatabase(SharedDatabase());
    }

    std::unique_ptr<TUutfrm> Open()
    {
        auto form = std::make_unique<TUutfrm>();
        Activate(*form);
        return form;
    }

    // Returns the combo box texts in list order, so a whole relay list can be compared at once.
    static QStringList Items(const QComboBox* box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }

    // Channels are 1-based and map to row channel - 1. The text is set on the item directly, so no
    // key handling runs and filters such as the unit keys are bypassed.
    static void SetCell(TUutfrm& form, int channel, int column, const QString& text)
    {
        form.CfgStrGrid->item(channel - 1, column)->setText(text);
    }

    // Makes a cell current and presses a key there, as typed into the grid.
    static void KeyAt(TUutfrm& form, int channel, int column, char key)
    {
        // Unlike SetCell, the key goes through the grid's own key handling at that cell.
        form.CfgStrGrid->setCurrentCell(channel - 1, column);
        QTest::keyClick(form.CfgStrGrid, key);
    }

    static void KeyAt(TUutfrm& form, int channel, int column, Qt::Key key)
    {
        form.CfgStrGrid->setCurrentCell(channel - 1, column);
        QTest::keyClick(form.CfgStrGrid, key);
    }

    // Closes the database as the program does at its end, so that it reaches its file.
    std::string SavedDatabase()
    {
        // Close is expected to return 0 and write the file. The database is dropped afterwards, so
        // a test calls this last or loads a new database.
        EXPECT_EQ(CurrentUut->Close(), 0);
        CurrentUut.reset();
        return ReadFile(QString::fromLatin1(kUut5AmpFile));
    }
};

// D21 sorts first, so its type 3 channels show: channel 1 IA, channel 2 VA at 120.00 KV. Row 12 is
// numbered 12. In Browse mode the grid, OK, Apply and the options are off, Close is shown instead
// of Cancel, and the 5 A file is marked.
TEST_F(UutfrmTest, OpensInBrowseModeOnTheFirstRelayOfTheSortedList)
{
    auto form = Open();
    EXPECT_EQ(form->windowTitle(), "UUT Database");
    EXPECT_EQ(Items(form->RelayNameCmb),
              QStringList({"D21", "F50", "F51", "F67", "M46", "R10", "T87", "V59"}));  // OTHER is hidden
    EXPECT_EQ(form->CellText(1, TUutfrm::LabelColumn), "IA");
    EXPECT_EQ(form->CellText(2, TUutfrm::ScaleColumn), "120.00");
    EXPECT_EQ(form->CellText(2, TUutfrm::UnitColumn), "KV");
    EXPECT_EQ(form->CellText(12, TUutfrm::NumberColumn), "12");
    EXPECT_FALSE(form->CfgStrGrid->isEnabled());
    EXPECT_FALSE(form->OKBtn->isEnabled());
    EXPECT_TRUE(form->btnCancel->isHidden());
    EXPECT_FALSE(form->btnClose->isHidden());
    EXPECT_FALSE(form->btnApply->isEnabled());
    EXPECT_FALSE(form->OptionsPanel->isEnabled());
    EXPECT_TRUE(form->rad5amp->isChecked());
    EXPECT_FALSE(form->rad1amp->isChecked());

    // R10 is type 1, so channel 4 becomes VA with unit V.
    form->RelayNameCmb->setCurrentText("R10");
    EXPECT_EQ(form->CellText(4, TUutfrm::LabelColumn), "VA");
    EXPECT_EQ(form->CellText(4, TUutfrm::UnitColumn), "V");
}

// Tests the unit key function alone, case by case. Space steps A, KA, V, KV, X and back to A. K
// gives KV from KA and KA from the other tested units. A gives KA from A and A from KV. V gives KV
// from V and V from KA. A unit outside the cycle, such as MV, is kept. Tab is accepted without
// change. Other letters, digits and backspace are refused, and their text is not checked.
TEST(UutUnitKey, KeysStepTheUnitCell)
{
    struct Case {
        const char* current;
        char key;
        bool accepted;
        const char* result;
    };
    const Case cases[] = {
        {"A", 'K', true, "KA"},  {"KA", 'K', true, "KV"}, {"KV", 'K', true, "KA"}, {"X", 'K', true, "KA"},
        {"A", ' ', true, "KA"},  {"KA", ' ', true, "V"},  {"V", ' ', true, "KV"},  {"KV", ' ', true, "X"},
        {"X", ' ', true, "A"},   {"MV", ' ', true, "MV"}, {"A", 'A', true, "KA"},  {"KV", 'A', true, "A"},
        {"V", 'V', true, "KV"},  {"KA", 'V', true, "V"},  {"A", '\t', true, "A"},  {"A", 'B', false, ""},
        {"A", '1', false, ""},   {"A", '\b', false, ""},
    };
    for (const Case& c : cases) {
        const UnitKeyOutcome outcome = UutUnitKey(QLatin1Char(c.key), QString::fromLatin1(c.current));
        EXPECT_EQ(outcome.accepted, c.accepted) << c.current << " + '" << c.key << "'";
        if (c.accepted) {
            EXPECT_EQ(outcome.text, QString::fromLatin1(c.result)) << c.current << " + '" << c.key << "'";
        }
    }
}

TEST_F(UutfrmTest, UnitCellFollowsItsKeysAndAnXUnitFailsWhenLeft)
{
    auto form = Open();
    form->NewBtnClick();
    SetCell(*form, 1, TUutfrm::LabelColumn, "IA");
    EXPECT_EQ(form->CellText(1, TUutfrm::UnitColumn), "A");

    // Through the grid, lower-case keys act like upper-case ones: from A, k gives KA, k gives KV,
    // space gives X, space gives A, and v gives V.
    const std::pair<char, const char*> steps[] = {{'k', "KA"}, {'k', "KV"}, {' ', "X"}, {' ', "A"}, {'v', "V"}};
    for (const auto& [key, unit] : steps) {
        KeyAt(*form, 1, TUutfrm::UnitColumn, key);
        EXPECT_EQ(form->CellText(1, TUutfrm::UnitColumn), unit) << "after '" << key << "'";
    }
    EXPECT_EQ(prompt_.beeps, 0);
    // A refused key beeps and leaves the cell as it was.
    KeyAt(*form, 1, TUutfrm::UnitColumn, 'q');
    EXPECT_EQ(prompt_.beeps, 1);
    EXPECT_EQ(form->CellText(1, TUutfrm::UnitColumn), "V");

    // Back to X, then leave the cell: the labelled row refuses it.
    for (char key : {' ', ' '})
        KeyAt(*form, 1, TUutfrm::UnitColumn, key);
    // Two spaces from V give KV, then X.
    ASSERT_EQ(form->CellText(1, TUutfrm::UnitColumn), "X");
    // Leaving a labelled row with unit X shows Err58 and keeps the cursor on that cell: row 0,
    // unit column.
    QTest::keyClick(form->CfgStrGrid, Qt::Key_Down);
    EXPECT_EQ(prompt_.Last().toStdString(), LoadMessage(msg::Err58));
    EXPECT_EQ(form->CfgStrGrid->currentRow(), 0);
    EXPECT_EQ(form->CfgStrGrid->currentColumn(), TUutfrm::UnitColumn);

    // An unlabelled row may keep X.
    prompt_.Clear();
    // Row 2 has no label, so X passes and Down reaches row index 2.
    SetCell(*form, 2, TUutfrm::UnitColumn, "X");
    form->CfgStrGrid->setCurrentCell(1, TUutfrm::UnitColumn);
    QTest::keyClick(form->CfgStrGrid, Qt::Key_Down);
    EXPECT_TRUE(prompt_.shown.empty());
    EXPECT_EQ(form->CfgStrGrid->currentRow(), 2);
}

// A letter in the scale cell beeps and the default 1.0 stays. The value 0.5, committed with
// Return, is refused with Err57.
TEST_F(UutfrmTest, ScaleFactorCellsTakeDigitsAndPointOnly)
{
    auto form = Open();
    form->NewBtnClick();
    SetCell(*form, 1, TUutfrm::LabelColumn, "IA");
    KeyAt(*form, 1, TUutfrm::ScaleColumn, 'x');
    EXPECT_EQ(prompt_.beeps, 1);
    EXPECT_EQ(form->CellText(1, TUutfrm::ScaleColumn), "1.0");

    SetCell(*form, 1, TUutfrm::ScaleColumn, "0.5");
    form->CfgStrGrid->setCurrentCell(0, TUutfrm::ScaleColumn);
    QTest::keyClick(form->CfgStrGrid, Qt::Key_Return);
    EXPECT_EQ(prompt_.Last().toStdString(), LoadMessage(msg::Err57));
}

// The first key opens the editor with that key as its text. The comma beeps and is dropped,
// leaving "ian" as typed. Return commits the cell without pressing OK, so the mode stays New and
// the focus returns to the grid.
TEST_F(UutfrmTest, EnterStoresATypedLabelAndPressesNoButton)
{
    auto form = Open();
    form->NewBtnClick();
    form->CfgStrGrid->setFocus();
    form->CfgStrGrid->setCurrentCell(0, TUutfrm::LabelColumn);
    QTest::keyClick(form->CfgStrGrid, 'i');  // the first key opens the cell editor
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "a,n");  // no comma in a label
    EXPECT_EQ(prompt_.beeps, 1);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(form->CellText(1, TUutfrm::LabelColumn), "ian");
    EXPECT_EQ(form->CurrentMode(), TUutfrm::Mode::New);
    EXPECT_TRUE(prompt_.shown.empty());
    EXPECT_TRUE(form->CfgStrGrid->hasFocus());
}

// "Ia" and " iA " differ only in case and surrounding spaces, yet count as duplicates. Moving down
// is refused with Err79 formatted with 1, and the cursor stays on row index 1.
TEST_F(UutfrmTest, LabelsThatDifferOnlyInCaseAreDuplicatesEmptyOnesAreNot)
{
    auto form = Open();
    form->NewBtnClick();
    SetCell(*form, 1, TUutfrm::LabelColumn, "Ia");
    SetCell(*form, 2, TUutfrm::LabelColumn, " iA ");
    form->CfgStrGrid->setCurrentCell(1, TUutfrm::LabelColumn);
    QTest::keyClick(form->CfgStrGrid, Qt::Key_Down);
    EXPECT_EQ(prompt_.Last().toStdString(), FormatMessage(msg::Err79, {1LL}));
    EXPECT_EQ(prompt_.beeps, 1);
    EXPECT_EQ(form->CfgStrGrid->currentRow(), 1);

    // Leaving the grid for another control is refused the same way; the focus stays in the grid.
    prompt_.Clear();
    form->CfgStrGrid->setFocus();
    form->NewBtn->setEnabled(true);
    form->HelpBtn->setFocus();
    EXPECT_EQ(prompt_.Last().toStdString(), FormatMessage(msg::Err79, {1LL}));
    EXPECT_TRUE(form->CfgStrGrid->hasFocus());

    // Empty labels are never duplicates of each other.
    prompt_.Clear();
    // With row 2 now IB, rows 3 and 4 are both empty, and Down from row index 3 passes.
    SetCell(*form, 2, TUutfrm::LabelColumn, "IB");
    form->CfgStrGrid->setCurrentCell(3, TUutfrm::LabelColumn);
    QTest::keyClick(form->CfgStrGrid, Qt::Key_Down);
    EXPECT_TRUE(prompt_.shown.empty());
    EXPECT_EQ(form->CfgStrGrid->currentRow(), 4);
}

// New mode swaps the name combo for an edit box and enables OK. An empty name gives Err75. A name
// is trimmed and matched without regard to case, also against the hidden OTHER, giving Err76 with
// the trimmed text. The count of 9 includes OTHER.
TEST_F(UutfrmTest, NewRelayNeedsANameTheDatabaseDoesNotHoldInAnyCase)
{
    auto form = Open();
    form->NewBtnClick();
    EXPECT_TRUE(form->RelayNameCmb->isHidden());
    EXPECT_FALSE(form->RelayNameEdit->isHidden());
    EXPECT_TRUE(form->OKBtn->isEnabled());
    EXPECT_FALSE(form->NewBtn->isEnabled());

    form->OKBtnClick();
    EXPECT_EQ(prompt_.Last().toStdString(), LoadMessage(msg::Err75));
    form->RelayNameEdit->setText("  r10 ");
    form->OKBtnClick();
    EXPECT_EQ(prompt_.Last().toStdString(), FormatMessage(msg::Err76, {std::string("r10")}));
    form->RelayNameEdit->setText("other");
    form->OKBtnClick();
    EXPECT_EQ(prompt_.Last().toStdString(), FormatMessage(msg::Err76, {std::string("other")}));
    EXPECT_EQ(CurrentUut->RelayCount(), 9);
    EXPECT_EQ(form->CurrentMode(), TUutfrm::Mode::New);

    // A comma would break the database line: the name box does not take one.
    form->RelayNameEdit->clear();
    QTest::keyClicks(form->RelayNameEdit, "A,B");
    EXPECT_EQ(form->RelayNameEdit->text(), "AB");
}

// The new relay gets type 4, one above the highest type, 3. Scales are written with two decimals,
// so 12.5 becomes 12.50 and 200 becomes 200.00. The first unlabelled row is written as ",0.00,X".
TEST_F(UutfrmTest, NewRelayWithItsOwnChannelsGetsTheNextTypeNumber)
{
    auto form = Open();
    form->NewBtnClick();
    EXPECT_EQ(form->CellText(1, TUutfrm::ScaleColumn), "1.0");  // the defaults
    EXPECT_EQ(form->CellText(1, TUutfrm::UnitColumn), "A");
    form->RelayNameEdit->setText("G40 LOSS OF FIELD");
    SetCell(*form, 1, TUutfrm::LabelColumn, "IA");
    SetCell(*form, 1, TUutfrm::ScaleColumn, "12.5");
    SetCell(*form, 2, TUutfrm::LabelColumn, "VAB");
    SetCell(*form, 2, TUutfrm::ScaleColumn, "200");
    SetCell(*form, 2, TUutfrm::UnitColumn, "KV");
    form->OKBtnClick();
    EXPECT_TRUE(prompt_.shown.empty()) << prompt_.Last().toStdString();
    EXPECT_EQ(form->CurrentMode(), TUutfrm::Mode::Browse);
    EXPECT_EQ(form->RelayNameCmb->currentText(), "G40 LOSS OF FIELD");
    EXPECT_FALSE(form->CfgStrGrid->isEnabled());

    const std::string file = SavedDatabase();
    EXPECT_NE(file.find("\r\nG40 LOSS OF FIELD ,4\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\r\n4\r\nIA,12.50,A\r\nVAB,200.00,KV\r\n,0.00,X\r\n"), std::string::npos) << file;
}

// With Use existing, the type combo opens on D21 and the grid only shows the chosen type's
// channels. The two options clear each other. Choosing F67 adds the relay on type 1 with no new
// type, so the highest type stays 3 and no type 4 block is written. The new relay line comes
// directly before TYPE.
TEST_F(UutfrmTest, NewRelaySharingAConfigurationWritesNoChannelsOfItsOwn)
{
    auto form = Open();
    form->NewBtnClick();
    ASSERT_TRUE(form->ExistChk->isEnabled());
    form->RelayNameEdit->setText("D21B");
    form->ExistChk->click();
    EXPECT_TRUE(form->RelayTypeCmb->isEnabled());
    EXPECT_EQ(form->RelayTypeCmb->currentText(), "D21");
    EXPECT_FALSE(form->CfgStrGrid->isEnabled());  // shared channels are shown, not edited
    EXPECT_EQ(form->CellText(2, TUutfrm::UnitColumn), "KV");

    form->StartChk->click();  // the other option clears this one
    EXPECT_FALSE(form->ExistChk->isChecked());
    EXPECT_TRUE(form->CfgStrGrid->isEnabled());
    form->ExistChk->click();
    EXPECT_FALSE(form->StartChk->isChecked());
    form->RelayTypeCmb->setCurrentText("F67");
    EXPECT_EQ(form->CellText(4, TUutfrm::LabelColumn), "VA");
    form->OKBtnClick();
    EXPECT_TRUE(prompt_.shown.empty()) << prompt_.Last().toStdString();
    EXPECT_EQ(CurrentUut->HighestType(), 3);

    const std::string file = SavedDatabase();
    EXPECT_NE(file.find("\r\nD21B ,1\r\nTYPE\r\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("\r\n4\r\n"), std::string::npos) << file;
}

TEST_F(UutfrmTest, StartingPointCopiesAConfigurationIntoANewType)
{
    auto form = Open();
    form->NewBtnClick();
    form->RelayNameEdit->setText("D21X");
    form->StartChk->click();
    form->RelayTypeCmb->setCurrentText("D21");
    EXPECT_EQ(form->CellText(2, TUutfrm::ScaleColumn), "120.00");
    SetCell(*form, 2, TUutfrm::ScaleColumn, "115");
    form->OKBtnClick();
    EXPECT_TRUE(prompt_.shown.empty()) << prompt_.Last().toStdString();

    // Neither option: the grid returns to the defaults.
    form->NewBtnClick();
    form->StartChk->click();
    form->StartChk->click();
    EXPECT_FALSE(form->RelayTypeCmb->isEnabled());
    EXPECT_EQ(form->CellText(1, TUutfrm::LabelColumn), "");
    EXPECT_EQ(form->CellText(1, TUutfrm::ScaleColumn), "1.0");
    form->btnCancelClick();

    const std::string file = SavedDatabase();
    EXPECT_NE(file.find("\r\nD21X ,4\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\r\n3\r\nIA,20.00,A\r\nVA,120.00,KV\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\r\n4\r\nIA,20.00,A\r\nVA,115.00,KV\r\n"), std::string::npos) << file;
}

// With one relay in the database, New leaves both options off and the grid open for the relay's
// own channels.
TEST_F(UutfrmTest, ADatabaseWithOneRelayOffersNoNewRelayOptions)
{
    CurrentUut.reset();
    LoadDatabase(Lines({"UUT", "ONLY ,1", "TYPE"}) + TypeBlock(1, {"IA,5.00,A"}) + Lines({"END"}));
    auto form = Open();
    form->NewBtnClick();
    EXPECT_FALSE(form->OptionsPanel->isEnabled());
    EXPECT_FALSE(form->ExistChk->isEnabled());
    EXPECT_FALSE(form->StartChk->isEnabled());
    EXPECT_TRUE(form->CfgStrGrid->isEnabled());
}

// F51 shares type 2 with four other relays. The question lists them after a leading line break,
// each padded to eight characters, three to a line with tabs between. Answering No keeps Browse
// mode.
TEST_F(UutfrmTest, UpdatingASharedConfigurationNamesTheOthersAndChangesThemAll)
{
    auto form = Open();
    form->RelayNameCmb->setCurrentText("F51");

    // No: nothing happens.
    prompt_.answers = {Answer::No};
    form->UpdateBtnClick();
    const std::string list = "\r\nF50     \tM46     \tT87     \r\nV59     \r\n\r\n";
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_EQ(prompt_.Last().toStdString(), FormatMessage(msg::AskSharedConfiguration, {list}));
    EXPECT_EQ(prompt_.shown[0].buttons, Prompt::Buttons::YesNo);
    EXPECT_EQ(form->CurrentMode(), TUutfrm::Mode::Browse);

    // Yes enters Update mode with the name fixed and the grid focused.
    prompt_.answers = {Answer::Yes};
    form->UpdateBtnClick();
    EXPECT_EQ(form->CurrentMode(), TUutfrm::Mode::Update);
    EXPECT_EQ(form->RelayNameEdit->text(), "F51");
    EXPECT_TRUE(form->RelayNameEdit->isReadOnly());
    EXPECT_FALSE(form->OptionsPanel->isEnabled());
    EXPECT_TRUE(form->CfgStrGrid->hasFocus());
    SetCell(*form, 4, TUutfrm::LabelColumn, "IN");
    SetCell(*form, 4, TUutfrm::ScaleColumn, "50");
    // An unused channel is kept with unit X, which a labelled channel may not keep.
    form->OKBtnClick();
    EXPECT_EQ(prompt_.Last().toStdString(), LoadMessage(msg::Err58));
    EXPECT_EQ(form->CfgStrGrid->currentRow(), 3);
    EXPECT_EQ(form->CfgStrGrid->currentColumn(), TUutfrm::UnitColumn);
    // On X, 'a' gives A, and OK then passes.
    QTest::keyClick(form->CfgStrGrid, 'a');
    form->OKBtnClick();
    EXPECT_EQ(form->CurrentMode(), TUutfrm::Mode::Browse);

    // The change to type 2 reaches all five relays on it. Channels is 0-based, so [3] is channel
    // 4.
    for (const char* relay : {"F51", "F50", "M46", "T87", "V59"}) {
        RelayConfiguration config;
        config.RelayName = relay;
        ASSERT_TRUE(CurrentUut->LookupChannels(config));
        EXPECT_EQ(config.Channels[3], (ChannelConfig{"IN", 50.0, "A"})) << relay;
    }
    const std::string file = SavedDatabase();
    EXPECT_NE(file.find("\r\n2\r\nIA,100.00,A\r\nIB,100.00,A\r\nIC,100.00,A\r\nIN,50.00,A\r\n,0.00,X\r\n"),
              std::string::npos)
        << file;
}

// D21 is alone on type 3, so Update asks nothing. Cancel restores the stored channels and leaves
// the database unmodified.
TEST_F(UutfrmTest, UpdatingARelayOfItsOwnAsksNothingAndCancelDropsTheEdit)
{
    auto form = Open();
    form->RelayNameCmb->setCurrentText("D21");
    form->UpdateBtnClick();
    EXPECT_TRUE(prompt_.shown.empty());
    SetCell(*form, 1, TUutfrm::LabelColumn, "CHANGED");
    form->btnCancelClick();
    EXPECT_EQ(form->CurrentMode(), TUutfrm::Mode::Browse);
    EXPECT_EQ(form->CellText(1, TUutfrm::LabelColumn), "IA");
    EXPECT_FALSE(CurrentUut->Modified());
}

// Cancel on the OkCancel question keeps all 8 relays. After D21 is deleted, F50 takes its place in
// the list and shows type 2's 100.00. Deleting the last item, V59, moves to T87 before it. Type 3
// lost its only relay, so its block is not written, while type 2 stays.
TEST_F(UutfrmTest, DeletingTheLastRelayOfATypeRemovesTheTypeFromTheFile)
{
    auto form = Open();
    form->RelayNameCmb->setCurrentText("D21");

    prompt_.answers = {Answer::Cancel};
    form->DeleteBtnClick();
    EXPECT_EQ(prompt_.Last().toStdString(), FormatMessage(msg::AskDeleteRelay, {std::string("D21")}));
    EXPECT_EQ(prompt_.shown.back().buttons, Prompt::Buttons::OkCancel);
    EXPECT_EQ(form->RelayNameCmb->count(), 8);

    prompt_.answers = {Answer::Ok};
    form->DeleteBtnClick();
    EXPECT_EQ(form->RelayNameCmb->count(), 7);
    EXPECT_EQ(form->RelayNameCmb->currentText(), "F50");  // the item now at the same place
    EXPECT_EQ(form->CellText(1, TUutfrm::ScaleColumn), "100.00");

    // The last item: the one before it is shown next.
    form->RelayNameCmb->setCurrentText("V59");
    prompt_.answers = {Answer::Ok};
    form->DeleteBtnClick();
    EXPECT_EQ(form->RelayNameCmb->currentText(), "T87");

    const std::string file = SavedDatabase();
    EXPECT_EQ(file.find("D21"), std::string::npos) << file;
    EXPECT_EQ(file.find("\r\n3\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\r\n2\r\nIA,100.00,A"), std::string::npos) << file;
}

// Deleting all eight listed relays leaves only the hidden OTHER, so Update and Delete are disabled
// while New stays enabled. A new relay refills the list, and the file read back holds it with one
// type block.
TEST_F(UutfrmTest, DeletingEveryRelayLeavesNothingToUpdateOrDelete)
{
    auto form = Open();
    while (form->RelayNameCmb->count() > 0) {
        prompt_.answers = {Answer::Ok};
        form->DeleteBtnClick();
    }
    EXPECT_FALSE(form->UpdateBtn->isEnabled());
    EXPECT_FALSE(form->DeleteBtn->isEnabled());
    EXPECT_TRUE(form->NewBtn->isEnabled());
    EXPECT_EQ(CurrentUut->RelayCount(), 1);  // OTHER stays, hidden from the list

    // The database can be filled again from nothing.
    form->NewBtnClick();
    form->RelayNameEdit->setText("FIRST");
    SetCell(*form, 1, TUutfrm::LabelColumn, "IA");
    form->OKBtnClick();
    EXPECT_EQ(form->RelayNameCmb->count(), 1);
    EXPECT_TRUE(form->UpdateBtn->isEnabled());

    const std::string file = SavedDatabase();
    // A fresh database object reads the written file, so the checks that follow are made against
    // what is on disk.
    CurrentUut = std::make_unique<RTA_UUT>(PathOf(QString::fromLatin1(kUut5AmpFile)).toStdString());
    EXPECT_TRUE(CurrentUut->HasRelay("FIRST"));
    EXPECT_EQ(CurrentUut->Types().size(), 1u);
}

// No 1 A file exists here. Marking 1 A enables Apply, and marking 5 A again disables it. Applying
// the missing file shows the error, re-marks 5 A, keeps the same database object and writes no
// setting.
TEST_F(UutfrmTest, ApplyingAMissingFileChangesNothing)
{
    RTA_UUT* before = CurrentUut.get();
    auto form = Open();
    form->rad1amp->click();
    EXPECT_TRUE(form->btnApply->isEnabled());
    form->rad5amp->click();
    EXPECT_FALSE(form->btnApply->isEnabled());
    form->rad1amp->click();
    form->btnApply->click();
    EXPECT_EQ(prompt_.Last(), "Error changing to new UUT database.\r\nNo change was made.");
    EXPECT_TRUE(form->rad5amp->isChecked());
    EXPECT_FALSE(form->btnApply->isEnabled());
    EXPECT_EQ(CurrentUut.get(), before);
    EXPECT_FALSE(SettingsStore().ValueExists("UUTinfo", "FileName"));
}

// Deleting D21 modifies the 5 A database before the switch. The last message is still the delete
// question, so the switch itself asked nothing. The setting stores the bare file name, and the old
// file's previous content is kept as zaviriz5.bak.
TEST_F(UutfrmTest, SwitchingFilesSavesTheOldDatabaseAndShowsTheNewOne)
{
    WriteFile(QString::fromLatin1(kUut1AmpFile), OneAmpDatabase());
    const std::string original = ReadFile(QString::fromLatin1(kUut5AmpFile));
    auto form = Open();
    form->RelayNameCmb->setCurrentText("D21");
    prompt_.answers = {Answer::Ok};
    form->DeleteBtnClick();

    form->rad1amp->click();
    form->btnApply->click();
    EXPECT_TRUE(prompt_.Last().startsWith("Delete")) << prompt_.Last().toStdString();
    EXPECT_EQ(QString::fromStdString(CurrentUut->FilePath()), PathOf(QString::fromLatin1(kUut1AmpFile)));
    EXPECT_EQ(SettingsStore().ReadString("UUTinfo", "FileName"), "didarev1.uut");
    EXPECT_EQ(Items(form->RelayNameCmb), QStringList({"X1 ONE AMP"}));
    EXPECT_EQ(form->CellText(1, TUutfrm::ScaleColumn), "4.00");
    EXPECT_FALSE(form->btnApply->isEnabled());
    // The 5 A database reached its file, the previous one became the backup.
    EXPECT_EQ(ReadFile(QString::fromLatin1(kUut5AmpFile)).find("D21"), std::string::npos);
    EXPECT_EQ(ReadFile(QStringLiteral("zaviriz5.bak")), original);

    // And back again.
    form->rad5amp->click();
    // Switching back to 5 A lists the 7 remaining relays, with F50 first.
    form->btnApply->click();
    EXPECT_EQ(SettingsStore().ReadString("UUTinfo", "FileName"), "zaviriz5.uut");
    EXPECT_EQ(form->RelayNameCmb->count(), 7);
    EXPECT_EQ(form->RelayNameCmb->currentText(), "F50");
    // The 1 A database was not changed, so it was not written.
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("didarev1.bak"))));
}

// Deleting the first relay modifies the 5 A database. Its save then fails and Err73 is shown, so
// its file keeps the original content, yet the 1 A database still becomes current.
TEST_F(UutfrmTest, AFailedSaveOfTheOldDatabaseKeepsItsFile)
{
    WriteFile(QString::fromLatin1(kUut1AmpFile), OneAmpDatabase());
    const std::string original = ReadFile(QString::fromLatin1(kUut5AmpFile));
    // The save writes "zaviriz5.tmp" first; a folder of that name makes that write fail.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("zaviriz5.tmp")));
    auto form = Open();
    prompt_.answers = {Answer::Ok};
    form->DeleteBtnClick();
    form->rad1amp->click();
    form->btnApply->click();
    EXPECT_EQ(prompt_.Last().toStdString(), LoadMessage(msg::Err73));
    EXPECT_EQ(ReadFile(QString::fromLatin1(kUut5AmpFile)), original);
    EXPECT_EQ(QString::fromStdString(CurrentUut->FilePath()), PathOf(QString::fromLatin1(kUut1AmpFile)));
}

// Three windows are opened in turn. On the first, No at close closes without switching or storing.
// On the second, Yes at close applies 1 A and stores it. The third window's marked file matches
// the stored one, so it closes without a question.
TEST_F(UutfrmTest, ClosingWithAnUnappliedFileChoiceAsks)
{
    WriteFile(QString::fromLatin1(kUut1AmpFile), OneAmpDatabase());
    RTA_UUT* before = CurrentUut.get();
    const QString question = "The UUT file selection has changed without being applied.\r\nApply the selected UUT file?";
    {
        auto form = Open();
        form->rad1amp->click();
        prompt_.answers = {Answer::No};
        form->btnClose->click();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(prompt_.Last(), question);
        EXPECT_EQ(CurrentUut.get(), before);
        EXPECT_FALSE(SettingsStore().ValueExists("UUTinfo", "FileName"));
    }
    {
        auto form = Open();
        EXPECT_TRUE(form->rad5amp->isChecked());
        form->rad1amp->click();
        prompt_.answers = {Answer::Yes};
        form->close();
        EXPECT_EQ(SettingsStore().ReadString("UUTinfo", "FileName"), "didarev1.uut");
        EXPECT_TRUE(CurrentUut->HasRelay("X1 ONE AMP"));
    }
    {
        // Nothing marked differently: no question.
        prompt_.Clear();
        auto form = Open();
        EXPECT_TRUE(form->rad1amp->isChecked());
        form->close();
        EXPECT_TRUE(prompt_.shown.empty());
    }
}

// A stored name that matches neither file marks no button, and closing then asks nothing.
TEST_F(UutfrmTest, AStoredFileNameOfNeitherDatabaseMarksNoButton)
{
    SettingsStore().WriteString("UUTinfo", "FileName", "custom.uut");
    auto form = Open();
    EXPECT_FALSE(form->rad5amp->isChecked());
    EXPECT_FALSE(form->rad1amp->isChecked());
    form->close();
    EXPECT_TRUE(prompt_.shown.empty());
}

// move places the frame's corner at (40, 50). Left and Top store the client corner from geometry,
// and -1 is the default for a missing value. On reopening the client corner is restored, so the
// frame lands at (40, 50) again.
TEST_F(UutfrmTest, PositionIsRememberedInItsSection)
{
    QPoint where;
    {
        auto form = Open();
        form->move(40, 50);
        where = form->geometry().topLeft();
        form->close();
    }
    const SettingsStore store;
    EXPECT_EQ(store.ReadInteger("Uutfrm", "Left", -1), where.x());
    EXPECT_EQ(store.ReadInteger("Uutfrm", "Top", -1), where.y());
    // Reopened exactly where it was left, frame and all.
    auto form = Open();
    EXPECT_EQ(form->geometry().topLeft(), where);
    EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(40, 50));
}

// The Help button shows the database editor's page from the qrc help resources. ShowTopic then
// switches the same viewer to the relay configuration topic.
TEST_F(UutfrmTest, HelpShowsTheEditorsPage)
{
    auto form = Open();
    form->HelpBtn->click();
    THelpFRM* help = ShowHelp(kHelpUutDatabase);
    EXPECT_EQ(help->Browser()->source().toString(), "qrc:/help/uut-database.html");
    EXPECT_TRUE(help->Browser()->toPlainText().contains("Use existing relay's configuration as starting point"));
    help->ShowTopic(kHelpRelayConfiguration);
    EXPECT_TRUE(help->Browser()->toPlainText().contains("Duplicated labels"));
    CloseHelp();
}

}  // namespace
}  // namespace kov
