#pragma once
// The serial port to the KTU and nothing else: opens it with the line settings (XON/XOFF both
// ways, CTS handshake), queues bytes in its 49152-byte output buffer, hands every received byte on
// and empties its buffers. What the bytes mean is the activity controller's (CommLink).

#include "link/CommSettings.h"

#include <QByteArray>
#include <QObject>

#include <string>

class QSerialPort;

namespace kov {

class KtuPort : public QObject {
    Q_OBJECT
public:
    // Room of the output buffer; a command that does not fit is not sent.
    static constexpr int OutputBufferSize = 49152;

    explicit KtuPort(QObject* parent = nullptr);
    ~KtuPort() override;

    // Closes the port if open, then opens the device of the settings with their line settings.
    bool Open(const CommSettings& settings);
    // False when the port is still open afterwards.
    bool Close();
    bool IsOpen() const;
    // Drops what arrived and was not read yet. Queued output is kept: it goes out, in order,
    // ahead of whatever is written next.
    void DiscardInput();
    // Drops queued output not yet passed on (the rest of a download that was given up).
    void DiscardOutput();
    // Free room of the output buffer.
    int OutputFree() const;
    // Queues all of bytes or nothing; false when they do not fit or the port is closed.
    bool Write(const char* bytes, qint64 length);
    bool Write(const std::string& bytes) { return Write(bytes.data(), static_cast<qint64>(bytes.size())); }
    // Passes queued bytes on to the device without waiting.
    void Push();

signals:
    // Bytes arrived, in order.
    void Received(const QByteArray& bytes);
    // The device went away (adapter unplugged, simulator ended); the port is closed now and the
    // next activity opens it again.
    void Lost();

private:
    QSerialPort* port_;
};

}  // namespace kov
