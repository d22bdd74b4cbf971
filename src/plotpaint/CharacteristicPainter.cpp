/*
 * Paints the two shot views onto any QPainter inside a given rectangle. PaintShotView chooses the
 * impedance plane or the time-current plane by whether the plan's element is a distance element,
 * has the plot module build the layout, and passes it to the matching painter. Each painter saves
 * the painter state, sets a 12-pixel font and antialiasing, fills the area white, and places the
 * plot inside margins derived from the font height. It then draws the grid with its values, the
 * characteristic and the shot markers, and finally the legend in the area's top-right corner,
 * before restoring the state. The markers and the legend share PaintMarker and MarkerColor, so the
 * legend's samples look like the plotted shots.
 */
#include "plotpaint/CharacteristicPainter.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "model/RTA_Test.h"
#include "settings/QtText.h"

namespace kov::plotpaint {
namespace {

// Every text here is looked up under the "CharacteristicPainter" translation context.
QString Tr(const char* text) { return QCoreApplication::translate("CharacteristicPainter", text); }

// Texts in pixels of the picture, so a printout scaling the picture keeps them in proportion.
void UsePictureFont(QPainter& painter) {
    QFont font;
    font.setPixelSize(12);
    painter.setFont(font);
}

// Four significant digits: 0.5 gives "0.5", 2.345678 gives "2.346" and 12345 gives "1.234e+04".
QString NumberText(double value) { return QString::number(value, 'g', 4); }

QString TimeText(double seconds) {
    return seconds < 1.0 ? Tr("%1 ms").arg(seconds * 1000.0, 0, 'f', 1) : Tr("%1 s").arg(seconds, 0, 'f', 3);
}

// A shot that has not been assessed, as before a run, falls through to dark grey.
QColor MarkerColor(const plot::ShotMarker& marker) {
    switch (marker.Verdict) {
    case VerdictKind::Pass: return QColor(0, 150, 60);
    case VerdictKind::Fail: return QColor(210, 30, 30);
    case VerdictKind::NotAssessed: break;
    }
    return QColor(40, 40, 40);
}

// Both shapes are centred on the point: a filled circle of radius 4 for a shot that must operate,
// a hollow 8 x 8 square otherwise. The label starts 7 px right of and 5 px above the point, and
// adds the measured time only when the marker holds one.
void PaintMarker(QPainter& painter, const plot::ShotMarker& marker, QPointF at, bool label) {
    const QColor color = MarkerColor(marker);
    painter.setPen(QPen(color, 1.6));
    painter.setBrush(marker.MustOperate ? QBrush(color) : Qt::NoBrush);
    if (marker.MustOperate)
        painter.drawEllipse(at, 4.0, 4.0);
    else
        painter.drawRect(QRectF(at.x() - 4.0, at.y() - 4.0, 8.0, 8.0));
    if (label) {
        painter.setPen(color);
        QString text = ToQt(FaultTypeName(marker.Type));
        if (marker.MeasuredSeconds) text += QStringLiteral("  ") + TimeText(*marker.MeasuredSeconds);
        painter.drawText(at + QPointF(7.0, -5.0), text);
    }
}

// The block is placed by the width of its longest line plus 16 px, so the sample marker drawn 8 px
// left of each text still fits inside the area. drawText takes a baseline, so the first line sits
// one line height below the top, and each sample is raised a third of a line to sit beside its
// text.
void PaintLegend(QPainter& painter, const QRectF& area) {
    const QFontMetricsF metrics(painter.font());
    const double line = metrics.height();
    QPointF at(area.right() - metrics.horizontalAdvance(Tr("hollow: must not operate")) - 16.0, area.top() + line);
    plot::ShotMarker sample;
    sample.MustOperate = true;
    PaintMarker(painter, sample, at + QPointF(-8.0, -line / 3), false);
    // PaintMarker leaves the pen in the marker's colour, so the text pen is reset to black after
    // each sample.
    painter.setPen(Qt::black);
    painter.drawText(at, Tr("filled: must operate"));
    sample.MustOperate = false;
    at.ry() += line;
    PaintMarker(painter, sample, at + QPointF(-8.0, -line / 3), false);
    painter.setPen(Qt::black);
    painter.drawText(at, Tr("hollow: must not operate"));
    at.ry() += line;
    painter.setPen(QColor(0, 150, 60));
    painter.drawText(at, Tr("green: PASS"));
    at.ry() += line;
    painter.setPen(QColor(210, 30, 30));
    painter.drawText(at, Tr("red: FAIL"));
}

}  // namespace

// The left margin (1.5 x) leaves room for the X values and the bottom margin (1.5 x) for the R
// values. FitPlane fixes the scale once, and pixel maps ohms to picture points through it.
void PaintImpedancePlane(QPainter& painter, const plot::ImpedancePlaneLayout& layout, const QRectF& area) {
    painter.save();
    UsePictureFont(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(area, Qt::white);
    const QFontMetricsF metrics(painter.font());
    const double margin = metrics.height() * 2.0;
    const QRectF plotArea = area.adjusted(margin * 1.5, margin, -margin, -margin * 1.5);
    const plot::PlaneFrame frame = plot::FitPlane(layout, plotArea.left(), plotArea.top(), plotArea.width(), plotArea.height());
    const auto pixel = [&](double r, double x) {
        const plot::PlanePoint p = plot::PlaneToPixel(frame, {r, x});
        return QPointF(p.X, p.Y);
    };
    // Grid and axes with their values.
    const QPointF topLeft = pixel(layout.RMin, layout.XMax), bottomRight = pixel(layout.RMax, layout.XMin);
    // Running to half a step past RMax keeps the last line even when the repeated additions land
    // slightly above it. The line within half a step of zero is the axis and is drawn darker. A
    // value within 1e-12 of zero is printed as 0, so an accumulated -1e-16 does not show as a
    // signed tiny number.
    for (double r = layout.RMin; r <= layout.RMax + layout.GridStep / 2; r += layout.GridStep) {
        const bool axis = std::abs(r) < layout.GridStep / 2;
        painter.setPen(QPen(axis ? QColor(90, 90, 90) : QColor(225, 225, 225), axis ? 1.2 : 0.8));
        painter.drawLine(pixel(r, layout.XMin), pixel(r, layout.XMax));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(pixel(r, layout.XMin).x() - 30, bottomRight.y() + 2, 60, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, NumberText(std::abs(r) < 1e-12 ? 0.0 : r));
    }
    for (double x = layout.XMin; x <= layout.XMax + layout.GridStep / 2; x += layout.GridStep) {
        const bool axis = std::abs(x) < layout.GridStep / 2;
        painter.setPen(QPen(axis ? QColor(90, 90, 90) : QColor(225, 225, 225), axis ? 1.2 : 0.8));
        painter.drawLine(pixel(layout.RMin, x), pixel(layout.RMax, x));
        painter.setPen(Qt::black);
        // Each X value goes right-aligned into a 60 px box that ends 4 px left of the plot.
        painter.drawText(QRectF(topLeft.x() - 64, pixel(0, x).y() - metrics.height() / 2, 60, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, NumberText(std::abs(x) < 1e-12 ? 0.0 : x));
    }
    painter.setPen(Qt::black);
    painter.drawText(QRectF(bottomRight.x() - 80, bottomRight.y() + metrics.height(), 80, metrics.height()),
                     Qt::AlignRight, Tr("R (ohm)"));
    painter.drawText(QRectF(topLeft.x() + 4, topLeft.y() - metrics.height() - 2, 120, metrics.height()), Qt::AlignLeft,
                     Tr("X (ohm)"));
    // The zone.
    if (layout.Outline.size() > 1) {
        // The pen strokes only the listed edges; the translucent brush fills the outline as if it
        // were closed.
        QPainterPath outline(pixel(layout.Outline.front().X, layout.Outline.front().Y));
        for (const plot::PlanePoint& p : layout.Outline) outline.lineTo(pixel(p.X, p.Y));
        painter.setPen(QPen(QColor(30, 80, 200), 2.0));
        painter.setBrush(QColor(30, 80, 200, 30));
        painter.drawPath(outline);
    }
    // The legend is painted last so it lies over any marker in the top-right corner.
    for (const plot::ShotMarker& marker : layout.Markers) PaintMarker(painter, marker, pixel(marker.At.X, marker.At.Y), true);
    PaintLegend(painter, area);
    painter.restore();
}

void PaintTimeCurrent(QPainter& painter, const plot::TimeCurrentLayout& layout, const QRectF& area) {
    painter.save();
    UsePictureFont(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(area, Qt::white);
    const QFontMetricsF metrics(painter.font());
    const double margin = metrics.height() * 2.0;
    // The left margin is doubled here, because time labels such as "0.001" need more room than
    // impedance values.
    const QRectF plot = area.adjusted(margin * 2.0, margin, -margin, -margin * 1.5);
    // Both axes are logarithmic through LogFraction: m is the multiple of the pick-up current and
    // runs to the right, t in seconds grows upward from the bottom edge.
    const auto pixel = [&](double m, double t) {
        return QPointF(plot.left() + plot::LogFraction(m, layout.MMin, layout.MMax) * plot.width(),
                       plot.bottom() - plot::LogFraction(t, layout.TMin, layout.TMax) * plot.height());
    };
    // Decade lines with the eight lines between them lighter.
    for (double d : plot::Decades(layout.MMin, layout.MMax)) {
        // Within each decade d, lines are drawn at d, 2d ... 9d, the decade line darker, stopping
        // past the maximum with a 0.01 % tolerance against rounding. Example: MMax 20 and d 10
        // give lines at 10 and 20, then 30 > 20.002 ends the loop. Only decade lines get a value.
        for (int k = 1; k <= 9 && d * k <= layout.MMax * 1.0001; ++k) {
            painter.setPen(QPen(k == 1 ? QColor(170, 170, 170) : QColor(230, 230, 230), 0.8));
            painter.drawLine(pixel(d * k, layout.TMin), pixel(d * k, layout.TMax));
        }
        painter.setPen(Qt::black);
        painter.drawText(QRectF(pixel(d, layout.TMin).x() - 30, plot.bottom() + 2, 60, metrics.height()), Qt::AlignHCenter,
                         NumberText(d));
    }
    for (double d : plot::Decades(layout.TMin, layout.TMax)) {
        for (int k = 1; k <= 9 && d * k <= layout.TMax * 1.0001; ++k) {
            painter.setPen(QPen(k == 1 ? QColor(170, 170, 170) : QColor(230, 230, 230), 0.8));
            painter.drawLine(pixel(layout.MMin, d * k), pixel(layout.MMax, d * k));
        }
        painter.setPen(Qt::black);
        painter.drawText(QRectF(plot.left() - 64, pixel(layout.MMin, d).y() - metrics.height() / 2, 60, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, NumberText(d));
    }
    painter.setPen(Qt::black);
    painter.drawRect(plot);
    painter.drawText(QRectF(plot.right() - 200, plot.bottom() + metrics.height(), 200, metrics.height()), Qt::AlignRight,
                     Tr("I / pick-up (pick-up %1 A)").arg(NumberText(layout.PickupCurrent)));
    painter.drawText(QRectF(plot.left() + 4, plot.top() - metrics.height() - 2, 120, metrics.height()), Qt::AlignLeft,
                     Tr("t (s)"));
    // The clip extends 6 px beyond the frame, so a marker on the edge shows its whole shape while
    // the curve cannot run over the axis labels.
    painter.setClipRect(plot.adjusted(-6, -6, 6, 6));
    if (!layout.Curve.empty()) {
        // The band is the polygon of the upper bound forward and the lower bound backward, closed;
        // it is drawn only when the curve has points, and then both bounds are read from their
        // first point.
        QPainterPath band(pixel(layout.Upper.front().X, layout.Upper.front().Y));
        for (const plot::PlanePoint& p : layout.Upper) band.lineTo(pixel(p.X, p.Y));
        for (auto it = layout.Lower.rbegin(); it != layout.Lower.rend(); ++it) band.lineTo(pixel(it->X, it->Y));
        band.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(30, 80, 200, 40));
        painter.drawPath(band);
        QPainterPath curve(pixel(layout.Curve.front().X, layout.Curve.front().Y));
        for (const plot::PlanePoint& p : layout.Curve) curve.lineTo(pixel(p.X, p.Y));
        painter.setPen(QPen(QColor(30, 80, 200), 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(curve);
    }
    for (const plot::ShotMarker& marker : layout.Markers) PaintMarker(painter, marker, pixel(marker.At.X, marker.At.Y), true);
    // Clipping is switched off so the legend, which lies outside the plot frame, is not cut.
    painter.setClipping(false);
    PaintLegend(painter, area);
    painter.restore();
}

// The test may be null; it is passed on to the layout, which adds the verdicts when it is given.
void PaintShotView(QPainter& painter, const ShotPlan& plan, const RTA_Test* test, const QRectF& area) {
    if (plan.Element.IsDistance())
        PaintImpedancePlane(painter, plot::LayoutImpedancePlane(plan, test), area);
    else
        PaintTimeCurrent(painter, plot::LayoutTimeCurrent(plan, test), area);
}

}  // namespace kov::plotpaint
