/*
 * Draws one input's operate times across runs as a line chart, with the tolerance band shaded
 * behind it. SetTrend and Clear store the data, then recompute layout_ through LayoutTrend for the
 * area left inside the fixed margins; resizeEvent recomputes it as well. paintEvent only reads
 * layout_, the labels, the unit and the title. A non-empty message_ replaces the whole chart,
 * leaving only the title and that text.
 */
#include "ui/records/TrendPlot.h"

#include <QPainter>
#include <QPainterPath>

namespace kov {

namespace {

// The left margin holds the right-aligned tick values and the rotated unit, the bottom margin
// holds the run labels, and the top margin holds the title.
constexpr int kLeftMargin = 64;
constexpr int kRightMargin = 40;
constexpr int kTopMargin = 28;
constexpr int kBottomMargin = 40;

}  // namespace

TrendPlot::TrendPlot(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TrendPlot"));
    setMinimumSize(360, 200);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // This text stays on screen until SetTrend gets at least one time.
    message_ = tr("Select a record to plot its operate times.");
}

void TrendPlot::SetTrend(const std::vector<double>& times, const QStringList& labels,
                         const std::optional<ToleranceBand>& band, const QString& unit, const QString& title)
{
    times_ = times;
    labels_ = labels;
    band_ = band;
    unit_ = unit;
    title_ = title;
    // A non-empty message_ makes paintEvent stop after the title, so an empty trend shows this
    // text instead of an empty frame.
    message_ = times.empty() ? tr("No run of this input in the records shown.") : QString();
    // paintEvent reads only layout_, so the layout has to be rebuilt before update() schedules the
    // repaint.
    Relayout();
    update();
}

void TrendPlot::Clear(const QString& message)
{
    times_.clear();
    labels_.clear();
    band_.reset();
    title_.clear();
    message_ = message;
    Relayout();
    update();
}

PlotArea TrendPlot::Area() const
{
    // The area is what is left inside the margins, and is never less than 1 pixel in either
    // direction: a 500-pixel-wide widget gives 500 - 64 - 40 = 396.
    return PlotArea{double(kLeftMargin), double(kTopMargin), double(std::max(1, width() - kLeftMargin - kRightMargin)),
                    double(std::max(1, height() - kTopMargin - kBottomMargin))};
}

void TrendPlot::Relayout()
{
    layout_ = LayoutTrend(times_, band_, Area());
}

void TrendPlot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // layout_ holds pixel positions computed for the old size, so it is rebuilt for the new one.
    Relayout();
}

void TrendPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PlotArea area = Area();
    const QRectF frame(area.Left, area.Top, area.Width, area.Height);
    painter.setPen(Qt::black);
    // The title is drawn before the message check, so it also appears above a message.
    painter.drawText(QRectF(0, 4, width(), kTopMargin - 6), Qt::AlignHCenter | Qt::AlignVCenter, title_);
    if (!message_.isEmpty()) {
        painter.setPen(Qt::darkGray);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, message_);
        return;
    }

    if (layout_.BandTop && layout_.BandBottom) {
        const QRectF band(area.Left, *layout_.BandTop, area.Width, *layout_.BandBottom - *layout_.BandTop);
        // A band whose top and bottom coincide has an empty rectangle, so it is grown by one pixel
        // up and down to stay visible.
        painter.fillRect(band.isEmpty() ? band.adjusted(0, -1, 0, 1) : band, QColor(0, 170, 0, 50));
        painter.setPen(QPen(QColor(0, 130, 0), 1, Qt::DashLine));
        painter.drawLine(QPointF(area.Left, *layout_.BandTop), QPointF(area.Left + area.Width, *layout_.BandTop));
        painter.drawLine(QPointF(area.Left, *layout_.BandBottom), QPointF(area.Left + area.Width, *layout_.BandBottom));
    }

    // The time scale.
    const Scale& scale = layout_.Times;
    const double span = scale.High - scale.Low;
    painter.setPen(QColor(220, 220, 220));
    for (double tick : scale.Ticks()) {
        // The tick value is mapped so that High lands on the top edge and Low on the bottom edge:
        // with Low 0, High 10 and Height 200, a tick of 5 lands at Top + 100.
        const double y = area.Top + area.Height * (scale.High - tick) / span;
        painter.setPen(QColor(225, 225, 225));
        painter.drawLine(QPointF(area.Left, y), QPointF(area.Left + area.Width, y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, y - 8, kLeftMargin - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(tick, 'g', 6));
    }
    painter.setPen(Qt::black);
    painter.drawRect(frame);
    painter.save();
    // The unit is drawn around a point 12 pixels from the left edge at the area's vertical middle,
    // turned so that it reads upwards.
    painter.translate(12, area.Top + area.Height / 2);
    painter.rotate(-90);
    painter.drawText(QRectF(-80, -10, 160, 20), Qt::AlignCenter, unit_);
    painter.restore();

    // The runs, joined in order; the ones outside the band in red.
    QPainterPath path;
    // Runs in which the input did not operate are left out of the path, so the line joins the
    // operated runs on either side of them.
    bool started = false;
    for (const TrendPoint& point : layout_.Points) {
        if (!point.Operated)
            continue;
        if (!started)
            path.moveTo(point.X, point.Y);
        else
            path.lineTo(point.X, point.Y);
        started = true;
    }
    painter.setPen(QPen(QColor(40, 80, 180), 1.5));
    painter.drawPath(path);
    for (std::size_t k = 0; k < layout_.Points.size(); ++k) {
        const TrendPoint& point = layout_.Points[k];
        const QColor colour = point.OutsideBand ? QColor(210, 0, 0) : QColor(40, 80, 180);
        painter.setPen(QPen(colour, 2));
        // An operated run is drawn as a filled dot; a run without an operation is drawn as a cross
        // at its layout position.
        if (point.Operated) {
            painter.setBrush(colour);
            painter.drawEllipse(QPointF(point.X, point.Y), 3.5, 3.5);
        } else {
            painter.drawLine(QPointF(point.X - 4, point.Y - 4), QPointF(point.X + 4, point.Y + 4));
            painter.drawLine(QPointF(point.X - 4, point.Y + 4), QPointF(point.X + 4, point.Y - 4));
        }
        painter.setBrush(Qt::NoBrush);
    }
    // Run labels below the axis: as many as fit.
    painter.setPen(Qt::black);
    const int count = static_cast<int>(layout_.Points.size());
    // The label stride gives each shown label about 70 pixels: 30 runs across 396 pixels gives 30
    // * 70 / 396 = 5, so every fifth run is labelled.
    const int every = std::max(1, count * 70 / std::max(1, int(area.Width)));
    for (int k = 0; k < count; k += every) {
        // There can be fewer labels than points; labelling stops at the last label.
        if (k >= labels_.size())
            break;
        const double x = layout_.Points[std::size_t(k)].X;
        painter.drawText(QRectF(x - 40, area.Top + area.Height + 4, 80, 32), Qt::AlignHCenter | Qt::AlignTop,
                         labels_[k]);
    }
}

}  // namespace kov
