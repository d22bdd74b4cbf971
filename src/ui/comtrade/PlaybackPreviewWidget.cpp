// Painting of the playback preview.

#include "ui/comtrade/PlaybackPreviewWidget.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kov {
namespace {

// Four significant digits, in fixed or exponent form, whichever is shorter: 0.012345 gives
// "0.01235" and 123456 gives "1.235e+05".
QString Number(double value)
{
    return QString::number(value, 'g', 4);
}

}  // namespace

PlaybackPreviewWidget::PlaybackPreviewWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PreviewPnl"));
    setMinimumSize(360, 170);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PlaybackPreviewWidget::SetValues(std::vector<double> values, const QString& title, const QString& unit)
{
    values_ = std::move(values);
    title_ = title;
    unit_ = unit;
    // Clearing the note sends Summary and paintEvent down the values path.
    note_.clear();
    Recompute();
}

void PlaybackPreviewWidget::SetNote(const QString& note)
{
    // Without values, paint and Summary show only the note.
    values_.clear();
    note_ = note;
    Recompute();
}

void PlaybackPreviewWidget::SetRequest(const PreviewRequest& request)
{
    request_ = request;
    Recompute();
}

// Each of the three setters ends here, so Geometry(), the tooltip and the picture always follow
// the latest values and request.
void PlaybackPreviewWidget::Recompute()
{
    geometry_ = ComputePreview(values_, request_);
    setToolTip(Summary());
    update();
}

QString PlaybackPreviewWidget::Summary() const
{
    if (values_.empty())
        return note_;
    if (geometry_.startAtEnd)
        return tr("Plays nothing: start sample %1 is the record's last sample; the KTU plays from a start "
                  "sample below the last.")
            .arg(request_.startSample);
    // The played time is the record length minus the start time; with a 2.0 s record starting at
    // 0.5 s it reads "Plays 1.5 s from sample …".
    QString text = tr("Plays %1 s from sample %2").arg(Number(geometry_.recordSeconds - geometry_.startSeconds))
                       .arg(request_.startSample);
    // Loops are mentioned only above one pass and are printed with two decimals, for example
    // "2.50".
    if (geometry_.loops > 1.0)
        text += tr("; the state lasts %1 s: the record loops %2 times").arg(Number(request_.stateSeconds))
                    .arg(QString::number(geometry_.loops, 'f', 2));
    // A limit of zero or below leaves out the range sentence, whatever the peak.
    if (request_.limit > 0.0)
        text += geometry_.clipped
                    ? tr("; CLIPPED: peak %1 %3 beyond the KTU range of \u00b1%2 %3").arg(Number(geometry_.peak),
                                                                                         Number(request_.limit), unit_)
                    : tr("; peak %1 %3 within \u00b1%2 %3").arg(Number(geometry_.peak), Number(request_.limit), unit_);
    return text + QLatin1Char('.');
}

void PlaybackPreviewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    painter.setPen(palette().mid().color());
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (values_.empty()) {
        painter.setPen(palette().text().color());
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, note_);
        return;
    }
    const QFontMetrics metrics(font());
    // The left margin fits a value label as wide as "-00000.0" plus 8 px for the tick labels drawn
    // there.
    const int left = metrics.horizontalAdvance(QStringLiteral("-00000.0")) + 8;
    // Leaves one text row above for the title, and room below for the time labels and the CLIPPED
    // line: height minus two text heights minus 14 px.
    const QRect plot(left, metrics.height() + 6, width() - left - 10, height() - 2 * metrics.height() - 14);
    // In a widget too small for a 20 px plot, only the frame is drawn.
    if (plot.width() < 20 || plot.height() < 20)
        return;
    // The 1e-9 floor keeps the time span above zero for a record of zero length.
    const PreviewAxis time{0.0, std::max(geometry_.recordSeconds, 1e-9), double(plot.left()), double(plot.right())};
    // The low value maps to the bottom edge and the high value to the top, so larger values are
    // drawn higher.
    const PreviewAxis value{geometry_.valueLow, geometry_.valueHigh, double(plot.bottom()), double(plot.top())};

    // The span the state plays, and the part of the record before the start sample.
    const QColor played(120, 170, 230, 70);
    // Shades the span between the start and the end of play, so the skipped head of the record
    // stays unshaded.
    painter.fillRect(QRectF(QPointF(time.ToPixel(geometry_.startSeconds), plot.top()),
                            QPointF(time.ToPixel(geometry_.playEndSeconds), plot.bottom())),
                     played);
    // Grid and ticks.
    painter.setPen(QPen(palette().midlight().color(), 1));
    for (double tick : PreviewTicks(value.low, value.high, 6)) {
        const double y = value.ToPixel(tick);
        painter.setPen(QPen(QColor(220, 220, 220), 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(palette().text().color());
        // Each value label is right-aligned in the left margin and centred on its grid line.
        painter.drawText(QRectF(0, y - metrics.height() / 2.0, left - 4, metrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                         Number(tick));
    }
    for (double tick : PreviewTicks(time.low, time.high, 8)) {
        const double x = time.ToPixel(tick);
        painter.setPen(QPen(QColor(220, 220, 220), 1));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(palette().text().color());
        painter.drawText(QRectF(x - 40, plot.bottom() + 2, 80, metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                         tr("%1 s").arg(Number(tick)));
    }
    painter.setPen(palette().text().color());
    painter.drawText(QRect(left, 2, plot.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     tr("%1  [%2]").arg(title_, unit_));

    // The KTU's range with the chosen scale correction.
    if (request_.limit > 0.0) {
        painter.setPen(QPen(QColor(200, 40, 40), 1, Qt::DashLine));
        for (double limit : {request_.limit, -request_.limit}) {
            const double y = value.ToPixel(limit);
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
        // The range label sits just above the upper dashed line, right-aligned.
        painter.drawText(QRect(plot.left() + 4, int(value.ToPixel(request_.limit)) - metrics.height() - 1, plot.width(),
                               metrics.height()),
                         Qt::AlignRight, tr("KTU range \u00b1%1").arg(Number(request_.limit)));
    }

    // The waveform, one vertical stroke per pixel column; beyond the range in red.
    const auto envelope = PreviewEnvelope(values_, request_.rate, plot.width());
    // With antialiasing off, each stroke covers whole pixels; it is turned back on for the marker
    // and arrow below.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int c = 0; c < static_cast<int>(envelope.size()); ++c) {
        const auto [low, high] = envelope[static_cast<std::size_t>(c)];
        // A column turns red when either end passes beyond ±limit; with no limit, every stroke is
        // blue.
        const bool beyond = request_.limit > 0.0 && (high > request_.limit || low < -request_.limit);
        painter.setPen(beyond ? QColor(210, 30, 30) : QColor(20, 60, 150));
        const double x = plot.left() + c;
        painter.drawLine(QPointF(x, value.ToPixel(low)), QPointF(x, value.ToPixel(high)));
    }

    // The start sample, and the way back to it when the state outlasts the record.
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double startX = time.ToPixel(geometry_.startSeconds);
    painter.setPen(QPen(QColor(0, 130, 0), 2));
    painter.drawLine(QPointF(startX, plot.top()), QPointF(startX, plot.bottom()));
    painter.drawText(QPointF(startX + 3, plot.top() + metrics.ascent()), tr("start %1").arg(request_.startSample));
    if (geometry_.loops > 1.0) {
        // The arrow arcs from the record's end back to the start line, one text row below the plot
        // top. Its head is two short strokes at the start end.
        const double endX = time.ToPixel(geometry_.recordSeconds);
        const double y = plot.top() + metrics.height() + 6;
        QPainterPath arrow;
        arrow.moveTo(endX - 2, y + 10);
        arrow.cubicTo(endX - 2, y - 6, startX + 2, y - 6, startX + 2, y + 10);
        painter.setPen(QPen(QColor(180, 90, 0), 2));
        painter.drawPath(arrow);
        painter.drawLine(QPointF(startX + 2, y + 10), QPointF(startX - 3, y + 3));
        painter.drawLine(QPointF(startX + 2, y + 10), QPointF(startX + 7, y + 3));
        // The loop label is at least 60 px wide, so it stays readable when the start and the end
        // are close together.
        painter.drawText(QRectF(startX, y - metrics.height() - 4, std::max(60.0, endX - startX), metrics.height()),
                         Qt::AlignHCenter, tr("loops %1\u00d7").arg(QString::number(geometry_.loops, 'f', 2)));
    }
    if (geometry_.clipped) {
        painter.setPen(QColor(210, 30, 30));
        painter.drawText(QRect(left, plot.bottom() + metrics.height() + 2, plot.width(), metrics.height()),
                         Qt::AlignRight, tr("CLIPPED"));
    }
}

}  // namespace kov
