// The COMTRADE channel dialog driven offscreen through the prompt interface: what it applies to the
// state on OK, the checks and messages of each step, the questions on Cancel, the keys it accepts,
// the record viewer, the import offer and the preview following the boxes.

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "DialogTestSupport.h"
#include "comtrade/ComtradeImport.h"
#include "model/RTA_Test.h"
#include "ui/comtrade/PlaybackPreviewWidget.h"
#include "ui/comtrade/TComCfgFRM.h"
#include "ui/comtrade/TComtradeFRM.h"

using namespace kov;
using namespace kov::testing;

namespace {

// Adds two things to the test prompt: a queue of names for the open dialog, and a record of the
// folder and filter that each file dialog was given, so tests can check where the dialog opened.
class FilePrompt : public ScriptedPrompt {
public:
    // Hands out one queued name per call. An empty queue gives an empty name, and tests use that
    // to look only at the folder offered.
    QString OpenFileName(QWidget*, const QString&, const QString& filter, const QString& directory) override
    {
        lastFilter = filter;
        lastDirectory = directory;
        if (files.empty())
            return {};
        const QString file = files.front();
        files.pop_front();
        return file;
    }
    // Returns saveAs on every call without using it up, and keeps the folder that the save dialog
    // was given.
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&, const QString& directory) override
    {
        lastDirectory = directory;
        return saveAs;
    }
    // The first item offered (what the dialog proposes), the label and the items kept.
    QString ChooseItem(QWidget*, const QString&, const QString& label, const QStringList& items) override
    {
        chooseLabel = label;
        chooseItems = items;
        // QStringList::value(0) gives an empty string when nothing is offered, so an empty list
        // never indexes out of range.
        return items.value(0);
    }
    QString chooseLabel;
    QStringList chooseItems;
    std::deque<QString> files;
    QString saveAs, lastFilter, lastDirectory;
};

// One call of the cell callback passed to ShowComtradeDialog: the channel number, then the
// magnitude, ramp and phase texts for that channel's grid cells.
struct CellsWritten {
    int channel;
    QString magnitude, ramp, phase;
};

// Each test gets a two-current, one-voltage relay with one state, three small records in dir_, and
// this fixture's prompt.
class ComtradeDialog : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Set after the base setup, so that every dialog these tests open answers from files_.
        SetPrompt(&files_);
        // Channel ranges matter to the numbers checked later: IA's 4.0 gives the 5 x 4 = 20 A
        // limit used by the least scale correction and the preview.
        RelayConfiguration config;
        config.RelayName = "KOV-R10";
        config.Channels[0] = {"IA", 4.0, "A"};
        config.Channels[1] = {"IB", 4.0, "A"};
        config.Channels[2] = {"", 0.0, "X"};  // not used: its button is disabled
        config.Channels[3] = {"VA", 30.0, "V"};
        test_.ApplyConfiguration(config);
        // Appends the state that Run and the checks open as state 1.
        test_.AppendCopy(RTA_State(config));
        // A 1 ms state time. Tests that need a loop warning or a longer preview set their own time
        // before Run.
        test_.State(1)->SetMaxTime({1.0, "MSEC"});
        // rec1000: 11 samples at 1000/s; IA peaks at 10 (a = 0.01, counts -1000..1000), IB offset 1.
        WriteRecord("rec1000", 1000, 11, "0.01,0.0,0,-1000,1000", "0.02,1.0,0,-500,400");
        // Same channels at 2000 samples per second, so choosing it after rec1000 raises the
        // differing-rate message ERR 84.
        WriteRecord("rec2000", 2000, 11, "0.01,0.0,0,-1000,1000", "0.02,1.0,0,-500,400");
        // IA's first scaling field is not a number, while IB stays sound. Test 744 relies on this
        // to see one channel refused and the other accepted.
        WriteRecord("badscale", 1000, 11, "one,0.0,0,-1000,1000", "0.02,1.0,0,-500,400");
    }

    // A 1991 ASCII record of two analog channels with the given "a,b,skew,min,max".
    void WriteRecord(const std::string& name, int rate, int samples, const std::string& first, const std::string& second)
    {
        WriteFile(QString::fromStdString(name + ".cfg"),
                  Lines({"STATION,RECORDER", "2,2A,0D", ("1,IA,A,,A," + first).c_str(), ("2,IB,B,,A," + second).c_str(),
                         "60", "1", (std::to_string(rate) + "," + std::to_string(samples)).c_str(),
                         "01/01/26,00:00:00.000000", "01/01/26,00:00:00.000000", "ASCII"}));
        // Builds one .dat row per sample: number, time in microseconds, IA raw count, IB raw
        // count.
        std::string dat;
        // The time is (n - 1) x 1000000 / rate. At 1000/s, sample 3 is "3,2000,1000,30". IA
        // alternates between +1000 and -1000 counts, so it reads +10 and -10 at a = 0.01. IB rises
        // by 10 counts per sample.
        for (int n = 1; n <= samples; ++n)
            dat += std::to_string(n) + "," + std::to_string((n - 1) * 1000000 / rate) + "," +
                   std::to_string(n % 2 ? 1000 : -1000) + "," + std::to_string(n * 10) + "\r\n";
        WriteFile(QString::fromStdString(name + ".dat"), dat);
    }

    // Records live in the fixture's folder, so their paths are those of PathOf.
    QString Record(const QString& name) const { return PathOf(name); }

    // Opens the dialog on state 1 at channel startChannel and hands it to check before it closes.
    void Run(int startChannel, const std::function<void(TComtradeFRM&)>& check)
    {
        SetComtradeDialogRunner([&](TComtradeFRM& form) {
            check(form);
            return 0;
        });
        ShowComtradeDialog(nullptr, test_, 1, startChannel, dir_.path().toStdString(),
                           [this](int channel, const QString& m, const QString& r, const QString& p) {
                               cells_.push_back({channel, m, r, p});
                           });
        // Cleared right away, because the runner holds a reference to check, which ends with this
        // call.
        SetComtradeDialogRunner({});
    }

    FilePrompt files_;
    RTA_Test test_;
    std::vector<CellsWritten> cells_;
};

