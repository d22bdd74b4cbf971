#include "link/AThread.h"

#include "link/CommLink.h"

#include <QFile>
#include <QMetaObject>

#include <type_traits>

namespace kov {

AThread::AThread(CommLink* link, std::string fileName) : link_(link), fileName_(std::move(fileName)) {
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

template <typename F>
auto AThread::HandOver(F&& work) {
    using Result = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(link_, std::forward<F>(work), Qt::BlockingQueuedConnection);
    } else {
        Result result{};
        QMetaObject::invokeMethod(
            link_, [&result, &work] { result = work(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

bool AThread::NextChar(char& c) {
    auto* file = static_cast<QFile*>(file_);
    if (bufferIndex_ > bytesInBuffer_) {
        const qint64 read = file->read(buffer_.data(), static_cast<qint64>(buffer_.size()));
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

void AThread::run() {
    HandOver([this] { link_->AsciiBegin(); });

    QFile file(QString::fromStdString(fileName_));
    if (!file.open(QIODevice::ReadOnly)) {
        HandOver([this] { link_->lastError_ = msg::ComErr02; });
    } else {
        const qint64 size = file.size();
        HandOver([this, size] { link_->fileSize_ = size; });
        file_ = &file;
        char c = 0;
        while (!isInterruptionRequested() && NextChar(c)) HandOver([this, c] { link_->SendChar(c, this); });
        file_ = nullptr;
        file.close();
        if (readFailed_) HandOver([this] { link_->lastError_ = msg::ComErr03; });
    }

    // Sent only once the port has passed on everything that was queued.
    while (!isInterruptionRequested()) {
        if (HandOver([this] { return link_->WaitForDrain(); })) break;
        msleep(5);
    }
}

}  // namespace kov
