/*
 * Reads single lines sent by the KTU: status and error codes at fixed positions, the firmware
 * version, and hexadecimal fields that follow a marker letter in run lines. It also formats the
 * test time for display. When a field is short or is not a number, each reader returns nothing or
 * a fallback value instead of failing. No function keeps state between calls.
 */
#include "protocol/KtuReplies.h"

#include <charconv>
#include <cstdio>

namespace kov {

namespace {

// The `digits` characters after the first `marker`, read as hexadecimal.
std::optional<std::uint32_t> HexAfter(std::string_view line, char marker, std::size_t digits) {
    const auto at = line.find(marker);
    // The line must hold every digit after the marker. from_chars must also consume exactly those
    // digits, so "S1G" gives nothing instead of reading 1.
    if (at == std::string_view::npos || line.size() < at + 1 + digits) return std::nullopt;
    const char* first = line.data() + at + 1;
    const char* last = first + digits;
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(first, last, value, 16);
    if (error != std::errc{} || end != last) return std::nullopt;
    return value;
}

}  // namespace

MessageId ParseErrorCode(std::string_view twoCharacters) { return KtuErrorMessageId(twoCharacters); }

std::string_view CodeCharacters(std::string_view line) {
    if (line.size() <= 2) return {};
    return line.substr(2, 2);
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool StatusReportsFailure(std::string_view line) {
    const std::string_view digits = CodeCharacters(line);
    unsigned value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // For example, "ST0X" becomes 1, which reports a failure. "ST08" reads as 8, and 8 & 0x07 = 0,
    // so it reports no failure.
    if (digits.size() != 2 || error != std::errc{} || end != digits.data() + digits.size()) value = 1;
    return (value & 0x07) != 0;
}

std::optional<FirmwareReply> ReadFirmwareReply(std::string_view line) {
    const auto at = line.find('R');
    if (at == std::string_view::npos || line.size() < at + 4) return std::nullopt;
    int version = 0;
    for (std::size_t i = at + 1; i < at + 4; ++i) {
        const char c = line[i];
        if (c < '0' || c > '9') return std::nullopt;
        version = version * 10 + (c - '0');
    }
    // substr stops at the end of the line, so the panel text can hold fewer than six characters;
    // at least four are present here.
    return FirmwareReply{version, "KTU Firmware: " + std::string(line.substr(at, 6))};
}

std::optional<int> LiveStateNumber(std::string_view line) {
    if (auto value = HexAfter(line, 'S', 2)) return static_cast<int>(*value);
    return std::nullopt;
}

std::optional<std::uint32_t> LiveTestTime(std::string_view line) { return HexAfter(line, 'T', 8); }

std::optional<int> LiveInputMask(std::string_view line) {
    // The marker is checked first, so a missing "I" gives nothing while an "I" with unreadable
    // digits gives 0.
    if (line.find('I') == std::string_view::npos) return std::nullopt;
    if (auto value = HexAfter(line, 'I', 2)) return static_cast<int>(*value);
    return 0;
}

std::string FormatTestTime(std::uint32_t ticks) {
    char text[32];
    // Each tick is 100 us, so 123456 ticks give 12.3456 s, printed as "   12.346 S".
    std::snprintf(text, sizeof text, "%9.3f S", ticks / 10000.0);
    return text;
}

}  // namespace kov
