// Turning a record channel's samples into the KTU's sample blocks.
//
// A compile may play 12 channels of a record of a quarter million lines, so each line is scanned in
// place for its field (no split into strings) and the blocks go out in large writes.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "comtrade/ComtradeReader.h"
#include "comtrade/RecordFiles.h"
#include "model/Text.h"

namespace kov {
namespace {

constexpr int kFullScaleCode = 32767;
constexpr double kKtuPeakUnits = 5.0;  // the KTU drives plus or minus 5 times the scale factor
constexpr std::size_t kChunkBytes = 64 * 1024;
// Fields indexed with the lines: 30 analog channels; channels beyond are searched along their lines.
constexpr std::size_t kIndexedFields = 32;
constexpr std::int32_t kUnknownCode = INT32_MIN;

// The KTU's code for one recorded value: full scale is 5 times the scale factor (peak), and the
// code is negated (a positive value gives a negative code).
std::int16_t SampleCode(std::int32_t value, const ChannelSetting& setting, double scaleFactor, bool& valid) {
    double y = (value * setting.Multiplier + setting.Offset) / setting.ScaleCorrection / scaleFactor /
               kKtuPeakUnits * kFullScaleCode;
    if (std::isnan(y)) {
        valid = false;
        return 0;
    }
    if (y > kFullScaleCode) y = kFullScaleCode;
    if (y < -kFullScaleCode) y = -kFullScaleCode;
    return static_cast<std::int16_t>(-static_cast<int>(std::trunc(y)));
}

// Gathers whole blocks and hands them to the stream in large pieces.
class BlockWriter {
public:
    explicit BlockWriter(std::ostream& output) : output_(output), buffer_(kChunkBytes + kMaxBlockBytes) {}
    ~BlockWriter() { Flush(); }

    void Block(int channelNumber, const std::int16_t* codes, std::size_t count) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        if (used_ + kMaxBlockBytes > buffer_.size()) Flush();
        char* out = buffer_.data() + used_;
        *out++ = 'C';
        *out++ = 'H';
        *out++ = kHex[channelNumber & 0xF];
        *out++ = kHex[(count >> 8) & 0xF];
        *out++ = kHex[(count >> 4) & 0xF];
        *out++ = kHex[count & 0xF];
        for (std::size_t i = 0; i < count; ++i) {
            const auto code = static_cast<std::uint16_t>(codes[i]);
            const auto high = static_cast<unsigned char>(code >> 8);
            const auto low = static_cast<unsigned char>(code & 0xFF);
            if (IsFlowControl(high) || IsFlowControl(low)) {
                out = DataByte(out, high);
                out = DataByte(out, low);
            } else {
                out[0] = static_cast<char>(high);
                out[1] = static_cast<char>(low);
                out += 2;
            }
        }
        *out++ = static_cast<char>(0x80);
        *out++ = static_cast<char>(0x00);
        *out++ = 'Q';
        *out++ = '\n';
        used_ = static_cast<std::size_t>(out - buffer_.data());
    }

    void Flush() {
        if (used_ > 0) output_.write(buffer_.data(), static_cast<std::streamsize>(used_));
        used_ = 0;
    }

private:
    // Header, at most 4 bytes per sample, trailer.
    static constexpr std::size_t kMaxBlockBytes = 6 + 4 * kSamplesPerBlock + 4;

    // The link treats 0x11 and 0x13 as flow control, so those data bytes are sent twice.
    static bool IsFlowControl(unsigned char byte) { return (byte | 0x02) == 0x13; }
    static char* DataByte(char* out, unsigned char byte) {
        *out++ = static_cast<char>(byte);
        if (IsFlowControl(byte)) *out++ = static_cast<char>(byte);
        return out;
    }

    std::ostream& output_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

}  // namespace

namespace comtrade_detail {

namespace {

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; }

std::string_view TrimView(std::string_view text) {
    std::size_t first = 0, last = text.size();
    while (first < last && IsBlankOrControl(text[first])) ++first;
    while (last > first && IsBlankOrControl(text[last - 1])) --last;
    return text.substr(first, last - first);
}

}  // namespace

// Plain decimal values (all a record normally holds) are read here without building a string.
std::optional<std::int32_t> ReadSampleValue(std::string_view raw) {
    const std::string_view text = TrimView(raw);
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++i;
    const std::size_t digits = text.size() - i;
    if (digits >= 1 && digits <= 9) {  // nine digits always fit 32 bits
        std::int32_t value = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
        if (i == text.size()) return negative ? -value : value;
    }
    return ReadInteger(raw);  // hexadecimal forms, long digit runs and anything malformed
}

}  // namespace comtrade_detail

