#include "model/ResultFloat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace kov {

std::string FormatResultFloat(double value) {
    if (!std::isfinite(value) || value == 0.0) value = 0.0;
    // "%.14E" rounds to 15 significant digits: "6.00000000000000E+01" (two or three exponent digits).
    char digits[40];
    const int length = std::snprintf(digits, sizeof digits, "%.14E", std::fabs(value));
    const char* e = static_cast<const char*>(std::memchr(digits, 'E', static_cast<std::size_t>(length)));
    const char* exponent = e + 2;  // after "E" and its sign
    const std::size_t exponentDigits = static_cast<std::size_t>(digits + length - exponent);

    std::string out(kResultFloatWidth, '0');
    out[0] = value < 0.0 ? '-' : ' ';
    std::memcpy(&out[1], digits, 16);  // "d.dddddddddddddd"
    out[17] = 'E';
    out[18] = e[1];
    std::memcpy(&out[kResultFloatWidth - exponentDigits], exponent, exponentDigits);
    return out;
}

}  // namespace kov
