// The front panel against the virtual KTU (ktu-sim from the program folder, with its built-in relay:
// a definite-time overcurrent element on channels 1 to 3, 5 A and 100 ms, closes sense input 1, and
// contact output 1 loops back to sense input 4). Each test has its own settings and data folder.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "RunTestSupport.h"
#include "settings/Settings.h"
#include "settings/SettingsStore.h"
#include "ui/frontpanel/PanelCodes.h"
#include "ui/frontpanel/TFPanelFRM.h"

namespace kov::test {
namespace {

// A run bench whose virtual KTU logs what it receives, with the user's data folder of its own.
class PanelBench {
public:
    explicit PanelBench(QStringList extra = {})
        : bench(Arguments(log.filePath(QStringLiteral("ktu.log")), extra))
    {
        qputenv("KOV_DATA_DIR", data.path().toUtf8());
        SetUserDataDirectory(data.path());
        bench.OpenSample(QStringLiteral("overcurrent.rta"));
    }
    ~PanelBench() { qunsetenv("KOV_DATA_DIR"); }

    std::unique_ptr<TFPanelFRM> Open()
    {
        auto panel = std::make_unique<TFPanelFRM>(*bench.comm, *bench.main->Test(), bench.main.get());
        panel->show();
        return panel;
    }
    bool WaitRunning(TFPanelFRM& panel, int ms = 20000)
    {
        return WaitUntil([&] { return panel.pnlOutStatus->isEnabled(); }, ms);
    }
    bool WaitStopped(TFPanelFRM& panel, int ms = 20000)
    {
        return WaitUntil([&] { return panel.btnStart->isVisible() && !bench.comm->ActivityUnderWay(); }, ms);
    }
    // The commands the KTU received, in order, as its log shows them.
    QStringList Received() const { return Logged("< "); }
    // The lines the KTU sent.
    QStringList Answered() const { return Logged("> "); }
    // The whole log, for a failure message.
    std::string LogText() const
    {
        QFile file(log.filePath(QStringLiteral("ktu.log")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    QStringList Logged(const char* direction) const
    {
        QFile file(log.filePath(QStringLiteral("ktu.log")));
        QStringList commands;
        if (!file.open(QIODevice::ReadOnly))
            return commands;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const int at = line.indexOf(direction);
            if (at >= 0 && !line.contains("(live change"))
                commands << QString::fromLatin1(line.mid(at + 2));
        }
        return commands;
    }
    QStringList ReceivedStarting(const QString& prefix) const
    {
        QStringList found;
        for (const QString& command : Received())
            if (command.startsWith(prefix))
                found << command;
        return found;
    }

    QTemporaryDir log;
    QTemporaryDir data;
    RunBench bench;

private:
    static QStringList Arguments(const QString& logPath, const QStringList& extra)
    {
        return QStringList{QStringLiteral("--log"), logPath} + extra;
    }
};

bool Lit(const TFPanelFRM& panel, int input)
{
    return panel.led[static_cast<std::size_t>(input - 1)]->property("lit").toBool();
}

TEST(FrontPanel, ManualRampTripsTheRelayAndStopOpensTheOutputs)
{
    PanelBench bench;
    auto panel = bench.Open();
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Front Panel"));
    EXPECT_EQ(panel->lblRelay->text(), QStringLiteral("KOV-F51 FEEDER OC"));
    EXPECT_EQ(panel->grpOutStatus->title(), QStringLiteral("No Test Executing"));
    EXPECT_TRUE(panel->mChan[0]->isEnabled());
    EXPECT_FALSE(panel->mChan[4]->isEnabled());  // no label
    EXPECT_DOUBLE_EQ(panel->mChan[0]->maximum(), 20 * 3.53);
    EXPECT_FALSE(panel->btnStop->isVisible());

    panel->mChan[0]->setValue(20.0);  // full scale of the field: the worked amplitude code
    panel->aChan[1]->setValue(-90.0);
    panel->mChan[1]->setValue(1.0);
    panel->mChan[0]->setValue(1.0);
    panel->StartClick();
    EXPECT_FALSE(panel->btnNewRelay->isEnabled());
    ASSERT_TRUE(bench.WaitRunning(*panel)) << bench.bench.prompt.Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(panel->grpOutStatus->title(), QStringLiteral("Test Running"));
    EXPECT_EQ(panel->SamplesPerCycle(), 44);
    EXPECT_EQ(panel->SampleTicks(), 1589);
    EXPECT_DOUBLE_EQ(panel->mFreq->minimum(), 30);
    EXPECT_DOUBLE_EQ(panel->mFreq->maximum(), 90);

    // The script Start wrote in the user's data folder: four labelled channels, the master channel 4.
    QFile script(bench.data.filePath(QStringLiteral("data/fptemp.rtp")));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = script.readAll().split('\n');
    ASSERT_EQ(lines.size(), 34);  // 33 lines, each ended by LF
    EXPECT_EQ(lines[3], "TT77359400");
    EXPECT_EQ(lines[5].left(2), "AS");
    EXPECT_EQ(lines[5].mid(2, 1), "2");
    EXPECT_EQ(lines[5].mid(11, 4), QByteArray("0A8C"));
    EXPECT_EQ(lines[8], "AS500000000000004");
    EXPECT_EQ(lines[16], "MC4");
    EXPECT_EQ(lines[17], "RS0635");
    EXPECT_EQ(lines[32], "NS0101010101010101");

    // Raised by hand above the relay's 5 A: the trip input lights after its 100 ms, not before.
    EXPECT_FALSE(Lit(*panel, 1));
    QElapsedTimer clock;
    panel->mChan[0]->setValue(10.0);
    clock.start();
    ASSERT_TRUE(WaitUntil([&] { return Lit(*panel, 1); }, 5000));
    EXPECT_GE(clock.elapsed(), 90);
    EXPECT_EQ(panel->Diagram->Channels()[0].appliedMagnitude, 10.0);
    EXPECT_TRUE(panel->Diagram->Channels()[0].applied);
    // Lowered below the drop-out: it resets.
    panel->mChan[0]->setValue(4.0);
    ASSERT_TRUE(WaitUntil([&] { return !Lit(*panel, 1); }, 5000));

    // Output 1 closed by key: the relay model loops it back to input 4.
    QTest::keyClick(panel->sOutput[0], Qt::Key_C);
    EXPECT_EQ(panel->sOutput[0]->text(), QStringLiteral("C"));
    ASSERT_TRUE(WaitUntil([&] { return Lit(*panel, 4); }, 5000));
    // KOV_SCREENSHOT_DIR: a picture of the running panel for whoever looks at its layout.
    if (qEnvironmentVariableIsSet("KOV_SCREENSHOT_DIR"))
        panel->grab().save(qEnvironmentVariable("KOV_SCREENSHOT_DIR") + QStringLiteral("/front-panel-running.png"));

    // A new frequency inside the limits is sent; one at the upper limit is not.
    panel->mFreq->setValue(59.5);
    panel->mFreq->setValue(95.0);  // held at 90, the limit
    EXPECT_DOUBLE_EQ(panel->mFreq->value(), 90.0);
    // The running mark moves with the KTU's lines.
    const QString mark = panel->pnlOutStatus->text();
    EXPECT_TRUE(WaitUntil([&] { return panel->pnlOutStatus->text() != mark; }, 3000));

    panel->StopClick();
    ASSERT_TRUE(bench.WaitStopped(*panel));
    EXPECT_EQ(panel->grpOutStatus->title(), QStringLiteral("No Test Executing"));
    EXPECT_FALSE(panel->pnlOutStatus->isEnabled());
    EXPECT_TRUE(panel->btnNewRelay->isEnabled());
    EXPECT_FALSE(Lit(*panel, 4));
    EXPECT_DOUBLE_EQ(panel->mFreq->maximum(), 300);
    EXPECT_FALSE(panel->Diagram->Channels()[0].applied);
    EXPECT_TRUE(bench.bench.prompt.shown.empty()) << bench.bench.prompt.Texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(bench.bench.comm->ResultLines().empty());  // nothing is kept while the panel is open

    // The live commands reached the KTU in the order they were made, the outputs opened before the stop.
    const QStringList live = bench.ReceivedStarting(QStringLiteral("AN01")) + bench.ReceivedStarting(QStringLiteral("NO01")) +
                             bench.ReceivedStarting(QStringLiteral("NR01"));
    QStringList inOrder;
    const QStringList received = bench.Received();
    for (const QString& command : received.mid(received.lastIndexOf(QStringLiteral("ET"))))
        if (live.contains(command) || command == QLatin1String("AT"))
            inOrder << command;
    ASSERT_GE(inOrder.size(), 6);
    EXPECT_TRUE(inOrder[0].startsWith(QStringLiteral("AN011")));  // 10 A
    EXPECT_TRUE(inOrder[1].startsWith(QStringLiteral("AN011")));  // 4 A
    EXPECT_EQ(inOrder[2], QStringLiteral("NO01001"));
    EXPECT_EQ(inOrder[3], QStringLiteral("NR010642"));
    EXPECT_EQ(inOrder[4], QStringLiteral("NO01000"));
    EXPECT_EQ(inOrder[5], QStringLiteral("AT"));
    EXPECT_EQ(bench.ReceivedStarting(QStringLiteral("NR01")).size(), 1);
}

TEST(FrontPanel, ClosingWhileRunningStopsTheKtuAndTheValuesComeBack)
{
    PanelBench bench;
    {
        auto panel = bench.Open();
        panel->mChan[2]->setValue(3.25);
        panel->aChan[2]->setValue(120.0);
        panel->mFreq->setValue(50.0);
        panel->ToggleOutput(2);
        panel->StartClick();
        ASSERT_TRUE(bench.WaitRunning(*panel));
        panel->close();
    }
    // The stop goes on after the panel has gone.
    ASSERT_TRUE(WaitUntil([&] { return !bench.bench.comm->ActivityUnderWay(); }, 20000));
    const QStringList received = bench.Received();
    const qsizetype open = received.lastIndexOf(QStringLiteral("NO01000"));
    ASSERT_GT(open, received.lastIndexOf(QStringLiteral("ET"))) << bench.LogText();
    EXPECT_EQ(received.indexOf(QStringLiteral("AT"), open), open + 1) << bench.LogText();
    // The KTU's test stopped ("TA" after the last "ET").
    const QStringList answered = bench.Answered();
    EXPECT_GT(answered.lastIndexOf(QStringLiteral("TA")), answered.lastIndexOf(QStringLiteral("ET")));

    // Reopened: the values of the same relay are restored; the outputs start open.
    auto panel = bench.Open();
    EXPECT_DOUBLE_EQ(panel->mChan[2]->value(), 3.25);
    EXPECT_DOUBLE_EQ(panel->aChan[2]->value(), 120.0);
    EXPECT_DOUBLE_EQ(panel->mFreq->value(), 50.0);
    EXPECT_EQ(panel->sOutput[1]->text(), QStringLiteral("O"));
    EXPECT_EQ(panel->PanelTest().State(1)->Channel(3)->Magnitude, 3.25);
    EXPECT_EQ(panel->PanelTest().State(1)->InitialFrequency(), 50.0);
}

TEST(FrontPanel, StoredValuesFollowTheChannelType)
{
    PanelBench bench;
    SettingsStore store;
    struct Row {
        const char* storedRelay;
        double expected;
    };
    // KOV-M46 MOTOR has the channel type of KOV-F51 FEEDER OC; KOV-R10 does not; an unknown name neither.
    const Row rows[] = {{"KOV-F51 FEEDER OC", 7.5}, {"KOV-M46 MOTOR", 7.5}, {"KOV-R10", 0.0}, {"NO SUCH RELAY", 0.0}};
    for (const Row& row : rows) {
        store.WriteString(QStringLiteral("FrontPanel"), QStringLiteral("RType"), QString::fromLatin1(row.storedRelay));
        store.WriteString(QStringLiteral("FrontPanel"), QStringLiteral("ChanMag1"), QStringLiteral("7.50"));
        store.WriteString(QStringLiteral("FrontPanel"), QStringLiteral("ChanAng1"), QStringLiteral("-30.00"));
        store.WriteString(QStringLiteral("FrontPanel"), QStringLiteral("Freq"), QStringLiteral("55.5"));
        auto panel = bench.Open();
        EXPECT_DOUBLE_EQ(panel->mChan[0]->value(), row.expected) << row.storedRelay;
        EXPECT_DOUBLE_EQ(panel->aChan[0]->value(), row.expected ? -30.0 : 0.0) << row.storedRelay;
        EXPECT_DOUBLE_EQ(panel->mFreq->value(), 55.5) << row.storedRelay;  // the frequency is kept for any relay
        panel->close();
        EXPECT_EQ(store.ReadString(QStringLiteral("FrontPanel"), QStringLiteral("RType")),
                  QStringLiteral("KOV-F51 FEEDER OC"));
    }
}

TEST(FrontPanel, OutputsToggleByKeysAndDoubleClicks)
{
    PanelBench bench;
    auto panel = bench.Open();
    QLineEdit* first = panel->sOutput[0];
    QTest::keyClick(first, Qt::Key_O);  // already open: nothing
    EXPECT_EQ(first->text(), QStringLiteral("O"));
    QTest::keyClick(first, Qt::Key_C);
    EXPECT_EQ(first->text(), QStringLiteral("C"));
    QTest::keyClick(first, Qt::Key_C);  // already closed: nothing
    EXPECT_EQ(first->text(), QStringLiteral("C"));
    QTest::keyClick(first, Qt::Key_Space);
    EXPECT_EQ(first->text(), QStringLiteral("O"));
    const int beeps = bench.bench.prompt.beeps;
    QTest::keyClick(first, Qt::Key_X);
    EXPECT_EQ(bench.bench.prompt.beeps, beeps + 1);
    EXPECT_EQ(first->text(), QStringLiteral("O"));

    QTest::mouseDClick(panel->lblOutput[9], Qt::LeftButton);
    EXPECT_EQ(panel->sOutput[9]->text(), QStringLiteral("C"));
    QTest::mouseDClick(panel->lblInput[2], Qt::LeftButton);  // the sense input's number toggles output 3
    EXPECT_EQ(panel->sOutput[2]->text(), QStringLiteral("C"));
    QTest::mouseDClick(panel->sOutput[2], Qt::LeftButton);
    EXPECT_EQ(panel->sOutput[2]->text(), QStringLiteral("O"));
    EXPECT_EQ(panel::OutputCode(panel->PanelTest()), "200");
    EXPECT_TRUE(bench.Received().isEmpty());  // nothing goes to the KTU while stopped
}

TEST(FrontPanel, SyncButtonsStepTheMarkedChannels)
{
    PanelBench bench;
    auto panel = bench.Open();
    for (int k : {0, 1, 2})
        panel->mChan[static_cast<std::size_t>(k)]->setValue(1.0);
    panel->mSync[0]->setChecked(true);
    panel->mSync[2]->setChecked(true);
    panel->mIncSpin->setValue(0.5);
    panel->MagUpClick();
    panel->MagUpClick();
    EXPECT_DOUBLE_EQ(panel->mChan[0]->value(), 2.0);
    EXPECT_DOUBLE_EQ(panel->mChan[1]->value(), 1.0);
    EXPECT_DOUBLE_EQ(panel->mChan[2]->value(), 2.0);
    EXPECT_EQ(panel->PanelTest().State(1)->Channel(3)->Magnitude, 2.0);
    panel->mIncSpin->setValue(50);
    panel->MagDownClick();  // held at 0
    EXPECT_DOUBLE_EQ(panel->mChan[0]->value(), 0.0);
    panel->aSync[1]->setChecked(true);
    panel->aIncSpin->setValue(99.99);
    for (int i = 0; i < 5; ++i)
        panel->AngleUpClick();
    EXPECT_DOUBLE_EQ(panel->aChan[1]->value(), 360.0);  // the field's limit
}

TEST(FrontPanel, RefusedLiveValueIsNotDrawnAsApplied)
{
    PanelBench bench;
    auto panel = bench.Open();
    panel->mChan[0]->setValue(2.0);
    panel->StartClick();
    ASSERT_TRUE(bench.WaitRunning(*panel));
    EXPECT_TRUE(panel->Diagram->Channels()[0].applied);
    EXPECT_EQ(panel->Diagram->Channels()[0].appliedMagnitude, 2.0);
    panel->mChan[0]->setValue(3.0);
    EXPECT_EQ(panel->Diagram->Channels()[0].appliedMagnitude, 3.0);
    // The KTU's refusal of the value (a wrong field) takes it back; the panel's field keeps it.
    static_cast<CommObserver&>(*panel).LineReceived("ER02");
    EXPECT_EQ(panel->Diagram->Channels()[0].appliedMagnitude, 2.0);
    EXPECT_EQ(panel->Diagram->Channels()[0].magnitude, 3.0);
    // The answer to the bare "ET" of a repeated command is no refusal.
    panel->mChan[0]->setValue(4.0);
    static_cast<CommObserver&>(*panel).LineReceived("ER0D");
    EXPECT_EQ(panel->Diagram->Channels()[0].appliedMagnitude, 4.0);
    panel->close();
    EXPECT_TRUE(WaitUntil([&] { return !bench.bench.comm->ActivityUnderWay(); }, 20000));
}

TEST(FrontPanel, MemoryOverflowDuringTheRunWarnsThatTheKtuStillRuns)
{
    PanelBench bench({QStringLiteral("--overflow-in-run"), QStringLiteral("300")});
    auto panel = bench.Open();
    panel->StartClick();
    ASSERT_TRUE(WaitUntil([&] { return !bench.bench.prompt.shown.empty(); }, 20000));
    ASSERT_TRUE(bench.WaitStopped(*panel));
    EXPECT_TRUE(bench.bench.prompt.Texts().first().startsWith(QStringLiteral("KTU ERR 05 - KTU Memory Overflow.")));
    EXPECT_EQ(bench.bench.prompt.shown.front().icon, Prompt::Icon::Warning);
    EXPECT_GE(bench.bench.prompt.beeps, 1);
    EXPECT_TRUE(panel->RunFailed());
    EXPECT_FALSE(panel->btnNewRelay->isEnabled());  // the KTU still outputs
    // Start again: the status check stops the KTU's test, and the panel runs once more.
    bench.bench.prompt.shown.clear();
    panel->StartClick();
    ASSERT_TRUE(bench.WaitRunning(*panel));
    panel->close();
    EXPECT_TRUE(WaitUntil([&] { return !bench.bench.comm->ActivityUnderWay(); }, 20000));
}

// After the memory overflow the KTU still runs the panel's test: the diagram keeps what is
// applied and the main window does not say "Ready" until Stop has stopped that test.
TEST(FrontPanel, AfterTheMemoryOverflowThePanelShowsTheKtuRunningUntilStop)
{
    PanelBench bench({QStringLiteral("--overflow-in-run"), QStringLiteral("300")});
    auto panel = bench.Open();
    panel->mChan[0]->setValue(2.0);
    QTest::mouseClick(panel->btnStart, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !bench.bench.prompt.shown.empty(); }, 20000)) << bench.LogText();
    ASSERT_TRUE(WaitUntil([&] { return !bench.bench.comm->ActivityUnderWay(); }, 20000));
    QApplication::processEvents();
    auto* indicator = bench.bench.main->findChild<QLabel*>(QStringLiteral("pnlStatusIndicator"));
    ASSERT_TRUE(indicator);
    EXPECT_NE(indicator->text(), QStringLiteral("Ready"));
    EXPECT_TRUE(panel->Diagram->Channels()[0].applied) << "the KTU still outputs channel 1";
    EXPECT_EQ(panel->Diagram->Channels()[0].appliedMagnitude, 2.0);
    EXPECT_NE(panel->grpOutStatus->title(), QStringLiteral("No Test Executing"));
    ASSERT_TRUE(panel->btnStop->isVisible() && panel->btnStop->isEnabled());
    if (const QString shot = qEnvironmentVariable("KOV_PANEL_SHOT"); !shot.isEmpty()) {
        panel->grab().save(shot);
        bench.bench.main->grab().save(shot + QStringLiteral(".main.png"));
    }

