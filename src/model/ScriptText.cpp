/*
 * Writes register values as upper-case hexadecimal of a fixed minimum width and truncates doubles
 * to 64-bit integers without undefined conversions.
 */
#include "model/ScriptText.h"

#include <cmath>
#include <limits>

namespace kov {

std::string HexText(std::uint64_t value, int width) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char buffer[16];
    int n = 0;
    // Digits are collected lowest first, and the do loop writes a single digit for 0; a 64-bit
    // value needs at most 16, the buffer's size.
    do {
        buffer[n++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    std::string out;
    out.reserve(static_cast<std::size_t>(n > width ? n : width));
    for (int i = n; i < width; ++i) out.push_back('0');
    while (n > 0) out.push_back(buffer[--n]);
    return out;
}

std::string Hex32(std::int64_t value) {
    // Masking keeps the two's complement pattern, so -1 becomes FFFFFFFF.
    return HexText(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) & 0xFFFFFFFFu), 8);
}

std::string Hex16(std::int64_t value) {
    return HexText(static_cast<std::uint64_t>(value) & 0xFFFFu, 4);
}

std::int64_t TruncToInt64(double x) {
    if (std::isnan(x)) return 0;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (x >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (x <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);  // conversion truncates toward zero
}

}  // namespace kov
