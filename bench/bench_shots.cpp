// A shot test of 200 shots (a distance zone over every fault type; an inverse-time curve): the fault
// calculator, the states of each shot, the expectations and characteristic files and the layouts of
// both views, against writing the same .rta files alone. Two hundred shots of three states fill three
// tests (85 shots a test).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/RTA_Test.h"
#include "model/ShotTest.h"
#include "plot/CharacteristicLayout.h"

using namespace kov;
namespace fs = std::filesystem;

namespace {

constexpr int kShots = 200;

RelayConfiguration DistanceRelay() {
    RelayConfiguration configuration;
    configuration.RelayName = "KOV-D21 DISTANCE";
    const char* labels[] = {"IA", "IB", "IC", "IN", "VA", "VB", "VC", "VS"};
    for (int k = 0; k < 8; ++k)
        configuration.Channels[static_cast<std::size_t>(k)] = {labels[k], k < 4 ? 20.0 : 30.0, k < 4 ? "A" : "V"};
    for (int k = 0; k < kInputCount; ++k) configuration.InputLabels[static_cast<std::size_t>(k)] = "IN" + std::to_string(k + 1);
    return configuration;
}

ShotPlan DistancePlan() {
    ShotPlan plan;
    plan.Element.Kind = CharacteristicKind::Mho;
    plan.Element.Reach = 3.0;
    plan.Element.Angle = 75.0;
    plan.Element.OperateSeconds = 0.02;
    plan.Fault.K0 = Polar(0.8, -5);
    plan.Fault.TestCurrent = 5.0;
    plan.Fault.Load = Polar(1.0, -30);
    const std::vector<FaultType>& types = AllFaultTypes();
    for (int k = 0; k < kShots; ++k)
        plan.Shots.push_back({types[static_cast<std::size_t>(k) % types.size()], Polar(0.3 + 0.02 * k, 30.0 + 0.4 * k)});
    return plan;
}

ShotPlan CurvePlan() {
    ShotPlan plan;
    plan.Element.Kind = CharacteristicKind::Curve;
    plan.Element.Curve.Kind = CurveKind::IecVeryInverse;
    plan.Element.Curve.PickupCurrent = 1.0;
    plan.Element.Curve.TimeMultiplier = 0.2;
    for (int k = 0; k < kShots; ++k) plan.Shots.push_back({FaultType::ABC, {}, 1.1 + 0.1 * k});
    return plan;
}

// The folder the tests are saved in, removed when the program ends.
struct WorkFolder {
    fs::path path = fs::temp_directory_path() / ("kov-bench-shots-" + std::to_string(::getpid()));
    WorkFolder() { fs::create_directories(path); }
    ~WorkFolder() {
        std::error_code error;
        fs::remove_all(path, error);
    }
} workFolder;

const fs::path& Folder() { return workFolder.path; }

// The plan cut into tests of at most 85 shots, built.
std::vector<RTA_Test> Build(const ShotPlan& whole, std::vector<ShotPlan>& pieces) {
    std::vector<RTA_Test> tests;
    pieces.clear();
    for (std::size_t first = 0; first < whole.Shots.size(); first += kMaxShotsPerTest) {
        ShotPlan piece = whole;
        piece.Shots.assign(whole.Shots.begin() + static_cast<std::ptrdiff_t>(first),
                           whole.Shots.begin() + static_cast<std::ptrdiff_t>(std::min(whole.Shots.size(), first + kMaxShotsPerTest)));
        RTA_Test test;
        test.ApplyConfiguration(DistanceRelay());
        if (!BuildShotTest(piece, test).empty()) std::abort();
        tests.push_back(std::move(test));
        pieces.push_back(std::move(piece));
    }
    return tests;
}

void BM_ShotTestComputeAndLayOut(benchmark::State& state) {
    const ShotPlan distance = DistancePlan(), curve = CurvePlan();
    std::vector<ShotPlan> pieces;
    for (auto _ : state) {
        std::vector<RTA_Test> tests = Build(distance, pieces);
        for (std::size_t k = 0; k < tests.size(); ++k) {
            const std::string path = (Folder() / ("shots-" + std::to_string(k) + ".rta")).string();
            if (!tests[k].SaveToFile(path)) std::abort();  // the test and its expectations (.rtv)
            benchmark::DoNotOptimize(ShotFileText(pieces[k]));
            benchmark::DoNotOptimize(plot::LayoutImpedancePlane(pieces[k], &tests[k]));
        }
        benchmark::DoNotOptimize(plot::LayoutTimeCurrent(curve));
    }
    state.counters["shots"] = kShots;
}
BENCHMARK(BM_ShotTestComputeAndLayOut)->Unit(benchmark::kMillisecond);

void BM_WriteTheSameRtaAlone(benchmark::State& state) {
    std::vector<ShotPlan> pieces;
    std::vector<RTA_Test> tests = Build(DistancePlan(), pieces);
    // Without expectations the save writes the .rta alone.
    for (RTA_Test& test : tests)
        for (int n = 1; n <= test.StateCount(); ++n) test.State(n)->SetExpectation(1, InputExpectation{});
    for (auto _ : state) {
        for (std::size_t k = 0; k < tests.size(); ++k)
            if (!tests[k].SaveToFile((Folder() / ("alone-" + std::to_string(k) + ".rta")).string())) std::abort();
    }
}
BENCHMARK(BM_WriteTheSameRtaAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
