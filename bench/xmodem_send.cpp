// Sends one file by our XModem-1K sender to a serial device and prints the time it took, for
// comparing with lrzsz's "sx -k" on the same line (bench/xmodem-vs-lrzsz.sh).

#include "link/XModemSender.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Exits with 2 on wrong usage or when the file or device cannot be opened, and with 1 only
    // when the transfer itself ends with a nonzero result.
    if (argc != 3) {
        std::fprintf(stderr, "usage: xmodem-send DEVICE FILE\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "xmodem-send: cannot read %s\n", argv[2]);
        return 2;
    }
    // The whole file is read before the port opens and the clock starts, so the time printed
    // covers the transfer and not the file read.
    const QByteArray data = file.readAll();
    QSerialPort port;
    port.setPortName(QString::fromLocal8Bit(argv[1]));
    port.setBaudRate(38400);
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "xmodem-send: cannot open %s\n", argv[1]);
        return 2;
    }
    // The sender writes its blocks through this callback straight to the port.
    kov::XModemSender sender([&port](const QByteArray& bytes) { port.write(bytes); });
    // Each batch of bytes from the device goes to the sender, which drives the transfer from the
    // event loop.
    QObject::connect(&port, &QSerialPort::readyRead, [&] {
        const QByteArray bytes = port.readAll();
        sender.Receive(bytes.constData(), bytes.size());
    });
    int result = -1;
    QElapsedTimer clock;
    QObject::connect(&sender, &kov::XModemSender::Finished, [&](int r) {
        result = r;
        // Waits up to one second for queued bytes to leave the port before the loop stops, so this
        // wait counts in the time printed.
        port.waitForBytesWritten(1000);
        app.quit();
    });
    clock.start();
    sender.Start(data);
    app.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("xmodem-send: result %d, %lld bytes in %.3f s, %d retries\n", result,
                static_cast<long long>(data.size()), seconds, sender.Retries());
    return result == 0 ? 0 : 1;
}
