#pragma once
// The receiving side of XModem-1K with CRC-16, as the KTU runs it after "NTX": it asks for CRC mode
// with 'C', takes 128-byte (SOH) and 1024-byte (STX) blocks, answers ACK or NAK, ignores a repeated
// block, and ends on EOT (acknowledged) or on two CAN bytes from the sender. It only turns received
// bytes into reply bytes; the caller owns the line and the clock (milliseconds of wall time).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kov::sim {

class XModemReceiver {
public:
    enum class Outcome { Running, Finished, Failed, Cancelled };

    static constexpr std::uint8_t SOH = 0x01;
    static constexpr std::uint8_t STX = 0x02;
    static constexpr std::uint8_t EOT = 0x04;
    static constexpr std::uint8_t ACK = 0x06;
    static constexpr std::uint8_t NAK = 0x15;
    static constexpr std::uint8_t CAN = 0x18;
    static constexpr std::uint8_t CrcRequest = 'C';

    // Timing of the published protocol: 'C' every 3 s while waiting for the sender (for at most
    // 60 s, the sender's handshake wait), 1 s between the bytes of a block, 10 s between blocks,
    // and 10 retries of one block before the receiver gives up.
    static constexpr double HandshakeIntervalMs = 3000;
    static constexpr int HandshakeTries = 20;
    static constexpr double ByteTimeoutMs = 1000;
    static constexpr double BlockTimeoutMs = 10000;
    static constexpr int MaxRetries = 10;

    // corruptBlock: the block (counted from 1 in file order) whose first arrival is treated as
    // corrupted and answered with NAK; 0 for none.
    explicit XModemReceiver(int corruptBlock = 0);

    // Begins the transfer: appends the first 'C' to reply.
    void Start(double nowMs, std::string& reply);
    // Takes received bytes; appends what the receiver answers to reply.
    void Receive(const std::uint8_t* data, std::size_t size, double nowMs, std::string& reply);
    // Runs the time-outs; appends what the receiver sends on its own to reply.
    void Poll(double nowMs, std::string& reply);

    Outcome State() const { return outcome_; }
    // True while no block is being received (before the first one and between blocks).
    bool BetweenBlocks() const { return phase_ != Phase::InBlock; }
    // The bytes of every accepted block in order, padding included.
    const std::vector<std::uint8_t>& Data() const { return data_; }
    int BlocksAccepted() const { return blocksAccepted_; }
    int NaksSent() const { return naksSent_; }

private:
    enum class Phase { Handshake, WaitHeader, InBlock };

    void ReceiveByte(std::uint8_t byte, double nowMs, std::string& reply);
    void FinishBlock(std::string& reply);
    void SendNak(std::string& reply);
    void Fail(std::string& reply);

    Phase phase_ = Phase::Handshake;
    Outcome outcome_ = Outcome::Running;
    std::vector<std::uint8_t> data_;
    std::vector<std::uint8_t> block_;  // block number, its complement, data, CRC
    std::size_t blockSize_ = 0;
    int blocksAccepted_ = 0;
    int retries_ = 0;
    int handshakesSent_ = 0;
    int naksSent_ = 0;
    int corruptBlock_ = 0;
    bool corruptionDone_ = false;
    bool lastWasCan_ = false;
    double lastEventMs_ = 0;
};

}  // namespace kov::sim
