/*
 * Wraps one QSerialPort. Open applies the line settings and then adds the CTS handshake through
 * termios, since QSerialPort offers only one flow control mode at a time. readyRead becomes
 * Received, and a resource error on an open port closes it and becomes Lost. Writes are
 * all-or-nothing against a 49152-byte budget measured by bytesToWrite.
 */
#include "link/KtuPort.h"

#include <QSerialPort>

#include "settings/QtText.h"

#include <algorithm>
#include <termios.h>

namespace kov {

namespace {

QSerialPort::Parity ToParity(std::uint8_t parity) {
    switch (parity) {
    case 1: return QSerialPort::OddParity;
    case 2: return QSerialPort::EvenParity;
    case 3: return QSerialPort::MarkParity;
    case 4: return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
    }
}

QSerialPort::DataBits ToDataBits(std::uint16_t bits) {
    switch (bits) {
    case 5: return QSerialPort::Data5;
    case 6: return QSerialPort::Data6;
    case 7: return QSerialPort::Data7;
    default: return QSerialPort::Data8;
    }
}

}  // namespace

KtuPort::KtuPort(QObject* parent) : QObject(parent), port_(new QSerialPort(this)) {
    connect(port_, &QSerialPort::readyRead, this, [this] {
        const QByteArray bytes = port_->readAll();
        if (!bytes.isEmpty()) emit Received(bytes);
    });
    connect(port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // The isOpen check keeps a repeated error from emitting Lost twice.
        if (error == QSerialPort::ResourceError && port_->isOpen()) {
            port_->close();
            emit Lost();
        }
    });
}

KtuPort::~KtuPort() {
    if (port_->isOpen()) port_->close();
}

bool KtuPort::Open(const CommSettings& settings) {
    // Closing first lets Open be called again with changed settings.
    if (port_->isOpen()) port_->close();
    port_->setPortName(PathToQt(PortDevice(settings)));
    port_->setBaudRate(settings.BaudRate);
    port_->setParity(ToParity(settings.Parity));
    port_->setStopBits(settings.StopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port_->setDataBits(ToDataBits(settings.DataBits));
    // XON/XOFF both ways; CTS handshake is added below, as the KTU holds CTS off while it is busy.
    port_->setFlowControl(QSerialPort::SoftwareControl);
    // Zero means an unlimited read buffer in Qt, so no received byte is held back or dropped.
    port_->setReadBufferSize(0);
    if (!port_->open(QIODevice::ReadWrite)) return false;
    termios line{};
    const int fd = static_cast<int>(port_->handle());
    // This runs after open because the descriptor exists only then; a failed tcgetattr leaves the
    // port open with XON/XOFF alone.
    if (fd >= 0 && ::tcgetattr(fd, &line) == 0) {
        line.c_cflag |= CRTSCTS;
        ::tcsetattr(fd, TCSANOW, &line);  // a pseudo-terminal has no CTS and ignores it
    }
    return true;
}

bool KtuPort::Close() {
    if (port_->isOpen()) port_->close();
    return !port_->isOpen();
}

bool KtuPort::IsOpen() const { return port_->isOpen(); }

void KtuPort::DiscardInput() {
    if (port_->isOpen()) port_->clear(QSerialPort::Input);
}

void KtuPort::DiscardOutput() {
    if (port_->isOpen()) port_->clear(QSerialPort::Output);
}

int KtuPort::OutputFree() const {
    // More bytes queued than the budget count as no room, never as negative room.
    return OutputBufferSize - static_cast<int>(std::min<qint64>(port_->bytesToWrite(), OutputBufferSize));
}

bool KtuPort::Write(const char* bytes, qint64 length) {
    // Example: with 100 bytes queued, 49052 are free, so a 50000-byte write is refused whole.
    if (!port_->isOpen() || OutputFree() < length) return false;
    return port_->write(bytes, length) == length;
}

void KtuPort::Push() {
    if (port_->isOpen()) port_->waitForBytesWritten(0);
}

}  // namespace kov
