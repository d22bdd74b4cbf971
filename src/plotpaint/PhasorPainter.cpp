/*
 * Draws a phasor diagram with its legend inside a rectangle and maps a point back to a channel.
 * PhasorFrameIn computes the geometry once, from the area and the number of vectors: the circle's
 * centre and radius and, when there is room to its right, the legend's box, columns and row
 * height. PaintPhasorDiagram and HitTestPhasorFrame both take that frame, so what is hit is what
 * was drawn, and LegendRow is the one mapping from a vector's index to its legend row. Painting
 * draws the scale rings and 30-degree marks, then the vectors in three layers with their ramp
 * ends, then the legend. A recorded channel gets no vector, only a legend row marked by a wave.
 */
#include "plotpaint/PhasorPainter.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "plotpaint/PlotColors.h"
#include "settings/QtText.h"

namespace kov::plotpaint {

namespace {

// Pixels kept free around the circle and the legend.
constexpr double kMargin = 4.0;

// The context of the phasor diagram's texts, on the screen and in the printout.
struct Phasor {
    // Gives Phasor::tr with the context "PhasorDiagram", so the screen and the printout share one
    // set of translations.
    Q_DECLARE_TR_FUNCTIONS(PhasorDiagram)
};
// A legend is laid out only when at least this much width is left beside the circle; two columns
// need twice it.
constexpr double kMinLegendWidth = 120.0;

// From 1000 upward the value is printed without decimals, so 12500 reads "12500" and not
// "1.25e+04"; smaller values keep four significant digits.
QString Number(double value)
{
    if (std::abs(value) >= 1000.0)
        return QString::number(value, 'f', 0);
    return QString::number(value, 'g', 4);
}

// The upper-case units are shown as kV and kA; every other unit passes through unchanged.
QString UnitText(const std::string& unit)
{
    if (unit == "KV") return QStringLiteral("kV");
    if (unit == "KA") return QStringLiteral("kA");
    return ToQt(unit);
}

// A voltage is 2.4 px wide and a current 1.5 px, and the highlighted channel is 1.5 px wider
// still. The flat cap keeps the shaft from running past the tip of the head.
QPen VectorPen(const plot::PhasorVector& v, bool highlight)
{
    const bool voltage = v.Kind == plot::Quantity::Voltage;
    QPen pen(PhaseColor(v.Phase), (voltage ? 2.4 : 1.5) + (highlight ? 1.5 : 0.0));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// A voltage ends in a filled head, a current in an open one.
void DrawHead(QPainter& painter, QPointF from, QPointF tip, const plot::PhasorVector& v, double size)
{
    // A vector under 1 px long gets no head, which also keeps the division by its length away from
    // zero. The head is at most 60 % of the shaft and half as wide as 0.45 of its length: a 100 px
    // vector with size 10 gets a 10 px head, an 8 px vector a 4.8 px one.
    const double dx = tip.x() - from.x(), dy = tip.y() - from.y();
    const double length = std::hypot(dx, dy);
    if (length < 1.0)
        return;
    const double ux = dx / length, uy = dy / length;
    const double s = std::min(size, length * 0.6);
    const QPointF back(tip.x() - ux * s, tip.y() - uy * s);
    const QPointF left(back.x() - uy * s * 0.45, back.y() + ux * s * 0.45);
    const QPointF right(back.x() + uy * s * 0.45, back.y() - ux * s * 0.45);
    if (v.Kind == plot::Quantity::Voltage) {
        QPainterPath head;
        head.moveTo(tip);
        head.lineTo(left);
        head.lineTo(right);
        head.closeSubpath();
        painter.fillPath(head, PhaseColor(v.Phase));
    } else {
        painter.drawLine(tip, left);
        painter.drawLine(tip, right);
    }
}

// The angle is counted counter-clockwise from the right, and y is subtracted because screen y
// grows downward; length is a fraction of the radius.
QPointF Along(const PhasorFrame& frame, double angleDegrees, double length)
{
    const double a = angleDegrees * std::numbers::pi / 180.0;
    const double r = length * frame.Radius;
    return {frame.Centre.x() + r * std::cos(a), frame.Centre.y() - r * std::sin(a)};
}

// A short wave: the mark of a recorded (COMTRADE) channel.
void DrawWave(QPainter& painter, QRectF box, const QColor& color)
{
    // One full sine period in 16 straight steps across the box, its amplitude 40 % of the box
    // height.
    QPainterPath wave;
    const int steps = 16;
    for (int k = 0; k <= steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        const QPointF p(box.left() + t * box.width(),
                        box.center().y() - std::sin(t * 2.0 * std::numbers::pi) * box.height() * 0.4);
        if (k == 0) wave.moveTo(p);
        else wave.lineTo(p);
    }
    painter.setPen(QPen(color, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(wave);
}

// The rim values of the scales that some drawn vector uses.
QString ScalesText(const plot::PhasorDiagram& diagram)
{
    // Index 0 stands for voltage and 1 for current; recorded channels are left out because they
    // draw no magnitude against a scale.
    bool drawn[2] = {false, false};
    for (const plot::PhasorVector& v : diagram.Vectors)
        if (!v.Comtrade)
            drawn[v.Kind == plot::Quantity::Voltage ? 0 : 1] = true;
    QStringList parts;
    if (drawn[0])
        parts << Number(diagram.VoltageScale.FullScale) + QLatin1Char(' ') + UnitText(diagram.VoltageScale.Unit);
    if (drawn[1])
        parts << Number(diagram.CurrentScale.FullScale) + QLatin1Char(' ') + UnitText(diagram.CurrentScale.Unit);
    if (parts.isEmpty())
        return Phasor::tr("Every channel plays a record");
    return Phasor::tr("Outer ring: %1").arg(parts.join(QStringLiteral(" | ")));
}

}  // namespace

// The scales line occupies slot 0, so vector n goes into slot n + 1, and slots fill one column
// before the next. With five rows per column, n = 3 lands in column 0, row 4, and n = 4 in column
// 1, row 0. Without a legend, or past the last column, the rect is empty, and painting and hit
// testing both skip it.
QRectF PhasorFrame::LegendRow(int n) const
{
    if (Legend.isEmpty() || RowsPerColumn <= 0)
        return {};
    const int slot = n + 1;  // the scales take the first row
    const int column = slot / RowsPerColumn;
    const int row = slot % RowsPerColumn;
    if (column >= LegendColumns)
        return {};
    const double width = Legend.width() / LegendColumns;
    return {Legend.left() + column * width, Legend.top() + row * RowHeight, width, RowHeight};
}

PhasorFrame PhasorFrameIn(const QRectF& area, const plot::PhasorDiagram& diagram)
{
    PhasorFrame frame;
    frame.Area = area;
    const double height = area.height() - 2.0 * kMargin;
    // The circle first fills the smaller of the height and the width less margins, never under 10
    // px. If at least 120 px are left beside it, a legend is laid out and the circle shrinks to at
    // most 55 % of the area's width. The circle keeps to the left and is centred vertically.
    double diameter = std::max(10.0, std::min(height, area.width() - 2.0 * kMargin));
    const bool legend = area.width() - diameter - 3.0 * kMargin >= kMinLegendWidth;
    if (legend)
        diameter = std::max(10.0, std::min(diameter, area.width() * 0.55));
    frame.Radius = diameter / 2.0;
    frame.Centre = QPointF(area.left() + kMargin + frame.Radius, area.top() + area.height() / 2.0);
    if (!legend)
        return frame;
    const double left = area.left() + 2.0 * kMargin + diameter + 6.0;
    frame.Legend = QRectF(left, area.top() + kMargin, area.right() - kMargin - left, height);
    // The rows are the vectors plus the scales line, against about 13 px per row. Two columns are
    // used only when the rows do not fit and the legend is at least 240 px wide. Example: 20
    // vectors and a 200 px height give 21 rows against 15 that fit, so two columns of 11 rows,
    // each min(16, 18.2) = 16 px high.
    const int rows = static_cast<int>(diagram.Vectors.size()) + 1;
    const int fit = std::max(1, static_cast<int>(height / 13.0));
    frame.LegendColumns = rows > fit && frame.Legend.width() >= 2.0 * kMinLegendWidth ? 2 : 1;
    frame.RowsPerColumn = (rows + frame.LegendColumns - 1) / frame.LegendColumns;
    frame.RowHeight = std::min(16.0, height / std::max(1, frame.RowsPerColumn));
    return frame;
}

QPointF PhasorTipAt(const plot::PhasorVector& vector, const PhasorFrame& frame)
{
    // The tip comes from the plot module's PhasorTip, the same geometry that the hit test uses.
    const plot::Point tip = plot::PhasorTip(vector, frame.Centre.x(), frame.Centre.y(), frame.Radius);
    return {tip.X, tip.Y};
}

void PaintPhasorDiagram(QPainter& painter, const plot::PhasorDiagram& diagram, const PhasorFrame& frame,
                        int highlightChannel)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont font = painter.font();
    // Without a legend the frame holds no row height, so 14 px is taken; the font is the row
    // height less 3 px, kept within 8..12 px.
    const double rowHeight = frame.RowHeight > 0.0 ? frame.RowHeight : 14.0;
    font.setPixelSize(std::clamp(static_cast<int>(rowHeight - 3.0), 8, 12));
    painter.setFont(font);

    // Scale rings at even steps of the rim, the axes, and 30-degree marks.
    const QPointF c = frame.Centre;
    const double r = frame.Radius;
    painter.setBrush(Qt::NoBrush);
    // The rings follow the voltage scale when it is used, otherwise the current scale. Each step
    // is a ring at step / fullScale of the radius, and the step that equals full scale, within a
    // relative 1e-9, is the rim and is drawn darker.
    const double fullScale = diagram.VoltageScale.Used ? diagram.VoltageScale.FullScale : diagram.CurrentScale.FullScale;
    for (double step : plot::ScaleSteps(fullScale)) {
        const double ring = r * step / fullScale;
        const bool rim = std::abs(step - fullScale) < fullScale * 1e-9;
        painter.setPen(QPen(rim ? QColor(0x80, 0x80, 0x80) : QColor(0xd8, 0xd8, 0xd8), rim ? 1.0 : 0.8));
        painter.drawEllipse(c, ring, ring);
    }
    painter.setPen(QPen(QColor(0xc8, 0xc8, 0xc8), 0.8));
    for (int angle = 0; angle < 360; angle += 30) {
        const QPointF rim = Along(frame, angle, 1.0);
        // On the axes (multiples of 90 degrees) the mark runs from the centre; at the other angles
        // only the outer tenth of the radius is marked.
        const QPointF inner = Along(frame, angle, angle % 90 == 0 ? 0.0 : 0.9);
        painter.drawLine(inner, rim);
    }

    // The vectors: residual and other ones (a synchronising voltage, ...) underneath, since they
    // often lie along a phase; then the phase currents, then the thicker phase voltages.
    auto pass = [](const plot::PhasorVector& v) {
        // Residual and other vectors go into layer 0, phase currents into layer 1 and phase
        // voltages into layer 2; the loop below draws the layers in that order.
        if (v.Phase == plot::PhaseClass::Residual || v.Phase == plot::PhaseClass::Other)
            return 0;
        return v.Kind == plot::Quantity::Current ? 1 : 2;
    };
    for (int layer = 0; layer < 3; ++layer) {
        for (const plot::PhasorVector& v : diagram.Vectors) {
            if (v.Comtrade || pass(v) != layer)
                continue;
            const QColor color = PhaseColor(v.Phase);
            // A residual vector has a dashed shaft but a solid head, which is why the style is
            // reset before DrawHead.
            QPen pen = VectorPen(v, v.Channel == highlightChannel);
            if (v.Phase == plot::PhaseClass::Residual)
                pen.setStyle(Qt::DashLine);
            painter.setPen(pen);
            const QPointF tip = PhasorTipAt(v, frame);
            // A vector of zero length is a 2 px dot at the centre.
            if (v.Length <= 0.0) {
                painter.setBrush(color);
                painter.drawEllipse(c, 2.0, 2.0);
                painter.setBrush(Qt::NoBrush);
            } else {
                painter.drawLine(c, tip);
                pen.setStyle(Qt::SolidLine);
                painter.setPen(pen);
                DrawHead(painter, c, tip, v, std::clamp(r * 0.16, 5.0, 10.0));
            }
            if (v.Ramping) {
                // Where the ramp brings the magnitude by the state's end: a dotted run and a cross bar.
                const QPointF end = Along(frame, v.AngleDegrees, v.RampEndLength);
                QPen dotted(color, 1.2, Qt::DotLine);
                painter.setPen(dotted);
                painter.drawLine(tip, end);
                const double a = v.AngleDegrees * std::numbers::pi / 180.0;
                const QPointF across(std::sin(a) * 4.0, std::cos(a) * 4.0);
                painter.setPen(QPen(color, 1.5));
                painter.drawLine(end - across, end + across);
            }
        }
    }

    // The legend: the rim values of the scales, then one row per channel.
    if (!frame.Legend.isEmpty()) {
        const QFontMetricsF metrics(font);
        const QRectF first(frame.Legend.left(), frame.Legend.top(), frame.Legend.width(), rowHeight);
        painter.setPen(QColor(0x50, 0x50, 0x50));
        // Without vectors, the first row says so instead of showing the scales.
        if (diagram.Vectors.empty())
            painter.drawText(first, Qt::AlignLeft | Qt::AlignVCenter, Phasor::tr("No labelled channel set"));
        else
            painter.drawText(first, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(ScalesText(diagram), Qt::ElideRight, first.width()));
        for (std::size_t n = 0; n < diagram.Vectors.size(); ++n) {
            const plot::PhasorVector& v = diagram.Vectors[n];
            // Rows that do not fit the legend's columns come back empty and are left out.
            const QRectF row = frame.LegendRow(static_cast<int>(n));
            if (row.isEmpty())
                continue;
            const QColor color = PhaseColor(v.Phase);
            const QRectF swatch(row.left(), row.top() + 2.0, 18.0, row.height() - 4.0);
            QString text = ToQt(v.Label) + QStringLiteral("  ");
            // The italic font set for a recorded channel is set back to the plain font after the
            // row is drawn.
            if (v.Comtrade) {
                DrawWave(painter, swatch, color);
                text += Phasor::tr("recorded (COMTRADE)");
                QFont italic = font;
                italic.setItalic(true);
                painter.setFont(italic);
            } else {
                QPen pen = VectorPen(v, v.Channel == highlightChannel);
                if (v.Phase == plot::PhaseClass::Residual)
                    pen.setStyle(Qt::DashLine);
                painter.setPen(pen);
                const QPointF from(swatch.left(), swatch.center().y());
                const QPointF to(swatch.right(), swatch.center().y());
                painter.drawLine(from, to);
                pen.setStyle(Qt::SolidLine);
                painter.setPen(pen);
                DrawHead(painter, from, to, v, 6.0);
                // A row reads label, magnitude with unit and angle to one decimal, e.g. "Ua  57.74
                // kV  -120.0°", followed by the ramp's end magnitude when the vector ramps.
                text += Number(v.Magnitude) + QLatin1Char(' ') + UnitText(v.Unit) + QStringLiteral("  ") +
                        QString::number(v.AngleDegrees, 'f', 1) + QChar(0x00b0);
                if (v.Ramping)
                    text += QStringLiteral("  ") +
                            Phasor::tr("ramp to %1 %2").arg(Number(v.RampEndMagnitude), UnitText(v.Unit));
            }
            painter.setPen(v.Comtrade ? QColor(0x60, 0x60, 0x60) : QColor(Qt::black));
            const QRectF textBox = row.adjusted(swatch.width() + 4.0, 0.0, 0.0, 0.0);
            painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(text, Qt::ElideRight, textBox.width()));
            painter.setFont(font);
        }
    }
    painter.restore();
}

// Returns the channel whose vector passes within 5 px of the point; otherwise the channel whose
// legend row contains it; 0 for neither. A vector is tested before the legend, and a hidden legend
// row is an empty rect that contains no point.
int HitTestPhasorFrame(const plot::PhasorDiagram& diagram, const PhasorFrame& frame, QPointF point)
{
    if (const int channel = plot::HitTestPhasor(diagram, frame.Centre.x(), frame.Centre.y(), frame.Radius,
                                                point.x(), point.y(), 5.0))
        return channel;
    for (std::size_t n = 0; n < diagram.Vectors.size(); ++n) {
        if (frame.LegendRow(static_cast<int>(n)).contains(point))
            return diagram.Vectors[n].Channel;
    }
    return 0;
}

}  // namespace kov::plotpaint