TEST_F(ComtradeDialog, ChoosingARecordAndOkMakeTheChannelAPlaybackAndWriteItsCells)
{
    // Channel numbers start at 1 while the buttons start at 0: starting on channel 2 checks
    // ChRBtn[1].
    Run(2, [&](TComtradeFRM& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Define COMTRADE Channel---- State No. 1"));
        EXPECT_EQ(form.ChRBtn[0]->text(), QStringLiteral("IA"));
        // The third channel has an empty name and is disabled.
        EXPECT_FALSE(form.ChRBtn[2]->isEnabled());
        EXPECT_EQ(form.CurrentChannel(), 2);
        EXPECT_TRUE(form.ChRBtn[1]->isChecked());
        // The record channel list and Restore stay disabled until a record or a default exists.
        EXPECT_FALSE(form.ChNoCmb->isEnabled());  // no record yet
        EXPECT_FALSE(form.RestoreBtn->isEnabled());

        // Picking the .dat works like picking the .cfg. The edit shows the base name in capitals,
        // without the extension.
        files_.files = {Record("rec1000.dat")};
        form.FNameBtnClick();
        EXPECT_EQ(form.FNameEdit->text(), QStringLiteral("REC1000"));
        ASSERT_EQ(form.ChNoCmb->count(), 2);
        EXPECT_EQ(form.ChNoCmb->itemText(1), QStringLiteral("2 , IB , B, A"));
        // Least correction of IA: 10 / (5 x 4) = 0.5; the box proposes one more.
        EXPECT_EQ(form.ScaleCorrEdit->text(), QStringLiteral("1.5000"));
        form.ChNoCmb->setCurrentIndex(1);  // IB: max(0.02 x 400 + 1, -(0.02 x -500 + 1)) / 20 = 0.45
        EXPECT_EQ(form.ScaleCorrEdit->text(), QStringLiteral("1.4500"));
        // Start sample 3 lies inside the record's 11 samples, so OK accepts it.
        form.InitSampEdit->setText(QStringLiteral("3"));
        form.OKBtnClick();
        EXPECT_TRUE(form.OkPressed());
    });
    // A clean OK shows no message at all.
    EXPECT_TRUE(files_.shown.empty()) << files_.Last().toStdString();
    const ChannelSetting* setting = test_.State(1)->Channel(2);
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting->Kind, ChannelKind::Comtrade);
    // The stored name is the record's folder plus the capitalised base name, with no extension.
    EXPECT_EQ(setting->FileName, PathOf("REC1000").toStdString());
    EXPECT_EQ(setting->ComtradeChannel, 2);
    EXPECT_EQ(setting->StartSample, 3);
    // The typed 1.45 is stored, not the proposed 1.5.
    EXPECT_DOUBLE_EQ(setting->ScaleCorrection, 1.45);
    // The sample rate is taken from the chosen record's configuration.
    EXPECT_EQ(setting->SampleRate, 1000);
    ASSERT_EQ(cells_.size(), 1u);
    EXPECT_EQ(cells_[0].channel, 2);
    EXPECT_EQ(cells_[0].magnitude, QStringLiteral("COMTRADE"));
    // A playback channel leaves the ramp cell blank and puts the record's name in the phase cell.
    EXPECT_TRUE(cells_[0].ramp.isEmpty());
    EXPECT_EQ(cells_[0].phase, QStringLiteral("REC1000"));
    // The record's folder is remembered as the starting folder for the next open dialog.
    EXPECT_EQ(SettingsStore().ReadString(QStringLiteral("ComtradeFRM"), QStringLiteral("InitDir")), dir_.path());
}

