/*
 * Paints the phasor diagram widget. SetChannels and SetFrequency store copies of the panel's
 * values and request a repaint, and paintEvent draws only from those copies. Each paint works out
 * one full scale for currents and one for voltages from every used channel's panel and applied
 * magnitudes, using the PhasorGeometry helpers. It then draws the grid, the scale and frequency
 * texts, and one or two vectors per channel, with the label placed beyond the longer tip.
 */
#include "ui/frontpanel/PhasorDiagram.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/frontpanel/PhasorGeometry.h"
#include "ui/common/QtText.h"

namespace kov {

namespace {

// One colour per channel of a three-phase set, repeated for the next set.
const QColor kPhaseColours[] = {QColor(200, 30, 30), QColor(20, 140, 20), QColor(30, 60, 210), QColor(120, 120, 120)};

// Channels 1 to 4 take red, green, blue and grey, and channel 5 starts the cycle again: (5 - 1) %
// 4 = 0 gives red. The channel must be 1 or more.
QColor ColourOf(int channel)
{
    return kPhaseColours[(channel - 1) % 4];
}

// Uses four significant digits, so 2500 with "V" gives "2500 V" and 0.25 with "A" gives "0.25 A".
QString ScaleText(double value, const char* unit)
{
    return QString::number(value, 'g', 4) + QLatin1Char(' ') + QLatin1String(unit);
}

}  // namespace

PhasorDiagram::PhasorDiagram(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PhasorDiagram"));
    setMinimumSize(240, 240);
    // Auto-fill with a white Window colour gives the diagram a white background whatever the
    // style's palette is.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void PhasorDiagram::SetChannels(const std::array<Channel, 12>& channels)
{
    channels_ = channels;
    update();
}

void PhasorDiagram::SetFrequency(double hz)
{
    frequency_ = hz;
    update();
}

void PhasorDiagram::paintEvent(QPaintEvent*)
{
    using namespace panel;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    // The margin is 2.2 text lines, which leaves room outside the outer ring for labels and the
    // corner texts. The radius never drops below 10 pixels, so a very small widget still draws.
    const double margin = metrics.height() * 2.2;
    const double radius = std::max(10.0, std::min(width(), height()) / 2.0 - margin);
    // The centre sits half a text line below the middle, which leaves more room above the circle
    // for the 90° label and the full-scale line.
    const Point centre{width() / 2.0, height() / 2.0 + metrics.height() * 0.5};

    // Scales from what is drawn: the applied values and the values set on the panel.
    std::vector<PhasorValue> values;
    for (const Channel& c : channels_) {
        if (!c.used)
            continue;
        const Quantity quantity = QuantityOfUnit(c.unit);
        const double factor = UnitFactor(c.unit);
        values.push_back({quantity, c.magnitude, factor});
        // The applied magnitude also feeds the scale. A vector the KTU outputs therefore keeps its
        // true length even when the panel value has since been lowered.
        if (c.applied)
            values.push_back({quantity, c.appliedMagnitude, factor});
    }
    // Each channel's magnitude is scaled by its unit factor before the scales are built, so a kV
    // channel and a V channel share one voltage scale.
    const PhasorScales scales = ScalesFor(values);

    // Rings at quarters of the radius, axes every 30 degrees.
    painter.setPen(QPen(QColor(215, 215, 215), 1));
    for (int ring = 1; ring <= 4; ++ring) {
        const double r = radius * ring / 4.0;
        painter.drawEllipse(QPointF(centre.x, centre.y), r, r);
    }
    for (int degrees = 0; degrees < 360; degrees += 30) {
        // A magnitude of 1 on a full scale of 1 puts the tip exactly on the outer ring, which
        // makes each spoke a full radius long.
        const Point tip = PhasorTip(centre, radius, 1, 1, degrees);
        painter.drawLine(QPointF(centre.x, centre.y), QPointF(tip.x, tip.y));
    }
    painter.setPen(Qt::darkGray);
    painter.drawText(QPointF(centre.x + radius + 3, centre.y + metrics.ascent() / 2.0), QStringLiteral("0°"));
    painter.drawText(QPointF(centre.x - metrics.horizontalAdvance(QStringLiteral("90°")) / 2.0,
                             centre.y - radius - 4), QStringLiteral("90°"));
    painter.setPen(Qt::black);
    bool anyCurrent = false, anyVoltage = false;
    for (const PhasorValue& value : values)
        (value.quantity == Quantity::Current ? anyCurrent : anyVoltage) = true;
    QStringList fullScales;
    if (anyCurrent)
        fullScales << ScaleText(scales.current, "A");
    if (anyVoltage)
        fullScales << ScaleText(scales.voltage, "V");
    if (!fullScales.isEmpty())
        painter.drawText(QPointF(4, metrics.ascent() + 2), tr("Full scale: %1").arg(fullScales.join(QStringLiteral(", "))));
    // A frequency of 0 or less is shown as the output being off.
    painter.drawText(QPointF(4, height() - metrics.descent() - 2),
                     frequency_ > 0 ? tr("KTU output %1 Hz").arg(frequency_, 0, 'f', 1) : tr("KTU output off"));

    for (int i = 0; i < 12; ++i) {
        const Channel& c = channels_[static_cast<std::size_t>(i)];
        // A channel at zero has no vector, and its label would only crowd the centre.
        if (!c.used || (c.magnitude <= 0 && (!c.applied || c.appliedMagnitude <= 0)))
            continue;
        const bool current = QuantityOfUnit(c.unit) == Quantity::Current;
        const double full = current ? scales.current : scales.voltage;
        const double factor = UnitFactor(c.unit);
        const QColor colour = ColourOf(i + 1);
        // Voltages solid lines with open heads, currents thicker: told apart in black and white too.
        auto drawVector = [&](double magnitude, double angle, bool solid) {
            // Multiplying by the unit factor puts a kV or kA magnitude into V or A, the unit the
            // full scale was computed in. PhasorTip stops the vector at the radius.
            const Point tip = PhasorTip(centre, radius, magnitude * factor, full, angle);
            QPen pen(colour, current ? 2.5 : 1.6, solid ? Qt::SolidLine : Qt::DashLine);
            painter.setPen(pen);
            painter.drawLine(QPointF(centre.x, centre.y), QPointF(tip.x, tip.y));
            const double length = std::hypot(tip.x - centre.x, tip.y - centre.y);
            // Each arrowhead arm is 8 pixels long and sits 0.4 rad to either side of the reversed
            // vector direction. Vectors of 6 pixels or less get no head, because it would hide the
            // line.
            if (length > 6) {
                const double a = std::atan2(tip.y - centre.y, tip.x - centre.x);
                const double head = 8;
                QPainterPath arrow;
                arrow.moveTo(tip.x, tip.y);
                arrow.lineTo(tip.x - head * std::cos(a - 0.4), tip.y - head * std::sin(a - 0.4));
                arrow.moveTo(tip.x, tip.y);
                arrow.lineTo(tip.x - head * std::cos(a + 0.4), tip.y - head * std::sin(a + 0.4));
                painter.drawPath(arrow);
            }
            return length;
        };
        double length = 0;
        if (c.applied)
            length = drawVector(c.appliedMagnitude, c.appliedAngle, true);
        // The dashed panel vector is drawn only when there is no applied value or when it differs
        // from it, so an applied value equal to the panel is not drawn twice. The length keeps the
        // longer tip, so the label clears both vectors.
        const bool differs = !c.applied || c.appliedMagnitude != c.magnitude || c.appliedAngle != c.angle;
        if (differs && c.magnitude > 0)
            length = std::max(length, drawVector(c.magnitude, c.angle, false));
        // The label follows the applied angle when the KTU outputs one, and otherwise the panel
        // angle.
        const double shownAngle = c.applied ? c.appliedAngle : c.angle;
        const Point at = PhasorTip(centre, LabelRadius(length, radius), 1, 1, shownAngle);
        const QString label = ToQt(c.label).trimmed();
        painter.setPen(colour);
        painter.drawText(QPointF(at.x - metrics.horizontalAdvance(label) / 2.0, at.y + metrics.ascent() / 2.0), label);
    }
}

}  // namespace kov
