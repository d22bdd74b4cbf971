#pragma once
// Worker of the ASCII download: reads the file in 4096-byte blocks and hands every character, one
// hand-over each, to the link's thread, which queues it on the port. The link's thread stays free
// between two hand-overs, so the stop command works throughout. Ask it to stop with
// requestInterruption(); it deletes itself when it has ended.

#include <QThread>

#include <array>
#include <cstdint>
#include <string>

namespace kov {

class CommLink;

class AThread : public QThread {
    Q_OBJECT
public:
    AThread(CommLink* link, std::string fileName);

    std::int64_t SentCount() const { return sentCount_; }

protected:
    void run() override;  // Execute

private:
    friend class CommLink;
    template <typename F>
    auto HandOver(F&& work);
    bool NextChar(char& c);

    CommLink* link_;
    std::string fileName_;
    std::array<char, 4096> buffer_{};
    std::uint32_t bufferIndex_ = 4097;  // 1-based; past the end so that the first call reads a block
    std::uint32_t bytesInBuffer_ = 0;
    bool readFailed_ = false;
    std::int64_t sentCount_ = 0;       // touched only on the link's thread
    void* file_ = nullptr;
};

}  // namespace kov
