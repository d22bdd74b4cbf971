/*
 * Turns a baud rate into timer lengths in ticks, ticks into milliseconds, and port settings or
 * command-line text into the device path the link opens; a non-empty PortName always wins over
 * ComPort.
 */
#include "link/CommSettings.h"

#include <cctype>
#include <cmath>

namespace kov {

namespace {

std::int32_t TimeoutTicks(std::int32_t baudRate, double margin, std::int32_t floor) {
    if (baudRate <= 0) return floor;
    // Example: 9600 baud with margin 2.0 gives trunc(11/9600*1030*2*18.2) = 42, which is below the
    // floor, so 180; 300 baud gives 1374.
    const double ticks = std::trunc(11.0 / baudRate * 1030.0 * margin * 18.2);
    return ticks < floor ? floor : static_cast<std::int32_t>(ticks);
}

}  // namespace

std::int32_t StartupTransferTimeoutTicks(std::int32_t baudRate) { return TimeoutTicks(baudRate, 2.0, 180); }

std::int32_t DialogTransferTimeoutTicks(std::int32_t baudRate) { return TimeoutTicks(baudRate, 2.25, 184); }

std::int64_t TicksToMilliseconds(std::int32_t ticks) {
    // Example: 180 ticks is 9890 ms.
    return static_cast<std::int64_t>(std::llround(ticks * 1000.0 / 18.2));
}

std::string ComPortDevice(std::uint16_t comPort) {
    return "/dev/ttyS" + std::to_string(comPort == 0 ? 0 : comPort - 1);
}

std::string PortDeviceFromText(const std::string& text) {
    if (text.size() > 3 && std::toupper(static_cast<unsigned char>(text[0])) == 'C' &&
        std::toupper(static_cast<unsigned char>(text[1])) == 'O' &&
        std::toupper(static_cast<unsigned char>(text[2])) == 'M') {
        unsigned long number = 0;
        bool digits = true;
        for (std::size_t i = 3; i < text.size(); ++i) {
            // Stopping once the value has passed 65535 keeps a long run of digits from
            // overflowing; the range check below then rejects it.
            if (!std::isdigit(static_cast<unsigned char>(text[i])) || number > 65535) {
                digits = false;
                break;
            }
            number = number * 10 + static_cast<unsigned long>(text[i] - '0');
        }
        // "COM", "COM0" and "COM1x" fall through and are used as a path.
        if (digits && number >= 1 && number <= 65535) return ComPortDevice(static_cast<std::uint16_t>(number));
    }
    return text;
}

std::string PortDevice(const CommSettings& settings) {
    return settings.PortName.empty() ? ComPortDevice(settings.ComPort) : settings.PortName;
}

}  // namespace kov
