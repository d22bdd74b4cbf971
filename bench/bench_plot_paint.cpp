// Laying out and painting the sequence timeline and the phasor diagrams of a full 255-state test
// with 12 channels and results, into an image as the PNG export and the windows do.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "PlotFixture.h"
#include "plot/PhasorLayout.h"
#include "plot/TimelineLayout.h"
#include "plotpaint/PhasorPainter.h"
#include "plotpaint/TimelinePainter.h"

namespace {

using benchfixture::FullTest;

// The whole timeline, laid out and painted into one image (what "Save as PNG" renders).
void BM_TimelineLayoutAndPaintWhole(benchmark::State& state)
{
    const kov::RTA_Test& test = FullTest();
    QSize size;
    for (auto _ : state) {
        const auto layout = kov::plot::LayoutTimeline(test);
        const auto geometry = kov::plotpaint::TimelineGeometryOf(layout);
        size = QSize(static_cast<int>(std::ceil(geometry.FullWidth())), static_cast<int>(std::ceil(geometry.Height)));
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        kov::plotpaint::PaintTimeline(painter, layout, geometry);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    // KOV_PLOT_SHOT=file.png keeps the picture, to look at.
    if (const QString shot = qEnvironmentVariable("KOV_PLOT_SHOT"); !shot.isEmpty()) {
        const auto layout = kov::plot::LayoutTimeline(test);
        const auto geometry = kov::plotpaint::TimelineGeometryOf(layout);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        kov::plotpaint::PaintTimeline(painter, layout, geometry);
        painter.end();
        image.save(shot);
    }
    state.counters["width_px"] = size.width();
    state.counters["height_px"] = size.height();
}
BENCHMARK(BM_TimelineLayoutAndPaintWhole)->Unit(benchmark::kMillisecond);

// One screenful (1366 px) of the timeline, laid out and painted, as the window repaints it.
void BM_TimelineLayoutAndPaintScreen(benchmark::State& state)
{
    const kov::RTA_Test& test = FullTest();
    for (auto _ : state) {
        const auto layout = kov::plot::LayoutTimeline(test);
        const auto geometry = kov::plotpaint::TimelineGeometryOf(layout);
        QImage image(1366, static_cast<int>(std::ceil(geometry.Height)), QImage::Format_RGB32);
        QPainter painter(&image);
        kov::plotpaint::TimelinePaintOptions options;
        options.From = layout.Width / 2.0;
        options.To = options.From + 1366 - geometry.LabelWidth;
        kov::plotpaint::PaintTimeline(painter, layout, geometry, options);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TimelineLayoutAndPaintScreen)->Unit(benchmark::kMillisecond);

// The editor's four diagrams (three panels and the Extended page) after a commit.
void BM_PhasorLayoutAndPaintEditor(benchmark::State& state)
{
    const kov::RTA_Test& test = FullTest();
    QImage image(420, 130, QImage::Format_RGB32);
    for (auto _ : state) {
        for (int n = 1; n <= 4; ++n) {
            const auto diagram = kov::plot::LayoutPhasors(test, *test.State(n));
            image.fill(Qt::white);
            QPainter painter(&image);
            kov::plotpaint::PaintPhasorDiagram(painter, diagram, kov::plotpaint::PhasorFrameIn(QRectF(image.rect()), diagram));
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PhasorLayoutAndPaintEditor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Painting text needs the fonts of a GUI application; no screen is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
