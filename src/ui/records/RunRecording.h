#pragma once
// Keeps the test record of every run the main window makes: each run of a series, completed,
// stopped or failed. When the records database cannot take a record (missing, locked, full,
// unreachable) the record waits in the spool and the user is told plainly: on the main window's
// status line while the series goes on, and once in a message when the series is over, so a long
// series is not held up by a message per run. The run's results are not affected either way.

namespace kov {

class RunSeries;
class TStateFRM;

// Records every run the series reports, of the test open in the main window.
void RecordRunsOf(RunSeries& series, TStateFRM& mainWindow);

}  // namespace kov
