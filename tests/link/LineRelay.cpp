/*
 * Relays bytes both ways between the program's pty and the KTU side on one background thread. Each
 * STX-started 1029-byte XModem 1K frame heading to the KTU is held back, possibly damaged, and
 * then forwarded, and chosen ACKs heading back to the program are swallowed. Start opens both
 * sides and the stop pipe before it launches Loop. Stop wakes the loop through that pipe, joins
 * the thread and only then closes the descriptors. The frame buffer, generator state and dead flag
 * are touched only by the relay thread, and the counters are atomics that other threads may read.
 */
#include "LineRelay.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace kov::test {

namespace {
constexpr char STX = 0x02;
constexpr char ACK = 0x06;
// The 1K frame is three header bytes, 1024 data bytes and two check bytes; faults only ever hit
// offsets 3..1026, the data bytes.
constexpr std::size_t FrameLength = 3 + 1024 + 2;
}  // namespace

bool LineRelay::Start(const std::string& programLink, const std::string& ktuPath, bool createKtuSide,
                      FaultPlan plan) {
    plan_ = std::move(plan);
    // A zero seed is replaced by 1.
    random_ = plan_.Seed ? plan_.Seed : 1;
    if (!program_.Open(programLink)) return false;
    if (createKtuSide) {
        if (!ktuPty_.Open(ktuPath)) return false;
        // The master belongs to ktuPty_, so ownKtuFd_ stays false and Stop does not close it a
        // second time.
        ktuFd_ = ktuPty_.master;
    } else {
        ktuFd_ = OpenRaw(ktuPath);
        ownKtuFd_ = true;
        if (ktuFd_ < 0) return false;
    }
    // If this fails, the ptys already opened stay open until Stop or the destructor.
    if (::pipe(stopPipe_) != 0) return false;
    thread_ = std::thread([this] { Loop(); });
    return true;
}

void LineRelay::Stop() {
    if (thread_.joinable()) {
        const char c = 0;
        (void)!::write(stopPipe_[1], &c, 1);
        thread_.join();
    }
    for (int& fd : stopPipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    if (ownKtuFd_ && ktuFd_ >= 0) ::close(ktuFd_);
    ktuFd_ = -1;
    program_.Close();
    ktuPty_.Close();
}

void LineRelay::Loop() {
    char buffer[4096];
    for (;;) {
        pollfd fds[3] = {{program_.master, POLLIN, 0}, {ktuFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // The 200 ms timeout keeps the loop turning even without traffic; EINTR is not fatal.
        if (::poll(fds, 3, 200) < 0 && errno != EINTR) return;
        if (fds[2].revents) return;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(program_.master, buffer, sizeof buffer);
            if (n > 0) FromProgram(buffer, static_cast<std::size_t>(n));
        }
        if (fds[1].revents & POLLIN) {
            const ssize_t n = ::read(ktuFd_, buffer, sizeof buffer);
            if (n > 0) FromKtu(buffer, static_cast<std::size_t>(n));
        }
        // While a side is hung up, poll returns at once; the 20 ms pause keeps this from spinning
        // while a peer reopens its end.
        if ((fds[0].revents | fds[1].revents) & (POLLHUP | POLLERR)) ::usleep(20000);
    }
}

void LineRelay::FromProgram(const char* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const char c = data[i];
        // Only an STX outside a frame starts one; inside a frame every byte, even another STX, is
        // taken as frame data until 1029 bytes are held.
        if (!inFrame_ && c == STX) {
            inFrame_ = true;
            frame_.assign(1, c);
            continue;
        }
        if (inFrame_) {
            frame_.push_back(c);
            if (frame_.size() == FrameLength) EmitFrame();
            continue;
        }
        if (!dead_) WriteAll(ktuFd_, &c, 1);
    }
}

void LineRelay::EmitFrame() {
    inFrame_ = false;
    // Frames are counted before the dead check, so frames after the line died still advance the
    // occurrence count.
    const int occurrence = ++framesSeen_;
    // The block number is read unsigned, giving 0..255.
    const int block = static_cast<unsigned char>(frame_[1]);
    if (dead_) return;
    auto flip = [this](std::size_t at, int bit) {
        frame_[at] = static_cast<char>(frame_[at] ^ (1 << bit));
        ++faultsApplied_;
    };
    // The generator advances once per live frame. The draw is its top 24 bits scaled into [0,1);
    // for example 0x01000000 gives 65536/16777216, about 0.0039.
    random_ = random_ * 1664525u + 1013904223u;
    const double draw = (random_ >> 8) / 16777216.0;
    bool duplicate = false;
    std::size_t drop = std::string::npos;
    // A broken block is damaged in addition to any scheduled fault for the same occurrence.
    if (plan_.BrokenBlocks.count(block)) flip(3 + (random_ >> 4) % 1024, static_cast<int>(random_ % 8));
    // A scheduled fault for this occurrence replaces the random flip rather than adding to it.
    if (auto fault = plan_.FrameFaults.find(occurrence); fault != plan_.FrameFaults.end()) {
        switch (fault->second) {
        case FaultPlan::Frame::FlipBit: flip(3 + (random_ >> 3) % 1024, static_cast<int>(random_ % 8)); break;
        case FaultPlan::Frame::DropByte: drop = 3 + (random_ >> 5) % 1024; ++faultsApplied_; break;
        case FaultPlan::Frame::Duplicate: duplicate = true; ++faultsApplied_; break;
        }
    } else if (plan_.RandomFlipRate > 0 && draw < plan_.RandomFlipRate) {
        flip(3 + (random_ >> 6) % 1024, static_cast<int>((random_ >> 2) % 8));
    }
    // Dropping one byte sends a 1028-byte frame.
    if (drop != std::string::npos) frame_.erase(drop, 1);
    WriteAll(ktuFd_, frame_.data(), frame_.size());
    if (duplicate) WriteAll(ktuFd_, frame_.data(), frame_.size());
    // The frame at DeadAfterFrame is still delivered; everything after it is swallowed.
    if (plan_.DeadAfterFrame > 0 && occurrence >= plan_.DeadAfterFrame) dead_ = true;
}

void LineRelay::FromKtu(const char* data, std::size_t length) {
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        // The counter advances only on ACK bytes, so LostAcks counts acknowledgements from 1, not
        // bytes.
        if (data[i] == ACK && plan_.LostAcks.count(++acksSeen_)) {
            ++faultsApplied_;
            continue;
        }
        out.push_back(data[i]);
    }
    WriteAll(program_.master, out.data(), out.size());
}

}  // namespace kov::test
