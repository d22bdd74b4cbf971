// Writing a test file (.rta), current and older layout.
//
// Values are written with two decimals. Rounding to the nearest two-decimal value can carry a value
// that the editor accepted across its bound (0.495 MSEC becomes "0.49", below the 0.5 limit), and
// the file would then be refused when it is opened again. In that case the other neighbouring
// two-decimal value is written, which is still within 0.01 of the value and is accepted.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "model/RTA_Test.h"
#include "model/Expectation.h"
#include "model/Text.h"
#include "model/TextFile.h"
#include "model/ValueRules.h"

namespace kov {
namespace {

constexpr int kOldMemoLines = 70;

// Lines of the file: one value per line. A line break inside a text (LF or CR LF) would shift every
// later line, so it is written as blanks; a lone CR is an ordinary character of the line.
class FileText {
public:
    void Line(std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const bool lineBreak =
                text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
            out_ += lineBreak ? ' ' : text[i];
        }
        out_ += "\r\n";
    }
    void Line(int value) { Line(std::to_string(value)); }
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
};

double ReadBack(const std::string& text) { return ReadFloat(text).value_or(0.0); }

// The nearest two-decimal text first, then the neighbour on the other side of the value.
std::array<std::string, 2> TwoDecimalCandidates(double value) {
    const std::string nearest = FixedText(value);
    const double written = ReadBack(nearest);
    std::string other = nearest;
    if (written > value)
        other = FixedText(written - 0.01);
    else if (written < value)
        other = FixedText(written + 0.01);
    return {nearest, other};
}

template <typename Accept>
std::string TwoDecimals(double value, Accept accept) {
    const auto candidates = TwoDecimalCandidates(value);
    for (const std::string& text : candidates)
        if (accept(ReadBack(text))) return text;
    return candidates[0];
}

std::string ScaleText(double scale) { return TwoDecimals(scale, ScaleFactorInRange); }

std::string MaxTimeValueText(const RunTime& runTime) {
    return TwoDecimals(runTime.Value, [&](double v) { return CheckRunTime(RunTime{v, runTime.Unit}) == 0; });
}

struct FrequencyTexts {
    std::string Initial, Final;
};

FrequencyTexts FrequencyText(const RTA_State& state) {
    const auto initial = TwoDecimalCandidates(state.InitialFrequency());
    const auto final = TwoDecimalCandidates(state.FinalFrequency());
    for (const std::string& i : initial)
        for (const std::string& f : final) {
            const double fi = ReadBack(i), ff = ReadBack(f);
            if (FrequencyInRange(fi) && FrequencyInRange(ff) && FrequencyRatioInRange(fi, ff)) return {i, f};
        }
    return {initial[0], final[0]};
}

// The three value lines of a phasor, checked against the scale factor and the initial frequency
// as the reader will see them in the file.
struct PhasorTexts {
    std::string Magnitude, Ramp, Phase;
};

// The largest two-decimal text of the value's sign whose magnitude the reader accepts; used only when
// neither neighbour is accepted, which happens when the scale factor or the frequency was itself
// rounded on the way into the file (a scale of 1.004 is written "1.00" and lowers the limit).
template <typename Accept>
std::string WithinLimit(double value, double limit, Accept accept) {
    const double sign = value < 0.0 ? -1.0 : 1.0;
    double steps = std::floor(limit * 100.0);
    for (int tries = 0; tries < 3 && steps >= 0.0; ++tries, steps -= 1.0) {
        const std::string text = FixedText(sign * steps / 100.0);
        if (accept(ReadBack(text))) return text;
    }
    return FixedText(value);
}

template <typename Accept>
std::string TwoDecimalsWithin(double value, double limit, Accept accept) {
    const std::string text = TwoDecimals(value, accept);
    if (accept(ReadBack(text)) || !std::isfinite(limit) || !(std::fabs(value) <= limit + 0.02)) return text;
    return WithinLimit(value, limit, accept);
}

PhasorTexts PhasorText(const ChannelSetting& setting, const std::string& scaleText, const std::string& frequencyText) {
    const double scale = ReadBack(scaleText);
    const double frequency = ReadBack(frequencyText);
    auto magnitudeAccepted = [&](double v) { return MagnitudeInRange(v, scale); };
    auto rampAccepted = [&](double v) { return RampInRange(v, scale, frequency); };
    const std::string magnitude =
        setting.Magnitude >= 0.0
            ? TwoDecimalsWithin(setting.Magnitude, std::min(FullScaleRms(scale), 99999.999), magnitudeAccepted)
            : TwoDecimals(setting.Magnitude, magnitudeAccepted);
    return {magnitude, TwoDecimalsWithin(setting.Ramp, RampLimit(scale, frequency), rampAccepted),
            TwoDecimals(setting.Phase, PhaseInRange)};
}

// A memo line that reads "SET001" would end the memo when the file is read; it is written as "SET 001".
std::string MemoLine(const std::string& line) {
    if (UpperCase(Trim(line)) != "SET001") return line;
    const std::size_t at = UpperCase(line).find("SET001");
    return line.substr(0, at + 3) + " " + line.substr(at + 3);
}

std::string ComtradeDescription(const ChannelSetting& setting) {
    return std::to_string(setting.ComtradeChannel) + "," + std::to_string(setting.StartSample) + "," +
           FixedText(setting.ScaleCorrection, 4);
}

std::string WithoutDirectory(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SetLine(int n) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "SET%.3d", n);
    return buffer;
}

