#pragma once
// The shot test as pages of the printout: the impedance plane or the time-current plane with the
// characteristic and the shots, then one line per shot with its expectation and verdict.

#include <memory>

#include "model/ShotTest.h"
#include "print/ReportDocument.h"

namespace kov {
class RTA_Test;
}

namespace kov::print {

// The section reads the test while the document is painted; test and plan must outlive it.
std::unique_ptr<ReportSection> MakeShotPrintout(const RTA_Test& test, const ShotPlan& plan);

}  // namespace kov::print