    const qsizetype before = bench.Received().size();
    QTest::mouseClick(panel->btnStop, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return panel->grpOutStatus->title() == QStringLiteral("No Test Executing"); }, 20000))
        << bench.LogText();
    const QStringList after = bench.Received().mid(before);
    EXPECT_TRUE(after.contains(QStringLiteral("NO01000"))) << after.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("AT"))) << after.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(panel->Diagram->Channels()[0].applied);
    EXPECT_EQ(indicator->text(), QStringLiteral("Ready"));
    EXPECT_TRUE(panel->btnStart->isVisible());
    EXPECT_FALSE(panel->btnStop->isVisible());
    panel->close();
    EXPECT_TRUE(WaitUntil([&] { return !bench.bench.comm->ActivityUnderWay(); }, 20000));
}

TEST(FrontPanel, MemoryOverflowOfTheDownloadIsShown)
{
    PanelBench bench({QStringLiteral("--memory-overflow")});
    auto panel = bench.Open();
    panel->StartClick();
    ASSERT_TRUE(bench.WaitStopped(*panel));
    EXPECT_EQ(bench.bench.prompt.Texts(), QStringList{Message(msg::KtuErr05)});
    EXPECT_FALSE(panel->pnlOutStatus->isEnabled());
    EXPECT_TRUE(panel->btnNewRelay->isEnabled());
}

}  // namespace
}  // namespace kov::test
