/*
 * Looks up message texts in a table built from the same catalogue include that defines the msg
 * identifiers. It fills printf-style placeholders, maps instrument error codes to identifiers, and
 * builds the exception text. FormatMessage and RTA_Exception both get their text through
 * LoadMessage.
 */
#include "Messages.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace kov {
namespace {

struct CatalogueEntry {
    MessageId id;
    const char* text;
};

// Expanding each KOV_MESSAGE entry into {id, text} keeps this table and the msg constants in step
// from one list.
constexpr CatalogueEntry kCatalogue[] = {
#define KOV_MESSAGE(name, id, text) {id, text},
#include "MessageCatalogue.inc"
#undef KOV_MESSAGE
};

}  // namespace

std::string LoadMessage(MessageId id) {
    // Linear search; the first entry with a matching id wins.
    for (const auto& entry : kCatalogue)
        if (entry.id == id) return entry.text;
    return {};
}

std::string FormatMessage(MessageId id, const std::vector<MessageArgument>& arguments) {
    const std::string text = LoadMessage(id);
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A % that ends the text, or is not followed by s, d or f, is copied as it stands, e.g.
        // "%x" stays "%x".
        if (c != '%' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char kind = text[i + 1];
        if (kind != 's' && kind != 'd' && kind != 'f') {
            out += c;
            continue;
        }
        ++i;
        // Placeholders beyond the supplied arguments are dropped and write nothing.
        if (next >= arguments.size()) continue;
        const MessageArgument& argument = arguments[next++];
        char buffer[64];
        // The placeholder letter only converts numbers: an integer under %f prints as 5.00, and a
        // double under %d truncates toward zero (2.7 gives 2). Strings print unchanged under any
        // letter.
        if (const auto* s = std::get_if<std::string>(&argument)) {
            out += *s;
        } else if (const auto* n = std::get_if<long long>(&argument)) {
            if (kind == 'f')
                std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(*n));
            else
                std::snprintf(buffer, sizeof buffer, "%lld", *n);
            out += buffer;
        } else {
            const double d = std::get<double>(argument);
            if (kind == 'd')
                std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(d));
            else
                std::snprintf(buffer, sizeof buffer, "%.2f", d);
            out += buffer;
        }
    }
    return out;
}

MessageId KtuErrorMessageId(std::string_view hexCode) {
    unsigned value = 0;
    const char* first = hexCode.data();
    const char* last = first + hexCode.size();
    auto [end, error] = std::from_chars(first, last, value, 16);
    // The whole view must be hex digits with a value in 1..FF, e.g. "0A" gives 10 and so 10110.
    // "00", "1G" and "100" give ComErr08.
    if (hexCode.empty() || error != std::errc{} || end != last || value == 0 || value > 0xFF)
        return msg::ComErr08;
    return static_cast<MessageId>(msg::KtuErrBase + value);
}

RTA_Exception::RTA_Exception(MessageId id, std::string detail)
    : std::runtime_error(LoadMessage(id)), message_(LoadMessage(id)), detail_(std::move(detail)), id_(id) {}

std::string RTA_Exception::Show() const {
    std::string text = message_;
    if (!detail_.empty()) text += " : " + detail_;
    text += '.';
    return text;
}

}  // namespace kov
