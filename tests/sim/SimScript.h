#pragma once
// Builds primitive scripts for the simulator's tests, line by line as the host writes them, from a
// few numbers per set. Magnitudes are in the relay's units: channels 1 to 4 carry currents with the
// scale factor 10, channels 5 to 12 voltages with the scale factor 100 (ModelScales says so to the
// relay model).

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace kov::sim::testing {

inline constexpr double ClockPeriod = 2.384e-7;

inline double ScaleOf(int channel)
{
    return channel <= 4 ? 10.0 : 100.0;
}
inline constexpr const char* ModelScales = "channel 1-4 scale=10\nchannel 5-12 scale=100\n";

// Amplitude code of an RMS magnitude at 60 Hz (output gain 1).
inline std::uint32_t AmplitudeCode(double magnitude, int channel = 1)
{
    return static_cast<std::uint32_t>(std::trunc(magnitude / ScaleOf(channel) / 3.535533907 * 2147418112.0 + 0.5));
}

// Ramp code of a magnitude ramp in units per second at frequency hz (gain 1).
inline std::int32_t RampCode(double perSecond, int channel = 1, double hz = 60)
{
    return static_cast<std::int32_t>(
        std::trunc(perSecond * 256 / hz / ScaleOf(channel) / 3.535533907 * 2147418112.0 + 0.5));
}

struct InputSpec {
    int function = 0;   // 0, 1 O->C, 2 C->O
    int terminate = 0;  // 0 F, 1 O, 2 C (the script's codes)
    int delayMs = 0;
};

struct SetSpec {
    int number = 1;
    std::uint32_t ticks = 10000;
    std::vector<std::pair<int, double>> magnitudes;  // channel, RMS magnitude
    std::vector<std::pair<int, double>> ramps;       // channel, units per second
    std::vector<std::pair<int, double>> phases;      // channel, degrees
    int samplesPerCycle = 60;
    int samplePeriod = 0x48D;  // 60 Hz with 60 samples per cycle
    int rampIncrement = 0;
    unsigned outputs = 0;
    std::array<InputSpec, 6> inputs{};
    std::array<int, 8> next{};

    SetSpec& Channel(int c, double magnitude) { magnitudes.push_back({c, magnitude}); return *this; }
    SetSpec& Ramp(int c, double perSecond) { ramps.push_back({c, perSecond}); return *this; }
    SetSpec& Phase(int c, double degrees) { phases.push_back({c, degrees}); return *this; }
    SetSpec& Input(int i, int function, int terminate, int delayMs = 0)
    {
        inputs[static_cast<std::size_t>(i - 1)] = {function, terminate, delayMs};
        return *this;
    }
    SetSpec& Next(int all) { next.fill(all); return *this; }
};

inline std::string Hex(unsigned value, int width)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", width, value);
    return text;
}

inline std::vector<std::string> SetLines(const SetSpec& set)
{
    std::vector<std::string> lines;
    lines.push_back("SN" + Hex(static_cast<unsigned>(set.number), 2));
    lines.push_back("TT" + Hex(set.ticks, 8));
    int lowest = 0;
    for (int c = 1; c <= 12; ++c) {
        double magnitude = -1, ramp = 0;
        for (const auto& [channel, value] : set.magnitudes)
            if (channel == c) magnitude = value;
        for (const auto& [channel, value] : set.ramps)
            if (channel == c) ramp = value;
        if (magnitude < 0) {
            lines.push_back("AS" + Hex(static_cast<unsigned>(c), 1) + "00000000" + "0000" + "04");
            continue;
        }
        if (!lowest) lowest = c;
        double degrees = 0;
        for (const auto& [channel, value] : set.phases)
            if (channel == c) degrees = value;
        int phase = static_cast<int>(std::trunc(degrees * 10));  // no phase correction at 60 Hz
        while (phase < 0) phase += 3600;
        while (phase >= 3600) phase -= 3600;
        const std::string tail = Hex(static_cast<unsigned>(phase), 4) + Hex(static_cast<unsigned>(set.samplesPerCycle), 2);
        lines.push_back("AS" + Hex(static_cast<unsigned>(c), 1) + Hex(AmplitudeCode(magnitude, c), 8) + tail);
        if (ramp != 0)
            lines.push_back("AI" + Hex(static_cast<unsigned>(c), 1) + Hex(static_cast<std::uint32_t>(RampCode(ramp, c)), 8) + tail);
    }
    lines.push_back("MC" + Hex(static_cast<unsigned>(lowest), 1));
    lines.push_back("RS" + Hex(static_cast<unsigned>(set.samplePeriod), 4));
    lines.push_back("RI" + Hex(static_cast<unsigned>(set.rampIncrement) & 0xFFFFu, 4));
    lines.push_back("OC" + Hex(set.outputs, 3));
    for (int i = 1; i <= 6; ++i) {
        const InputSpec& input = set.inputs[static_cast<std::size_t>(i - 1)];
        lines.push_back("FI" + std::to_string(i) + std::to_string(input.function) + std::to_string(input.terminate));
        lines.push_back("IT" + std::to_string(i) + Hex(static_cast<unsigned>(input.delayMs), 2));
    }
    std::string ns = "NS";
    for (int n : set.next)
        ns += Hex(static_cast<unsigned>(n), 2);
    lines.push_back(ns);
    return lines;
}

// The whole script as the host writes it: "NT", "FS01", then the sets, each line ended by LF.
inline std::string ScriptText(const std::vector<SetSpec>& sets, int first = 1)
{
    std::string text = "NT\nFS" + Hex(static_cast<unsigned>(first), 2) + "\n";
    for (const SetSpec& set : sets)
        for (const std::string& line : SetLines(set))
            text += line + "\n";
    return text;
}

}  // namespace kov::sim::testing
