#pragma once
// The shot test as pages of the printout: the impedance plane or the time-current plane with the
// characteristic and the shots, then one line per shot with its expectation and verdict.

#include <QSize>
#include <QString>
#include <memory>

#include "model/ShotTest.h"
#include "print/ReportDocument.h"

namespace kov {
class RTA_Test;
}

namespace kov::print {

// The section reads the test while the document is painted; test and plan must outlive it.
std::unique_ptr<ReportSection> MakeShotPrintout(const RTA_Test& test, const ShotPlan& plan);

// The shot view alone as a PNG or SVG file (by the path's extension), written whole beside the file
// it replaces; false with the reason in error.
bool SaveShotPicture(const ShotPlan& plan, const RTA_Test* test, const QString& path, QSize size, QString& error);

}  // namespace kov::print
