/*
 * Runs the ASCII download on a worker thread that reads the file and sends each character through
 * HandOver, which posts the call in request_ and wakes the link's thread via the eventfd. Serve,
 * on the link's thread, runs the call, sets requestDone_ and wakes the worker. After the worker
 * sets finished_ and sends one last wake-up, Serve joins it and calls AsciiEnded. The destructor
 * sets closed_, so a waiting HandOver returns false and the worker runs out before it is joined.
 */
#include "link/AThread.h"

#include "link/CommLink.h"
#include "settings/QtText.h"

#include <QFile>
#include <QSocketNotifier>

#include <chrono>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kov {

AThread::AThread(CommLink* link, std::string fileName) : link_(link), fileName_(std::move(fileName)) {
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    wake_ = new QSocketNotifier(wakeFd_, QSocketNotifier::Read, this);
    connect(wake_, &QSocketNotifier::activated, this, &AThread::Serve);
}

AThread::~AThread() {
    stop_.store(true);
    {
        // closed_ is set under the mutex before notifying, so a worker blocked in HandOver sees it
        // and returns false.
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    handedBack_.notify_all();
    // The join comes before the descriptor is closed, because the worker may still write to
    // wakeFd_.
    if (worker_.joinable()) worker_.join();
    delete wake_;
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void AThread::Start() { worker_ = std::thread([this] { Execute(); }); }

bool AThread::Finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

bool AThread::HandOver(const std::function<void()>& work) {
    std::unique_lock lock(mutex_);
    if (closed_) return false;
    // Pointing at the caller's function is enough: the caller stays in this call until the work
    // has run or the link is closed.
    request_ = &work;
    requestDone_ = false;
    lock.unlock();
    const std::uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
    lock.lock();
    handedBack_.wait(lock, [this] { return requestDone_ || closed_; });
    const bool done = requestDone_;
    request_ = nullptr;
    return done;
}

void AThread::Serve() {
    std::uint64_t count = 0;
    (void)!::read(wakeFd_, &count, sizeof count);
    const std::function<void()>* request = nullptr;
    bool finished = false;
    {
        std::lock_guard lock(mutex_);
        // The eventfd counter merges wake-ups, and a finished request stays posted until the
        // worker clears it, so requestDone_ keeps a request from running twice.
        if (!requestDone_) request = request_;
        finished = finished_;
    }
    if (request) {
        (*request)();
        {
            std::lock_guard lock(mutex_);
            requestDone_ = true;
        }
        handedBack_.notify_all();
    }
    // ended_ makes AsciiEnded happen once, even if more wake-ups arrive. The join returns quickly
    // because finished_ is only set at the end of Execute.
    if (finished && !ended_) {
        ended_ = true;
        if (worker_.joinable()) worker_.join();
        link_->AsciiEnded(this);  // may delete this thread object
    }
}

bool AThread::NextChar(char& c) {
    // The index is 1-based, so a full block of 4096 leaves it at 4097 and the next call reads
    // again. A read of 0 marks the end of the file.
    if (bufferIndex_ > bytesInBuffer_) {
        const qint64 read = file_->read(buffer_.data(), static_cast<qint64>(buffer_.size()));
        if (read < 0) {
            readFailed_ = true;
            return false;
        }
        bytesInBuffer_ = static_cast<std::uint32_t>(read);
        if (read == 0) return false;
        bufferIndex_ = 1;
    }
    c = buffer_[bufferIndex_ - 1];
    ++bufferIndex_;
    return true;
}

void AThread::Execute() {
    HandOver([this] { link_->AsciiBegin(); });

    QFile file(PathToQt(fileName_));
    if (!file.open(QIODevice::ReadOnly)) {
        HandOver([this] { link_->AsciiFileError(msg::ComErr02); });
    } else {
        const qint64 size = file.size();
        HandOver([this, size] { link_->AsciiFileOpened(size); });
        file_ = &file;
        char c = 0;
        bool sending = true;
        while (sending && !StopRequested() && NextChar(c)) {
            // Flow control may hold the line: wait here, on this thread, for room.
            for (;;) {
                int sent = 0;
                if (!HandOver([this, c, &sent] { sent = link_->SendChar(c, this); })) {
                    sending = false;
                    break;
                }
                // A result of 0 means the port had no room; the loop tries again every 2 ms.
                if (sent) break;
                if (StopRequested()) {
                    HandOver([this] { link_->AsciiStoppedWaitingForRoom(); });
                    sending = false;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        file_ = nullptr;
        file.close();
        if (readFailed_)
            HandOver([this] { link_->AsciiFileError(msg::ComErr03); });
        else if (sending && !StopRequested())
            HandOver([this] { link_->AsciiSent(); });
    }

    // Done only once the port has passed on everything that was queued.
    while (!StopRequested()) {
        bool drained = true;
        if (!HandOver([this, &drained] { drained = link_->WaitForDrain(); })) break;
        if (drained) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    // This last wake-up lets Serve see finished_.
    const std::uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
}

}  // namespace kov