TEST_F(ComtradeDialog, ChosenFilesAreCheckedWithTheirMessages)
{
    WriteFile("notes.txt", "x");
    // A valid configuration with no data file beside it.
    WriteFile("nodat.cfg", ReadFile("rec1000.cfg"));
    // Swaps the counts to "2,0D,2A". The dialog's strict read then finds them inconsistent, which
    // gives ERR 83 below.
    WriteFile("digital_first.cfg", Lines({"S,R", "2,0D,2A", "1,IA,A,,A,1,0,0,-5,5", "2,IB,B,,A,1,0,0,-5,5", "60", "1",
                                          "1000,11", "01/01/26,00:00:00.000000", "01/01/26,00:00:00.000000", "ASCII"}));
    WriteFile("digital_first.dat", ReadFile("rec1000.dat"));
    struct Row {
        const char* file;
        QString expected;
    };
    const Row rows[] = {
        {"notes.txt", QStringLiteral("ERR 82 - The selected file: %1 is not comtrade/configuration file.").arg(PathOf("notes.txt"))},
        {"nodat.cfg", QStringLiteral("ERR 81 - The associated comtrade/configuration file: %1 does not exist.").arg(PathOf("nodat.dat"))},
        // The dialog reads the counts strictly, although the playback would take the D field first.
        {"digital_first.cfg", QStringLiteral("ERR 83 - The configuration file: %1 is corrupt.").arg(PathOf("digital_first.cfg"))},
    };
    Run(1, [&](TComtradeFRM& form) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.file);
            // Cleared on every row, so each row's Texts holds only the message for its own file.
            files_.Clear();
            files_.files = {PathOf(QString::fromLatin1(row.file))};
            form.FNameBtnClick();
            EXPECT_EQ(files_.Texts(), QStringList{row.expected});
            // A refused file leaves the name box empty.
            EXPECT_TRUE(form.FNameEdit->text().isEmpty());
        }
        form.CancelBtn->click();
    });
    // Nothing was taken, so channel 1 keeps its phasor kind.
    EXPECT_EQ(test_.State(1)->Channel(1)->Kind, ChannelKind::Phasor);
}

TEST_F(ComtradeDialog, DifferentRatesWarnAndCancelLeavesTheChannelAsItWas)
{
    Run(1, [&](TComtradeFRM& form) {
        files_.files = {Record("rec1000.cfg")};
        form.FNameBtnClick();
        // Moves to channel 2 while channel 1 holds the 1000/s record. That record is the one the
        // next choice is compared with.
        form.ChRBtn[1]->click();
        EXPECT_EQ(form.CurrentChannel(), 2);
        files_.files = {Record("rec2000.cfg")};
        // Cancel on the rate warning refuses the record.
        files_.answers = {Prompt::Answer::Cancel};
        form.FNameBtnClick();
        EXPECT_EQ(files_.Last(), QStringLiteral("ERR 84 - This comtrade file: %1 uses different sample rates than other "
                                                "comtrade files in the test.")
                                     .arg(PathOf("REC2000")));
        EXPECT_TRUE(form.FNameEdit->text().isEmpty());
        files_.files = {Record("rec2000.cfg")};
        // Ok on the same warning takes the record despite its rate.
        files_.answers = {Prompt::Answer::Ok};
        form.FNameBtnClick();
        EXPECT_EQ(form.FNameEdit->text(), QStringLiteral("REC2000"));
        EXPECT_EQ(form.WorkingEntry(2).rate, 2000);
        // Answers Yes to the question Cancel asks about dropping the changes.
        files_.answers = {Prompt::Answer::Yes};
        form.CancelBtn->click();
    });
}

