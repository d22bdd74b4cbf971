#pragma once
// Sender half of XModem-1K: 1024-byte blocks, CRC-16 check (8-bit checksum only when the receiver
// asks for it with NAK), block retries, cancellation from either end. It owns no port: bytes go out
// through the writer it is given and the receiver's bytes are handed to Receive().

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>

namespace kov {

class XModemSender : public QObject {
    Q_OBJECT
public:
    using Writer = std::function<void(const QByteArray&)>;

    // Outcome of a transfer, also the number shown after "APD Com Error: " for the failures.
    enum Result {
        Completed = 0,
        TooManyErrors = 1,        // a block or the end of file was refused ten times in a row
        CancelledByReceiver = 2,  // the receiver sent CAN CAN
        HandshakeTimeout = 3,     // the receiver never asked for the first block
        CancelledBySender = 4,    // Cancel() was called (stop command, watchdog)
    };

    struct Options {
        int HandshakeWaitMs = 60000;  // 1092 ticks of 1/18.2 s
        int ReplyTimeoutMs = 10000;   // wait for ACK/NAK of one block before sending it again
        int MaxRetries = 10;          // sends of one block after the first before giving up
        // Pause between the receiver's ACK and the next block. A receiver may empty its input
        // right after it answered (lrzsz's rx does); a block that reaches it within that moment
        // is lost whole and costs the receiver's full wait for a block (5 s in rx) and a NAK.
        int BlockPacingMs = 1;
    };

    explicit XModemSender(Writer writer, QObject* parent = nullptr);

    void SetOptions(const Options& options) { options_ = options; }
    const Options& GetOptions() const { return options_; }

    // Starts sending data; the first block goes out when the receiver asks for it.
    void Start(QByteArray data);
    // Bytes from the receiver.
    void Receive(const char* data, qsizetype length);
    // Stops the transfer with CAN; does nothing when no transfer runs.
    void Cancel();

    bool Active() const { return state_ != State::Idle; }
    // Every block was acknowledged and the end of file went out; only its answer is missing.
    bool EndSent() const { return state_ == State::WaitEndReply; }
    // Number of the block under way, counting from 1 past 255 (0 before the first block).
    int BlockNumber() const { return block_; }
    qint64 BytesTransferred() const { return acknowledged_; }
    qint64 Size() const { return data_.size(); }
    int Retries() const { return totalRetries_; }

signals:
    // A block went out or was acknowledged.
    void Status();
    // The transfer failed by itself (too many errors, receiver cancel, no handshake).
    void Error(int result);
    // The transfer ended, whatever its result (emitted after Error).
    void Finished(int result);

private:
    // Pacing: the next block waits out BlockPacingMs; whatever arrives meanwhile is not its answer.
    enum class State { Idle, WaitStart, Pacing, WaitBlockReply, WaitEndReply };

    void SendBlock();
    void SendEnd();
    void Retry();
    void End(Result result, bool sendCancel);
    void TimerExpired();

    Writer writer_;
    Options options_;
    QTimer timer_;
    QTimer pacing_;
    QByteArray data_;
    QByteArray packet_;
    State state_ = State::Idle;
    bool useCrc_ = true;
    int block_ = 0;
    int retries_ = 0;
    int totalRetries_ = 0;
    int cancelCount_ = 0;
    qint64 acknowledged_ = 0;
};

}  // namespace kov
