#pragma once
// How the COMTRADE channel dialog reads a record's .cfg lines: its own, stricter reading of the
// count line, the structure test of a chosen record, the items of its channel list and the least
// scale correction with which a channel stays within the KTU's range.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kov {

struct DialogCountLine {
    int total = 0, analog = 0, digital = 0;
};

// Line 2 as the dialog reads it: exactly 3 fields; field 2 ends with "A" and field 3 with "D" (after
// trimming and upper-casing), the text before the letter an integer; field 1 an integer, the total.
std::optional<DialogCountLine> ReadDialogCountLine(std::string_view line);

// The structure test of a chosen record's .cfg lines; the record's sample rate when it passes.
std::optional<int> CheckChosenConfig(const std::vector<std::string>& lines);

// Items of the channel list: for the lines from line 3 on (at most the total of the count line), until
// a line without exactly 10 fields, "%s , %s , %s, %s" of channel number, identifier, phase and unit.
std::vector<std::string> ChannelListItems(const std::vector<std::string>& lines);

// The channel number of a list item: its text up to the first comma, trimmed, as an integer.
std::optional<int> ItemChannelNumber(std::string_view item);

// The rate line as the dialog reads it (line total + 5 by the dialog's count line): rate and last
// sample number, -1 where not an integer.
struct DialogRateLine {
    int rate = -1, last = -1;
};
DialogRateLine ReadDialogRateLine(const std::vector<std::string>& lines);

// The smallest scale correction with which the channel's a x min + b and a x max + b stay within
// 5 times the scale factor: max((a max + b) / 5s, -(a min + b) / 5s). Nothing when the channel's line
// is missing, has not 10 fields, one of a, b, min and max is not a number, or the scale factor is 0:
// then no correction can be trusted (the reader refuses such a channel as ERR 50 or ERR 61).
std::optional<double> MinScaleCorrection(const std::vector<std::string>& lines, int channelNumber, double scaleFactor);

// a and b of the channel's line; nothing when the line or either number is missing.
std::optional<std::pair<double, double>> ChannelScaling(const std::vector<std::string>& lines, int channelNumber);

}  // namespace kov
