/*
 * Plays a scripted device on the master side of a pseudo-terminal from one background thread. Loop
 * polls the terminal and a stop pipe and passes incoming bytes to OnBytes. OnBytes splits
 * CR/LF-ended command lines for OnCommand or, while an XModem receive is on, hands each byte to
 * OnXModemByte. OnCommand answers at once, or for "ET" queues timed lines that Loop sends as they
 * fall due. The received bytes, the commands and the download are kept under mutex_ for the test
 * thread's getters, while the counters are atomics.
 */
#include "FakeKtu.h"

#include "protocol/Crc16.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace kov::test {

namespace {
// STX opens a 1024-byte XModem-1K block, EOT ends the transfer, ACK and NAK answer a block, and
// CAN cancels.
constexpr char STX = 0x02;
constexpr char EOT = 0x04;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;
constexpr char CAN = 0x18;
}  // namespace

bool FakeKtu::Start(const std::string& link, FakeKtuOptions options) {
    options_ = std::move(options);
    // The stop pipe is polled beside the terminal so Stop can wake the thread; if either open
    // fails, no thread is started.
    if (!pty_.Open(link) || ::pipe(stopPipe_) != 0) return false;
    thread_ = std::thread([this] { Loop(); });
    return true;
}

void FakeKtu::Stop() {
    if (thread_.joinable()) {
        const char c = 0;
        (void)!::write(stopPipe_[1], &c, 1);
        thread_.join();
    }
    // Descriptors are reset to -1 so a second Stop, such as the destructor after an explicit Stop,
    // closes nothing twice.
    for (int& fd : stopPipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    pty_.Close();
}

std::string FakeKtu::Download() const {
    std::lock_guard lock(mutex_);
    return download_;
}
std::string FakeKtu::Raw() const {
    std::lock_guard lock(mutex_);
    return raw_;
}
std::vector<std::string> FakeKtu::Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

// Unlike Send, this writes even when Silent is set.
void FakeKtu::SendRaw(const std::string& bytes) { WriteAll(pty_.master, bytes.data(), bytes.size()); }

void FakeKtu::Send(const std::string& text) {
    if (!options_.Silent) WriteAll(pty_.master, text.data(), text.size());
}

void FakeKtu::Loop() {
    char buffer[4096];
    for (;;) {
        int timeout = 50;
        if (!queue_.empty()) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(queue_.front().first - Clock::now());
            // The poll waits at most 50 ms, less when the next queued line is due sooner (due in
            // 12 ms gives 12, overdue gives 0), so the pokes and stall checks below run on time.
            timeout = std::max<int>(0, std::min<int>(50, static_cast<int>(wait.count())));
        }
        pollfd fds[2] = {{pty_.master, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(pty_.master, buffer, sizeof buffer);
            if (n > 0) OnBytes(buffer, static_cast<std::size_t>(n));
        }
        const auto now = Clock::now();
        while (!queue_.empty() && queue_.front().first <= now) {
            const std::string line = queue_.front().second;
            queue_.pop_front();
            // An empty line is the end marker "ET" queues when EndRun is false: nothing is sent,
            // and a later "AT" gets "ER08".
            if (line.empty()) {
                running_ = false;  // the run went quiet
                continue;
            }
            SendLine(line);
            if (line == "TC") running_ = false;
        }
        if (receiving_) {
            // Ask for the first block until it comes; give up a block that stalls for a second.
            if (!started_ && now - lastPoke_ > std::chrono::milliseconds(500)) {
                Send("C");
                lastPoke_ = now;
            }
            if (!frame_.empty() && now - lastByte_ > std::chrono::milliseconds(1000)) {
                frame_.clear();
                ++naks_;
                Send(std::string(1, NAK));
            }
        }
    }
}

void FakeKtu::OnBytes(const char* data, std::size_t length) {
    {
        std::lock_guard lock(mutex_);
        // The raw copy is taken before parsing, so it holds XModem bytes too.
        raw_.append(data, length);
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (receiving_) {
            OnXModemByte(data[i]);
            continue;
        }
        const char c = data[i];
        // CR and LF each end a line; the empty line between a CR and its LF is skipped.
        if (c == '\r' || c == '\n') {
            if (!partial_.empty()) OnCommand(partial_);
            partial_.clear();
        } else {
            partial_.push_back(c);
        }
    }
}

void FakeKtu::OnCommand(const std::string& line) {
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(line);
    }
    if (line == "AT") {
        // During a run, "AT" drops the lines still queued and answers "TA".
        if (running_) {
            queue_.clear();
            running_ = false;
            SendLine("TA");
        } else {
            SendLine("ER08");
        }
    } else if (line == "ST") {
        char text[8];
        // Only the low byte is shown, as two hex digits: a Status of 0x1A5 gives "STA5".
        std::snprintf(text, sizeof text, "ST%02X", options_.Status & 0xFF);
        SendLine(text);
    } else if (line == "RV") {
        char text[16];
        // Firmware 102 gives "R10200".
        std::snprintf(text, sizeof text, "R%03d00", options_.Firmware);
        SendLine(options_.FirmwareReply.empty() ? text : options_.FirmwareReply);
    } else if (line == "NTX") {
        receiving_ = true;
        started_ = false;
        received_.clear();
        frame_.clear();
        // Block numbering starts at 1, as XModem's does.
        expected_ = 1;
        cancels_ = 0;
        lastPoke_ = Clock::now();
        Send("C");
    } else if (line == "ET") {
        running_ = true;
        // With two run lines and a 20 ms delay, "ET" goes out at once, the lines at 20 and 40 ms,
        // and the end line at 60 ms.
        auto due = Clock::now();
        queue_.clear();
        queue_.emplace_back(due, "ET");
        for (const auto& runLine : options_.RunLines) {
            due += std::chrono::milliseconds(options_.LineDelayMs);
            queue_.emplace_back(due, runLine);
        }
        due += std::chrono::milliseconds(options_.LineDelayMs);
        queue_.emplace_back(due, options_.EndRun ? "TC" : "");
    }
}