TEST_F(ComtradeDialog, LeavingAChannelChecksStartSampleStateTimeAndScale)
{
    // A 2 s state is longer than the 10 ms the record plays, so leaving the channel warns about
    // looping.
    test_.State(1)->SetMaxTime({2.0, "SEC"});
    Run(1, [&](TComtradeFRM& form) {
        files_.files = {Record("rec1000.cfg")};
        form.FNameBtnClick();
        files_.Clear();

        form.InitSampEdit->setText(QStringLiteral("12"));  // the record ends at 11
        // Leaving the channel runs the checks. A refusal keeps channel 1 selected and its button
        // checked.
        form.ChRBtn[1]->click();
        EXPECT_EQ(files_.Texts(), QStringList{QStringLiteral("ERR 60 - Invalid comtrade initial sample number")});
        EXPECT_EQ(form.CurrentChannel(), 1);
        EXPECT_TRUE(form.ChRBtn[0]->isChecked());

        // 11 samples from 1 play 10 ms; the 2 s state loops: said once per opening, in state units.
        files_.Clear();
        form.InitSampEdit->setText(QStringLiteral("1"));
        // Just under the least correction 10 / (5 x 4) = 0.5. The loop warning, with (11 - 1) /
        // 1000 = 0.01 s, comes before the refusal.
        form.ScaleCorrEdit->setText(QStringLiteral("0.4999"));
        form.ChRBtn[1]->click();
        ASSERT_EQ(files_.shown.size(), 2u);
        EXPECT_EQ(files_.shown[0].text, QStringLiteral("Warning: The state time is greater than comtrade test time (0.01) "
                                                       "\nand this will cause your comtrade test to loop."));
        EXPECT_EQ(files_.shown[1].text,
                  QStringLiteral("ERR 61 - Invalid comtrade scale correction factor. It should be greater than 0.50."));
        EXPECT_EQ(form.CurrentChannel(), 1);

        files_.Clear();
        form.ScaleCorrEdit->setText(QStringLiteral("0.5"));  // the least factor itself passes
        form.ChRBtn[1]->click();
        EXPECT_TRUE(files_.shown.empty()) << files_.Last().toStdString();
        EXPECT_EQ(form.CurrentChannel(), 2);
        // Leaving with valid boxes stores the channel's working entry and marks the dialog
        // modified. Only OK applies it to the state.
        EXPECT_TRUE(form.Modified());
        EXPECT_EQ(form.WorkingEntry(1).path, PathOf("REC1000"));
        EXPECT_DOUBLE_EQ(form.WorkingEntry(1).correction, 0.5);
        // Yes to the cancel question closes the dialog and drops the working entries.
        files_.answers = {Prompt::Answer::Yes};
        form.CancelBtn->click();
    });
    EXPECT_EQ(test_.State(1)->Channel(1)->Kind, ChannelKind::Phasor);  // Cancel applied nothing
}

TEST_F(ComtradeDialog, OkWithTheLastSampleFailsInTheReaderAndKeepsTheDialogOpen)
{
    Run(1, [&](TComtradeFRM& form) {
        files_.files = {Record("rec1000.cfg")};
        form.FNameBtnClick();
        form.InitSampEdit->setText(QStringLiteral("11"));  // passes the dialog, not the reader
        files_.Clear();
        // The reader makes its own start-sample check when OK is pressed. The loop warning shows
        // (11 - 11) / 1000 = 0.00 s first, then the reader refuses with ERR 60.
        form.OKBtnClick();
        EXPECT_FALSE(form.OkPressed());
        // Nothing is left to play from the last sample: the 1 ms state loops.
        EXPECT_EQ(files_.Texts(),
                  (QStringList{QStringLiteral("Warning: The state time is greater than comtrade test time (0.00) \nand "
                                              "this will cause your comtrade test to loop."),
                               QStringLiteral("ERR 60 - Invalid comtrade initial sample number")}));
        // The refused start sample stays in the box so it can be corrected.
        EXPECT_EQ(form.InitSampEdit->text(), QStringLiteral("11"));
        files_.answers = {Prompt::Answer::Yes};
        form.CancelBtn->click();
    });
    // The refused channel keeps the phasor it had.
    ASSERT_NE(test_.State(1)->Channel(1), nullptr);
    EXPECT_EQ(test_.State(1)->Channel(1)->Kind, ChannelKind::Phasor);
    // No cells were written, because OK never finished.
    EXPECT_TRUE(cells_.empty());
}