namespace {

// The checks and blocks of WriteSampleBlocks for a record of `count` lines whose line s gives its
// value as valueAt(s) (none when the line has no integer there).
template <typename ValueAt>
Status WriteBlocks(const ChannelSetting& setting, std::size_t count, const ValueAt& valueAt, int channelNumber,
                   double scaleFactor, std::ostream& output, std::size_t* failedLine) {
    if (failedLine) *failedLine = 0;
    if (channelNumber < 1 || channelNumber > 12 || setting.ComtradeChannel < 1) return msg::Err59;
    if (scaleFactor == 0.0 || setting.ScaleCorrection == 0.0) return msg::Err61;

    const long long first = setting.StartSample > 0 ? setting.StartSample - 1LL : 0LL;
    const long long last = setting.EndSample - 1LL;
    if (last < first) return 0;
    if (last >= static_cast<long long>(count)) {
        if (failedLine) *failedLine = count + 1;
        return msg::Err55;
    }

    // Every sample is converted before anything is written, so a bad line leaves no partial output.
    std::vector<std::int16_t> codes(static_cast<std::size_t>(last - first + 1));
    // Recorders write 16-bit counts: the code of each such value is worked out once per channel
    // (the same arithmetic, so the same code) and looked up after that.
    std::vector<std::int32_t> known(std::size_t{1} << 16, kUnknownCode);
    for (long long s = first; s <= last; ++s) {
        const std::optional<std::int32_t> value = valueAt(static_cast<std::size_t>(s));
        bool valid = value.has_value();
        if (valid && *value >= -32768 && *value <= 32767) {
            std::int32_t& code = known[static_cast<std::size_t>(*value + 32768)];
            if (code == kUnknownCode) {
                const std::int16_t worked = SampleCode(*value, setting, scaleFactor, valid);
                if (valid) code = worked;
            }
            if (valid) codes[static_cast<std::size_t>(s - first)] = static_cast<std::int16_t>(code);
        } else if (valid) {
            codes[static_cast<std::size_t>(s - first)] = SampleCode(*value, setting, scaleFactor, valid);
        }
        if (!valid) {
            if (failedLine) *failedLine = static_cast<std::size_t>(s) + 1;
            return value ? msg::Err61 : msg::Err50;
        }
    }

    BlockWriter writer(output);
    for (std::size_t blockStart = 0; blockStart < codes.size(); blockStart += kSamplesPerBlock) {
        const std::size_t n = std::min<std::size_t>(kSamplesPerBlock, codes.size() - blockStart);
        writer.Block(channelNumber, codes.data() + blockStart, n);
    }
    return 0;
}

}  // namespace

Status WriteSampleBlocks(const ChannelSetting& setting, const ComtradeLines& lines, int channelNumber,
                         double scaleFactor, std::ostream& output, std::size_t* failedLine) {
    const std::size_t field = static_cast<std::size_t>(std::max(setting.ComtradeChannel, 0)) + 2;
    if (setting.ComtradeChannel >= 1) {
        // The fields of every analog channel are found in one pass and kept with the lines, so the
        // other channels of the record are read without searching their lines again.
        const std::size_t analogFields = static_cast<std::size_t>(std::max(setting.AnalogCount, 0)) + 2;
        lines.IndexFields(std::min<std::size_t>(std::max(field, analogFields), kIndexedFields));
    }
    const auto valueAt = [&](std::size_t s) -> std::optional<std::int32_t> {
        std::string_view text;
        if (!lines.Field(s, field, text)) return std::nullopt;
        return comtrade_detail::ReadSampleValue(text);
    };
    return WriteBlocks(setting, lines.Count(), valueAt, channelNumber, scaleFactor, output, failedLine);
}

Status WriteSampleBlocks(const ChannelSetting& setting, const ComtradeColumns& columns, int channelNumber,
                         double scaleFactor, std::ostream& output, std::size_t* failedLine) {
    const int channel = setting.ComtradeChannel;
    const std::int32_t* const values = columns.Values(channel);
    const auto valueAt = [&](std::size_t s) -> std::optional<std::int32_t> {
        if (!values) return std::nullopt;
        if (values[s] == ComtradeColumns::kNone) return columns.Value(channel, s);
        return values[s];
    };
    return WriteBlocks(setting, columns.Count(), valueAt, channelNumber, scaleFactor, output, failedLine);
}

}  // namespace kov
