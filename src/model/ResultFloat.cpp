#include "model/ResultFloat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kov {

std::string FormatResultFloat(double value) {
    if (!std::isfinite(value) || value == 0.0) value = 0.0;
    char mantissa[64];
    // "%.14E" rounds to 15 significant digits: "6.00000000000000E+01".
    std::snprintf(mantissa, sizeof mantissa, "%.14E", std::fabs(value));
    const char* e = mantissa;
    while (*e != 'E') ++e;
    const int exponent = std::atoi(e + 1);
    std::string out;
    out.reserve(kResultFloatWidth);
    out.push_back(value < 0.0 ? '-' : ' ');
    out.append(mantissa, static_cast<std::size_t>(e - mantissa));
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%04d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out.append(tail);
    return out;
}

}  // namespace kov