void FakeKtu::OnXModemByte(char c) {
    lastByte_ = Clock::now();
    if (frame_.empty()) {
        if (c == CAN) {
            // Two CANs in a row between frames cancel the receive; any other byte there resets the
            // count.
            if (++cancels_ >= 2) {
                receiving_ = false;
                cancelled_ = true;
            }
            return;
        }
        cancels_ = 0;
        if (c == EOT) {
            Send(std::string(1, ACK));
            receiving_ = false;
            while (!received_.empty() && received_.back() == 0x1A) received_.pop_back();
            {
                std::lock_guard lock(mutex_);
                download_ = received_;
            }
            if (!options_.ReplyAfterDownload.empty()) SendLine(options_.ReplyAfterDownload);
            return;
        }
        if (c != STX) return;  // noise between blocks
    }
    frame_.push_back(c);
    // A full frame is 1029 bytes: STX, the block number, its complement, 1024 data bytes and a CRC
    // sent high byte first.
    if (frame_.size() < 1029) return;
    started_ = true;
    const auto* bytes = reinterpret_cast<const unsigned char*>(frame_.data());
    const int block = bytes[1];
    const bool header = (bytes[1] ^ bytes[2]) == 0xFF;
    const std::uint16_t crc = static_cast<std::uint16_t>((bytes[1027] << 8) | bytes[1028]);
    const bool good = header && Crc16Xmodem(bytes + 3, 1024) == crc;
    if (!good) {
        ++naks_;
        Send(std::string(1, NAK));
    } else if (block == (expected_ & 0xFF)) {
        received_.append(frame_, 3, 1024);
        ++expected_;
        Send(std::string(1, ACK));
    } else if (block == ((expected_ - 1) & 0xFF)) {
        ++duplicates_;
        Send(std::string(1, ACK));
    } else {
        ++naks_;
        Send(std::string(1, NAK));
    }
    // The frame is cleared in every case, so the next frame must again begin with STX.
    frame_.clear();
}

}  // namespace kov::test
