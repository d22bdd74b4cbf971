#pragma once
// What the KTU sends back, read without any port: line assembly, error and status replies, the
// firmware reply and the fields of run lines shown live.

#include "model/Messages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kov {

// Characters become lines at CR; NUL and LF are dropped, so a lone LF never ends a line.
struct LineAssembler {
    std::string PartialLine;  // characters since the last CR
    std::string LastLine;     // the last complete line

    // Takes one character; true when it completed a line (now in LastLine).
    bool Feed(char c) {
        if (c == '\r') {
            LastLine = std::move(PartialLine);
            PartialLine.clear();
            return true;
        }
        if (c != '\0' && c != '\n') PartialLine.push_back(c);
        return false;
    }
    void Clear() {
        PartialLine.clear();
        LastLine.clear();
    }
};

// Identifier of the error code carried by two characters: 10100 + its hexadecimal value, or
// COM ERR 08 for 00 and for characters that are not hexadecimal digits.
MessageId ParseErrorCode(std::string_view twoCharacters);

// The third and fourth characters of a line (fewer when the line is shorter).
std::string_view CodeCharacters(std::string_view line);

bool Contains(std::string_view text, std::string_view part);

// A status reply ("ST" and two hexadecimal digits) reports a hardware failure when bit 0, 1 or 2 is
// set; digits that do not read count as the value 1.
bool StatusReportsFailure(std::string_view line);

// The firmware reply: the three digits after the first "R" are the version, and the panel shows
// "KTU Firmware: " with the six characters from that "R". Nothing when the digits do not read.
struct FirmwareReply {
    int Version = 0;
    std::string PanelText;
};
std::optional<FirmwareReply> ReadFirmwareReply(std::string_view line);

// Fields of a run line shown while the test runs; nothing when the field is missing or does not read.
std::optional<int> LiveStateNumber(std::string_view line);      // 2 hex digits after the first "S"
std::optional<std::uint32_t> LiveTestTime(std::string_view line);  // 8 hex digits after the first "T"
// 2 hex digits after the first "I"; digits that do not read give 0, a line without "I" gives nothing.
std::optional<int> LiveInputMask(std::string_view line);

// The test time as shown: ticks of 100 us in seconds, printf "%9.3f S".
std::string FormatTestTime(std::uint32_t ticks);

}  // namespace kov
