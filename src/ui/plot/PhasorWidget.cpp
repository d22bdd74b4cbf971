/*
 * Paints the phasor layout of one test state and reports which channel's vector the user clicks.
 * ShowState recomputes the layout and repaints; painting, clicking and hovering all use the same
 * Frame computed from the current widget size, so hits line up with what is drawn. hovered_ holds
 * the channel under the pointer, 0 for none, and drives both the highlight and the cursor.
 */
#include "ui/plot/PhasorWidget.h"

#include <QMouseEvent>
#include <QPainter>

#include "model/RTA_Test.h"

namespace kov {

PhasorWidget::PhasorWidget(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setToolTip(tr("Phasor diagram of the state: click a vector to edit its channel"));
}

void PhasorWidget::ShowState(const RTA_Test* test, const RTA_State* state)
{
    // Both pointers are needed; otherwise the diagram is emptied and painting stops after the
    // border.
    hasState_ = test && state;
    diagram_ = hasState_ ? plot::LayoutPhasors(*test, *state) : plot::PhasorDiagram{};
    update();
}

plotpaint::PhasorFrame PhasorWidget::Frame() const
{
    // The one-pixel inset keeps the diagram inside the border drawn in paintEvent.
    return plotpaint::PhasorFrameIn(QRectF(rect()).adjusted(1, 1, -1, -1), diagram_);
}

void PhasorWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(0xa0, 0xa0, 0xa0));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    if (!hasState_)
        return;
    plotpaint::PaintPhasorDiagram(painter, diagram_, Frame(), hovered_);
}

void PhasorWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && hasState_) {
        // A result of 0 means no vector was hit; in that case the press goes on to QWidget.
        if (const int channel = plotpaint::HitTestPhasorFrame(diagram_, Frame(), event->position())) {
            emit ChannelClicked(channel);
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void PhasorWidget::mouseMoveEvent(QMouseEvent* event)
{
    const int channel = hasState_ ? plotpaint::HitTestPhasorFrame(diagram_, Frame(), event->position()) : 0;
    // Repaints only when the hovered channel changes, not on every mouse move.
    if (channel != hovered_) {
        hovered_ = channel;
        setCursor(channel ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void PhasorWidget::leaveEvent(QEvent* event)
{
    if (hovered_) {
        hovered_ = 0;
        unsetCursor();
        update();
    }
    QWidget::leaveEvent(event);
}

}  // namespace kov
