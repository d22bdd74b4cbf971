// Stop and the other window commands whatever has the focus, the communication window's Stop
// button, and results that land on the states that produced them, against the virtual KTU.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

#include "RunTestSupport.h"
#include "model/RTA_Result.h"
#include "model/RTA_State.h"
#include "ui/common/GridDelegate.h"
#include "ui/result/TResultFRM.h"

namespace kov::test {
namespace {

// Returns null both when the state number has no state and when that state has no result. Callers
// treat null as "no result landed".
const RTA_Result* ResultOf(TStateFRM& main, int state)
{
    const RTA_State* s = main.Test()->State(state);
    return s ? s->Result() : nullptr;
}

// The overcurrent sample's results as the KTU reports them: 2 s of load in state 1, then the trip
// of input 1 after 100 ms in state 2.
void ExpectOvercurrentResults(TStateFRM& main, const std::string& context)
{
    // Tags every failure with the caller's context, so loops report which case failed.
    SCOPED_TRACE(context);
    ASSERT_EQ(main.Test()->StateCount(), 2);
    const RTA_Result* load = ResultOf(main, 1);
    const RTA_Result* fault = ResultOf(main, 2);
    ASSERT_NE(load, nullptr);
    ASSERT_NE(fault, nullptr);
    // Load lasts 2.0 s within 2 ms. `NextState` 2 and `PreviousState` 1 link the two results as
    // one sequence.
    EXPECT_NEAR(load->Time, 2.0, 0.002);
    EXPECT_EQ(load->NextState, 2);
    // Asserted first so a missing input ends the check instead of reading `Time` through null.
    ASSERT_NE(fault->Input(1), nullptr);
    EXPECT_NEAR(fault->Input(1)->Time, 100.0, 1.5);
    EXPECT_EQ(fault->PreviousState, 1);
}

// Where the focus may be when the user presses a command's key.
struct FocusPlace {
    const char* name;
    // Each entry puts the focus in its place and returns the widget that got it. `Press` then
    // sends the key there.
    std::function<QWidget*(RunBench&)> enter;  // puts the focus there, returns the focused widget
};

QWidget* FocusOn(QWidget* widget)
{
    // The window is activated first, because `QApplication::focusWidget` reports the focus of the
    // active window only. The returned widget may differ from the one asked for, or be null.
    QApplication::setActiveWindow(widget->window());
    widget->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    return QApplication::focusWidget();
}

std::vector<FocusPlace> FocusPlaces()
{
    return {
        {"state memo", [](RunBench& b) { return FocusOn(b.main->Ui().Panels[0].StdStateDescMemo); }},
        {"time edit", [](RunBench& b) { return FocusOn(b.main->Ui().Panels[0].StdTimeEdit); }},
        {"frequency edit", [](RunBench& b) { return FocusOn(b.main->Ui().Panels[1].StdFreqEdit); }},
        {"grid cell editor",
         [](RunBench& b) {
             // Opens an editor on cell (0,1), so the key goes to the cell editor widget and not to
             // the grid itself.
             QTableWidget* grid = b.main->Ui().Panels[0].StdAnalogGrid;
             FocusOn(grid);
             grid->setCurrentCell(0, 1);
             grid->editItem(grid->item(0, 1));
             QCoreApplication::processEvents();
             return QApplication::focusWidget();
         }},
        {"output toggle", [](RunBench& b) { return FocusOn(b.main->Ui().Panels[0].OcsEdit[0]); }},
    };
}

void Press(QWidget* focused, Qt::Key key)
{
    ASSERT_NE(focused, nullptr);
    // Ctrl plus the key goes to the focused widget. Processing events lets the command's action
    // run before the test checks.
    QTest::keyClick(focused, key, Qt::ControlModifier);
    QCoreApplication::processEvents();
}

class Shortcuts : public ::testing::Test {
protected:
    // At the real speed the load state lasts 2 s: time enough to press a key during it. Tests that
    // let every run end use a faster KTU.
    virtual QStringList SimArguments() const { return {QStringLiteral("--speed"), QStringLiteral("1")}; }
    // The fixture makes a fresh bench per test, shown and active so window shortcuts can fire. One
    // run per download, without the results window.
    void SetUp() override
    {
        // `SimArguments` is virtual and called here, after construction, so a derived fixture's
        // speed takes effect.
        bench = std::make_unique<RunBench>(SimArguments());
        bench->main->show();
        QApplication::setActiveWindow(bench->main.get());
        QCoreApplication::processEvents();
        bench->OpenSample(QStringLiteral("overcurrent.rta"));
        bench->main->Options().RunTimes = 1;
        bench->main->Options().ShowResults = false;
    }
    // The bench is destroyed here, before the fixture itself.
    void TearDown() override { bench.reset(); }
    std::unique_ptr<RunBench> bench;
};

TEST_F(Shortcuts, CtrlAStopsARunWhateverHasTheFocus)
{
    for (const FocusPlace& place : FocusPlaces()) {
        SCOPED_TRACE(place.name);
        bench->main->Act().DownloadRun->trigger();
        // Collecting means the run is under way, so the key lands during the 2 s load.
        ASSERT_TRUE(WaitUntil([&] { return bench->comm->Link().Collecting(); }, 30000));
        Press(place.enter(*bench), Qt::Key_A);
        // Stopped during the 2 s of load: the controls are idle long before the run would end.
        EXPECT_TRUE(bench->WaitIdle(1800));
        // The longer wait makes sure the run has ended before the next focus place starts, even
        // when the first wait failed.
        ASSERT_TRUE(bench->WaitIdle(30000));
        EXPECT_TRUE(bench->prompt.shown.empty()) << bench->prompt.Texts().join(" | ").toStdString();
        // No result on state 2: the stop came before the fault state.
        EXPECT_EQ(ResultOf(*bench->main, 2), nullptr);
        // Reactivates the main window so the next place starts from the same window.
        bench->main->activateWindow();
    }
}

class ShortcutsOfWholeRuns : public Shortcuts {
protected:
    // Ten times faster, so whole runs finish quickly.
    QStringList SimArguments() const override { return {QStringLiteral("--speed"), QStringLiteral("10")}; }
};

TEST_F(ShortcutsOfWholeRuns, CtrlXDownloadsAndRunsAndCtrlEndGoesToAStateWhateverHasTheFocus)
{
    int downloads = 0;
    // Counts `DownloadRun` triggers to prove that Ctrl+X went through that action.
    QObject::connect(bench->main->Act().DownloadRun, &QAction::triggered, [&] { ++downloads; });
    for (const FocusPlace& place : FocusPlaces()) {
        SCOPED_TRACE(place.name);
        const int before = downloads;
        Press(place.enter(*bench), Qt::Key_X);
        EXPECT_EQ(downloads, before + 1);
        ASSERT_TRUE(bench->WaitIdle(30000));
        ExpectOvercurrentResults(*bench->main, place.name);

        const int popups = bench->prompt.popups;
        // Scripts the answer "2" for the popup that Ctrl+End opens. The popup count must rise by
        // one and state 2 must become current.
        bench->prompt.popupChoices = {QStringLiteral("2")};
        Press(place.enter(*bench), Qt::Key_End);
        EXPECT_EQ(bench->prompt.popups, popups + 1);
        EXPECT_EQ(bench->main->CurrentStateNumber(), 2);
        // Returns to state 1 so each focus place starts alike.
        bench->main->GoToState(1);
    }
}

TEST_F(Shortcuts, StopWorksFromTheResultViewerAndTheCommunicationWindow)
{
    // The viewer is opened before the loop so its GoTo list can hold the focus.
    TResultFRM* viewer = bench->main->ShowResultViewer();
    QCoreApplication::processEvents();
    const std::vector<std::pair<const char*, std::function<QWidget*()>>> places = {
        {"result viewer's GoTo list", [&] { return FocusOn(viewer->GoToCmb); }},
        {"communication window", [&] { return FocusOn(bench->comm->btnStop); }},
    };
    for (const auto& [name, enter] : places) {
        SCOPED_TRACE(name);
        bench->main->Act().DownloadRun->trigger();
        ASSERT_TRUE(WaitUntil([&] { return bench->comm->Link().Collecting(); }, 30000));
        Press(enter(), Qt::Key_A);
        EXPECT_TRUE(bench->WaitIdle(1800));
        ASSERT_TRUE(bench->WaitIdle(30000));
    }
}

TEST_F(Shortcuts, DisabledCommandLeavesTheKeyToTheControl)
{
    // Idle: Stop is off, so Ctrl+A selects the memo's text as it always does.
    QPlainTextEdit* memo = bench->main->Ui().Panels[0].StdStateDescMemo;
    // While idle, Stop is disabled, so Ctrl+A must reach the memo and select its whole text.
    memo->setPlainText(QStringLiteral("load"));
    Press(FocusOn(memo), Qt::Key_A);
    EXPECT_EQ(memo->textCursor().selectedText(), QStringLiteral("load"));
}

TEST(CommunicationWindow, StopButtonIsShownWhileTheKtuWorksAndStopsIt)
{
    RunBench bench({QStringLiteral("--speed"), QStringLiteral("1")});
    bench.OpenSample(QStringLiteral("overcurrent.rta"));
    bool shownWhileDownloading = false;
    // Records whether Stop was already visible when the KTU reported "Downloading".
    bench.recorder.onIndicator = [&](const std::string& text) {
        if (text == "Downloading" && bench.comm->btnStop->isVisible())
            shownWhileDownloading = true;
    };
    bench.main->Act().DownloadRun->trigger();
    ASSERT_TRUE(WaitUntil([&] { return bench.comm->Link().Collecting(); }, 30000));
    EXPECT_TRUE(shownWhileDownloading);
    ASSERT_TRUE(bench.comm->btnStop->isVisible());
    bench.comm->btnStop->click();
    // The button stops the run within the 2 s load, as the Ctrl+A tests do.
    EXPECT_TRUE(bench.WaitIdle(1800));
    ASSERT_TRUE(bench.WaitIdle(30000));
    EXPECT_TRUE(bench.prompt.shown.empty()) << bench.prompt.Texts().join(" | ").toStdString();
    // Between activities the status window shows no Stop.
    bench.main->Act().ViewStatus->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(bench.comm->isVisible());
    // The status window opens after the run, and its Stop button is hidden.
    EXPECT_FALSE(bench.comm->btnStop->isVisible());
}

// ---- Results land on the states that produced them ----

struct StateListCommand {
    const char* name;
    std::function<void(RunBench&)> use;
};

TEST(RunResults, StateListCannotChangeWhileTheKtuRuns)
{
    // Each command triggers its action and then calls its click handler directly, like a click
    // that arrives while the action is off. The results must survive both.
    const std::vector<StateListCommand> commands = {
        {"delete state 1",
         [](RunBench& b) {
             // An Ok answer is queued for any confirmation the delete asks for.
             b.prompt.answers.push_back(Prompt::Answer::Ok);
             b.main->Act().DeleteState->trigger();
             b.main->DeleteStateClick();
         }},
        {"insert before state 1",
         [](RunBench& b) {
             b.main->Act().InsertState->trigger();
             b.main->InsertStateClick();
         }},
        {"append a state",
         [](RunBench& b) {
             b.main->Act().AppendState->trigger();
             b.main->AppendStateClick();
         }},
        {"move state 1 to 2",
         [](RunBench& b) {
             // One scripted choice for each popup the command may open.
             b.prompt.popupChoices = {QStringLiteral("2"), QStringLiteral("2")};
             b.main->Act().MoveState->trigger();
             b.main->MoveStateClick();
         }},
        {"copy state 1 before 1",
         [](RunBench& b) {
             b.prompt.popupChoices = {QStringLiteral("1"), QStringLiteral("1")};
             b.main->Act().CopyState->trigger();
             b.main->CopyStateClick();
         }},
    };
    RunBench bench;
    bench.OpenSample(QStringLiteral("overcurrent.rta"));
    bench.main->Options().RunTimes = 1;
    for (const StateListCommand& command : commands) {
        SCOPED_TRACE(command.name);
        bool used = false;
        // Runs once, at the first "Test Running": checks that every state list action is off, then
        // applies the command mid-run.
        bench.recorder.onIndicator = [&](const std::string& text) {
            if (text != "Test Running" || used)
                return;
            used = true;
            for (QAction* action : bench.main->StateListActions())
                EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
            bench.main->GoToState(1);
            command.use(bench);
        };
        bench.main->Act().DownloadRun->trigger();
        ASSERT_TRUE(bench.WaitIdle(30000));
        EXPECT_TRUE(used);
        // Intact results on states 1 and 2 show the command changed nothing during the run.
        ExpectOvercurrentResults(*bench.main, command.name);
        EXPECT_FALSE(bench.main->ResultsFromEarlierRun());
        for (QAction* action : bench.main->StateListActions())
            EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
        // Drops leftover scripted answers so the next command starts without them.
        bench.prompt.answers.clear();
        bench.prompt.popupChoices.clear();
    }
}

TEST(RunResults, ComtradeCommandsAreOffWhileTheKtuDownloadsAndRuns)
{
    RunBench bench;
    bench.OpenSample(QStringLiteral("overcurrent.rta"));
    bench.main->Options().RunTimes = 1;
    QAction* button = bench.main->Act().Comtrade;
    QAction* popupEntry = bench.main->Act().ComtradePopupEntry;
    ASSERT_TRUE(button->isEnabled());
    ASSERT_TRUE(popupEntry->isEnabled());
    QStringList seen;
    bench.recorder.onIndicator = [&](const std::string& text) {
        // Checks once per phase, for download and run only.
        if ((text != "Downloading" && text != "Test Running") || seen.contains(QString::fromStdString(text)))
            return;
        seen << QString::fromStdString(text);
        SCOPED_TRACE(text);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_FALSE(popupEntry->isEnabled());
        // A click that arrives anyway (a queued shortcut) opens nothing.
        bench.main->ComtradeClick();
    };
    bench.main->Act().DownloadRun->trigger();
    ASSERT_TRUE(bench.WaitIdle(30000));
    // Both phases were seen, in order, so the checks inside the callback really ran.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Downloading"), QStringLiteral("Test Running")}));
    EXPECT_TRUE(bench.prompt.shown.empty()) << bench.prompt.Texts().join(" | ").toStdString();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(popupEntry->isEnabled());
}

TEST(RunResults, ViewerSaysWhenTheLastRunDidNotReplaceTheResults)
{
    RunBench bench({QStringLiteral("--speed"), QStringLiteral("1")});
    bench.OpenSample(QStringLiteral("overcurrent.rta"));
    bench.main->Options().RunTimes = 1;
    bench.main->Act().DownloadRun->trigger();
    ASSERT_TRUE(bench.WaitIdle(30000));
    TResultFRM* viewer = bench.main->ShowResultViewer();
    QCoreApplication::processEvents();
    // Hidden after a completed run.
    EXPECT_FALSE(viewer->lblEarlierRun->isVisible());

    // The next run is stopped during the load: the results of the first stay, marked as such.
    bench.main->Act().DownloadRun->trigger();
    ASSERT_TRUE(WaitUntil([&] { return bench.comm->Link().Collecting(); }, 30000));
    bench.main->Act().StopTest->trigger();
    ASSERT_TRUE(bench.WaitIdle(30000));
    // The stopped run left the first run's results in place, and both the test and the viewer mark
    // them as earlier.
    ExpectOvercurrentResults(*bench.main, "after the stopped run");
    EXPECT_TRUE(bench.main->ResultsFromEarlierRun());
    EXPECT_TRUE(viewer->lblEarlierRun->isVisible());

    // A run that completes clears the mark.
    bench.main->Act().DownloadRun->trigger();
    ASSERT_TRUE(bench.WaitIdle(30000));
    EXPECT_FALSE(viewer->lblEarlierRun->isVisible());
}

TEST(RunResults, HazardWarningComesBeforeAnyLinkError)
{
    // The KTU vanishes while the run goes on: the stop cannot be confirmed. Stopped at once, and
    // stopped after the link has noticed that the line is gone.
    for (bool waitForThePortToClose : {false, true}) {
        // A fresh bench each time, so the second case does not inherit a closed port.
        SCOPED_TRACE(waitForThePortToClose ? "port closed first" : "stopped at once");
        RunBench bench({QStringLiteral("--speed"), QStringLiteral("1")});
        bench.OpenSample(QStringLiteral("overcurrent.rta"));
        bench.main->Act().DownloadRun->trigger();
        ASSERT_TRUE(WaitUntil([&] { return bench.comm->Link().Collecting(); }, 30000));
        // The KTU disappears mid-run, so the stop below cannot be confirmed.
        bench.comm->StopVirtualKtu();
        if (waitForThePortToClose)
            WaitUntil([&] { return !bench.comm->PortOpen(); }, 2000);
        bench.main->Act().StopTest->trigger();
        ASSERT_TRUE(bench.WaitIdle(60000));
        const QStringList texts = bench.prompt.Texts();
        ASSERT_FALSE(texts.isEmpty());
        // The hazard warning must be the first message shown, ahead of any link error.
        EXPECT_TRUE(texts.first().startsWith(QStringLiteral("Hazardous voltages may be present!")))
            << texts.join(" | ").toStdString();
    }
}

}  // namespace
}  // namespace kov::test
