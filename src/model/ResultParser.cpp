// RTA_Test::ParseResults: the KTU's result lines of one run become one RTA_Result per visited state.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "model/PlanSamples.h"
#include "model/RTA_Test.h"
#include "model/ResultLines.h"
#include "model/ScriptText.h"
#include "model/Text.h"
#include "model/ValueRules.h"

namespace kov {
namespace {

// An input that operated within 1.3 ms of the state's start was already operated when it began; the
// KTU's sense path adds 1.1 ms to every other operate time.
constexpr std::int64_t kSenseWindowTicks = 13;
constexpr std::int64_t kSenseDelayTicks = 11;

std::string OperateTimeText(double time) {
    char text[64];
    std::snprintf(text, sizeof text, "%8.3f", time);
    return CutTo(text, kResultTimeTextCapacity);
}

// The frequency the KTU's sample period had reached after seconds in the state. With a constant
// frequency this is the frequency the sample period really gives (60 Hz plays at about 60.009 Hz).
// Ticks far outside the state's time can put the period beyond what the ramp reaches; the state's
// final frequency is then the one that it ended at.
double ReachedFrequency(const RTA_State& state, const SamplePlan& plan, std::int64_t period, double seconds) {
    const double n = static_cast<double>(plan.SamplesPerCycle);
    const double b = static_cast<double>(plan.RampIncrement) / 256.0 * kClockPeriod;
    const double p = static_cast<double>(period) * kClockPeriod;
    const double radicand = p * p + 2.0 * b * seconds;
    if (!(radicand >= 0.0) || n <= 0.0) return state.FinalFrequency();
    const double denominator = b + std::sqrt(radicand);
    const double frequency = 1.0 / denominator / n;
    if (!(denominator > 0.0) || !std::isfinite(frequency)) return state.FinalFrequency();
    return frequency;
}

RTA_Result BuildResult(const RTA_Test& test, const RTA_State& state, const TransitionRecord& record,
                       const TransitionRecord* previous) {
    const std::int64_t begin = previous ? previous->EndTime : 0;
    const std::int64_t ticks = record.EndTime - begin;
    const double seconds = static_cast<double>(ticks) / 10000.0;
    const double fi = state.InitialFrequency();
    const double ff = state.FinalFrequency();
    const SamplePlan plan = PlanSamples(state);
    const double n = static_cast<double>(plan.SamplesPerCycle);
    const std::int64_t period = TruncToInt64(1.0 / fi / n / kClockPeriod + 0.5);

    RTA_Result r;
    r.Time = TicksToUnit(state.MaxTime().Unit, static_cast<double>(ticks), fi);
    r.FinalFrequency = ReachedFrequency(state, plan, period, seconds);

    for (int i = 1; i <= kChannelCount; ++i) {
        const ChannelSetting* setting = state.Channel(i);
        if (!setting || setting->Kind != ChannelKind::Phasor) continue;
        const ChannelConfig& config = test.Configuration().Channels[static_cast<std::size_t>(i - 1)];
        double value;
        if (fi == ff || plan.RampIncrement == 0) {
            value = setting->Ramp * seconds + setting->Magnitude;
        } else {
            // The magnitude steps once per ramp step of the sample period.
            const std::int64_t steps =
                TruncToInt64((1.0 / ff / n - static_cast<double>(period) * kClockPeriod) /
                             (static_cast<double>(plan.RampIncrement) / 256.0 * kClockPeriod));
            value = setting->Ramp / fi * static_cast<double>(steps) / n + setting->Magnitude;
        }
        const double limit = FullScaleRms(config.ScaleFactor);
        if (std::isnan(value)) value = setting->Magnitude;
        if (value > limit) value = limit;
        if (value < -limit) value = -limit;
        r.SetChannel(i, ResultChannel{1, value, CutTo(config.Unit, kResultUnitCapacity)});
    }

    for (int i = 1; i <= kInputCount; ++i) {
        const InputSetting* setting = state.Input(i);
        if (!setting) continue;
        ResultInput input;
        const std::int64_t operated = record.InputTimes[static_cast<std::size_t>(i - 1)];
        if (operated == -1) {
            input.Time = -1.0;
            input.TimeText = "NOOP";
        } else {
            const std::int64_t since = operated - begin;
            if (since < kSenseWindowTicks) {
                input.Time = 0.0;
                input.TimeText = "SENSE";
            } else {
                input.Time = TicksToUnit(setting->ResultUnit, static_cast<double>(since - kSenseDelayTicks), fi);
                input.TimeText = OperateTimeText(input.Time);
            }
        }
        input.Unit = CutTo(setting->ResultUnit, kResultUnitCapacity);
        input.FinalOpen = (record.InputMask & (1 << (i - 1))) == 0;
        r.SetInput(i, input);
    }

    r.PreviousState = static_cast<std::uint8_t>(previous ? previous->StateNumber : 0);
    r.NextState = static_cast<std::uint8_t>(record.NextStateNumber);
    return r;
}

}  // namespace

Status RTA_Test::ParseResults(const std::vector<std::string>& lines) {
    std::vector<TransitionRecord> records;
    if (const Status status = CutResultLines(lines, records); status != 0) return status;

    // Every result is built before any state is touched, so a state whose plan cannot be made
    // leaves all results as they were.
    std::vector<std::pair<int, RTA_Result>> results;
    results.reserve(records.size());
    try {
        for (std::size_t k = 0; k < records.size(); ++k) {
            const TransitionRecord& record = records[k];
            if (record.StateNumber <= 0 || record.StateNumber > StateCount()) continue;
            const TransitionRecord* previous = k > 0 ? &records[k - 1] : nullptr;
            results.emplace_back(record.StateNumber, BuildResult(*this, *State(record.StateNumber), record, previous));
        }
    } catch (const RTA_Exception& error) {
        return error.Id();
    }
    // A state visited several times ends with the result of its last visit.
    for (const auto& [number, result] : results) State(number)->SetResult(result);
    return 0;
}

std::vector<int> RTA_Test::VisitOrder() const {
    std::vector<int> order;
    std::vector<bool> listed(static_cast<std::size_t>(StateCount()) + 1, false);
    auto follow = [&](int n) {
        while (n >= 1 && n <= StateCount() && !listed[static_cast<std::size_t>(n)] && State(n)->Result()) {
            listed[static_cast<std::size_t>(n)] = true;
            order.push_back(n);
            n = State(n)->Result()->NextState;
        }
    };
    for (int n = 1; n <= StateCount(); ++n)
        if (State(n)->Result() && State(n)->Result()->PreviousState == 0) follow(n);
    for (int n = 1; n <= StateCount(); ++n) follow(n);
    return order;
}

}  // namespace kov
