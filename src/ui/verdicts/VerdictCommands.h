#pragma once
// What the main window offers for expected operations and verdicts: "Expected Operation..." in the
// Result menu, the verdict of the last run in the status bar, and a warning when the file of
// expected operations beside an opened test has lines that cannot be used.

namespace kov {

class TStateFRM;

// Adds the command to the window's Result menu and the verdict panel to its status bar.
void InstallVerdictCommands(TStateFRM& window);
// Shows the verdict of the open test's last run (hidden when nothing was judged).
void RefreshRunVerdict(TStateFRM& window);
// After a test was opened: tells what was wrong in its file of expected operations, if anything.
void ReportExpectationProblems(TStateFRM& window);
// The command itself: the expectations of the current state, after the pending edit is committed.
void ExpectedOperationClick(TStateFRM& window);

}  // namespace kov
