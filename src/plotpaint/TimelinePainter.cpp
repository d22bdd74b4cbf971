/*
 * Paints the sequence timeline onto any QPainter. PaintTimeline bundles the painter, layout,
 * geometry, the visible layout range and three fonts into a Painting, then hands it to one painter
 * per row. States and outputs are drawn first without antialiasing, then channels, frequency,
 * arrows and the run path with it, all clipped to the right of the label column. PaintLabels runs
 * last and unclipped, over the label column. TimelineGeometryOf stacks the row tops the painters
 * read, and PaintLabels indexes OutputLabels by the geometry's OutputRows, so the geometry should
 * be built from the same layout.
 */
#include "plotpaint/TimelinePainter.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "plotpaint/PlotColors.h"
#include "settings/QtText.h"

namespace kov::plotpaint {

namespace {

// The context of the timeline's texts, on the screen and in the printout.
struct Timeline {
    // Gives Timeline a static tr() in the context SequenceTimeline, so the widget and the printout
    // share one set of translated texts.
    Q_DECLARE_TR_FUNCTIONS(SequenceTimeline)
};

// Shorthand for ToQt, used for every string taken from the layout.
QString Q(const std::string& text)
{
    return ToQt(text);
}

// Values of magnitude 1000 or more lose their decimals (1234.56 gives "1235"). Smaller ones keep
// four significant digits in 'g' form (3.14159 gives "3.142", 12.5 stays "12.5").
QString Number(double value)
{
    if (std::abs(value) >= 1000.0)
        return QString::number(value, 'f', 0);
    return QString::number(value, 'g', 4);
}

// Trims the unit and spells kV and kA with a lower-case k whatever case it came in ("KV" or "kv"
// both give "kV"). Any other unit is only trimmed.
QString UnitText(const std::string& unit)
{
    QString text = Q(unit).trimmed();
    if (text.compare(QLatin1String("KV"), Qt::CaseInsensitive) == 0) return QStringLiteral("kV");
    if (text.compare(QLatin1String("KA"), Qt::CaseInsensitive) == 0) return QStringLiteral("kA");
    return text;
}

// Palette shared by the row painters: grid, borders, text, muted text, closed outputs, forward and
// backward arrows, the run path and input operations.
const QColor kGrid(0xe2, 0xe2, 0xe2);
const QColor kBorder(0xa8, 0xa8, 0xa8);
const QColor kText(0x20, 0x20, 0x20);
const QColor kMuted(0x70, 0x70, 0x70);
const QColor kOutput(0x1f, 0x8a, 0x3c);
const QColor kForward(0x40, 0x40, 0x40);
const QColor kBackward(0xc0, 0x60, 0x00);
const QColor kPath(0x10, 0x30, 0x90);
const QColor kOperation(0xd0, 0x00, 0x60);

// Holds references to the painter, layout and geometry, so it must not outlive the PaintTimeline
// call that builds it. from and to are the painted range in layout x.
struct Painting {
    QPainter& painter;
    const plot::TimelineLayout& layout;
    const TimelineGeometry& g;
    double from, to;
    QFont font, small, bold;

