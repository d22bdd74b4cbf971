// Speed of the compiler and the result path on test sizes the program meets:
//   - a full test of 255 states with 12 phasor channels;
//   - one state playing 12 channels of a 60 s record at 4000 samples/s (240,000 samples, about 20 MB
//     of .dat) — time, and the compile's peak memory measured in a child process (target: no more CPU
//     time than one pass of awk over the .dat, timed by bench/comtrade-vs-awk.sh);
//   - the result lines of a 255-state run parsed into results, and their result file saved and loaded.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/RTA_Test.h"

using namespace kov;
namespace fs = std::filesystem;

namespace {

// KOV_BENCH_FOLDER names a folder to work in and keep (bench/comtrade-vs-awk.sh times awk over the
// record written there); otherwise a temporary folder removed at the end.
const char* KeptFolder() { return std::getenv("KOV_BENCH_FOLDER"); }

fs::path WorkFolder() {
    static const fs::path folder = [] {
        fs::path path = KeptFolder() ? fs::path(KeptFolder())
                                     : fs::temp_directory_path() / ("kov-bench-" + std::to_string(::getpid()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

RelayConfiguration TwelveChannels() {
    RelayConfiguration config;
    config.RelayName = "KOV-R10";
    for (int i = 0; i < kChannelCount; ++i)
        config.Channels[static_cast<std::size_t>(i)] = {"CH" + std::to_string(i + 1), 20.0, i < 6 ? "A" : "V"};
    for (int i = 0; i < kInputCount; ++i) config.InputLabels[static_cast<std::size_t>(i)] = "IN" + std::to_string(i + 1);
    for (int i = 0; i < kOutputCount; ++i) config.OutputLabels[static_cast<std::size_t>(i)] = "OUT" + std::to_string(i + 1);
    return config;
}

// 255 states, every channel a phasor; every third state ramps a magnitude, every fifth the frequency.
RTA_Test PhasorTest() {
    const RelayConfiguration config = TwelveChannels();
    RTA_Test test;
    test.ApplyConfiguration(config);
    for (int n = 1; n <= kMaxStates; ++n) {
        RTA_State state(config);
        for (int i = 1; i <= kChannelCount; ++i)
            state.ParseChannel(std::to_string(i), std::to_string(1 + (n + i) % 10), n % 3 == 0 ? "0.5" : "0",
                               std::to_string(-120 * (i % 3)), config);
        if (n % 5 == 0) state.SetFrequencies("60", "61");
        state.SetMaxTime(RunTime{1.0, "SEC"});
        for (int i = 1; i <= kInputCount; ++i) state.ParseInput(std::to_string(i), "1", "5", "MSEC", "F");
        for (int k = 1; k <= 8; ++k) state.SetNextState(k, n < kMaxStates ? n + 1 : 0);
        test.AppendCopy(state);
    }
    return test;
}

// A 12-channel record of `seconds` at `rate` samples per second; returns its path without extension.
std::string WriteWideRecord(int rate, int seconds) {
    const fs::path base = WorkFolder() / ("wide" + std::to_string(rate) + "x" + std::to_string(seconds));
    const int samples = rate * seconds;
    {
        std::ofstream cfg(base.string() + ".cfg", std::ios::binary);
        cfg << "KOV BENCH,WIDE RECORD\r\n12,12A,0D\r\n";
        for (int k = 1; k <= 12; ++k)
            cfg << k << ",CH" << k << ",A,,A,0.001,0.0,0.0,-32767,32767\r\n";
        cfg << "60\r\n1\r\n" << rate << "," << samples << "\r\n01/01/26,00:00:00.000000\r\n01/01/26,00:00:00.000000\r\nASCII\r\n";
    }
    std::ofstream dat(base.string() + ".dat", std::ios::binary);
    std::string line;
    char field[32];
    for (int s = 1; s <= samples; ++s) {
        line.clear();
        std::snprintf(field, sizeof field, "%d,%lld", s, static_cast<long long>(s - 1) * 1000000LL / rate);
        line += field;
        for (int k = 0; k < 12; ++k) {
            const double angle = 2.0 * M_PI * 60.0 * (s - 1) / rate - k * 2.0 * M_PI / 3.0;
            std::snprintf(field, sizeof field, ",%d", static_cast<int>(std::lround(15000.0 * std::sin(angle))));
            line += field;
        }
        line += "\r\n";
        dat << line;
    }
    return base.string();
}

RTA_Test ComtradeTest(const std::string& record) {
    const RelayConfiguration config = TwelveChannels();
    RTA_Test test;
    test.ApplyConfiguration(config);
    RTA_State state(config);
    for (int i = 1; i <= kChannelCount; ++i) {
        const Status status = state.ParseChannel(std::to_string(i), "-1", record, std::to_string(i) + ",1,1.0", config);
        if (status != 0) std::fprintf(stderr, "record channel %d refused: %d\n", i, status);
    }
    state.SetMaxTime(RunTime{60.0, "SEC"});
    test.AppendCopy(state);
    return test;
}

// The result lines of a 255-state run: every state sees two inputs operate and then moves on.
std::vector<std::string> RunLines() {
    std::vector<std::string> lines = {"AT", "ET"};
    char text[32];
    long long time = 0;
    for (int n = 1; n <= kMaxStates; ++n) {
        std::snprintf(text, sizeof text, "S%02XI1T%08llX", n, time + 120);
        lines.emplace_back(text);
        std::snprintf(text, sizeof text, "S%02XI2T%08llX", n, time + 340);
        lines.emplace_back(text);
        std::snprintf(text, sizeof text, "T%014d", n);
        lines.emplace_back(text);
        time += 10000;
        std::snprintf(text, sizeof text, "C%02XS%02XT%08llXI%02X", n, n < kMaxStates ? n + 1 : 0, time, n % 64);
        lines.emplace_back(text);
    }
    lines.emplace_back("TC");
    return lines;
}

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs the compile in a child process and returns the growth of its peak resident set, in kB
// (-1 when the child failed).
long CompilePeakGrowthKb(const RTA_Test& test, const std::string& target) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const long before = PeakRssKb();
        long growth = -1;
        try {
            test.Compile(target);
            growth = PeakRssKb() - before;
        } catch (...) {
        }
        if (write(pipeEnds[1], &growth, sizeof growth) != sizeof growth) _exit(1);
        _exit(0);
    }
    close(pipeEnds[1]);
    long growth = -1;
    if (read(pipeEnds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return growth;
}

void BM_CompilePhasorTest255States(benchmark::State& state) {
    const RTA_Test test = PhasorTest();
    const std::string target = (WorkFolder() / "phasor.rtp").string();
    for (auto _ : state) test.Compile(target);
    state.counters["script_bytes"] = static_cast<double>(fs::file_size(target));
}
BENCHMARK(BM_CompilePhasorTest255States)->Unit(benchmark::kMillisecond);

void BM_CompileComtrade12Channels4000x60s(benchmark::State& state) {
    static const std::string record = WriteWideRecord(4000, 60);
    const RTA_Test test = ComtradeTest(record);
    const std::string target = (WorkFolder() / "comtrade.rtp").string();
    const double datBytes = static_cast<double>(fs::file_size(record + ".dat"));
    const long growthKb = CompilePeakGrowthKb(test, target);
    for (auto _ : state) test.Compile(target);
    state.counters["dat_MB"] = datBytes / 1e6;
    state.counters["script_MB"] = static_cast<double>(fs::file_size(target)) / 1e6;
    state.counters["peak_rss_growth_MB"] = static_cast<double>(growthKb) * 1024.0 / 1e6;
    state.counters["peak_over_dat"] = static_cast<double>(growthKb) * 1024.0 / datBytes;
}
BENCHMARK(BM_CompileComtrade12Channels4000x60s)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ParseResults255States(benchmark::State& state) {
    RTA_Test test = PhasorTest();
    const std::vector<std::string> lines = RunLines();
    for (auto _ : state) {
        const Status status = test.ParseResults(lines);
        if (status != 0) state.SkipWithError("the run's lines were refused");
    }
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_ParseResults255States)->Unit(benchmark::kMillisecond);

void BM_SaveResults255States(benchmark::State& state) {
    RTA_Test test = PhasorTest();
    test.ParseResults(RunLines());
    const std::string target = (WorkFolder() / "results.rtr").string();
    for (auto _ : state)
        if (!test.SaveResults(target)) state.SkipWithError("save failed");
    state.counters["rtr_bytes"] = static_cast<double>(fs::file_size(target));
}
BENCHMARK(BM_SaveResults255States)->Unit(benchmark::kMillisecond);

void BM_ResultsText255States(benchmark::State& state) {
    RTA_Test test = PhasorTest();
    test.ParseResults(RunLines());
    for (auto _ : state) benchmark::DoNotOptimize(test.ResultsText());
}
BENCHMARK(BM_ResultsText255States)->Unit(benchmark::kMillisecond);

void BM_LoadResults255States(benchmark::State& state) {
    RTA_Test test = PhasorTest();
    test.ParseResults(RunLines());
    const std::string target = (WorkFolder() / "results-load.rtr").string();
    test.SaveResults(target);
    for (auto _ : state)
        if (test.LoadResults(target) != 0) state.SkipWithError("load failed");
}
BENCHMARK(BM_LoadResults255States)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    if (!KeptFolder()) fs::remove_all(WorkFolder(), ignored);
    return 0;
}
