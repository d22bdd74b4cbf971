#pragma once
// The serial line settings of the KTU link, handed in by whoever keeps them (the settings store at
// start-up, the Communications dialog, the command line). The link never reads the settings store.

#include <cstdint>
#include <string>

namespace kov {

// How the link waits for the KTU. Fixed: every pause and answer wait runs its full length, as the
// KTU was specified with. AnswerDriven: a wait for an answer ends as soon as the answer is there
// (the fixed lengths stay the upper bound) and the end of a transfer is confirmed by a status
// answer. Automatic: answer-driven for the virtual KTU, fixed for a port.
enum class WaitMode : std::uint8_t { Automatic, Fixed, AnswerDriven };

struct CommSettings {
    std::uint16_t ComPort = 1;        // 1 = COM1
    std::int32_t BaudRate = 9600;     // 300 .. 38400
    std::uint8_t Parity = 0;          // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::uint16_t DataBits = 8;       // 5 .. 8
    std::uint16_t StopBits = 2;       // 1 or 2
    std::uint8_t Protocol = 0;        // download protocol: 0 XModem, 1 ASCII
    // Duration of every timer of the link (reply timer, run and transfer watchdogs) in ticks of 1/18.2 s.
    std::int32_t TransferTimeoutTicks = 180;
    // Device to open instead of the one named by ComPort (a pseudo-terminal, a USB adapter). Empty: ComPort.
    std::string PortName;
    WaitMode Waits = WaitMode::Automatic;
};

inline constexpr std::uint8_t ProtocolXModem = 0;
inline constexpr std::uint8_t ProtocolAscii = 1;

// Twice the time of 1030 characters of 11 bits at the baud rate, in ticks, as computed at start-up
// (at least 180) and after OK in the Communications dialog (at least 184). The two differ on purpose.
std::int32_t StartupTransferTimeoutTicks(std::int32_t baudRate);
std::int32_t DialogTransferTimeoutTicks(std::int32_t baudRate);

// Milliseconds of a timer of `ticks` ticks of 1/18.2 s.
std::int64_t TicksToMilliseconds(std::int32_t ticks);

// The device for a port number (COM1 is /dev/ttyS0 here).
std::string ComPortDevice(std::uint16_t comPort);

// Command-line port text: "COMn" (any case) gives ComPortDevice(n), anything else is a device path.
std::string PortDeviceFromText(const std::string& text);

// The device the link opens for these settings.
std::string PortDevice(const CommSettings& settings);

}  // namespace kov
