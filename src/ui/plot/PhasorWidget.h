#pragma once
// The phasor diagram of one state as the editor shows it under a Standard panel and on the
// Extended page. It keeps a copy of the state's layout (src/plot), refreshed whenever the editor
// shows or commits something, and only paints it.

#include <QWidget>

#include "plot/PhasorLayout.h"
#include "plotpaint/PhasorPainter.h"

namespace kov {

class RTA_Test;
class RTA_State;

class PhasorWidget : public QWidget {
    Q_OBJECT
public:
    explicit PhasorWidget(QWidget* parent = nullptr);

    // Lays out the state of the test; nullptr for either shows an empty diagram.
    void ShowState(const RTA_Test* test, const RTA_State* state);
    const plot::PhasorDiagram& Diagram() const { return diagram_; }
    // Where the diagram is painted in the widget's current size.
    plotpaint::PhasorFrame Frame() const;

    QSize sizeHint() const override { return {360, 130}; }
    QSize minimumSizeHint() const override { return {120, 90}; }

signals:
    // A vector (or its legend row) was clicked.
    void ChannelClicked(int channel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    plot::PhasorDiagram diagram_;
    bool hasState_ = false;
    int hovered_ = 0;
};

}  // namespace kov
