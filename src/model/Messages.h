#pragma once
// The message catalogue: every text the program reports, addressed by a numeric identifier.
// Model and file operations return 0 or one of these identifiers; windows decide how to show it.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kov {

using MessageId = std::uint16_t;
using Status = int;  // 0 for success, else a MessageId

namespace msg {
#define KOV_MESSAGE(name, id, text) inline constexpr MessageId name = id;
#include "MessageCatalogue.inc"
#undef KOV_MESSAGE
// Instrument error replies map to 10100 + their two-digit hexadecimal code.
inline constexpr MessageId KtuErrBase = 10100;
}  // namespace msg

// The catalogue text of id; an identifier without a text yields the empty text.
std::string LoadMessage(MessageId id);

// One printf-style argument for FormatMessage.
using MessageArgument = std::variant<std::string, long long, double>;

// The catalogue text with %s, %d and %f filled in order; %f writes two decimals.
std::string FormatMessage(MessageId id, const std::vector<MessageArgument>& arguments);

// Identifier of an instrument error reply code given as its two hexadecimal digits ("0A" -> 10110).
// A code that reads as 0 or not as a hexadecimal number gives COM ERR 08.
MessageId KtuErrorMessageId(std::string_view hexCode);

// The error raised by windows when a file or database operation fails.
class RTA_Exception : public std::runtime_error {
public:
    explicit RTA_Exception(MessageId id, std::string detail = {});

    const std::string& Message() const { return message_; }
    const std::string& Detail() const { return detail_; }
    MessageId Id() const { return id_; }

    // The text shown to the user: message, " : " + detail when there is one, then ".".
    std::string Show() const;

private:
    std::string message_;
    std::string detail_;
    MessageId id_;
};

}  // namespace kov
