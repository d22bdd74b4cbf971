// The main window with expected operations: the warning for a damaged side file, the verdict in the
// status bar and the result viewer's verdict column, and a test without expectations as before.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QTableWidget>

#include "MainWindowTestSupport.h"
#include "ui/verdicts/VerdictCommands.h"

using namespace kov;
using namespace kov::uitest;

namespace {

// Fixture that writes an expected-operation side file next to a test copy and feeds a state 2 trip
// result through the window's verdict refresh.
class VerdictWindow : public MainWindowTest {
protected:
    void WriteSide(const QString& testPath, const QByteArray& lines)
    {
        // The side file's path is the test path with the part after its last dot replaced, e.g.
        // "dir/overcurrent.rta" becomes "dir/overcurrent.rtv".
        QFile side(testPath.left(testPath.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".rtv"));
        ASSERT_TRUE(side.open(QIODevice::WriteOnly));
        // The header line always comes first, so each test passes only its expectation lines.
        side.write("KOV-8130 expected operation, version 1\r\n" + lines);
    }
    // State 2's TRIP input operated `ms` after the state began.
    void TripAfter(double ms)
    {
        RTA_Result result;
        ResultInput input;
        input.Time = ms;
        input.TimeText = ResultTimeText(ms);
        input.Unit = "MSEC";
        input.FinalOpen = false;
        // The result goes to input 1 of state 2, the input that the "2,1,..." expectation lines
        // name.
        result.SetInput(1, input);
        window->Test()->State(2)->SetResult(result);
        // The verdict is recomputed explicitly, and the viewer is refreshed only when it is open,
        // so its verdict column tracks the new result.
        RefreshRunVerdict(*window);
        if (window->ResultViewer())
            window->ResultViewer()->Refresh();
    }
};

}  // namespace

TEST_F(VerdictWindow, VerdictInStatusBarAndResultViewer)
{
    const QString path = CopyOfSample("overcurrent.rta");
    WriteSide(path, "2,1,OPERATE,0.1,5,0.01\r\n");
    Open().OpenTestFile(path);
    EXPECT_TRUE(prompt.shown.empty()) << prompt.Last().toStdString();
    EXPECT_NE(window->findChild<QAction*>(QStringLiteral("ExpectedOperation1")), nullptr);
    auto* panel = Find<QLabel>("VerdictPnl");
    // With expectations loaded but no result yet, the verdict panel stays hidden.
    EXPECT_FALSE(panel->isVisible()) << "no result, no verdict";

    // A trip 104 ms after the state began passes the expectation; the later 130 ms trip fails it.
    TripAfter(104.0);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->text(), QStringLiteral("Verdict: PASS (1 passed)"));
    window->GoToState(2);
    TResultFRM* viewer = window->ShowResultViewer();
    ASSERT_NE(viewer, nullptr);
    // Column 4 of the input grid is the verdict column, so at least five columns must exist.
    ASSERT_GE(viewer->InputStrGrid->columnCount(), 5);
    EXPECT_FALSE(viewer->InputStrGrid->isColumnHidden(4));
    EXPECT_EQ(Cell(viewer->InputStrGrid, 0, 4), QStringLiteral("PASS"));

    TripAfter(130.0);
    EXPECT_EQ(panel->text(), QStringLiteral("Verdict: FAIL (1 of 1 failed)"));
    EXPECT_EQ(Cell(viewer->InputStrGrid, 0, 4), QStringLiteral("FAIL"));

    // A run stopped or failed keeps the earlier results: their verdict is not this run's.
    window->SetResultsFromEarlierRun(true);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->text(), QStringLiteral("Verdict: none (the last run did not complete)"));
    window->SetResultsFromEarlierRun(false);
    EXPECT_EQ(panel->text(), QStringLiteral("Verdict: FAIL (1 of 1 failed)"));
}

TEST_F(VerdictWindow, WithoutExpectationsNothingChanges)
{
    Open().OpenTestFile(CopyOfSample("overcurrent.rta"));
    TripAfter(104.0);
    EXPECT_FALSE(Find<QLabel>("VerdictPnl")->isVisible());
    EXPECT_FALSE(window->statusBar()->isVisible());
    window->GoToState(2);
    TResultFRM* viewer = window->ShowResultViewer();
    // Without a side file, the verdict column is either absent or hidden.
    EXPECT_TRUE(viewer->InputStrGrid->columnCount() < 5 || viewer->InputStrGrid->isColumnHidden(4));
    EXPECT_FALSE(window->Test()->IsModified());
}

TEST_F(VerdictWindow, DamagedSideFileIsReportedAndTheTestStillOpens)
{
    const QString path = CopyOfSample("overcurrent.rta");
    // The second line names sense input 9, which state 2 lacks; exactly one prompt reports it, and
    // the valid first line is still applied without marking the test modified.
    WriteSide(path, "2,1,OPERATE,0.1,5,0.01\r\n2,9,NO OPERATE,,,\r\n");
    Open().OpenTestFile(path);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_TRUE(prompt.Last().contains(QStringLiteral("there is no sense input 9"))) << prompt.Last().toStdString();
    EXPECT_EQ(window->Test()->State(2)->Expectation(1).Operation, ExpectedOperation::MustOperate);
    EXPECT_FALSE(window->Test()->IsModified());
}
