#pragma once
// Painting of the sequence timeline (src/plot/TimelineLayout) on any QPainter: a column of track
// names on the left, then the states along x with their header, a time axis, the channel
// magnitudes, the frequency, the contact outputs, the next-state arrows and the path of the last
// run. The geometry says where each row is, for the widget's clicks and for the tests.

#include <QRectF>
#include <QString>
#include <vector>

#include "plot/TimelineLayout.h"

class QPainter;

namespace kov::plotpaint {

struct TimelineGeometry {
    double LabelWidth = 104.0;   // the column of track names
    double RightPad = 12.0;
    double HeaderTop = 0.0, HeaderHeight = 34.0;
    double AxisTop = 0.0, AxisHeight = 16.0;
    double ChannelsTop = 0.0, TrackHeight = 32.0;
    double FrequencyTop = 0.0;
    double OutputsTop = 0.0, OutputRowHeight = 14.0;
    double ArrowsTop = 0.0, ArrowsHeight = 46.0;
    double PathTop = 0.0, PathHeight = 50.0;
    double Height = 0.0;
    std::vector<int> OutputRows;  // the output shown in each output row
    double ContentWidth = 0.0;    // the layout's width

    double ChannelTop(std::size_t index) const { return ChannelsTop + static_cast<double>(index) * TrackHeight; }
    // Painter x of a layout x, when the painted part starts at layout x from.
    double PaintX(double layoutX, double from = 0.0) const { return LabelWidth + layoutX - from; }
    double FullWidth() const { return LabelWidth + ContentWidth + RightPad; }
};

// Rows for the layout: a track per labelled channel, a row per contact output that closes anywhere.
TimelineGeometry TimelineGeometryOf(const plot::TimelineLayout& layout);

struct TimelinePaintOptions {
    double From = 0.0;          // the part of the layout painted, in layout x
    double To = -1.0;           // < 0: to the end
    int HighlightState = 0;     // drawn on a tinted ground (the editor's current state)
    QString Title;              // above nothing: drawn in the label column's header when set
};

// Paints the timeline's part [From, To] with the label column at painter x 0..LabelWidth and layout
// x From at painter x LabelWidth; the painter's y 0 is the top of the header.
void PaintTimeline(QPainter& painter, const plot::TimelineLayout& layout, const TimelineGeometry& geometry,
                   const TimelinePaintOptions& options = {});

// Labels used for the path: "TRIP 52.3 MSEC" (an input's operation with its time and unit).
QString OperationText(const plot::InputOperation& operation);

}  // namespace kov::plotpaint
