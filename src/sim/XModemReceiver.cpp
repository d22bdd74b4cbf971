/*
 * Turns the bytes of an XModem-1K transfer into reply bytes. Start sends the first 'C'; Receive
 * hands bytes one at a time to ReceiveByte. ReceiveByte waits for a SOH or STX header, then
 * gathers the block into block_ until FinishBlock can check it, store its payload in data_ and
 * answer ACK or NAK. Poll applies the handshake, byte and block time-outs from lastEventMs_, which
 * incoming bytes also refresh. Every NAK, whether from a bad block or a time-out, counts toward
 * the same retry limit, and Fail ends the transfer with three CAN bytes.
 */
#include "sim/XModemReceiver.h"

#include "sim/Crc16.h"

namespace kov::sim {

XModemReceiver::XModemReceiver(int corruptBlock) : corruptBlock_(corruptBlock) {}

void XModemReceiver::Start(double nowMs, std::string& reply)
{
    phase_ = Phase::Handshake;
    outcome_ = Outcome::Running;
    // This first 'C' counts as a handshake, so Poll sends at most 19 more: the 20th goes out at 57
    // s, and at 60 s the transfer fails.
    handshakesSent_ = 1;
    lastEventMs_ = nowMs;
    reply.push_back(static_cast<char>(CrcRequest));
}

void XModemReceiver::Receive(const std::uint8_t* data, std::size_t size, double nowMs, std::string& reply)
{
    // Once EOT, two CANs or a failure end the transfer, the rest of the buffer is dropped.
    for (std::size_t i = 0; i < size && outcome_ == Outcome::Running; ++i)
        ReceiveByte(data[i], nowMs, reply);
}

void XModemReceiver::ReceiveByte(std::uint8_t byte, double nowMs, std::string& reply)
{
    if (phase_ == Phase::InBlock) {
        lastEventMs_ = nowMs;
        block_.push_back(byte);
        // A block is its number, the complement, the data and two CRC bytes; an STX block is
        // therefore complete at 1028 bytes.
        if (block_.size() == blockSize_ + 4)
            FinishBlock(reply);
        return;
    }
    // Waiting for a block header (or for the first one, during the handshake).
    if (byte == SOH || byte == STX) {
        phase_ = Phase::InBlock;
        blockSize_ = byte == SOH ? 128 : 1024;
        block_.clear();
        // Clearing this means a CAN before a block and one after it do not add up to a cancel.
        lastWasCan_ = false;
        lastEventMs_ = nowMs;
        return;
    }
    if (byte == EOT) {
        reply.push_back(static_cast<char>(ACK));
        outcome_ = Outcome::Finished;
        return;
    }
    if (byte == CAN) {
        if (lastWasCan_) {
            outcome_ = Outcome::Cancelled;
            return;
        }
        lastWasCan_ = true;
        return;
    }
    // Anything else between blocks (the LF after "NTX", line noise) is ignored.
    lastWasCan_ = false;
}

void XModemReceiver::FinishBlock(std::string& reply)
{
    // The phase is reset first so that every return below waits for the next header.
    phase_ = Phase::WaitHeader;
    const std::uint8_t number = block_[0];
    const std::uint8_t complement = block_[1];
    const std::uint8_t* payload = block_.data() + 2;
    // The CRC arrives high byte first: 0x12, 0x34 gives 0x1234.
    const std::uint16_t received = static_cast<std::uint16_t>((block_[blockSize_ + 2] << 8) | block_[blockSize_ + 3]);
    // Number and complement must add up to 0xFF, for example 3 and 0xFC.
    if (static_cast<std::uint8_t>(number + complement) != 0xFF || Crc16Xmodem(payload, blockSize_) != received) {
        SendNak(reply);
        return;
    }
    // Block numbers wrap: after 255 accepted blocks, 0 is expected and 255 counts as the repeat.
    const std::uint8_t expected = static_cast<std::uint8_t>(blocksAccepted_ + 1);
    const std::uint8_t previous = static_cast<std::uint8_t>(blocksAccepted_);
    if (number == previous && blocksAccepted_ > 0) {
        // The sender missed our ACK and sent the block again: acknowledge, keep the first copy.
        reply.push_back(static_cast<char>(ACK));
        retries_ = 0;
        return;
    }
    if (number != expected) {
        // Lost synchronisation: the protocol has no way back.
        Fail(reply);
        return;
    }
    // Only the first good arrival of that block is refused; the retry passes because
    // corruptionDone_ is set.
    if (corruptBlock_ == blocksAccepted_ + 1 && !corruptionDone_) {
        corruptionDone_ = true;
        SendNak(reply);
        return;
    }
    data_.insert(data_.end(), payload, payload + blockSize_);
    ++blocksAccepted_;
    retries_ = 0;
    reply.push_back(static_cast<char>(ACK));
}

void XModemReceiver::SendNak(std::string& reply)
{
    ++naksSent_;
    // retries_ is cleared only by an accepted or repeated block, so the 11th NAK in a row fails
    // instead of being sent.
    if (++retries_ > MaxRetries) {
        Fail(reply);
        return;
    }
    reply.push_back(static_cast<char>(NAK));
}

void XModemReceiver::Fail(std::string& reply)
{
    reply.append(3, static_cast<char>(CAN));
    outcome_ = Outcome::Failed;
}

void XModemReceiver::Poll(double nowMs, std::string& reply)
{
    if (outcome_ != Outcome::Running)
        return;
    const double quiet = nowMs - lastEventMs_;
    switch (phase_) {
    case Phase::Handshake:
        if (quiet >= HandshakeIntervalMs) {
            if (handshakesSent_ >= HandshakeTries) {
                Fail(reply);
                return;
            }
            ++handshakesSent_;
            lastEventMs_ = nowMs;
            reply.push_back(static_cast<char>(CrcRequest));
        }
        break;
    case Phase::InBlock:
        // A block that stalls is dropped and asked for again, and the block time-out starts over.
        if (quiet >= ByteTimeoutMs) {
            phase_ = Phase::WaitHeader;
            lastEventMs_ = nowMs;
            SendNak(reply);
        }
        break;
    case Phase::WaitHeader:
        // Silence between blocks costs one retry every 10 s, so 11 quiet periods in a row end the
        // transfer.
        if (quiet >= BlockTimeoutMs) {
            lastEventMs_ = nowMs;
            SendNak(reply);
        }
        break;
    }
}

}  // namespace kov::sim
