// Two measurements of the link on the virtual KTU (ktu-sim at --speed 1000):
//
//   run-series-bench memory [RUNS] [PAUSE-SCALE]
//     A repeat series of RUNS runs (default 10000) of a 2-state test through the run series, the
//     test downloaded once; resident memory is sampled every 1000 runs. The KTU protocol's pauses
//     (about 1.25 s a run) are scaled by PAUSE-SCALE (default 0.05) so that the series takes
//     minutes; everything else runs as in the program. Scaled to 1 % they are shorter than the
//     virtual KTU needs on a loaded machine (a run then meets "ER08", no test running, and the series
//     stops). Memory must stay flat within 5 % after the first 1000 runs.
//
//   run-series-bench first-line [REPEATS]
//     The time from "Download Test and Run it" (the series' start: compile, download, run) to the
//     KTU's first state line, split into the KTU protocol's own waits (the pauses of the status
//     checks, the firmware reply, the wait for an error behind the XModem transfer) and everything
//     else (compile, files, transfer, event handling), with the pauses at their real lengths.

#include "link/CommLink.h"
#include "link/RunSeries.h"
#include "link/VirtualKtu.h"
#include "model/RTA_Test.h"
#include "uut/RTA_UUT.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kov;

namespace {

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct FirstStateLine : CommObserver {
    QElapsedTimer* clock = nullptr;
    CommLink* link = nullptr;
    double atMs = -1, waitsMs = -1;
    void StateLineShown(int, std::uint32_t) override {
        if (atMs >= 0) return;
        atMs = static_cast<double>(clock->nsecsElapsed()) / 1e6;
        waitsMs = link->ProtocolWaitMilliseconds();
    }
};

bool Setup(RTA_Test& test, VirtualKtu& ktu, CommLink& link) {
    const std::string programDir = QCoreApplication::applicationDirPath().toStdString();
    CurrentUut = std::make_unique<RTA_UUT>(programDir + "/zaviriz5.uut");
    if (test.LoadFromFile(programDir + "/samples/overcurrent.rta") != 0 || test.StateCount() != 2) {
        std::fprintf(stderr, "cannot load samples/overcurrent.rta from %s\n", programDir.c_str());
        return false;
    }
    ktu.SetProgram(QString::fromStdString(programDir + "/ktu-sim"));
    ktu.SetArguments({"--speed", "1000"});
    if (!ktu.StartAndWait()) {
        std::fprintf(stderr, "%s\n", qPrintable(ktu.FailureReason()));
        return false;
    }
    CommSettings settings;
    settings.BaudRate = 38400;
    settings.TransferTimeoutTicks = StartupTransferTimeoutTicks(settings.BaudRate);
    link.SetSettings(settings);
    link.UseVirtualKtu(&ktu);
    return true;
}

int Memory(int runs, double scale) {
    QTemporaryDir dir;
    RTA_Test test;
    VirtualKtu ktu;
    CommLink link;
    if (!Setup(test, ktu, link)) return 1;
    link.SetPauseScaleForBenchmarks(scale);
    RunSeries series(link);
    RunSeriesOptions options;
    options.Times = runs;
    options.ScriptPath = dir.filePath("temp.rtp").toStdString();
    options.Caption = "overcurrent.rta";
    std::vector<double> samples;
    int failures = 0;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&series, &RunSeries::RunFinished, [&](const RunOutcome& outcome) {
        if (!outcome.Succeeded()) ++failures;
        if (outcome.RunNumber % 1000 == 0) {
            samples.push_back(ResidentMegabytes());
            std::printf("run %6d  resident %8.2f MB  %7.1f s\n", outcome.RunNumber, samples.back(), clock.elapsed() / 1000.0);
            std::fflush(stdout);
        }
    });
    QEventLoop loop;
    int ended = -1, endCode = -1;
    QObject::connect(&series, &RunSeries::SeriesEnded, [&](int completed, int code) {
        ended = completed;
        endCode = code;
        loop.quit();
    });
    series.Start(test, options);
    loop.exec();
    std::printf("runs %d, ended with code %d, failed runs %d, %.1f s, %.1f ms a run (pauses x%.3g)\n", ended, endCode,
                failures, clock.elapsed() / 1000.0, clock.elapsed() / static_cast<double>(std::max(1, ended)), scale);
    if (samples.size() >= 2) {
        const double base = samples.front();
        const double highest = *std::max_element(samples.begin() + 1, samples.end());
        const double lowest = *std::min_element(samples.begin() + 1, samples.end());
        const double drift = std::max(highest - base, base - lowest) / base * 100.0;
        std::printf("resident after 1000 runs %.2f MB, later %.2f..%.2f MB: %.2f %% (limit 5 %%) %s\n", base, lowest,
                    highest, drift, drift <= 5.0 ? "flat" : "GROWS");
        return drift <= 5.0 && failures == 0 ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}

int FirstLine(int repeats) {
    QTemporaryDir dir;
    RTA_Test test;
    VirtualKtu ktu;
    CommLink link;
    if (!Setup(test, ktu, link)) return 1;
    std::vector<double> totals, waits, others;
    for (int i = 0; i < repeats; ++i) {
        RunSeries series(link);
        RunSeriesOptions options;
        options.ScriptPath = dir.filePath("temp.rtp").toStdString();
        options.Caption = "overcurrent.rta";
        QElapsedTimer clock;
        FirstStateLine probe;
        probe.clock = &clock;
        probe.link = &link;
        link.AddObserver(&probe);
        QEventLoop loop;
        QObject::connect(&series, &RunSeries::SeriesEnded, &loop, &QEventLoop::quit);
        const double waitsBefore = link.ProtocolWaitMilliseconds();
        clock.start();
        series.Start(test, options);
        loop.exec();
        link.RemoveObserver(&probe);
        if (probe.atMs < 0) {
            std::fprintf(stderr, "no state line\n");
            return 1;
        }
        const double protocol = probe.waitsMs - waitsBefore;
        totals.push_back(probe.atMs);
        waits.push_back(protocol);
        others.push_back(probe.atMs - protocol);
        std::printf("%2d: first state line after %8.1f ms = KTU protocol waits %8.1f ms + everything else %6.1f ms\n", i + 1,
                    probe.atMs, protocol, probe.atMs - protocol);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("median: %.1f ms = waits %.1f ms + everything else %.1f ms (limit 50 ms) %s\n", median(totals), median(waits),
                median(others), median(others) < 50.0 ? "ok" : "TOO SLOW");
    return median(others) < 50.0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "memory") return Memory(argc > 2 ? std::atoi(argv[2]) : 10000, argc > 3 ? std::atof(argv[3]) : 0.05);
    if (mode == "first-line") return FirstLine(argc > 2 ? std::atoi(argv[2]) : 5);
    std::fprintf(stderr, "usage: run-series-bench memory [RUNS] [PAUSE-SCALE] | first-line [REPEATS]\n");
    return 2;
}
