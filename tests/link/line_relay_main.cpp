// kov-line-relay: the test line relay as a program, for trying the link by hand and for the bench.
//   kov-line-relay PROGRAM_LINK KTU_PATH [--create] [--flip-rate R] [--seed N]
// PROGRAM_LINK becomes a new pty for the program; KTU_PATH is the simulator's link, or with
// --create a second new pty. Runs until SIGINT/SIGTERM.

#include "LineRelay.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kov-line-relay PROGRAM_LINK KTU_PATH [--create] [--flip-rate R] [--seed N]\n");
        return 2;
    }
    kov::test::FaultPlan plan;
    bool create = false;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--create")) create = true;
        else if (!std::strcmp(argv[i], "--flip-rate") && i + 1 < argc) plan.RandomFlipRate = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) plan.Seed = static_cast<std::uint32_t>(std::atol(argv[++i]));
        else {
            std::fprintf(stderr, "kov-line-relay: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    kov::test::LineRelay relay;
    if (!relay.Start(argv[1], argv[2], create, plan)) {
        std::fprintf(stderr, "kov-line-relay: cannot set up the line\n");
        return 1;
    }
    std::printf("kov-line-relay ready\n");
    std::fflush(stdout);
    while (!stopRequested) ::pause();
    relay.Stop();
    std::fprintf(stderr, "kov-line-relay: %d blocks, %d faults\n", relay.FramesSeen(), relay.FaultsApplied());
    return 0;
}
