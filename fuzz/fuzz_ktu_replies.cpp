// What the KTU sends back, read as the host reads it: any byte stream becomes lines without a
// crash, every reply reader stays inside its range, and the table CRC agrees with the bitwise one,
// whole or in two pieces.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/Messages.h"
#include "protocol/Crc16.h"
#include "protocol/KtuReplies.h"

using namespace kov;

namespace {

// The reference CRC: polynomial 0x1021, start value 0, most significant bit first, one bit at a
// time, against which the table version is compared.
std::uint16_t BitwiseCrc(const std::uint8_t* data, std::size_t size) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Each byte enters the top 8 bits before its 8 shifts.
        crc = static_cast<std::uint16_t>(crc ^ (data[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

// Runs every reply reader on one line and traps when a result leaves its range.
void CheckLine(std::string_view line) {
    // A line handed out must hold no CR, LF or NUL, so the assembler has to drop these bytes.
    if (line.find('\r') != std::string_view::npos || line.find('\n') != std::string_view::npos ||
        line.find('\0') != std::string_view::npos)
        __builtin_trap();
    const MessageId error = ParseErrorCode(CodeCharacters(line));
    // An error code is either ComErr08 or between 10101 and 10355.
    if (error != msg::ComErr08 && (error < 10101 || error > 10355)) __builtin_trap();
    (void)StatusReportsFailure(line);
    if (const auto reply = ReadFirmwareReply(line)) {
        if (reply->Version < 0 || reply->Version > 999) __builtin_trap();
        if (reply->PanelText.rfind("KTU Firmware: R", 0) != 0 || reply->PanelText.size() > 20) __builtin_trap();
    }
    if (const auto state = LiveStateNumber(line); state && (*state < 0 || *state > 0xFF)) __builtin_trap();
    if (const auto ticks = LiveTestTime(line)) {
        const std::string text = FormatTestTime(*ticks);
        if (text.size() < 11 || text.compare(text.size() - 2, 2, " S") != 0) __builtin_trap();
    }
    if (const auto mask = LiveInputMask(line); mask && (*mask < 0 || *mask > 0xFF)) __builtin_trap();
}

}  // namespace

// Bytes are fed one at a time, as they arrive from the KTU; Feed returns true when a line is
// complete.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LineAssembler lines;
    std::size_t completed = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (lines.Feed(static_cast<char>(data[i]))) {
            ++completed;
            CheckLine(lines.LastLine);
        }
    }
    // Whatever is left after the last complete line is checked as well.
    CheckLine(lines.PartialLine);
    std::size_t returns = 0;
    for (std::size_t i = 0; i < size; ++i) returns += data[i] == '\r';
    // Each CR must end exactly one line, so the count of completed lines equals the count of CR
    // bytes.
    if (completed != returns) __builtin_trap();

    const std::uint16_t whole = Crc16Xmodem(data, size);
    if (whole != BitwiseCrc(data, size)) __builtin_trap();
    // Split at a third of the input: for 10 bytes, bytes 0 to 2 and then 3 to 9, the second call
    // started from the first piece's CRC; below 3 bytes the first piece is empty.
    const std::size_t cut = size / 3;
    if (Crc16Xmodem(data + cut, size - cut, Crc16Xmodem(data, cut)) != whole) __builtin_trap();
    return 0;
}
