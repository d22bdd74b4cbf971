#pragma once
// A serial line between the program and a KTU (or an XModem receiver) that damages what crosses
// it on purpose: bit flips, dropped bytes, a lost acknowledgement, a duplicated block, a block that
// fails every time, a line that goes dead. Faults are placed by XModem block occurrence (counting
// every 1K block that passes, retries included) or drawn from a seeded generator, so every run of a
// test damages the same bytes.

#include "Pty.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace kov::test {

struct FaultPlan {
    enum class Frame { FlipBit, DropByte, Duplicate };
    std::map<int, Frame> FrameFaults;      // by occurrence of a 1K block towards the KTU (1-based)
    std::set<int> BrokenBlocks;            // block numbers damaged at every attempt
    std::set<int> LostAcks;                // occurrences of ACK towards the program to swallow (1-based)
    int DeadAfterFrame = 0;                // when > 0, nothing reaches the KTU after this occurrence
    double RandomFlipRate = 0.0;           // chance that any block gets one bit flipped
    std::uint32_t Seed = 8130;
};

class LineRelay {
public:
    LineRelay() = default;
    ~LineRelay() { Stop(); }

    // Program side: a new pty whose slave is linked at programLink. KTU side: an existing device
    // (the simulator's link) or, when ktuLink names no device yet, a new pty linked there.
    bool Start(const std::string& programLink, const std::string& ktuPath, bool createKtuSide, FaultPlan plan);
    void Stop();

    int FramesSeen() const { return framesSeen_.load(); }
    int FaultsApplied() const { return faultsApplied_.load(); }
    int AcksSeen() const { return acksSeen_.load(); }

private:
    void Loop();
    void FromProgram(const char* data, std::size_t length);
    void FromKtu(const char* data, std::size_t length);
    void EmitFrame();

    Pty program_;
    Pty ktuPty_;
    int ktuFd_ = -1;
    bool ownKtuFd_ = false;
    FaultPlan plan_;
    std::uint32_t random_ = 0;
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
    std::string frame_;
    bool inFrame_ = false;
    bool dead_ = false;
    std::atomic<int> framesSeen_{0};
    std::atomic<int> faultsApplied_{0};
    std::atomic<int> acksSeen_{0};
};

}  // namespace kov::test
