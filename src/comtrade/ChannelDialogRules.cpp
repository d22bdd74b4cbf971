// The channel dialog's reading of a record's .cfg lines.

#include "comtrade/ChannelDialogRules.h"

#include <algorithm>

#include "model/Text.h"

namespace kov {
namespace {

// Reads a count such as " 12a ": it is trimmed and upper-cased to "12A", the last character must
// be the given letter, and the trimmed text before it is read as the integer 12.
std::optional<int> CountBefore(const std::string& field, char letter) {
    const std::string upper = UpperCase(Trim(field));
    if (upper.empty() || upper.back() != letter) return std::nullopt;
    return ReadInteger(Trim(upper.substr(0, upper.size() - 1)));
}

// SplitFields' return value is used as the field count; the split fields themselves are discarded.
int FieldCount(const std::string& line) {
    std::vector<std::string> fields;
    return SplitFields(line, ',', fields);
}

// 1-based line n, or null.
const std::string* LineAt(const std::vector<std::string>& lines, long long n) {
    // Taking n as long long lets callers pass sums such as a + d + 8 without overflowing int
    // first.
    if (n < 1 || n > static_cast<long long>(lines.size())) return nullptr;
    return &lines[static_cast<std::size_t>(n - 1)];
}

}  // namespace

// The order is fixed, with analog in field 2 and digital in field 3, so "5,2D,3A" is refused. The
// total is read but not compared with analog plus digital.
std::optional<DialogCountLine> ReadDialogCountLine(std::string_view line) {
    std::vector<std::string> fields;
    if (SplitFields(line, ',', fields) != 3) return std::nullopt;
    const auto analog = CountBefore(fields[1], 'A');
    const auto digital = CountBefore(fields[2], 'D');
    const auto total = ReadInteger(fields[0]);
    if (!analog || !digital || !total) return std::nullopt;
    return DialogCountLine{*total, *analog, *digital};
}

std::optional<int> CheckChosenConfig(const std::vector<std::string>& lines) {
    long long ascii = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (SameText(lines[i], "ASCII")) {
            ascii = static_cast<long long>(i) + 1;
            break;
        }
    // Zero means no ASCII line was found. Requiring at least 3 also guarantees that lines[0] and
    // lines[1] exist.
    if (ascii < 3) return std::nullopt;
    if (FieldCount(lines[0]) != 2) return std::nullopt;
    const auto counts = ReadDialogCountLine(lines[1]);
    if (!counts || counts->analog < 0 || counts->digital < 0) return std::nullopt;
    const long long a = counts->analog, d = counts->digital;
    // From here on the ASCII line number is at most lines.size() and equals the highest line
    // checked below, so every LineAt dereference has a line.
    if (ascii != a + d + 8) return std::nullopt;
    for (long long n = 3; n <= a + 2; ++n)
        if (FieldCount(*LineAt(lines, n)) != 10) return std::nullopt;
    for (long long n : {a + d + 3, a + d + 4, a + d + 8})
        if (FieldCount(*LineAt(lines, n)) != 1) return std::nullopt;
    for (long long n = a + d + 5; n <= a + d + 7; ++n)
        if (FieldCount(*LineAt(lines, n)) != 2) return std::nullopt;
    std::vector<std::string> fields;
    SplitFields(*LineAt(lines, a + d + 5), ',', fields);
    const auto rate = ReadInteger(fields[0]);
    // Only -1 is refused, so a rate of 0 or a negative rate still passes.
    if (!rate || *rate == -1) return std::nullopt;
    return *rate;
}

// More than total + 2 lines are required. A line such as "1,IA,A,,kA,..." becomes the item "1 , IA
// , A, kA", taking fields 1, 2, 3 and 5.
std::vector<std::string> ChannelListItems(const std::vector<std::string>& lines) {
    std::vector<std::string> items;
    if (lines.size() <= 2) return items;
    const auto counts = ReadDialogCountLine(lines[1]);
    if (!counts || counts->total < 1 || static_cast<long long>(lines.size()) <= static_cast<long long>(counts->total) + 2)
        return items;
    std::vector<std::string> fields;
    for (int k = 0; k < counts->total; ++k) {
        if (SplitFields(lines[static_cast<std::size_t>(k) + 2], ',', fields) != 10) break;
        items.push_back(fields[0] + " , " + fields[1] + " , " + fields[2] + ", " + fields[4]);
    }
    return items;
}

// Without a comma, find gives npos and substr keeps the whole item. For example, "1 , IA , A, kA"
// is read up to its first comma as "1 ", which gives 1.
std::optional<int> ItemChannelNumber(std::string_view item) {
    return ReadInteger(Trim(item.substr(0, item.find(','))));
}

DialogRateLine ReadDialogRateLine(const std::vector<std::string>& lines) {
    DialogRateLine result;
    if (lines.size() < 2) return result;
    const auto counts = ReadDialogCountLine(lines[1]);
    if (!counts) return result;
    const std::string* line = LineAt(lines, static_cast<long long>(counts->total) + 5);
    if (!line) return result;
    std::vector<std::string> fields;
    SplitFields(*line, ',', fields);
    result.rate = ReadInteger(fields[0]).value_or(-1);
    if (fields.size() > 1) result.last = ReadInteger(fields[1]).value_or(-1);
    return result;
}

// Channel n's line is line n + 2, and a and b are its fields 6 and 7. The channel is not checked
// to be analog.
std::optional<std::pair<double, double>> ChannelScaling(const std::vector<std::string>& lines, int channelNumber) {
    const std::string* line = LineAt(lines, static_cast<long long>(channelNumber) + 2);
    if (!line) return std::nullopt;
    std::vector<std::string> fields;
    if (SplitFields(*line, ',', fields) != 10) return std::nullopt;
    const auto a = ReadFloat(fields[5]);
    const auto b = ReadFloat(fields[6]);
    if (!a || !b) return std::nullopt;
    return std::make_pair(*a, *b);
}

std::optional<double> MinScaleCorrection(const std::vector<std::string>& lines, int channelNumber, double scaleFactor) {
    const std::string* line = LineAt(lines, static_cast<long long>(channelNumber) + 2);
    if (!line || scaleFactor == 0.0) return std::nullopt;
    std::vector<std::string> fields;
    if (SplitFields(*line, ',', fields) != 10) return std::nullopt;
    const auto a = ReadFloat(fields[5]);
    const auto b = ReadFloat(fields[6]);
    const auto min = ReadFloat(fields[8]);
    const auto max = ReadFloat(fields[9]);
    if (!a || !b || !min || !max) return std::nullopt;
    // Example: a = 0.01, b = 1, min = -1000, max = 1000 and scale factor 2 give max(11/10, 9/10) =
    // 1.1. With this correction as divisor, a·v + b stays within plus or minus 5 times the scale
    // factor.
    return std::max((*a * *max + *b) / (5.0 * scaleFactor), -(*a * *min + *b) / (5.0 * scaleFactor));
}

}  // namespace kov