    // Visible is true when [x0, x1] overlaps [from, to] at all, with touching ends counting. Right
    // is the painter x of the range's end.
    double X(double layoutX) const { return g.PaintX(layoutX, from); }
    bool Visible(double x0, double x1) const { return x1 >= from && x0 <= to; }
    double Right() const { return g.PaintX(to, from); }
};

// The prefix keeps its trailing space so it can be joined straight onto a label. It is empty when
// not assessed, leaving the label alone.
QString VerdictPrefix(VerdictKind verdict)
{
    switch (verdict) {
    case VerdictKind::Pass: return Timeline::tr("PASS ");
    case VerdictKind::Fail: return Timeline::tr("FAIL ");
    case VerdictKind::NotAssessed: break;
    }
    return {};
}

// Pass and fail override the caller's colour. Unassessed labels keep it: kOperation for
// operations, kMuted for inputs that did not operate.
QColor VerdictColour(VerdictKind verdict, const QColor& otherwise)
{
    switch (verdict) {
    case VerdictKind::Pass: return QColor(0x1f, 0x8a, 0x3c);
    case VerdictKind::Fail: return QColor(0xc0, 0x10, 0x10);
    case VerdictKind::NotAssessed: break;
    }
    return otherwise;
}

// A broken edge: the mark of a state drawn shorter than its time.
void DrawBreak(QPainter& painter, double x, double top, double height)
{
    // A zigzag 6 px wide across the middle half of the band (from 25% to 75% of its height),
    // stroked, not filled.
    QPainterPath zig;
    zig.moveTo(x - 3, top + height * 0.25);
    zig.lineTo(x + 3, top + height * 0.42);
    zig.lineTo(x - 3, top + height * 0.58);
    zig.lineTo(x + 3, top + height * 0.75);
    painter.setPen(QPen(kMuted, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(zig);
}

// Each visible state gets a header, a boundary line across every row, a break mark if compressed,
// and time ticks. A state's right edge is normally the next state's left line. It is drawn
// separately only for the state whose number equals the state count, the last one when states are
// numbered from 1.
void PaintStates(Painting& p, const TimelinePaintOptions& options)
{
    QPainter& painter = p.painter;
    const TimelineGeometry& g = p.g;
    const QFontMetricsF metrics(p.small);
    for (const plot::TimelineState& s : p.layout.States) {
        if (!p.Visible(s.X0, s.X1))
            continue;
        const double x0 = p.X(s.X0), x1 = p.X(s.X1);
        // The highlight tint covers the whole column from the header down. It is filled before
        // anything else so every track is drawn over it.
        if (s.Number == options.HighlightState)
            painter.fillRect(QRectF(x0, g.HeaderTop, x1 - x0, g.Height - g.HeaderTop), QColor(0xff, 0xf6, 0xc8));
        // Header: number and name; a compressed state's header is hatched and says so.
        const QRectF header(x0, g.HeaderTop, x1 - x0, g.HeaderHeight);
        // Inset by half a pixel so the fill stays inside the 1 px boundary lines.
        painter.fillRect(header.adjusted(0.5, 0.5, -0.5, -0.5),
                         s.Number == options.HighlightState ? QColor(0xf0, 0xd8, 0x70) : QColor(0xe8, 0xee, 0xf6));
        if (s.Compressed)
            painter.fillRect(header.adjusted(0.5, 0.5, -0.5, -0.5), QBrush(QColor(0xb0, 0xb8, 0xc8), Qt::BDiagPattern));
        painter.setPen(kText);
        painter.setFont(p.bold);
        // The upper half of the header holds the number. The lower half holds the name, or "≈ n s"
        // for a compressed state, elided to the header width less 4 px. The width is clamped at 0
        // for states narrower than that.
        painter.drawText(header.adjusted(2, 1, -2, -header.height() / 2), Qt::AlignCenter, QString::number(s.Number));
        painter.setFont(p.small);
        QString second = s.Compressed ? QStringLiteral("\u2248 ") + Number(s.Seconds) + QStringLiteral(" s")
                                      : Q(s.Name);
        painter.drawText(header.adjusted(2, header.height() / 2, -2, -1), Qt::AlignCenter,
                         metrics.elidedText(second, Qt::ElideRight, std::max(0.0, header.width() - 4)));
        // Boundaries across every row.
        painter.setPen(QPen(kBorder, 1.0));
        painter.drawLine(QPointF(x0, g.HeaderTop), QPointF(x0, g.Height));
        if (s.Number == static_cast<int>(p.layout.States.size()))
            painter.drawLine(QPointF(x1, g.HeaderTop), QPointF(x1, g.Height));
        if (s.Compressed)
            DrawBreak(painter, (x0 + x1) / 2.0, g.AxisTop, g.AxisHeight);
        // Time axis: seconds since the state began.
        painter.setPen(kMuted);
        // Each tick gets a 4 px mark at the bottom of the axis row.
        const std::vector<double> ticks = s.TimeTicks(36.0);
        for (std::size_t k = 0; k < ticks.size(); ++k) {
            const double x = p.X(s.XAt(ticks[k]));
            painter.drawLine(QPointF(x, g.AxisTop + g.AxisHeight - 4), QPointF(x, g.AxisTop + g.AxisHeight));
            // The first tick never gets a label. Later labels need 14 px clear of the state's left
            // edge and 6 px of its right, so they stay off the boundary lines.
            if (k > 0 && x - p.X(s.X0) > 14 && p.X(s.X1) - x > 6) {
                const QString label = Number(ticks[k]);
                const double w = metrics.horizontalAdvance(label);
                painter.drawText(QRectF(x - w / 2 - 1, g.AxisTop, w + 2, g.AxisHeight - 3), Qt::AlignCenter, label);
            }
        }
    }
}

// Each channel track is a baseline plus its segments, drawn as filled areas under a line scaled by
// Y. Y = 0 sits on the base and Y = 1 at the track's top inset. Recorded (Comtrade) segments
// become a hatched band instead.
void PaintChannels(Painting& p)
{
    QPainter& painter = p.painter;
    const TimelineGeometry& g = p.g;
    for (std::size_t index = 0; index < p.layout.Channels.size(); ++index) {
        const plot::ChannelTrack& track = p.layout.Channels[index];
        // Insets of 4 px above and 3 px below: with TrackHeight 32 the plot spans 25 px, so Y =
        // 0.5 lies 12.5 px above base.
        const double top = g.ChannelTop(index) + 4.0, base = g.ChannelTop(index) + g.TrackHeight - 3.0;
        const double height = base - top;
        const QColor colour = PhaseColor(track.Phase);
        QColor fill = colour;
        // An alpha of 28 out of 255 makes the area a faint wash of the phase colour.
        fill.setAlpha(28);
        painter.setPen(QPen(kGrid, 1.0));
        painter.drawLine(QPointF(g.LabelWidth, base), QPointF(p.Right(), base));
        const plot::MagnitudeSegment* previous = nullptr;
        for (const plot::MagnitudeSegment& seg : track.Segments) {
            // Hidden segments still become previous, so a step is drawn up from an off-screen
            // segment that ends where a visible one begins.
            if (!p.Visible(seg.X0, seg.X1)) {
                previous = &seg;
                continue;
            }
            const double x0 = p.X(seg.X0), x1 = p.X(seg.X1);
            // The band fills the middle 60% of the track, inset 1 px each side, and is labelled
            // REC only when wider than 26 px. Clearing previous stops a step line joining onto the
            // next segment.
            if (seg.Comtrade) {
                const QRectF band(x0 + 1, top + height * 0.2, x1 - x0 - 2, height * 0.6);
                painter.fillRect(band, QBrush(colour, Qt::Dense6Pattern));
                painter.setPen(QPen(colour, 1.0));
                painter.drawRect(band);
                if (band.width() > 26) {
                    painter.setFont(p.small);
                    painter.drawText(band, Qt::AlignCenter, Timeline::tr("REC"));
                }
                previous = nullptr;
                continue;
            }
            const QPointF start(x0, base - seg.Y0 * height), end(x1, base - seg.Y1 * height);
            // A flat segment is a plain rectangle down to the base. A sloped one needs the
            // four-point polygon.
            if (seg.Y0 == seg.Y1) {
                painter.fillRect(QRectF(start, QPointF(x1, base)), fill);
            } else {
                const QPointF area[] = {QPointF(x0, base), start, end, QPointF(x1, base)};
                painter.setPen(Qt::NoPen);
                painter.setBrush(fill);
                painter.drawPolygon(area, 4);
                painter.setBrush(Qt::NoBrush);
            }
            painter.setPen(QPen(colour, seg.Ramping ? 2.0 : 1.6));
            // Join steps need exact equality of the previous X1 and this X0. Segments separated by
            // any gap get no vertical connector.
            if (previous && !previous->Comtrade && previous->X1 == seg.X0)
                painter.drawLine(QPointF(x0, base - previous->Y1 * height), start);
            painter.drawLine(start, end);
            previous = &seg;
        }
    }
}

// Frequency segments share one pen, set before the loop. Every segment after the first, visible or
// not, is joined by a vertical step at its own start x from the previous segment's end height. A
// gap between segments therefore shows only that step, no horizontal line.
void PaintFrequency(Painting& p)
{
    QPainter& painter = p.painter;
    const TimelineGeometry& g = p.g;
    const double top = g.FrequencyTop + 4.0, base = g.FrequencyTop + g.TrackHeight - 3.0;
    const double height = base - top;
    painter.setPen(QPen(kGrid, 1.0));
    painter.drawLine(QPointF(g.LabelWidth, base), QPointF(p.Right(), base));
    painter.drawLine(QPointF(g.LabelWidth, top), QPointF(p.Right(), top));
    const plot::FrequencySegment* previous = nullptr;
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
    for (const plot::FrequencySegment& seg : p.layout.Frequency.Segments) {
        if (!p.Visible(seg.X0, seg.X1)) {
            previous = &seg;
            continue;
        }
        const QPointF start(p.X(seg.X0), base - seg.Y0 * height), end(p.X(seg.X1), base - seg.Y1 * height);
        if (previous)
            painter.drawLine(QPointF(start.x(), base - previous->Y1 * height), start);
        painter.drawLine(start, end);
        previous = &seg;
    }
}

// Each output row scans all bars for its own output. A bar is clamped to the label column's edge
// and the range's right end, then inset 1 px each side. Its height is the row height less 5, 9 px
// with the default 14.
void PaintOutputs(Painting& p)
{
    QPainter& painter = p.painter;
    const TimelineGeometry& g = p.g;
    for (std::size_t row = 0; row < g.OutputRows.size(); ++row) {
        const int output = g.OutputRows[row];
        const double top = g.OutputsTop + static_cast<double>(row) * g.OutputRowHeight;
        for (const plot::OutputBar& bar : p.layout.OutputBars) {
            if (bar.Output != output || !p.Visible(bar.X0, bar.X1))
                continue;
            const double x0 = std::max(p.X(bar.X0), g.LabelWidth), x1 = std::min(p.X(bar.X1), p.Right());
            painter.fillRect(QRectF(x0 + 1, top + 3, x1 - x0 - 2, g.OutputRowHeight - 5), kOutput);
        }
    }
}

// Each arrow is a quadratic curve hanging below base. Its control point is 2 × depth down, so the
// curve's lowest point, at its middle, is exactly depth below base. The text box is placed there.
void PaintArrows(Painting& p)
{
    QPainter& painter = p.painter;
    const TimelineGeometry& g = p.g;
    const double base = g.ArrowsTop + 4.0;
    const QFontMetricsF metrics(p.small);
    painter.setFont(p.small);
    for (const plot::NextStateArrow& arrow : p.layout.Arrows) {
        const double lo = std::min(arrow.X0, arrow.X1), hi = std::max(arrow.X0, arrow.X1);
        // Widening the visible test by 10 layout units keeps hooks and heads whose end lies just
        // outside the range.
        if (!p.Visible(lo - 10, hi + 10))
            continue;
        const bool back = arrow.Backward();
        const QColor colour = back ? kBackward : kForward;
        double x0 = p.X(arrow.X0), x1 = p.X(arrow.X1);
        // Ends closer than 12 px are each pushed 7 px outward. A forward arrow from 100 to 108
        // becomes 93 to 115, a span of 22.
        if (std::abs(x1 - x0) < 12.0) {
            // To the state right beside: a short hook across the boundary.
            x0 -= 7.0;
            x1 += 7.0;
        }
        const double span = std::abs(x1 - x0);
        // Depth grows with span but is capped by the row: 250 px gives 10 + 10 = 20, while 1000 px
        // would give 50 and is cut to 46 − 16 = 30.
        const double depth = std::min(g.ArrowsHeight - 16.0, 10.0 + span / 25.0);
        QPainterPath path;
        path.moveTo(x0, base);
        path.quadTo(QPointF((x0 + x1) / 2.0, base + depth * 2.0), QPointF(x1, base));
        painter.setPen(QPen(colour, back ? 1.3 : 1.1, back ? Qt::DashLine : Qt::SolidLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        // The head points into the state entered.
        const double dir = x1 >= x0 ? 1.0 : -1.0;
        QPainterPath head;
        head.moveTo(x1, base);
        head.lineTo(x1 - dir * 6.0, base + 7.0);
        head.lineTo(x1 - dir * 1.0, base + 8.0);
        head.closeSubpath();
        painter.fillPath(head, colour);
        // Every input pattern leads there: the state always goes on to it.
        QString text = Q(arrow.Patterns);
        // Rows lists the input patterns, numbered 1 to 8, that lead along this arrow. With all
        // eight it reads "always". With five to seven it names the missing ones. Fewer keeps the
        // arrow's own pattern text.
        if (arrow.Rows.size() == 8) {
            text = Timeline::tr("always");
        } else if (arrow.Rows.size() >= 5) {
            // Most patterns lead there: name the few that do not.
            QStringList others;
            for (int row = 1; row <= 8; ++row)
                if (std::find(arrow.Rows.begin(), arrow.Rows.end(), row) == arrow.Rows.end())
                    others << Q(plot::NextStatePattern(row));
            text = Timeline::tr("not %1").arg(others.join(QLatin1Char(' ')));
        }
        const double w = metrics.horizontalAdvance(text);
        // With fewer than 40 arrows every label is drawn. From 40 on, only labels at least 4 px
        // narrower than the arrow's span are drawn. The box's translucent white keeps text
        // readable over the curves.
        if (w + 4 <= span || p.layout.Arrows.size() < 40) {
            const QRectF box((x0 + x1) / 2.0 - w / 2.0 - 2, base + depth - 1, w + 4, metrics.height());
            painter.fillRect(box, QColor(255, 255, 255, 210));
            painter.setPen(colour);
            painter.drawText(box, Qt::AlignCenter, text);
        }
    }
}

void PaintPath(Painting& p)
{
    QPainter& painter = p.painter;
    const TimelineGeometry& g = p.g;
    const QFontMetricsF metrics(p.small);
    painter.setFont(p.small);
    const double barTop = g.PathTop + 5.0, barHeight = 8.0;
    // Operation labels go in the first of a few rows under the bars where they do not run into the
    // label before them; one that fits nowhere is left out (its mark and the tooltip remain).
    const int labelRows = std::max(1, static_cast<int>((g.PathTop + g.PathHeight - barTop - barHeight - 2) / metrics.height()));
    // Rows start far to the left so the first label always fits in row 0.
    std::vector<double> rowEnds(static_cast<std::size_t>(labelRows), -1e9);
    auto placeLabel = [&](double x, const QString& text, const QColor& colour) {
        const double w = metrics.horizontalAdvance(text) + 2;
        for (std::size_t row = 0; row < rowEnds.size(); ++row) {
            // A row is free only if the label starts at least 6 px past where that row's last
            // label ended. A label with no free row is not drawn.
            if (x + 2 < rowEnds[row] + 6)
                continue;
            painter.setPen(colour);
            painter.drawText(QRectF(x + 2, barTop + barHeight + 1 + static_cast<double>(row) * metrics.height(), w,
                                    metrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, text);
            rowEnds[row] = x + 2 + w;
            return;
        }
    };
    const plot::PathStep* previous = nullptr;
    for (const plot::PathStep& step : p.layout.Path) {
        // The dotted connector runs from where the previous step ended to where this one starts,
        // whenever that gap overlaps the range. previous is updated even for steps skipped below,
        // so connectors still link across them.
        if (previous && p.Visible(std::min(previous->X1, step.X0), std::max(previous->X1, step.X0))) {
            // From where the run left one state to where it entered the next.
            painter.setPen(QPen(kPath, 1.0, Qt::DotLine));
            painter.drawLine(QPointF(p.X(previous->X1), barTop + barHeight / 2), QPointF(p.X(step.X0), barTop + barHeight / 2));
        }
        previous = &step;
        // The 200-unit margin lets bars and labels of steps just outside the range still reach
        // into view.
        if (!p.Visible(step.X0 - 200, step.X1 + 200))
            continue;
        // Bars are at least 1.5 px wide so zero-length steps still show. Steps that overran are
        // red.
        const double x0 = p.X(step.X0), x1 = std::max(p.X(step.X1), x0 + 1.5);
        painter.fillRect(QRectF(x0, barTop, x1 - x0, barHeight), step.Overran ? QColor(0xc0, 0x20, 0x20) : kPath);
        for (const plot::InputOperation& op : step.Operations) {
            const double x = p.X(op.X);
            // The operation through every row above, so its time is read against the tracks.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(QPen(kOperation, 1.0, Qt::DashLine));
            painter.drawLine(QPointF(x, g.ChannelsTop), QPointF(x, barTop));
            painter.setRenderHint(QPainter::Antialiasing, true);
            QPainterPath mark;
            mark.moveTo(x, barTop - 1);
            mark.lineTo(x - 4, barTop + barHeight / 2);
            mark.lineTo(x, barTop + barHeight + 1);
            mark.lineTo(x + 4, barTop + barHeight / 2);
            mark.closeSubpath();
            painter.fillPath(mark, kOperation);
            placeLabel(x, VerdictPrefix(op.Verdict) + OperationText(op), VerdictColour(op.Verdict, kOperation));
        }
        // Assessed inputs that did not operate: their verdict at the end of the state's bar.
        for (const plot::InputVerdictMark& mark : step.Verdicts) {
            // These verdict labels are anchored at x1, the end of the state's bar, and go through
            // the same row placement as operation labels.
            const QString name = mark.Label.empty() ? Timeline::tr("IN%1").arg(mark.Input) : Q(mark.Label);
            placeLabel(x1, VerdictPrefix(mark.Verdict) + Timeline::tr("%1 did not operate").arg(name),
                       VerdictColour(mark.Verdict, kMuted));
        }
    }
}

// Fills the label column grey and draws its border. label writes one line centred vertically, or,
// with a sub text, the main text in the upper half and the sub text small and muted in the lower
// half. Both are elided to the column width less 8.
void PaintLabels(Painting& p, const TimelinePaintOptions& options)
{
    QPainter& painter = p.painter;
    const TimelineGeometry& g = p.g;
    const plot::TimelineLayout& layout = p.layout;
    painter.fillRect(QRectF(0, 0, g.LabelWidth, g.Height), QColor(0xf4, 0xf4, 0xf4));
    painter.setPen(QPen(kBorder, 1.0));
    painter.drawLine(QPointF(g.LabelWidth, 0), QPointF(g.LabelWidth, g.Height));
    const QFontMetricsF metrics(p.font), smallMetrics(p.small);
    const double w = g.LabelWidth - 8;
    auto label = [&](double top, double height, const QString& text, const QString& sub = {}, QColor colour = kText) {
        painter.setFont(p.font);
        painter.setPen(colour);
        if (sub.isEmpty()) {
            painter.drawText(QRectF(4, top, w, height), Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, w));
            return;
        }
        painter.drawText(QRectF(4, top + 1, w, height / 2), Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, w));
        painter.setFont(p.small);
        painter.setPen(kMuted);
        painter.drawText(QRectF(4, top + height / 2, w, height / 2 - 1), Qt::AlignLeft | Qt::AlignVCenter,
                         smallMetrics.elidedText(sub, Qt::ElideRight, w));
    };
    painter.setFont(p.bold);
    // The header shows Title when set, otherwise "State".
    label(g.HeaderTop, g.HeaderHeight, options.Title.isEmpty() ? Timeline::tr("State") : options.Title,
          Timeline::tr("name / time"));
    painter.setFont(p.small);
    painter.setPen(kMuted);
    painter.drawText(QRectF(4, g.AxisTop, w, g.AxisHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     Timeline::tr("time in state (s)"));
    for (std::size_t index = 0; index < layout.Channels.size(); ++index) {
        const plot::ChannelTrack& track = layout.Channels[index];
        const QString unit = UnitText(track.Unit);
        label(g.ChannelTop(index), g.TrackHeight, Q(track.Label) + (unit.isEmpty() ? QString() : QStringLiteral(" (") + unit + QLatin1Char(')')),
              Timeline::tr("0 .. %1").arg(Number(track.FullScale)), PhaseColor(track.Phase));
    }
    label(g.FrequencyTop, g.TrackHeight, Timeline::tr("Frequency (Hz)"),
          Number(layout.Frequency.Low) + QStringLiteral(" .. ") + Number(layout.Frequency.High));
    // The geometry always keeps at least one output row, so an empty list gets a muted note there.
    if (g.OutputRows.empty())
        label(g.OutputsTop, g.OutputRowHeight, Timeline::tr("Outputs: none"), {}, kMuted);
    for (std::size_t row = 0; row < g.OutputRows.size(); ++row) {
        const int output = g.OutputRows[row];
        // OutputRows holds output numbers counted from 1, hence the index output − 1.
        const std::string& name = layout.OutputLabels[static_cast<std::size_t>(output - 1)];
        painter.setFont(p.small);
        painter.setPen(kOutput);
        const QString shown = name.empty() ? Timeline::tr("OUT%1").arg(output) : Q(name);
        painter.drawText(QRectF(4, g.OutputsTop + static_cast<double>(row) * g.OutputRowHeight, w, g.OutputRowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         smallMetrics.elidedText(Timeline::tr("%1 closed").arg(shown), Qt::ElideRight, w));
    }
    label(g.ArrowsTop, g.ArrowsHeight, Timeline::tr("Next state"), Timeline::tr("by inputs 3 2 1"));
    QString pathNote = layout.Path.empty() ? Timeline::tr("no results") : Timeline::tr("actual times");
    if (layout.PathLoops)
        pathNote += Timeline::tr(", loops");
    label(g.PathTop, g.PathHeight, Timeline::tr("Last run"), pathNote, kPath);
    // Row separators.
    painter.setPen(QPen(kBorder, 1.0));
    // Separators run across the whole painted width at each row's top. The last sits at Height −
    // 0.5 so a 1 px line stays inside the painted height.
    for (double y : {g.AxisTop, g.ChannelsTop, g.FrequencyTop, g.OutputsTop, g.ArrowsTop, g.PathTop, g.Height - 0.5})
        painter.drawLine(QPointF(0, y), QPointF(p.Right(), y));
}

}  // namespace

// Stacks the rows from the fixed heights. With 3 channels and outputs 2 and 5 closing: ChannelsTop
// 50, FrequencyTop 146, OutputsTop 178, ArrowsTop 178 + 2 × 14 = 206, PathTop 252, Height 302.
TimelineGeometry TimelineGeometryOf(const plot::TimelineLayout& layout)
{
    TimelineGeometry g;
    g.ContentWidth = layout.Width;
    g.HeaderTop = 0.0;
    g.AxisTop = g.HeaderTop + g.HeaderHeight;
    g.ChannelsTop = g.AxisTop + g.AxisHeight;
    g.FrequencyTop = g.ChannelsTop + static_cast<double>(layout.Channels.size()) * g.TrackHeight;
    g.OutputsTop = g.FrequencyTop + g.TrackHeight;
    // Only outputs 1 to OutputLabels.size() are checked, in ascending order. Bars naming any other
    // output get no row and are never painted.
    for (int output = 1; output <= static_cast<int>(layout.OutputLabels.size()); ++output) {
        const bool closes = std::any_of(layout.OutputBars.begin(), layout.OutputBars.end(),
                                        [output](const plot::OutputBar& bar) { return bar.Output == output; });
        if (closes)
            g.OutputRows.push_back(output);
    }
    g.ArrowsTop = g.OutputsTop + static_cast<double>(std::max<std::size_t>(1, g.OutputRows.size())) * g.OutputRowHeight;
    g.PathTop = g.ArrowsTop + g.ArrowsHeight;
    g.Height = g.PathTop + g.PathHeight;
    return g;
}

QString OperationText(const plot::InputOperation& operation)
{
    // The name falls back to IN and the input number when unlabelled, and the unit is lower-cased.
    // Label "TRIP", time 52.3 and unit "MSEC" give "TRIP 52.3 msec".
    const QString name = operation.Label.empty() ? Timeline::tr("IN%1").arg(operation.Input) : Q(operation.Label);
    return name + QLatin1Char(' ') + Number(operation.Time) + QLatin1Char(' ') + Q(operation.Unit).toLower();
}

void PaintTimeline(QPainter& painter, const plot::TimelineLayout& layout, const TimelineGeometry& geometry,
                   const TimelinePaintOptions& options)
{
    // save and restore return pen, font, clip and render hints to the caller's state.
    painter.save();
    // A negative To means the layout's end. A larger To is clamped to the layout width.
    const double to = options.To < 0.0 ? layout.Width : std::min(options.To, layout.Width);
    // The drawing's own fonts, whatever font the painter was left with (a printout's bold heading):
    // the geometry's label widths are measured for these.
    const QFont base;
    // All three fonts start as a default QFont, then get pixel sizes 11, 10 and bold 11.
    Painting p{painter, layout, geometry, options.From, to, base, base, base};
    p.font.setPixelSize(11);
    p.small.setPixelSize(10);
    p.bold.setPixelSize(11);
    p.bold.setBold(true);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The white ground runs from the label column to the range end plus RightPad. The clip reaches
    // one pixel past Right() so the last state's boundary at that x stays visible.
    painter.fillRect(QRectF(geometry.LabelWidth, 0, p.Right() - geometry.LabelWidth + geometry.RightPad, geometry.Height), Qt::white);
    painter.setClipRect(QRectF(geometry.LabelWidth, 0, p.Right() - geometry.LabelWidth + 1, geometry.Height));
    // States are painted first so the highlight tint and boundary lines sit under the tracks,
    // arrows and path.
    PaintStates(p, options);
    PaintOutputs(p);
    painter.setRenderHint(QPainter::Antialiasing, true);
    PaintChannels(p);
    PaintFrequency(p);
    PaintArrows(p);
    PaintPath(p);
    // Clipping is turned off so the label column and the full-width separators can be drawn.
    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintLabels(p, options);
    painter.restore();
}

}  // namespace kov::plotpaint
