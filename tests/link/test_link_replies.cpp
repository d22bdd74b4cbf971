// Line settings that need no port: timer lengths and port names.

#include "link/CommSettings.h"

#include <gtest/gtest.h>

using namespace kov;

TEST(CommSettings, TransferTimeoutTicks) {
    const struct {
        int baud, startup, dialog;
    } cases[] = {{9600, 180, 184}, {1200, 343, 386}, {300, 1374, 1546}, {38400, 180, 184}};
    // 9600 and 38400 baud give the same 180 and 184 ticks, so higher speeds stop at that floor.
    // Slower lines get longer limits: 1374 and 1546 ticks at 300 baud.
    for (const auto& c : cases) {
        EXPECT_EQ(StartupTransferTimeoutTicks(c.baud), c.startup) << c.baud;
        EXPECT_EQ(DialogTransferTimeoutTicks(c.baud), c.dialog) << c.baud;
    }
    // 182 ticks make 10000 ms, about 55 ms per tick.
    EXPECT_EQ(TicksToMilliseconds(182), 10000);
}

TEST(CommSettings, PortNames) {
    // COMn maps to /dev/ttyS(n-1) in any letter case. Device paths and text that does not parse as
    // COMn pass through unchanged.
    EXPECT_EQ(PortDeviceFromText("COM1"), "/dev/ttyS0");
    EXPECT_EQ(PortDeviceFromText("com12"), "/dev/ttyS11");
    EXPECT_EQ(PortDeviceFromText("/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(PortDeviceFromText("COMX"), "COMX");
    CommSettings settings;
    settings.ComPort = 3;
    EXPECT_EQ(PortDevice(settings), "/dev/ttyS2");
    settings.PortName = "/tmp/ktu";
    // A PortName, once set, wins over ComPort.
    EXPECT_EQ(PortDevice(settings), "/tmp/ktu");
}