std::string OutputMask(const RTA_State& state) {
    int mask = 0;
    for (int i = 1; i <= kOutputCount; ++i)
        if (state.Output(i) == 0) mask |= 1 << (i - 1);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.3X", static_cast<unsigned>(mask));
    return buffer;
}

bool Labelled(const std::string& label) { return !Trim(label).empty(); }

// Name, run time, frequencies and outputs: the same in both layouts. Returns the initial frequency
// text, against which ramps are checked.
std::string WriteStateHeader(FileText& file, const RTA_State& state, int n) {
    file.Line(SetLine(n));
    file.Line(state.Name());
    file.Line(MaxTimeValueText(state.MaxTime()));
    file.Line(state.MaxTime().Unit);
    const FrequencyTexts frequencies = FrequencyText(state);
    file.Line(frequencies.Initial);
    file.Line(frequencies.Final);
    file.Line(OutputMask(state));
    return frequencies.Initial;
}

void WriteInputValues(FileText& file, const InputSetting& input, const RTA_State& state, int i) {
    file.Line(static_cast<int>(input.Function));
    file.Line(input.Delay);
    file.Line(input.ResultUnit);
    file.Line(state.InputTerminateText(i));
}

}  // namespace

std::string RTA_Test::CurrentLayoutText() const {
    FileText file;
    file.Line("$NEW");
    file.Line("TEST");
    file.Line(description_);
    file.Line(StateCount());
    file.Line(configuration_.RelayName);
    file.Line("CHANNEL");
    for (int i = 1; i <= kChannelCount; ++i) {
        const ChannelConfig& channel = configuration_.Channels[i - 1];
        if (!Labelled(channel.Label)) continue;
        file.Line(i);
        file.Line(channel.Label);
        file.Line(ScaleText(channel.ScaleFactor));
        file.Line(channel.Unit);
    }
    file.Line("CONTACTS");
    for (int i = 1; i <= kOutputCount; ++i) {
        if (!Labelled(configuration_.OutputLabels[i - 1])) continue;
        file.Line(i);
        file.Line(configuration_.OutputLabels[i - 1]);
    }
    file.Line("INPUT");
    for (int i = 1; i <= kInputCount; ++i) {
        if (!Labelled(configuration_.InputLabels[i - 1])) continue;
        file.Line(i);
        file.Line(configuration_.InputLabels[i - 1]);
    }
    file.Line("MEMO");
    for (const std::string& line : configuration_.Memo)
        if (!Trim(line).empty()) file.Line(MemoLine(line));

    for (int n = 1; n <= StateCount(); ++n) {
        const RTA_State& state = *State(n);
        const std::string frequency = WriteStateHeader(file, state, n);
        file.Line("CHANNELVAL");
        for (int i = 1; i <= kChannelCount; ++i) {
            const ChannelConfig& channel = configuration_.Channels[i - 1];
            const ChannelSetting* setting = state.Channel(i);
            if (!Labelled(channel.Label) || !setting) continue;
            file.Line(i);
            if (setting->Kind == ChannelKind::Comtrade) {
                file.Line("-1");
                file.Line(setting->FileName);
                file.Line(ComtradeDescription(*setting));
            } else {
                const PhasorTexts texts = PhasorText(*setting, ScaleText(channel.ScaleFactor), frequency);
                file.Line(texts.Magnitude);
                file.Line(texts.Ramp);
                file.Line(texts.Phase);
            }
        }
        file.Line("FUNCTION");
        for (int i = 1; i <= kInputCount; ++i) {
            const InputSetting* input = state.Input(i);
            if (!Labelled(configuration_.InputLabels[i - 1]) || !input) continue;
            file.Line(i);
            WriteInputValues(file, *input, state, i);
        }
        file.Line("STATE");
        for (int j = 1; j <= kNextStateCount; ++j) file.Line(state.NextStateOf(j));
    }
    file.Line("END");
    return file.Take();
}

