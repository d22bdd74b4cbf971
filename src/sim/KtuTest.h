#pragma once
// The test held in the KTU's memory: the sets of a primitive script in the instrument's own units.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace kov::sim {

inline constexpr int ChannelCount = 12;
inline constexpr int InputCount = 6;
inline constexpr int OutputCount = 10;
inline constexpr int NextStateCount = 8;

// Instrument constants: the clock that times the samples, full-scale amplitude code and its RMS
// value in KTU output units (5 units peak), and the length of a tick.
inline constexpr double ClockPeriodSeconds = 2.384e-7;
inline constexpr double FullScaleCode = 2147418112.0;  // 0x7FFF0000
inline constexpr double FullScaleRms = 3.535533907;
inline constexpr double FullScalePeak = 5.0;
inline constexpr int TicksPerSecond = 10000;

struct ChannelProgram {
    bool present = false;            // an "AS" line or sample blocks were given
    std::uint32_t amplitude = 0;     // RMS amplitude code, full scale 0x7FFF0000
    int phase = 0;                   // tenths of a degree
    int samplesPerCycle = 0;
    std::int32_t ramp = 0;           // amplitude code change per cycle, in 1/256
    std::vector<std::int16_t> samples;  // recorded waveform, one code per sample period
    bool playback() const { return !samples.empty(); }
};

struct InputProgram {
    int function = 0;    // 0 not watched, 1 operates on closing, 2 operates on opening
    int terminate = 0;   // 0 the state goes on, 1 the state ends when the input is open, 2 when closed
    int debounceMs = 0;  // the contact must stay in its new position this long
};

struct KtuSet {
    int number = 0;
    std::uint32_t maxTicks = 0;
    std::array<ChannelProgram, ChannelCount> channels;
    int masterChannel = 0;           // "MC": the channel whose samples per cycle time the set
    std::uint16_t samplePeriod = 0;  // clock counts per sample
    std::int16_t rampIncrement = 0;  // change of the sample period per sample, in 1/256 clock counts
    std::uint16_t outputs = 0;       // bit i - 1: output i closed
    std::array<InputProgram, InputCount> inputs;
    std::array<std::uint8_t, NextStateCount> next{};
    bool hasChannelData = false;
    int lastChannel = 0;             // for the channel order check while the set is loaded
};

struct KtuTest {
    std::map<int, KtuSet> sets;      // by set number
    int firstSet = 0;
    bool executed = false;           // an "ET" ran it: new sets need "NT" first
    bool overflowed = false;         // the memory ran out while it was loaded
    std::size_t memoryUsed = 0;

    void Clear() { *this = KtuTest{}; }
    const KtuSet* Find(int number) const
    {
        auto it = sets.find(number);
        return it == sets.end() ? nullptr : &it->second;
    }
};

}  // namespace kov::sim
