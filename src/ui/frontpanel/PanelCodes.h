#pragma once
// What the front panel tells the KTU, without a window: the channel and output fields shared by its
// fixed one-state script and its live commands, the frequency limits and sample timing of a start,
// and the script itself. Everything is computed from the panel's test (its one state mirrors the
// panel's fields).

#include <string>

namespace kov {

class RTA_Test;

namespace panel {

// The KTU's clock period in seconds, the unit of its sample period register.
inline constexpr double kClockSeconds = 2.384e-7;
// The limits of the frequency field while no test runs.
inline constexpr double kLowestFrequency = 10.0;
inline constexpr double kHighestFrequency = 300.0;
// Samples per cycle while the panel is stopped (the first start sets them).
inline constexpr int kInitialSamplesPerCycle = 40;
// The KTU's analog outputs reach 3.53 times a channel's scale factor.
inline constexpr double kMagnitudeLimitFactor = 3.53;

// The 15 characters of channel i (1..12) in "AS" and "AN01": channel digit, amplitude code (8 hex),
// phase code (4 hex), samples per cycle (2 hex). A channel without a setting in state 1 is its digit
// and "00000000000004". Amplitude and phase are corrected for the output path at the state's
// initial frequency.
std::string ChannelCode(const RTA_Test& test, int channel, int samplesPerCycle);

// The contact outputs of state 1 as three hex digits, bit n - 1 set when output n is closed.
std::string OutputCode(const RTA_Test& test);

// The frequency range and sample timing of a run at frequency f.
struct FrequencyLimits {
    double lower = kLowestFrequency;
    double upper = kHighestFrequency;
    int samplesPerCycle = kInitialSamplesPerCycle;
    int sampleTicks = 0;  // sample period in clock counts
};
// Starting at f: the field may move between half and one and a half times f (within 10 and 300 Hz),
// and the samples per cycle are as many as the KTU can play at the upper limit.
FrequencyLimits StartingLimits(double f);
// Stopped: 10 to 300 Hz; samplesPerCycle is left to the caller.
FrequencyLimits StoppedLimits();

// trunc(1 / (f × samplesPerCycle) / clock + 0.5): the sample period of frequency f.
int SamplePeriodTicks(double f, int samplesPerCycle);

// The live commands, each ended by CR LF.
std::string ChannelCommand(const RTA_Test& test, int channel, int samplesPerCycle);  // "AN01"
std::string FrequencyCommand(double f, int samplesPerCycle);                          // "NR01"
std::string OutputCommand(const RTA_Test& test);                                      // "NO01"
// Opens every contact output; sent before the test is stopped.
inline constexpr const char* kOpenAllOutputs = "NO01000\r\n";

// The fixed one-state script of a start (lines ended by LF): one set that outputs state 1 with every
// sense input doing nothing, for 200000 s, and leads back to itself whatever the inputs.
std::string PanelScriptText(const RTA_Test& test, int samplesPerCycle, int sampleTicks);

}  // namespace panel
}  // namespace kov