std::string RTA_Test::OldLayoutText() const {
    FileText file;
    file.Line("TEST");
    file.Line(description_);
    file.Line(StateCount());
    file.Line(configuration_.RelayName);
    for (const ChannelConfig& channel : configuration_.Channels) {
        if (Labelled(channel.Label)) {
            file.Line(channel.Label);
            file.Line(ScaleText(channel.ScaleFactor));
            file.Line(channel.Unit);
        } else {
            file.Line("");
            file.Line("0.0");
            file.Line("A");
        }
    }
    for (const std::string& label : configuration_.OutputLabels) file.Line(label);
    for (const std::string& label : configuration_.InputLabels) file.Line(label);
    file.Line("MEMO");
    for (int i = 0; i < kOldMemoLines; ++i)
        file.Line(i < static_cast<int>(configuration_.Memo.size()) ? MemoLine(configuration_.Memo[i]) : std::string());

    for (int n = 1; n <= StateCount(); ++n) {
        const RTA_State& state = *State(n);
        const std::string frequency = WriteStateHeader(file, state, n);
        for (int i = 1; i <= kChannelCount; ++i) {
            const ChannelConfig& channel = configuration_.Channels[i - 1];
            const ChannelSetting* setting = state.Channel(i);
            // The layout has a line triple for every channel; a configured channel without a setting
            // is written like an unused one and reads back as a zero phasor, which drives the same.
            if (!Labelled(channel.Label) || !setting) {
                file.Line("0.0");
                file.Line("0.0");
                file.Line("0.0");
            } else if (setting->Kind == ChannelKind::Comtrade) {
                file.Line("-1");
                file.Line(WithoutDirectory(setting->FileName));
                file.Line(ComtradeDescription(*setting));
            } else {
                const PhasorTexts texts = PhasorText(*setting, ScaleText(channel.ScaleFactor), frequency);
                file.Line(texts.Magnitude);
                file.Line(texts.Ramp);
                file.Line(texts.Phase);
            }
        }
        for (int i = 1; i <= kInputCount; ++i) {
            const InputSetting* input = state.Input(i);
            if (Labelled(configuration_.InputLabels[i - 1]) && input) {
                WriteInputValues(file, *input, state, i);
            } else {
                // A labelled input without a setting is written as unwatched: it reads back as NOOP.
                file.Line("0");
                file.Line("0");
                file.Line("MSEC");
                file.Line("F");
            }
        }
        for (int j = 1; j <= kNextStateCount; ++j) file.Line(state.NextStateOf(j));
    }
    file.Line("END");
    return file.Take();
}

bool RTA_Test::SaveToFile(const std::string& path) {
    if (!WriteFileReplacing(path, CurrentLayoutText())) return false;
    if (!SaveExpectations(path)) return false;
    fileName_ = path;
    ClearModified();
    return true;
}

bool RTA_Test::SaveOldFormat(const std::string& path) {
    if (!WriteFileReplacing(path, OldLayoutText())) return false;
    if (!SaveExpectations(path)) return false;
    ClearModified();
    return true;
}

bool RTA_Test::SaveExpectations(const std::string& testPath) const {
    const std::string sidePath = ExpectationFileName(testPath);
    const std::string text = ExpectationText(*this);
    if (!text.empty()) return WriteFileReplacing(sidePath, text);
    // No input is assessed any more: a side file left from before would bring old expectations back.
    std::error_code error;
    std::filesystem::remove(sidePath, error);
    return !error;
}

}  // namespace kov