TEST_F(ComtradeDialog, ScalingThatIsNotANumberIsRefusedAsTheReaderRefusesIt)
{
    Run(1, [&](TComtradeFRM& form) {
        files_.files = {Record("badscale.cfg")};
        form.FNameBtnClick();
        // With a scaling that is not a number, no least correction can be worked out. The box
        // falls back to 1.0000 and the preview stays empty.
        EXPECT_FALSE(form.CurrentMinScaleCorrection().has_value());
        EXPECT_EQ(form.ScaleCorrEdit->text(), QStringLiteral("1.0000"));
        EXPECT_FALSE(form.Preview()->HasValues());
        files_.Clear();
        form.OKBtnClick();
        // The reader turns down channel 1 on OK with ERR 50.
        EXPECT_EQ(files_.Texts(),
                  QStringList{QStringLiteral("ERR 50 - The COMTRADE file contains inconsistent channel count values")});
        form.ChNoCmb->setCurrentIndex(1);  // channel 2 is sound
        files_.Clear();
        form.OKBtnClick();
        EXPECT_TRUE(form.OkPressed()) << files_.Last().toStdString();
    });
    // Choosing channel 2 of the record is enough for OK to pass, and that channel number is
    // stored.
    EXPECT_EQ(test_.State(1)->Channel(1)->ComtradeChannel, 2);
}

TEST_F(ComtradeDialog, CancelAsksOnlyWhenSomethingWouldBeLost)
{
    // Seeds channel 1 as a COMTRADE playback of REC1000 with a stored scale factor of 2.0. A
    // status of 0 means the entry was accepted.
    ASSERT_EQ(test_.State(1)->ParseChannel("1", "-1", PathOf("REC1000").toStdString(), "1,1,2.0000",
                                           test_.Configuration()),
              0);
    // "Keep Existing Scale Factor?" No: the boxes equal the entry, Cancel closes at once.
    files_.answers = {Prompt::Answer::No};
    Run(1, [&](TComtradeFRM& form) {
        EXPECT_EQ(form.ScaleCorrEdit->text(), QStringLiteral("2.0000"));
        form.CancelBtn->click();
        EXPECT_FALSE(form.isVisible());
    });
    // Only the scale question was asked. A Cancel with nothing changed asks nothing.
    EXPECT_EQ(files_.Texts(), QStringList{QStringLiteral("Keep Existing Scale Factor?")});

    // Yes keeps the proposal 1.5000, which differs from 2.0: Cancel asks, and No keeps the dialog.
    files_.Clear();
    // The answers are used in turn: Yes to the scale question, No to the first Cancel, Yes to the
    // second.
    files_.answers = {Prompt::Answer::Yes, Prompt::Answer::No, Prompt::Answer::Yes};
    int result = -1;
    // A runner of its own, so the test can watch visibility and the dialog's result across two
    // Cancel clicks.
    SetComtradeDialogRunner([&](TComtradeFRM& form) {
        EXPECT_EQ(form.ScaleCorrEdit->text(), QStringLiteral("1.5000"));
        // Shown here so that isVisible reflects whether Cancel closed the form.
        form.show();
        form.CancelBtn->click();
        EXPECT_TRUE(form.isVisible());
        form.CancelBtn->click();
        EXPECT_FALSE(form.isVisible());
        result = form.result();
        return 0;
    });
    // No cell callback: a cancelled dialog has nothing to write.
    ShowComtradeDialog(nullptr, test_, 1, 1, dir_.path().toStdString(), {});
    SetComtradeDialogRunner({});
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(files_.Texts(), (QStringList{QStringLiteral("Keep Existing Scale Factor?"),
                                           QStringLiteral("Cancel all changes and close this form?"),
                                           QStringLiteral("Cancel all changes and close this form?")}));
    // Cancelling leaves the stored 2.0 untouched, even though the box showed 1.5000.
    EXPECT_DOUBLE_EQ(test_.State(1)->Channel(1)->ScaleCorrection, 2.0);
}

