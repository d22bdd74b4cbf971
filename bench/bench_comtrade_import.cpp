// Import of a relay's modern record into the form the KTU plays: a 12-channel, 60 s FLOAT32 record
// at 7,680 samples/s (2013 revision) resampled to 3,840/s ASCII. Timed against writing the same
// ASCII .dat alone (the floor of any import: formatting and writing its output), with the import's
// peak memory against the input's size, measured in a child process.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "comtrade/ComtradeImport.h"

using namespace kov;
namespace fs = std::filesystem;

namespace {

constexpr int kChannels = 12;
constexpr int kRate = 7680;
constexpr int kSeconds = 60;

// KOV_BENCH_FOLDER names a folder to work in and keep (to compare what was written); otherwise a
// temporary folder removed at the end.
const char* KeptFolder() { return std::getenv("KOV_BENCH_FOLDER"); }

fs::path WorkFolder() {
    static const fs::path folder = [] {
        fs::path path = KeptFolder() ? fs::path(KeptFolder())
                                     : fs::temp_directory_path() / ("kov-bench-import-" + std::to_string(::getpid()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

// The record: 60 Hz with a 5th harmonic, phases 120 degrees apart, as a recorder writes FLOAT32.
std::string WriteFloatRecord() {
    const fs::path base = WorkFolder() / "fast";
    const std::size_t samples = static_cast<std::size_t>(kRate) * kSeconds;
    std::ofstream cfg(base.string() + ".cfg", std::ios::binary);
    cfg << "BENCH,REC,2013\r\n" << kChannels << ',' << kChannels << "A,0D\r\n";
    for (int k = 1; k <= kChannels; ++k) cfg << k << ",I" << k << ",A,,A,1.0,0.0,0,-1000,1000,1,1,S\r\n";
    cfg << "60\r\n1\r\n" << kRate << ',' << samples
        << "\r\n01/01/2026,00:00:00.000000\r\n01/01/2026,00:00:00.000000\r\nFLOAT32\r\n1\r\n";
    std::ofstream dat(base.string() + ".dat", std::ios::binary);
    std::vector<char> row(8 + 4 * kChannels);
    for (std::size_t s = 0; s < samples; ++s) {
        const std::uint32_t head[2] = {static_cast<std::uint32_t>(s + 1), static_cast<std::uint32_t>(s * 130)};
        std::memcpy(row.data(), head, 8);
        const double t = static_cast<double>(s) / kRate;
        for (int k = 0; k < kChannels; ++k) {
            const double phase = 2.0944 * (k % 3);
            const float v = static_cast<float>(100.0 * std::sin(376.99 * t + phase) + 20.0 * std::sin(1884.96 * t + phase));
            std::memcpy(row.data() + 8 + 4 * k, &v, 4);
        }
        dat.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    return base.string() + ".cfg";
}

const std::string& Record() {
    static const std::string record = WriteFloatRecord();
    return record;
}

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Growth of the peak resident set of an import run in a child process, in kB; -1 on failure.
long ImportPeakGrowthKb(const std::string& target) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        const long before = PeakRssKb();
        ImportSummary summary;
        std::string error;
        long growth = ImportRecordFiles(Record(), target, {}, summary, error) ? PeakRssKb() - before : -1;
        if (write(ends[1], &growth, sizeof growth) != sizeof growth) _exit(1);
        _exit(0);
    }
    close(ends[1]);
    long growth = -1;
    if (read(ends[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return growth;
}

void BM_ImportFloat32_12Channels7680To3840(benchmark::State& state) {
    const std::string target = (WorkFolder() / "imported.cfg").string();
    const double inputBytes = static_cast<double>(fs::file_size(Record()) + fs::file_size(WorkFolder() / "fast.dat"));
    const long growthKb = ImportPeakGrowthKb(target);
    for (auto _ : state) {
        ImportSummary summary;
        std::string error;
        if (!ImportRecordFiles(Record(), target, {}, summary, error)) state.SkipWithError(error.c_str());
    }
    state.counters["input_MB"] = inputBytes / 1e6;
    state.counters["output_MB"] = static_cast<double>(fs::file_size(WorkFolder() / "imported.dat")) / 1e6;
    state.counters["peak_rss_growth_MB"] = static_cast<double>(growthKb) * 1024.0 / 1e6;
    state.counters["peak_over_input"] = static_cast<double>(growthKb) * 1024.0 / inputBytes;
}
BENCHMARK(BM_ImportFloat32_12Channels7680To3840)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the same ASCII .dat (230,400 lines of 12 integer values) formatted and written alone.
void BM_WriteSameAsciiDataAlone(benchmark::State& state) {
    const std::size_t samples = static_cast<std::size_t>(kRate / 2) * kSeconds;
    std::vector<std::int32_t> codes(samples * kChannels);
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = static_cast<std::int32_t>(std::lround(99999.0 * std::sin(0.001 * static_cast<double>(i))));
    const std::string target = (WorkFolder() / "alone.dat").string();
    for (auto _ : state) {
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        std::string buffer;
        buffer.reserve(1 << 20);
        char number[24];
        for (std::size_t s = 0; s < samples; ++s) {
            auto append = [&](long long v) {
                const auto end = std::to_chars(number, number + sizeof number, v).ptr;
                buffer.append(number, end);
            };
            append(static_cast<long long>(s) + 1);
            buffer.push_back(',');
            append(std::llround(static_cast<double>(s) * 1e6 / (kRate / 2)));
            for (int k = 0; k < kChannels; ++k) {
                buffer.push_back(',');
                append(codes[s * kChannels + static_cast<std::size_t>(k)]);
            }
            buffer.append("\r\n");
            if (buffer.size() > (1 << 20) - 512) {
                out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                buffer.clear();
            }
        }
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    }
    state.counters["output_MB"] = static_cast<double>(fs::file_size(target)) / 1e6;
}
BENCHMARK(BM_WriteSameAsciiDataAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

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
