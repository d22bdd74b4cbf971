#pragma once
// Painting of a state's phasor diagram (src/plot/PhasorLayout) into a rectangle: the circle with
// its scale rings on the left, a legend of the channels beside it. The frame says where everything
// goes, so the widget's mouse handling and its tests find the vectors where they were painted.

#include <QPointF>
#include <QRectF>
#include <vector>

#include "plot/PhasorLayout.h"

class QPainter;

namespace kov::plotpaint {

struct PhasorFrame {
    QRectF Area;
    QPointF Centre;
    double Radius = 0.0;
    QRectF Legend;        // beside the circle; empty when the area is too narrow for it
    int LegendColumns = 1;
    double RowHeight = 0.0;
    int RowsPerColumn = 0;
    // The legend row of the n-th vector (the first row holds the scales).
    QRectF LegendRow(int n) const;
};

PhasorFrame PhasorFrameIn(const QRectF& area, const plot::PhasorDiagram& diagram);

// Paints the diagram; highlightChannel (1..12, 0 for none) is drawn wider.
void PaintPhasorDiagram(QPainter& painter, const plot::PhasorDiagram& diagram, const PhasorFrame& frame,
                        int highlightChannel = 0);

// The channel under (x, y): a vector's shaft within a few pixels, or its legend row; 0 for none.
int HitTestPhasorFrame(const plot::PhasorDiagram& diagram, const PhasorFrame& frame, QPointF point);

// Where the vector's tip is painted.
QPointF PhasorTipAt(const plot::PhasorVector& vector, const PhasorFrame& frame);

}  // namespace kov::plotpaint