TEST_F(ComtradeDialog, TheBoxesAcceptOnlyTheirKeysAndTheDefaultRecordIsKept)
{
    Run(1, [&](TComtradeFRM& form) {
        files_.files = {Record("rec1000.cfg")};
        form.FNameBtnClick();
        form.InitSampEdit->clear();
        // The start box takes only digits. "a", "." and "-" are each refused with a beep, which
        // makes 3.
        QTest::keyClicks(form.InitSampEdit, QStringLiteral("1a2.-"));
        EXPECT_EQ(form.InitSampEdit->text(), QStringLiteral("12"));
        EXPECT_EQ(files_.beeps, 3);
        form.ScaleCorrEdit->clear();
        // The scale box takes signs, digits and the point, but not "e". That adds one beep, for 4.
        QTest::keyClicks(form.ScaleCorrEdit, QStringLiteral("+1.5e-"));
        EXPECT_EQ(form.ScaleCorrEdit->text(), QStringLiteral("+1.5-"));
        EXPECT_EQ(files_.beeps, 4);

        files_.files = {Record("rec1000.dat")};
        // The default record is chosen through its own button and shown as a full path. Choosing
        // it enables Restore.
        form.DFnameBtnClick();
        EXPECT_EQ(form.DFnameEdit->text(), PathOf("REC1000"));
        EXPECT_TRUE(form.RestoreBtn->isEnabled());
        form.ChRBtn[1]->click();  // start 12 is beyond the record: refused
        form.InitSampEdit->setText(QStringLiteral("2"));
        form.ScaleCorrEdit->setText(QStringLiteral("1"));
        files_.Clear();
        form.ChRBtn[1]->click();
        EXPECT_EQ(form.CurrentChannel(), 2);
        // Restore puts the default record on the current channel and resets its start sample to 1.
        form.RestoreBtnClick();
        EXPECT_EQ(form.CurrentRecord(), PathOf("REC1000"));
        EXPECT_EQ(form.InitSampEdit->text(), QStringLiteral("1"));
        // OK writes cells for both channels that hold a record, which makes two entries in cells_.
        form.OKBtnClick();
    });
    // The default record is kept in the settings for the next opening.
    EXPECT_EQ(SettingsStore().ReadString(QStringLiteral("ComtradeFRM"), QStringLiteral("DefaultFile")), PathOf("REC1000"));
    ASSERT_EQ(cells_.size(), 2u);

    // The next opening reads the default; a default that no longer passes is dropped with its message.
    QFile::remove(PathOf("rec1000.dat"));
    files_.answers = {Prompt::Answer::No};  // "Keep Existing Scale Factor?" of channel 1
    Run(1, [&](TComtradeFRM& form) {
        // The failed default is cleared from the box, and its ERR 81 names the missing data file.
        EXPECT_TRUE(form.DFnameEdit->text().isEmpty());
        form.CancelBtn->click();
    });
    EXPECT_TRUE(files_.Texts().contains(
        QStringLiteral("ERR 81 - The associated comtrade/configuration file: %1 does not exist.").arg(PathOf("REC1000.dat"))));
}

