// A program that starts a virtual KTU and then waits to be killed: prints "ktu-sim PID DEVICE"
// once it is ready. Used to check that the virtual KTU ends with its starter.
//   virtual-ktu-starter PATH-TO-KTU-SIM

#include "link/VirtualKtu.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    kov::VirtualKtu ktu;
    ktu.SetProgram(QString::fromLocal8Bit(argv[1]));
    if (!ktu.StartAndWait()) {
        std::printf("failed %s\n", qPrintable(ktu.FailureReason()));
        return 1;
    }
    std::printf("ktu-sim %lld %s\n", static_cast<long long>(ktu.ProcessId()), qPrintable(ktu.Device()));
    std::fflush(stdout);
    return app.exec();
}
