#pragma once
// Worker of the ASCII download: reads the file in 4096-byte blocks and hands every character, one
// hand-over each, to the link's thread, which queues it on the port. The link's thread stays free
// between two hand-overs, so the stop command works throughout. A hand-over is a request put into
// a mailbox guarded by a mutex and a wake-up of the link's thread through an event descriptor; the
// worker waits on a condition variable until the link's thread has run it. Nothing else is shared
// but the stop request (an atomic flag).

#include <QObject>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class QFile;
class QSocketNotifier;

namespace kov {

class CommLink;

class AThread : public QObject {
    Q_OBJECT
public:
    // Created on the link's thread; Start() starts the worker.
    AThread(CommLink* link, std::string fileName);
    // Lets the worker run out (its hand-overs are no longer run) and joins it.
    ~AThread() override;

    void Start();
    void RequestStop() { stop_.store(true); }
    bool StopRequested() const { return stop_.load(); }
    bool Finished() const;

private:
    void Execute();
    // Runs work on the link's thread and waits for it; false when the link no longer takes work.
    bool HandOver(const std::function<void()>& work);
    // Link's thread: the event descriptor woke it.
    void Serve();
    bool NextChar(char& c);

    CommLink* link_;
    std::string fileName_;
    std::array<char, 4096> buffer_{};
    std::uint32_t bufferIndex_ = 4097;  // 1-based; past the end so that the first call reads a block
    std::uint32_t bytesInBuffer_ = 0;
    bool readFailed_ = false;
    QFile* file_ = nullptr;  // worker only

    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::condition_variable handedBack_;
    const std::function<void()>* request_ = nullptr;  // guarded by mutex_
    bool requestDone_ = false;                         // guarded by mutex_
    bool closed_ = false;                              // guarded by mutex_: no more hand-overs are run
    bool finished_ = false;                            // guarded by mutex_
    bool ended_ = false;                               // link's thread: AsciiEnded was called
    int wakeFd_ = -1;
    QSocketNotifier* wake_ = nullptr;
    std::thread worker_;
};

}  // namespace kov
