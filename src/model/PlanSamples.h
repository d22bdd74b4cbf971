#pragma once
// The sample plan of one state: how many samples per cycle the KTU plays, its sample period and
// frequency ramp increment. The compiler writes it into the script; the result parser uses it again
// to work out the frequency a state ended at.

#include <cstdint>

#include "model/RTA_State.h"

namespace kov {

// The KTU's clock period, the time base of sample periods and ramp increments.
inline constexpr double kClockPeriod = 2.384e-7;
// Amplitude code of full scale (0x7FFF0000).
inline constexpr double kFullScaleCode = 2147418112.0;
// Full-scale RMS value per unit of scale factor (5 / sqrt(2)), as the KTU's firmware rounds it.
inline constexpr double kFullScaleRms = 3.535533907;

struct SamplePlan {
    int LowestChannel = 0;              // lowest channel with a setting, 0 when none
    std::int64_t SampleRate = 0;        // of the state's COMTRADE playbacks, 0 when none
    int Budget = 4000;                  // samples per second: 3100 with a magnitude ramp
    std::int64_t Ticks = 0;             // maximum state time
    std::int64_t SamplesPerCycle = 0;   // N
    std::int64_t RampIncrement = 0;     // RI, the full value (the script carries its low 16 bits)
    std::int64_t SamplePeriod = 0;      // RS, clock counts
};

// The plan of state. Raises RTA_Exception 20081 when two COMTRADE playbacks of the state have
// different sample rates, and 20080 when the frequency ramp is too slow for the KTU (its increment
// rounds to 0).
SamplePlan PlanSamples(const RTA_State& state);

}  // namespace kov
