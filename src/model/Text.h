#pragma once
// Reading texts the one way the whole program reads them: trimmed, "." as the decimal separator
// whatever the locale, units in upper case.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kov {

// Removes leading and trailing blanks and control characters.
std::string Trim(std::string_view text);

// ASCII upper case.
std::string UpperCase(std::string_view text);

// True when a and b are equal after ASCII upper-casing.
bool SameText(std::string_view a, std::string_view b);

// The first `capacity` characters of text (texts of fixed capacity are cut when assigned).
std::string CutTo(std::string_view text, std::size_t capacity);

// Cuts text at every occurrence of separator into fields, each trimmed at both ends, and returns
// their number; n separators give n + 1 fields, so an empty text is one empty field.
int SplitFields(std::string_view text, char separator, std::vector<std::string>& fields);

// Integer text: optional sign, decimal digits, or hexadecimal digits after "$", "x", "X" or "0x";
// the whole trimmed text must be used and the value must fit a signed 32-bit integer.
std::optional<std::int32_t> ReadInteger(std::string_view text);

// Float text: optional sign, digits, optional "." with digits, optional exponent; "." always.
std::optional<double> ReadFloat(std::string_view text);

// Splits a whole file's text into lines at CR LF, LF or a lone CR. A final line end does not start
// another line.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace kov
