// The layout of the phasor diagrams and the sequence timeline of a full test: 255 states, 12
// labelled channels (some ramping), every state with a result and a sense input operating.

#include <benchmark/benchmark.h>

#include <string>

#include "PlotFixture.h"
#include "model/RTA_Test.h"
#include "plot/PhasorLayout.h"
#include "plot/TimelineLayout.h"

namespace {

using benchfixture::FullTest;

void BM_TimelineLayout(benchmark::State& state)
{
    const kov::RTA_Test& test = FullTest();
    for (auto _ : state) {
        auto layout = kov::plot::LayoutTimeline(test);
        benchmark::DoNotOptimize(layout);
    }
    // What was laid out, so a broken fixture shows in the report rather than as a fast empty run.
    const auto layout = kov::plot::LayoutTimeline(test);
    std::size_t segments = 0;
    for (const auto& track : layout.Channels) segments += track.Segments.size();
    state.counters["segments"] = static_cast<double>(segments);
    state.counters["path"] = static_cast<double>(layout.Path.size());
}
BENCHMARK(BM_TimelineLayout)->Unit(benchmark::kMillisecond);

void BM_PhasorLayoutEveryState(benchmark::State& state)
{
    const kov::RTA_Test& test = FullTest();
    for (auto _ : state) {
        for (int n = 1; n <= test.StateCount(); ++n) {
            auto diagram = kov::plot::LayoutPhasors(test, *test.State(n));
            benchmark::DoNotOptimize(diagram);
        }
    }
}
BENCHMARK(BM_PhasorLayoutEveryState)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
