#pragma once
// How verdicts look wherever results are shown: PASS on green, FAIL on red, the reason in the tip.

#include <QString>

#include "model/Expectation.h"

class QTableWidget;

namespace kov {

class RTA_Test;

// Fills `column` of the six input rows of grid with the verdicts of state `stateNumber`'s inputs
// (empty cells when not judged).
void ShowInputVerdicts(QTableWidget* grid, int column, const RTA_Test& test, int stateNumber);

// "Verdict: PASS (4 passed)" / "Verdict: FAIL (1 of 5 failed)" for the last run; empty when nothing
// was judged.
QString RunVerdictText(const RTA_Test& test);

}  // namespace kov
