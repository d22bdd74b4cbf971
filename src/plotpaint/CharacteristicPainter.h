#pragma once
// Painting of the shot views (src/plot/CharacteristicLayout) into a rectangle on any QPainter: the
// impedance plane with the zone and the shots, and the log-log time-current plane with the curve,
// its tolerance band and the shots. A marker is filled when the shot must operate and hollow when it
// must not; after a run it is green for PASS and red for FAIL, with the measured time beside it.

#include <QRectF>

#include "plot/CharacteristicLayout.h"

class QPainter;

namespace kov::plotpaint {

void PaintImpedancePlane(QPainter& painter, const plot::ImpedancePlaneLayout& layout, const QRectF& area);
void PaintTimeCurrent(QPainter& painter, const plot::TimeCurrentLayout& layout, const QRectF& area);

// The view of a plan (the impedance plane for a distance zone, the time-current plane for a curve)
// with the test's verdicts when given.
void PaintShotView(QPainter& painter, const ShotPlan& plan, const RTA_Test* test, const QRectF& area);

}  // namespace kov::plotpaint
