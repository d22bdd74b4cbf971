#pragma once
// The fixed-width float of the result file: 23 characters, a blank or "-", one digit, ".",
// 14 digits, "E", the exponent's sign and four exponent digits (" 6.00000000000000E+0001").

#include <string>

namespace kov {

inline constexpr int kResultFloatWidth = 23;

// The value rounded to 15 significant digits in the form above. Negative zero is written as zero;
// a value that is not finite (never produced by the parser) is written as zero so that the file
// stays readable.
std::string FormatResultFloat(double value);

}  // namespace kov
