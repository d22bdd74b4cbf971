// The layout of the phasor diagrams and the sequence timeline of a full test: 255 states, 12
// labelled channels (some ramping), every state with a result and a sense input operating.

#include <benchmark/benchmark.h>

#include <string>

#include "model/RTA_Test.h"
#include "plot/PhasorLayout.h"
#include "plot/TimelineLayout.h"

namespace {

const kov::RTA_Test& FullTest()
{
    using namespace kov;
    static const RTA_Test test = [] {
        RelayConfiguration configuration;
        configuration.RelayName = "KOV-R12";
        const char* labels[] = {"IA", "IB", "IC", "IN", "VA", "VB", "VC", "VN", "IA2", "IB2", "IC2", "VS"};
        for (int i = 0; i < kChannelCount; ++i) {
            const bool current = labels[i][0] == 'I';
            configuration.Channels[static_cast<std::size_t>(i)] = {labels[i], current ? 20.0 : 100.0, current ? "A" : "V"};
        }
        configuration.InputLabels = {"TRIP", "CLOSE", "IN3", "IN4", "IN5", "IN6"};
        configuration.OutputLabels = {"BREAKER", "ALARM", "OUT3", "OUT4", "OUT5", "OUT6", "OUT7", "OUT8", "OUT9", "OUT10"};
        RTA_Test t;
        t.ApplyConfiguration(configuration);
        t.Reset();
        while (t.StateCount() < kMaxStates) t.AppendCopy(*t.State(1));
        for (int n = 1; n <= kMaxStates; ++n) {
            RTA_State& state = *t.State(n);
            state.SetMaxTime({n % 10 == 0 ? 30.0 : 10.0 + n % 7, n % 10 == 0 ? "SEC" : "CYC"});
            for (int i = 1; i <= kChannelCount; ++i) {
                const bool current = labels[i - 1][0] == 'I';
                state.ParseChannel(std::to_string(i), std::to_string(current ? 1.0 + n % 5 : 60.0),
                                   (n % 3 == 0 && current) ? "0.5" : "0", std::to_string(-120.0 * (i % 3)), configuration);
            }
            state.SetOutput(1 + n % 10, 0);
            for (int row = 1; row <= kNextStateCount; ++row)
                state.SetNextState(row, row == 2 ? (n % kMaxStates) + 1 : 0);
            RTA_Result result;
            result.Time = 5.0;
            result.FinalFrequency = 60.0;
            result.PreviousState = static_cast<std::uint8_t>(n - 1);
            result.NextState = static_cast<std::uint8_t>(n < kMaxStates ? n + 1 : 0);
            result.SetInput(1, ResultInput{42.5, ResultTimeText(42.5), "MSEC", false});
            state.SetResult(result);
        }
        return t;
    }();
    return test;
}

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
