/*
 * Derives from a state's channels and frequencies how samples will be played: sample rate, samples
 * per cycle, sample period in clock periods and frequency ramp increment. Comtrade channels fix
 * the rate and period directly. Otherwise the samples per cycle are cut in steps of 10 until they
 * fit the per-second budget, and the ramp increment follows from the start and end periods over
 * the run time.
 */
#include "model/PlanSamples.h"

#include <algorithm>
#include <cmath>

#include "model/ScriptText.h"
#include "model/ValueRules.h"

namespace kov {

SamplePlan PlanSamples(const RTA_State& state) {
    SamplePlan plan;
    const double fi = state.InitialFrequency();
    const double ff = state.FinalFrequency();

    // Scanned from channel 12 down: the highest-numbered playback sets the rate.
    bool rateSet = false;
    for (int c = kChannelCount; c >= 1; --c) {
        const ChannelSetting* setting = state.Channel(c);
        if (!setting) continue;
        // Because the loop runs downward, LowestChannel ends as the lowest-numbered configured
        // channel.
        plan.LowestChannel = c;
        if (setting->Kind == ChannelKind::Comtrade) {
            // Every Comtrade channel must share one rate, truncated to an integer; a second,
            // different rate raises Err72.
            const std::int64_t rate = TruncToInt64(setting->SampleRate);
            if (!rateSet) {
                plan.SampleRate = rate;
                rateSet = true;
            } else if (rate != plan.SampleRate) {
                throw RTA_Exception(msg::Err72);
            }
        } else if (setting->Ramp != 0.0) {
            // Any ramping non-Comtrade channel sets the budget to 3100; otherwise the plan's own
            // value stands.
            plan.Budget = 3100;
        }
    }

    plan.Ticks = RunTimeTicks(state.MaxTime(), fi);

    if (plan.SampleRate != 0) {
        plan.SamplesPerCycle = TruncToInt64(static_cast<double>(plan.SampleRate) / fi);
        plan.RampIncrement = 0;
        // The + 0.5 rounds to the nearest whole number of clock periods.
        plan.SamplePeriod = TruncToInt64(1.0 / static_cast<double>(plan.SampleRate) / kClockPeriod + 0.5);
        return plan;
    }

    // The KTU plays at most Budget samples per second; a valid frequency (10..300 Hz) always
    // leaves N at 10 or more, and N never drops below 10 for any other value either.
    const double top = std::max(fi, ff);
    std::int64_t n = 100;
    while (n > 10 && static_cast<double>(n) * top > plan.Budget) n -= 10;
    plan.SamplesPerCycle = n;

    const double nd = static_cast<double>(n);
    const double endPeriod = 1.0 / (nd * ff);
    const double startPeriod = 1.0 / (nd * fi);
    // Pushes the value 0.49 away from zero before truncation toward zero, which rounds the
    // increment nearly to nearest in either ramp direction.
    const double correction = ff > fi ? -0.49 : 0.49;
    plan.RampIncrement = TruncToInt64((endPeriod * endPeriod - startPeriod * startPeriod) /
                                          (2.0 * static_cast<double>(plan.Ticks) / 10000.0) * 256.0 /
                                          kClockPeriod + correction);
    // A real frequency change that rounds to no increment raises Err71 instead of playing a fixed
    // frequency.
    if (ff != fi && plan.RampIncrement == 0) throw RTA_Exception(msg::Err71);

    plan.SamplePeriod = TruncToInt64(1.0 / (nd * fi) / kClockPeriod + 0.5);
    return plan;
}

}  // namespace kov
