/*
 * Sends a byte buffer as XModem-1K blocks, as a state machine driven by the receiver's bytes
 * passed to Receive() and by two single-shot timers. Start() only arms the handshake wait, and the
 * first block goes out when the receiver sends 'C' or NAK. Each send (SendBlock, SendEnd) writes
 * through the writer and restarts the reply timer. A refusal or timeout goes through Retry(), and
 * every way out ends in End(), which stops both timers, goes Idle and emits Error (failures only)
 * and then Finished.
 */
#include "link/XModemSender.h"

#include "protocol/Crc16.h"

#include <algorithm>
#include <cstring>

namespace kov {

namespace {

constexpr char STX = 0x02;
constexpr char EOT = 0x04;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;
constexpr char CAN = 0x18;
constexpr char CPMEOF = 0x1A;  // pads the last block
// A packet is 3 header bytes, 1024 data bytes and 1 or 2 check bytes, hence the reservation of
// BlockSize + 5.
constexpr int BlockSize = 1024;

}  // namespace

XModemSender::XModemSender(Writer writer, QObject* parent) : QObject(parent), writer_(std::move(writer)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &XModemSender::TimerExpired);
    pacing_.setSingleShot(true);
    pacing_.setTimerType(Qt::PreciseTimer);
    connect(&pacing_, &QTimer::timeout, this, [this] {
        // The state check makes a stale pacing timeout, one left from an ended or restarted
        // transfer, do nothing.
        if (state_ == State::Pacing) SendBlock();
    });
    packet_.reserve(BlockSize + 5);
}

// Restarting drops any running transfer without sending CAN; CRC is assumed until the receiver's
// first byte says otherwise.
void XModemSender::Start(QByteArray data) {
    pacing_.stop();
    data_ = std::move(data);
    state_ = State::WaitStart;
    useCrc_ = true;
    block_ = 0;
    retries_ = 0;
    totalRetries_ = 0;
    cancelCount_ = 0;
    acknowledged_ = 0;
    timer_.start(options_.HandshakeWaitMs);
}

void XModemSender::Receive(const char* data, qsizetype length) {
    // The loop stops as soon as End() has set Idle, so bytes after a cancel or completion are
    // ignored.
    for (qsizetype i = 0; i < length && state_ != State::Idle; ++i) {
        const char c = data[i];
        if (c == CAN) {
            // Two CAN in a row are the receiver's cancel; a single one can be line noise.
            if (++cancelCount_ >= 2) End(CancelledByReceiver, false);
            continue;
        }
        cancelCount_ = 0;
        bool replied = false;
        switch (state_) {
        case State::WaitStart:
            if (c == 'C' || c == NAK) {
                // A NAK at the start asks for the 8-bit checksum and a 'C' asks for CRC-16; this
                // choice holds for the whole transfer.
                useCrc_ = (c == 'C');
                block_ = 1;
                SendBlock();
                replied = true;
            }
            break;
        case State::WaitBlockReply:
            if (c == ACK) {
                // Example: block_ 3 of a 2500-byte buffer gives min(3072, 2500) = 2500, so the end
                // of file follows.
                acknowledged_ = std::min<qint64>(static_cast<qint64>(block_) * BlockSize, data_.size());
                retries_ = 0;
                if (acknowledged_ >= data_.size()) {
                    SendEnd();
                } else {
                    ++block_;
                    if (options_.BlockPacingMs > 0) {
                        state_ = State::Pacing;
                        // The reply timer must be stopped, or its timeout during the pause would
                        // call Retry() and send the block early.
                        timer_.stop();
                        pacing_.start(options_.BlockPacingMs);
                    } else {
                        SendBlock();
                    }
                }
                emit Status();
                replied = true;
            } else if (c == NAK || (c == 'C' && block_ == 1)) {
                // A receiver that missed the first block may still be asking to start.
                Retry();
                replied = true;
            }
            break;
        case State::WaitEndReply:
            if (c == ACK) {
                End(Completed, false);
                replied = true;
            } else if (c == NAK) {
                Retry();
                replied = true;
            }
            break;
        case State::Pacing:
        case State::Idle:
            break;
        }
        // The receiver answers each block once; whatever else came with that answer (a reply
        // to a duplicated block, noise) must not be taken as the answer to the next block.
        if (replied) break;
    }
}

void XModemSender::Cancel() {
    if (state_ == State::Idle) return;
    End(CancelledBySender, true);
}

void XModemSender::SendBlock() {
    state_ = State::WaitBlockReply;
    // Example: block 2 starts at offset 1024; an empty buffer gives block 1 with count 0, all
    // padding.
    const qint64 offset = static_cast<qint64>(block_ - 1) * BlockSize;
    const qint64 count = std::min<qint64>(BlockSize, data_.size() - offset);
    packet_.resize(3 + BlockSize + (useCrc_ ? 2 : 1));
    char* p = packet_.data();
    p[0] = STX;
    // The block number wraps modulo 256 and the next byte is its ones' complement, e.g. block 257
    // gives 0x01 and 0xFE.
    p[1] = static_cast<char>(block_ & 0xFF);
    p[2] = static_cast<char>(~block_ & 0xFF);
    std::memcpy(p + 3, data_.constData() + offset, static_cast<std::size_t>(count));
    if (count < BlockSize) std::memset(p + 3 + count, CPMEOF, static_cast<std::size_t>(BlockSize - count));
    const auto* payload = reinterpret_cast<const unsigned char*>(p + 3);
    if (useCrc_) {
        const std::uint16_t crc = Crc16Xmodem(payload, BlockSize);
        // CRC high byte first.
        p[3 + BlockSize] = static_cast<char>(crc >> 8);
        p[4 + BlockSize] = static_cast<char>(crc & 0xFF);
    } else {
        unsigned sum = 0;
        // The checksum is the sum of all 1024 data bytes modulo 256.
        for (int i = 0; i < BlockSize; ++i) sum += payload[i];
        p[3 + BlockSize] = static_cast<char>(sum & 0xFF);
    }
    writer_(packet_);
    timer_.start(options_.ReplyTimeoutMs);
}

void XModemSender::SendEnd() {
    state_ = State::WaitEndReply;
    writer_(QByteArray(1, EOT));
    timer_.start(options_.ReplyTimeoutMs);
}

void XModemSender::Retry() {
    ++totalRetries_;
    // retries_ counts resends of the current block or EOT and is reset on ACK; with MaxRetries 10
    // the eleventh refusal ends the transfer.
    if (++retries_ > options_.MaxRetries) {
        End(TooManyErrors, true);
        return;
    }
    if (state_ == State::WaitEndReply)
        SendEnd();
    else
        SendBlock();
}

void XModemSender::TimerExpired() {
    // No retry for the handshake: if no 'C' or NAK arrives within HandshakeWaitMs, the transfer
    // fails.
    if (state_ == State::WaitStart)
        End(HandshakeTimeout, true);
    else if (state_ != State::Idle)
        Retry();
}

void XModemSender::End(Result result, bool sendCancel) {
    timer_.stop();
    pacing_.stop();
    state_ = State::Idle;
    // Eight CAN bytes are sent, more than the two a receiver needs to recognise a cancel.
    if (sendCancel) writer_(QByteArray(8, CAN));
    if (result != Completed && result != CancelledBySender) emit Error(result);
    emit Finished(result);
}

}  // namespace kov
