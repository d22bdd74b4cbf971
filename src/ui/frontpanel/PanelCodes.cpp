/*
 * Builds the KTU's text codes for the front panel from state 1 of the panel's test. ChannelCode
 * turns a phasor setting into an amplitude and phase corrected for the output path at the state's
 * initial frequency. The live AN01 command and the script's AS lines share that code, as the NO01
 * command and the script's OC line share OutputCode. StartingLimits bounds the frequency field and
 * picks as many samples per cycle as the sample budget allows at the upper limit.
 * SamplePeriodTicks turns a frequency and a sample count into clock counts for NR01 and RS.
 */
#include "ui/frontpanel/PanelCodes.h"

#include <algorithm>
#include <cmath>

#include "model/FrequencyCorrectionTable.h"
#include "model/RTA_Test.h"
#include "model/ScriptText.h"

namespace kov::panel {

namespace {

constexpr double kFullScaleCode = 2147418112.0;  // 0x7FFF0000
constexpr double kFullScaleRms = 3.535533907;    // 5 / sqrt(2) per unit of scale factor
// The samples per cycle travel in two hex digits.
constexpr int kMostSamplesPerCycle = 255;
// The KTU plays at most this many samples a second.
constexpr double kSampleBudget = 4000.0;

// The code of a channel with no phasor setting is its channel digit followed by a fixed tail;
// PanelScriptText compares codes with this one to find the channels in use.
std::string UnusedChannel(int channel)
{
    return HexText(static_cast<std::uint64_t>(channel), 1) + "00000000000004";
}

}  // namespace

std::string ChannelCode(const RTA_Test& test, int channel, int samplesPerCycle)
{
    const RTA_State* state = test.State(1);
    const ChannelSetting* setting = state ? state->Channel(channel) : nullptr;
    if (!setting || setting->Kind != ChannelKind::Phasor)
        return UnusedChannel(channel);
    // The correction's gain divides the amplitude, and its phase is subtracted from the phase
    // counted in tenths of a degree.
    const FrequencyCorrection correction = FrequencyCorrectionTable::At(state->InitialFrequency());
    const double scale = test.ChannelScale(channel);
    std::int64_t amplitude = 0;
    // The amplitude stays 0 unless both the scale and the gain are positive, so neither divisor
    // can be zero; a magnitude of scale × kFullScaleRms with a gain of 1 gives kFullScaleCode, and
    // adding 0.5 before truncation rounds the code.
    if (scale > 0 && correction.Gain > 0)
        amplitude = TruncToInt64(setting->Magnitude / correction.Gain / scale / kFullScaleRms * kFullScaleCode + 0.5);
    std::int64_t phase = TruncToInt64(setting->Phase * 10 - correction.Phase);
    // The C++ remainder keeps the sign, so a negative result needs 3600 added: -30.0° with no
    // correction gives -300, stays -300 after the remainder, and becomes 3300.
    phase %= 3600;
    if (phase < 0)
        phase += 3600;
    // The code is 1 + 8 + 4 + 2 = 15 characters, and the samples per cycle are clamped to 1
    // through 255 to fit two hex digits.
    return HexText(static_cast<std::uint64_t>(channel), 1) + Hex32(amplitude) +
           HexText(static_cast<std::uint64_t>(phase), 4) +
           HexText(static_cast<std::uint64_t>(std::clamp(samplesPerCycle, 1, kMostSamplesPerCycle)), 2);
}

std::string OutputCode(const RTA_Test& test)
{
    const RTA_State* state = test.State(1);
    unsigned mask = 0;
    // Bit n - 1 is set for each output n whose value in state 1 is 0; without a state 1 the mask
    // is 000.
    for (int n = 1; n <= kOutputCount; ++n)
        if (state && state->Output(n) == 0)
            mask |= 1u << (n - 1);
    return HexText(mask, 3);
}

FrequencyLimits StartingLimits(double f)
{
    FrequencyLimits limits;
    // At 50 Hz the limits are 25 and 75 Hz; at 250 Hz the upper limit is capped at 300, and at 15
    // Hz the lower limit is raised from 7.5 to 10.
    limits.upper = f * 1.5 >= kHighestFrequency ? kHighestFrequency : f * 1.5;
    limits.lower = f * 0.5 > kLowestFrequency ? f * 0.5 : kLowestFrequency;
    // Below about 10.5 Hz the budget would give more samples than two hex digits hold.
    limits.samplesPerCycle =
        std::clamp(static_cast<int>(TruncToInt64(kSampleBudget / limits.upper)), 1, kMostSamplesPerCycle);
    // The sample period is taken at f itself, not at the upper limit that set the count.
    limits.sampleTicks = SamplePeriodTicks(f, limits.samplesPerCycle);
    return limits;
}

FrequencyLimits StoppedLimits()
{
    return FrequencyLimits{};
}

int SamplePeriodTicks(double f, int samplesPerCycle)
{
    // The test !(f > 0) also catches NaN, so any frequency that is not positive gives 0.
    if (!(f > 0) || samplesPerCycle <= 0)
        return 0;
    // For 50 Hz at 53 samples per cycle, 1 / 2650 s divided by the clock period is about 1582.9,
    // and adding 0.5 before truncation gives 1583; the result is clamped to the four hex digits.
    return static_cast<int>(std::clamp<std::int64_t>(
        TruncToInt64(1.0 / (f * samplesPerCycle) / kClockSeconds + 0.5), 0, 0xFFFF));
}

std::string ChannelCommand(const RTA_Test& test, int channel, int samplesPerCycle)
{
    return "AN01" + ChannelCode(test, channel, samplesPerCycle) + "\r\n";
}

std::string FrequencyCommand(double f, int samplesPerCycle)
{
    return "NR01" + HexText(static_cast<std::uint64_t>(SamplePeriodTicks(f, samplesPerCycle)), 4) + "\r\n";
}

std::string OutputCommand(const RTA_Test& test)
{
    return "NO01" + OutputCode(test) + "\r\n";
}

std::string PanelScriptText(const RTA_Test& test, int samplesPerCycle, int sampleTicks)
{
    std::string script = "NT\nFS01\nSN01\nTT77359400\n";
    int highest = 0;
    // One AS line for every channel, including those not in use; highest ends up as the last
    // channel whose code is not the unused code.
    for (int channel = 1; channel <= kChannelCount; ++channel) {
        const std::string code = ChannelCode(test, channel, samplesPerCycle);
        if (code != UnusedChannel(channel))
            highest = channel;
        script += "AS" + code + "\n";
    }
    // The master channel that times the set: the highest one in use.
    script += "MC" + HexText(static_cast<std::uint64_t>(highest ? highest : 1), 1) + "\n";
    // The period is clamped so it fits four hex digits.
    script += "RS" + HexText(static_cast<std::uint64_t>(std::clamp(sampleTicks, 0, 0xFFFF)), 4) + "\n";
    script += "RI0000\n";
    script += "OC" + OutputCode(test) + "\n";
    // Each sense input gets an FI line and an IT line, both with the value 00.
    for (int input = 1; input <= kInputCount; ++input)
        script += "FI" + std::to_string(input) + "00\nIT" + std::to_string(input) + "00\n";
    script += "NS0101010101010101\n";
    return script;
}

}  // namespace kov::panel
