#pragma once
// Keeps the test record of every run the main window makes (completed, stopped or failed) and tells
// the user plainly when the records database could not take it: the first time in a series in a
// message box, the rest on the main window's status line, so a long series is not held up.

#include <string>
#include <vector>

class QWidget;

namespace kov {

class RTA_Test;

// runNumber: 1 for the first run of a series (a new series starts). code: 0 for a run whose results
// were parsed into the test, the link's or the parser's identifier otherwise; 10005 (stopped by the
// user or the KTU's "TA") marks the run stopped.
void RecordWindowRun(QWidget* mainWindow, const RTA_Test& test, const std::vector<std::string>& lines,
                     int runNumber, int code);

}  // namespace kov