TEST_F(ComtradeDialog, TheViewerShowsTheConfigurationAndClosesWithTheDialog)
{
    Run(1, [&](TComtradeFRM& form) {
        files_.files = {Record("rec1000.cfg")};
        form.FNameBtnClick();
        form.ViewBtnClick();
        QPointer<TComCfgFRM> viewer = form.Viewer();
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Comtrade Configuration -- ") + PathOf("REC1000") + QStringLiteral(".cfg"));
        EXPECT_TRUE(viewer->Memo1->isReadOnly());
        EXPECT_TRUE(viewer->Memo1->toPlainText().startsWith(QStringLiteral("STATION,RECORDER\n2,2A,0D")));
        EXPECT_TRUE(viewer->Normal1->isChecked());
        // Stay on top and Normal behave as a pair: checking one unchecks the other and sets or
        // clears the window flag.
        viewer->StayOnTop1->trigger();
        EXPECT_TRUE(viewer->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_FALSE(viewer->Normal1->isChecked());
        viewer->Normal1->trigger();
        EXPECT_FALSE(viewer->windowFlags() & Qt::WindowStaysOnTopHint);
        files_.answers = {Prompt::Answer::Yes};
        form.CancelBtn->click();
        // Delivers pending deferred deletions, so a viewer removed with deleteLater is really gone
        // before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(viewer);
    });
}

TEST_F(ComtradeDialog, AModernRecordIsOfferedForImportAndTheCopyBecomesTheChannelsRecord)
{
    const QString fixture = QStringLiteral(KOV_SOURCE_DIR "/tests/fixtures/comtrade_import/form_2013_binary.cfg");
    Run(1, [&](TComtradeFRM& form) {
        // Import stays disabled until a record that needs converting has been chosen.
        EXPECT_FALSE(form.ImportBtn->isEnabled());
        files_.files = {fixture};
        form.FNameBtnClick();
        // A 2013 binary record is not taken directly. One message describes it and offers the
        // import, and the name box stays empty.
        ASSERT_EQ(files_.shown.size(), 1u);
        EXPECT_TRUE(files_.Last().contains(QStringLiteral("revision 2013, BINARY data, 1000 per second")));
        EXPECT_TRUE(form.ImportBtn->isEnabled());
        EXPECT_TRUE(form.FNameEdit->text().isEmpty());
        // Import saves its converted copy under this name. The copy then becomes the channel's
        // record.
        files_.saveAs = PathOf("feeder7.cfg");
        form.ImportBtnClick();
        EXPECT_EQ(form.FNameEdit->text(), QStringLiteral("FEEDER7"));
        EXPECT_EQ(form.ChNoCmb->count(), 3);
        EXPECT_FALSE(form.ImportBtn->isEnabled());
        // A factor large enough to pass the least-correction check for this record.
        form.ScaleCorrEdit->setText(QStringLiteral("400"));
        form.OKBtnClick();
        EXPECT_TRUE(form.OkPressed()) << files_.Last().toStdString();
    });
    EXPECT_EQ(test_.State(1)->Channel(1)->SampleRate, 1000);
    EXPECT_EQ(test_.State(1)->Channel(1)->EndSample, 40);
}

// Import... asks for the copy's rate and proposes the rate of the state's other records, so the
// copy plays beside them instead of ending in ERR 84.
TEST_F(ComtradeDialog, ImportProposesTheRateOfTheOtherRecords)
{
    const QString fixture = QStringLiteral(KOV_SOURCE_DIR "/tests/fixtures/comtrade_import/form_2013_binary.cfg");
    Run(2, [&](TComtradeFRM& form) {
        // Gives channel 2 a 2000/s record before the import on channel 1.
        files_.files = {Record("rec2000.cfg")};
        form.FNameBtnClick();
        ASSERT_EQ(form.FNameEdit->text(), QStringLiteral("REC2000"));
        form.ChRBtn[0]->click();
        ASSERT_EQ(form.CurrentChannel(), 1);
        files_.files = {fixture};
        form.FNameBtnClick();
        files_.shown.clear();
        files_.saveAs = PathOf("feeder7.cfg");
        form.ImportBtnClick();
        ASSERT_FALSE(files_.chooseItems.isEmpty());
        // The other record's rate is offered first. FilePrompt picks the first item, so the copy
        // is made at 2000/s.
        EXPECT_EQ(files_.chooseItems.first(), QStringLiteral("2000 samples per second"));
        EXPECT_TRUE(files_.chooseItems.contains(QStringLiteral("1000 samples per second")));
        EXPECT_TRUE(files_.chooseLabel.contains(QStringLiteral("2000"))) << files_.chooseLabel.toStdString();
        EXPECT_EQ(form.FNameEdit->text(), QStringLiteral("FEEDER7"));
        // Because the copy matches the other record's rate, no ERR 84 follows the import.
        EXPECT_TRUE(files_.shown.empty()) << "no ERR 84: " << files_.Last().toStdString();
        form.ScaleCorrEdit->setText(QStringLiteral("400"));
        form.OKBtnClick();
        EXPECT_TRUE(form.OkPressed()) << files_.Last().toStdString();
    });
    ASSERT_TRUE(test_.State(1)->Channel(1));
    EXPECT_EQ(test_.State(1)->Channel(1)->SampleRate, 2000);
    EXPECT_EQ(test_.State(1)->Channel(2)->SampleRate, 2000);
}

// A channel naming its record relative to the test's folder: "..." opens in that folder, where the
// compiler finds the record, whatever the working folder is.
TEST_F(ComtradeDialog, TheFileButtonOpensInTheFolderOfARecordNamedBesideTheTest)
{
    // The working folder is saved so it can be put back at the end of the test.
    const QString working = QDir::currentPath();
    // The relative name "rec1000" resolves only while the fixture folder is the working folder.
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    const Status status = test_.State(1)->ParseChannel("1", "-1", "rec1000", "1,1,1.5", test_.Configuration());
    QTemporaryDir elsewhere;
    // Moving elsewhere means the open dialog cannot find the record through the working folder.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    ASSERT_EQ(status, 0);
    files_.answers = {Prompt::Answer::Yes};  // keep the channel's scale factor
    Run(1, [&](TComtradeFRM& form) {
        ASSERT_FALSE(form.FNameEdit->text().isEmpty());
        // An empty queue cancels the open dialog, so only the offered folder matters.
        files_.files = {};
        form.FNameBtnClick();
        // The offered path may name a file, so its folder part is compared with the fixture
        // folder.
        EXPECT_EQ(QFileInfo(files_.lastDirectory).absolutePath(), QFileInfo(dir_.path()).absoluteFilePath())
            << files_.lastDirectory.toStdString();
        files_.answers = {Prompt::Answer::Yes};
        form.CancelBtn->click();
    });
    // Put back before elsewhere is removed at the end of the scope.
    QDir::setCurrent(working);
}

TEST_F(ComtradeDialog, ThePreviewFollowsTheBoxesAndShowsLoopAndClipping)
{
    // A 20 ms state, long enough to make the loop count below a whole number.
    test_.State(1)->SetMaxTime({20.0, "MSEC"});
    Run(1, [&](TComtradeFRM& form) {
        files_.files = {Record("rec1000.cfg")};
        form.FNameBtnClick();
        files_.Clear();
        PlaybackPreviewWidget* preview = form.Preview();
        ASSERT_TRUE(preview->HasValues());
        // The request carries the record's rate.
        EXPECT_EQ(preview->Request().rate, 1000);
        // The values the KTU is asked for (recorded / correction 1.5) against the channel's own range.
        EXPECT_DOUBLE_EQ(preview->Request().limit, 5 * 4.0);
        // The 10 A recorded peak divided by the proposed correction of 1.5.
        EXPECT_NEAR(preview->Geometry().peak, 10.0 / 1.5, 1e-9);
        EXPECT_FALSE(preview->Geometry().clipped);
        form.InitSampEdit->setText(QStringLiteral("6"));
        EXPECT_EQ(preview->Request().startSample, 6);
        // Samples 6 to 11 play 5 ms at 1000/s, so a 20 ms state loops 20 / 5 = 4 times.
        EXPECT_DOUBLE_EQ(preview->Geometry().loops, 4.0);  // 20 ms over the 5 ms from sample 6
        form.ScaleCorrEdit->setText(QStringLiteral("0.4"));  // a 10 A peak asks for 25 A of a 20 A range
        EXPECT_TRUE(preview->Geometry().clipped);
        // The limit stays at the channel's 5 x 4 A, whatever the correction.
        EXPECT_DOUBLE_EQ(preview->Request().limit, 20.0);
        EXPECT_TRUE(preview->Summary().contains(QStringLiteral("peak 25 A beyond the KTU range of \u00b120 A")))
            << preview->Summary().toStdString();
        // The start sample at the record's last: nothing plays, and no loop count is made up.
        form.InitSampEdit->setText(QStringLiteral("11"));
        EXPECT_TRUE(preview->Geometry().startAtEnd);
        EXPECT_TRUE(preview->Summary().startsWith(QStringLiteral("Plays nothing"))) << preview->Summary().toStdString();
        EXPECT_FALSE(preview->Summary().contains(QStringLiteral("inf")));
        // Saves a picture of the form only when KOV_COMTRADE_SHOT names a file.
        if (const QString shot = qEnvironmentVariable("KOV_COMTRADE_SHOT"); !shot.isEmpty())
            form.grab().save(shot);
        form.InitSampEdit->setText(QStringLiteral("6"));
        // Renders the form with a looping preview, to check that painting yields an image.
        const QImage image = form.grab().toImage();
        EXPECT_FALSE(image.isNull());
        form.ScaleCorrEdit->setText(QStringLiteral("1.5"));
        // Yes to the cancel question, since the boxes have changed.
        files_.answers = {Prompt::Answer::Yes};
        form.CancelBtn->click();
    });
}

}  // namespace
