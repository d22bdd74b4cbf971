/*
 * Shows a laid-out sequence timeline inside a scroll area. ShowTest builds layout_ from the test
 * and options_, derives geometry_ from it, resets the scroll ranges and repaints, so layout_ and
 * geometry_ are always rebuilt together. Painting, clicks and tooltips convert between the two x
 * axes the same way: layout x = viewport x − LabelWidth + horizontal scroll value. Zooming changes
 * options_.PixelsPerSecond and re-lays out through ShowTest. Render, SavePng and SaveSvg paint the
 * whole timeline, unscrolled, into an image or an SVG drawing and write it through KeptSaveFile.
 */
#include "ui/plot/TimelineView.h"

#include <QFileInfo>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSvgGenerator>
#include <QBuffer>
#include <QToolTip>

#include "settings/KeptSaveFile.h"
#include "ui/common/QtText.h"
#include "model/RTA_Test.h"

namespace kov {

TimelineView::TimelineView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("TimelineView"));
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setMouseTracking(true);
    // Geometry is taken from the empty default layout, so painting and hit testing have a label
    // width before any test is shown.
    geometry_ = plotpaint::TimelineGeometryOf(layout_);
}

void TimelineView::ShowTest(const RTA_Test* test, int currentState)
{
    test_ = test;
    current_ = currentState;
    // The test pointer is kept and read later by SaveSvg, so the test must stay alive while it is
    // shown.
    layout_ = test ? plot::LayoutTimeline(*test, options_) : plot::TimelineLayout{};
    geometry_ = plotpaint::TimelineGeometryOf(layout_);
    UpdateScrollBars();
    viewport()->update();
}

void TimelineView::SetPixelsPerSecond(double pixels)
{
    // The layout time at the viewport centre, taken at the old scale; max(1.0, …) keeps a zero
    // scale from dividing by zero. For example, scroll 400, width 600 and 100 px/s give (400 +
    // 300) / 100 = 7 s.
    const double centre = (horizontalScrollBar()->value() + viewport()->width() / 2.0) / std::max(1.0, options_.PixelsPerSecond);
    // Requests outside 5 to 5000 pixels per second are clamped, so doubling at 5000 changes
    // nothing.
    options_.PixelsPerSecond = std::clamp(pixels, 5.0, 5000.0);
    // The layout is rebuilt before the scroll value is set, because setValue clamps to the range.
    // Continuing the example at 200 px/s: 7 × 200 − 300 = 1100 keeps 7 s in the middle.
    ShowTest(test_, current_);
    horizontalScrollBar()->setValue(static_cast<int>(centre * options_.PixelsPerSecond - viewport()->width() / 2.0));
}

void TimelineView::FitToWidth()
{
    // Room for states excludes the label column and right pad. The loop only widens the timeline,
    // and only while it fills less than 95% of the room.
    const double room = viewport()->width() - geometry_.LabelWidth - geometry_.RightPad;
    // Compressed and very short states keep their widths: two rounds come close enough.
    for (int round = 0; round < 2 && layout_.Width > 0.0 && layout_.Width < room * 0.95; ++round)
        SetPixelsPerSecond(std::min(1000.0, options_.PixelsPerSecond * room / layout_.Width));
}

double TimelineView::ViewportX(double layoutX) const
{
    return geometry_.PaintX(layoutX, horizontalScrollBar()->value());
}

void TimelineView::EnsureStateVisible(int state)
{
    // States are numbered from 1; 0 and numbers past the last state are ignored.
    if (state < 1 || state > static_cast<int>(layout_.States.size()))
        return;
    const plot::TimelineState& s = layout_.States[static_cast<std::size_t>(state - 1)];
    const double room = viewport()->width() - geometry_.LabelWidth;
    const int value = horizontalScrollBar()->value();
    // Scrolls only when the state is not wholly in view, then centres it if it fits, otherwise
    // puts its start at the left. For example, room 600 and a state from 1000 to 1200 give 1000 −
    // 200 = 800.
    if (s.X0 < value || s.X1 > value + room)
        horizontalScrollBar()->setValue(static_cast<int>(s.X0 - std::max(0.0, (room - (s.X1 - s.X0)) / 2.0)));
}

void TimelineView::UpdateScrollBars()
{
    // The horizontal range is the layout width minus the visible room, 0 when everything fits. For
    // example, width 2500 and room 800 give 0..1700.
    const int room = std::max(0, viewport()->width() - static_cast<int>(geometry_.LabelWidth + geometry_.RightPad));
    horizontalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(layout_.Width)) - room));
    horizontalScrollBar()->setPageStep(std::max(1, room));
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(geometry_.Height)) - viewport()->height()));
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
    verticalScrollBar()->setSingleStep(16);
}

