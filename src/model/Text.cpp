/*
 * Turns raw text into trimmed strings, fields, lines and numbers by hand-written rules, so results
 * do not depend on the locale or on the C library's looser parsing. Trim underlies the rest:
 * fields, integers and floats are all read from trimmed text. Numbers are checked character by
 * character before any conversion, so a text is either read whole or refused with nullopt.
 */
#include "Text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kov {
namespace {

// Compares as unsigned, so bytes 0x80 and above, such as parts of UTF-8 characters, count as text
// and are never trimmed.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string Trim(std::string_view text) {
    std::size_t first = 0, last = text.size();
    while (first < last && IsBlankOrControl(text[first])) ++first;
    while (last > first && IsBlankOrControl(text[last - 1])) --last;
    return std::string(text.substr(first, last - first));
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool SameText(std::string_view a, std::string_view b) {
    // ASCII upper-casing never changes the length, so different sizes are refused before any copy.
    if (a.size() != b.size()) return false;
    return UpperCase(a) == UpperCase(b);
}

std::string CutTo(std::string_view text, std::size_t capacity) {
    return std::string(text.substr(0, capacity));
}

int SplitFields(std::string_view text, char separator, std::vector<std::string>& fields) {
    fields.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            // The piece after the last separator is always pushed: "a, b,," with ',' gives "a",
            // "b", "", "".
            fields.push_back(Trim(text.substr(start)));
            break;
        }
        fields.push_back(Trim(text.substr(start, at - start)));
        start = at + 1;
    }
    return static_cast<int>(fields.size());
}

std::optional<std::int32_t> ReadInteger(std::string_view raw) {
    const std::string text = Trim(raw);
    std::size_t i = 0;
    bool negative = false;
    // The sign comes before any hex prefix: "-$10" reads as -16, and a lone "-" or "$" leaves
    // nothing and is refused below.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && text[i + 1] == 'x') {  // "0X" is not a prefix
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = base == 16 ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
        // Checked at each digit so a long digit string cannot overflow the 64-bit sum; 2^32
        // exceeds every magnitude a 32-bit value needs, and the exact test follows. "-2147483648"
        // passes this guard, is negated and fits.
        if (value > std::int64_t{1} << 32) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<double> ReadFloat(std::string_view raw) {
    const std::string text = Trim(raw);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t intStart = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    // A missing integer part or fraction is refused: ".5", "1.", "inf" and "nan" fail here
    // although strtod would read them.
    if (i == intStart) return std::nullopt;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fracStart = ++i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        if (i == fracStart) return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t expStart = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        if (i == expStart) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    // The grammar above admits only what strtod reads the same way in the "C" locale; the
    // program never changes LC_NUMERIC, so "." stays the separator.
    errno = 0;
    const double value = std::strtod(text.c_str(), nullptr);
    // Only overflow is refused: "1e400" yields HUGE_VAL and nullopt, while an underflow such as
    // "1e-400" also sets ERANGE but is kept.
    if (errno == ERANGE && (value == HUGE_VAL || value == -HUGE_VAL)) return std::nullopt;
    return value;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // CR LF is one break; a CR before anything else ends a line alone, so "a\r\rb" gives
            // "a", "", "b".
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // Only text after the last break becomes a line: "a\n" gives just "a", and an empty text gives
    // no lines.
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

}  // namespace kov
