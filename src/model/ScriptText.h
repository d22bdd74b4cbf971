#pragma once
// Field formatting of the KTU's primitive script: upper-case hexadecimal padded to a width, and
// the truncations toward zero of the instrument's register arithmetic.

#include <cstdint>
#include <string>

namespace kov {

// Upper-case hexadecimal of value, padded with leading zeros to width digits; a value that needs
// more digits is written with more.
std::string HexText(std::uint64_t value, int width);

// The 8 hex digits of the 32-bit two's complement pattern of value (amplitude and ramp codes can
// exceed 2^31 near full scale, and negative ramps are written as their pattern).
std::string Hex32(std::int64_t value);

// The 4 hex digits of the low 16 bits of value (the frequency ramp increment register).
std::string Hex16(std::int64_t value);

// trunc(x) toward zero as a 64-bit integer; NaN gives 0 and values beyond the 64-bit range are
// limited to it (a C++ conversion of such values would be undefined).
std::int64_t TruncToInt64(double x);

}  // namespace kov
