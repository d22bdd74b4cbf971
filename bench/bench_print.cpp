// The printouts as PDF: a 255-state test with a result for every state, test and result printout
// together (about 230 pages). Reports the time per PDF and the process's peak memory.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QGuiApplication>

#include "model/RTA_Test.h"
#include "print/PdfExport.h"
#include "print/Printouts.h"

namespace {

// Builds the printed test on the heap. It has eight labelled channels: the first four are currents
// at 20.0 A and the rest are voltages at 30.0 V. State 1 is copied up to kMaxStates states, and
// each state is named and given a result, with next number 0 after the last state.
std::unique_ptr<kov::RTA_Test> FullTest()
{
    using namespace kov;
    RelayConfiguration configuration;
    configuration.RelayName = "KOV-R10";
    const char* labels[] = {"IA", "IB", "IC", "IN", "VA", "VB", "VC", "VS"};
    for (int i = 0; i < 8; ++i)
        configuration.Channels[static_cast<std::size_t>(i)] = {labels[i], i < 4 ? 20.0 : 30.0, i < 4 ? "A" : "V"};
    configuration.InputLabels = {"TRIP", "CLOSE", "IN3", "IN4", "IN5", "IN6"};
    configuration.OutputLabels = {"BREAKER", "ALARM", "OUT3", "OUT4", "OUT5", "OUT6", "OUT7", "OUT8", "OUT9", "OUT10"};
    auto test = std::make_unique<RTA_Test>();
    test->ApplyConfiguration(configuration);
    test->SetDescription("Benchmark: every state of a full test with its result");
    // The copy loop reads State(1), so Reset must leave at least one state.
    test->Reset();
    while (test->StateCount() < kMaxStates)
        test->AppendCopy(*test->State(1));
    for (int n = 1; n <= kMaxStates; ++n) {
        test->State(n)->SetName("State " + std::to_string(n));
        RTA_Result result;
        result.Time = 10.0 + n;
        result.FinalFrequency = 60.0;
        result.PreviousState = static_cast<std::uint8_t>(n - 1);
        result.NextState = static_cast<std::uint8_t>(n < kMaxStates ? n + 1 : 0);
        for (int i = 1; i <= 8; ++i)
            result.SetChannel(i, ResultChannel{1, 1.5 * i, i <= 4 ? "A" : "V"});
        result.SetInput(1, ResultInput{298.9, ResultTimeText(298.9), "MSEC", false});
        // The two input rows of every result differ in value, unit and flag.
        result.SetInput(2, ResultInput{-1.0, ResultTimeText(-1.0), "CYC", true});
        test->State(n)->SetResult(result);
    }
    test->SetFileName("/data/tests/full.rta");
    return test;
}

void BM_Pdf255StatesWithResults(benchmark::State& state)
{
    // The test is built once, outside the timed loop, so each iteration times only building the
    // report and rendering it as PDF; bytes keeps the size of the last PDF.
    const auto test = FullTest();
    kov::print::ReportSelection selection;
    selection.results = true;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const kov::print::ReportDocument document = kov::print::BuildReport(*test, selection);
        const QByteArray pdf = kov::print::PdfBytes(document, kov::print::ReportMetadata("KOV 8130: full.rta", "full.rta"));
        bytes = static_cast<std::size_t>(pdf.size());
        benchmark::DoNotOptimize(pdf.data());
    }
    // ru_maxrss is the peak of the whole process in kB, fixture included, so dividing by 1024
    // gives MB.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["pdf_kB"] = static_cast<double>(bytes) / 1024.0;
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_Pdf255StatesWithResults)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is chosen unless QT_QPA_PLATFORM already holds a value, so the
    // application starts without a display; it is created before any benchmark runs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
