// Checking a record's .cfg file for one analog channel.

#include <cmath>

#include "comtrade/ComtradeReader.h"
#include "comtrade/RecordFiles.h"
#include "model/Text.h"

namespace kov {
namespace {

// The .cfg lines, addressed by 1-based line number as the record's layout counts them.
class ConfigLines {
public:
    explicit ConfigLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    // Line n, or null when the file is shorter (or n is not a line number at all).
    const std::string* Line(long long n) const {
        if (n < 1 || n > static_cast<long long>(lines_.size())) return nullptr;
        return &lines_[static_cast<std::size_t>(n - 1)];
    }

    // Number of the first line that is "ASCII" in full, any case; 0 when there is none.
    long long AsciiLine() const {
        for (std::size_t i = 0; i < lines_.size(); ++i)
            if (SameText(lines_[i], "ASCII")) return static_cast<long long>(i) + 1;
        return 0;
    }

private:
    std::vector<std::string> lines_;
};

std::int32_t IntegerOr(const std::string& text, std::int32_t fallback) {
    return ReadInteger(text).value_or(fallback);
}

bool HasCountLetter(const std::string& field) {
    return field.find('A') != std::string::npos || field.find('D') != std::string::npos;
}

// Step: the channel counts of line 2. Sets total and AnalogCount.
Status ReadChannelCounts(const ConfigLines& cfg, ChannelSetting& setting, long long& total) {
    const std::string* line = cfg.Line(2);
    if (!line) return msg::Err48;
    std::vector<std::string> fields;
    if (SplitFields(UpperCase(*line), ',', fields) != 3) return msg::Err48;
    total = IntegerOr(fields[0], -1);
    if (!HasCountLetter(fields[1]) || !HasCountLetter(fields[2])) return msg::Err53;
    const bool analogFirst = fields[1].find('A') != std::string::npos;
    const std::string& analogField = analogFirst ? fields[1] : fields[2];
    const std::string& digitalField = analogFirst ? fields[2] : fields[1];
    // The letter is the field's last character ("12A"); what precedes it is the count.
    const long long analog = IntegerOr(analogField.substr(0, analogField.size() - 1), -1);
    const long long digital = IntegerOr(digitalField.substr(0, digitalField.size() - 1), -1);
    if (analog + digital != total || total < 1 || analog < 0 || digital < 0) return msg::Err53;
    setting.AnalogCount = static_cast<std::int32_t>(analog);
    return 0;
}

// Step: the sample rate lines. Each later finding replaces an earlier one.
Status ReadRates(const ConfigLines& cfg, long long total, ChannelSetting& setting) {
    Status status = 0;
    const std::string* ratesLine = cfg.Line(total + 4);
    if (!ratesLine) return msg::Err48;
    const long long rates = IntegerOr(*ratesLine, -20);
    if (rates != 1) status = msg::Err52;
    if (cfg.AsciiLine() != total + 7 + rates) status = msg::Err48;

    const std::string* rateLine = cfg.Line(total + 5);
    if (!rateLine) return msg::Err48;
    std::vector<std::string> fields;
    if (SplitFields(*rateLine, ',', fields) != 2) return msg::Err49;
    const std::int32_t rate = IntegerOr(fields[0], -1);
    const std::int32_t last = IntegerOr(fields[1], -1);
    if (rate > 4000 || rate < 100) status = msg::Err85;
    if (last < 1 || setting.StartSample < 0 || setting.StartSample >= last) status = msg::Err60;
    setting.SampleRate = rate;
    setting.EndSample = last;
    return status;
}

// Step: the played channel's scaling and the KTU's range of plus or minus 5 times the scale factor.
Status ReadChannel(const ConfigLines& cfg, double scaleFactor, ChannelSetting& setting) {
    const std::int32_t channel = setting.ComtradeChannel;
    // Only analog channels can be played; a digital channel's line is no scaling to go by.
    if (channel < 1 || channel > setting.AnalogCount) return msg::Err50;
    const std::string* line = cfg.Line(static_cast<long long>(channel) + 2);
    if (!line) return msg::Err48;
    std::vector<std::string> fields;
    if (SplitFields(*line, ',', fields) != 10) return msg::Err50;
    const auto a = ReadFloat(fields[5]);
    const auto b = ReadFloat(fields[6]);
    const auto min = ReadFloat(fields[8]);
    const auto max = ReadFloat(fields[9]);
    if (!a || !b || !min || !max) return msg::Err50;

    Status status = 0;
    if (scaleFactor == 0.0 || setting.ScaleCorrection == 0.0) {
        status = msg::Err61;
    } else {
        const double low = (*a * *min + *b) / scaleFactor / setting.ScaleCorrection;
        const double high = (*a * *max + *b) / scaleFactor / setting.ScaleCorrection;
        // Written so that a value that is not a number fails too.
        if (!(low >= -5.0) || !(high <= 5.0)) status = msg::Err61;
    }
    setting.Multiplier = *a;
    setting.Offset = *b;
    return status;
}

}  // namespace

Status CheckComtradeConfig(std::string_view configText, ChannelSetting& setting, double scaleFactor) {
    const ConfigLines cfg(SplitLines(configText));
    long long total = 0;
    Status status = ReadChannelCounts(cfg, setting, total);
    if (status == 0) status = ReadRates(cfg, total, setting);
    if (status == 0) status = ReadChannel(cfg, scaleFactor, setting);
    // Only ASCII data can be played, whatever else is wrong with the record.
    if (cfg.AsciiLine() == 0) status = msg::Err54;
    return status;
}

Status ReadComtradeConfig(ChannelSetting& setting, double scaleFactor, std::string_view baseFolder) {
    const std::string path = FindRecordFile(setting.FileName, "CFG", baseFolder);
    if (path.empty()) return msg::Err28;
    std::string text;
    if (const Status status = comtrade_detail::ReadRecordFile(path, kMaxComtradeConfigSize, text); status != 0)
        return status;
    return CheckComtradeConfig(text, setting, scaleFactor);
}

}  // namespace kov
