#pragma once
// The sequence timeline of the open test in a scrolling view: the track names stay at the left,
// the states scroll beneath them. It only paints the layout (src/plot) it is given.

#include <QAbstractScrollArea>
#include <QImage>

#include "plot/TimelineLayout.h"
#include "plotpaint/TimelinePainter.h"

namespace kov {

class RTA_Test;

class TimelineView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TimelineView(QWidget* parent = nullptr);

    // Lays the test out again (nullptr: empty) and marks the state the editor is on.
    void ShowTest(const RTA_Test* test, int currentState);
    bool HasTest() const { return test_ != nullptr; }
    void SetPixelsPerSecond(double pixels);
    double PixelsPerSecond() const { return options_.PixelsPerSecond; }
    // A short test is widened to fill the view (never beyond 1000 pixels per second).
    void FitToWidth();

    const plot::TimelineLayout& Layout() const { return layout_; }
    const plotpaint::TimelineGeometry& Geometry() const { return geometry_; }
    // The viewport x where a layout x is painted at the current scroll position.
    double ViewportX(double layoutX) const;
    // Scrolls so that the state is in view.
    void EnsureStateVisible(int state);

    // The whole timeline as an image and as an SVG file; false with a message when it cannot be written.
    QImage Render() const;
    bool SavePng(const QString& path, QString* error) const;
    bool SaveSvg(const QString& path, QString* error) const;

signals:
    void StateClicked(int state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void UpdateScrollBars();

    const RTA_Test* test_ = nullptr;
    plot::TimelineOptions options_;
    plot::TimelineLayout layout_;
    plotpaint::TimelineGeometry geometry_;
    int current_ = 0;
};

}  // namespace kov