void TimelineView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A resize changes the visible room, so the ranges must be recomputed.
    UpdateScrollBars();
}

void TimelineView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    // Vertical scrolling moves the painter; horizontal scrolling is passed as the From/To window
    // in layout x, with the current state to highlight.
    painter.translate(0, -verticalScrollBar()->value());
    plotpaint::TimelinePaintOptions options;
    options.From = horizontalScrollBar()->value();
    options.To = options.From + viewport()->width() - geometry_.LabelWidth;
    options.HighlightState = current_;
    plotpaint::PaintTimeline(painter, layout_, geometry_, options);
}

void TimelineView::mousePressEvent(QMouseEvent* event)
{
    const double x = event->position().x();
    if (event->button() == Qt::LeftButton && x > geometry_.LabelWidth) {
        // Clicks on the label column, or where StateAt gives no state, fall through to the base
        // handler.
        const int state = layout_.StateAt(x - geometry_.LabelWidth + horizontalScrollBar()->value());
        if (state > 0) {
            emit StateClicked(state);
            return;
        }
    }
    QAbstractScrollArea::mousePressEvent(event);
}

bool TimelineView::viewportEvent(QEvent* event)
{
    // The tooltip is handled completely here and true is returned, so the base class shows none of
    // its own; it is hidden when the pointer is not over a state.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const double x = help->pos().x();
        const int state = x > geometry_.LabelWidth
                              ? layout_.StateAt(x - geometry_.LabelWidth + horizontalScrollBar()->value()) : 0;
        if (state > 0) {
            const plot::TimelineState& s = layout_.States[static_cast<std::size_t>(state - 1)];
            QString text = tr("State %1: %2\nMaximum time %3 s")
                               .arg(QString::number(state), ToQt(s.Name), QString::number(s.Seconds, 'g', 6));
            if (s.Compressed)
                text += tr(" (drawn shortened)");
            // A state that the last run passed more than once gets one "Last run" block per pass.
            for (const plot::PathStep& step : layout_.Path)
                if (step.State == state) {
                    text += tr("\nLast run: %1 s").arg(step.Seconds, 0, 'g', 6);
                    for (const plot::InputOperation& op : step.Operations)
                        text += QStringLiteral("\n  ") + plotpaint::OperationText(op);
                }
            text += tr("\nClick to edit this state");
            QToolTip::showText(help->globalPos(), text, viewport());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

QImage TimelineView::Render() const
{
    // The full width and height, rounded up, painted without the scroll window or highlighted
    // state that paintEvent passes.
    const QSize size(static_cast<int>(std::ceil(geometry_.FullWidth())), static_cast<int>(std::ceil(geometry_.Height)));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    plotpaint::PaintTimeline(painter, layout_, geometry_);
    return image;
}

bool TimelineView::SavePng(const QString& path, QString* error) const
{
    KeptSaveFile file(path);
    // A failure to open, encode or commit reports file.errorString(); the file counts as written
    // only once Commit succeeds.
    if (!file.open(QIODevice::WriteOnly) || !Render().save(&file, "PNG") || !file.Commit()) {
        if (error)
            *error = tr("The picture could not be saved as \"%1\": %2").arg(QFileInfo(path).fileName(), file.errorString());
        return false;
    }
    return true;
}

bool TimelineView::SaveSvg(const QString& path, QString* error) const
{
    // The SVG is first drawn into memory. The inner block destroys the painter and generator,
    // which finishes the drawing before the buffer is written out.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        const QSize size(static_cast<int>(std::ceil(geometry_.FullWidth())), static_cast<int>(std::ceil(geometry_.Height)));
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(tr("Sequence timeline"));
        // The description holds the test's file name only when a test is shown.
        if (test_)
            svg.setDescription(PathToQt(test_->FileName()));
        QPainter painter(&svg);
        plotpaint::PaintTimeline(painter, layout_, geometry_);
    }
    KeptSaveFile file(path);
    // A short write counts as a failure, like a failed open or commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data()) != buffer.size() || !file.Commit()) {
        if (error)
            *error = tr("The picture could not be saved as \"%1\": %2").arg(QFileInfo(path).fileName(), file.errorString());
        return false;
    }
    return true;
}

}  // namespace kov
