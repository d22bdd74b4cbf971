/*
 * Runs a loaded KtuTest through time against a RelayModel and collects the lines the KTU would
 * send. Start enters the first set and processes tick 0. AdvanceTo then jumps from event to event
 * using NextEvent, and ProcessTick measures the channels, evaluates the model, feeds the contact
 * history into the debounced inputs, and leaves the set when its time runs out or an input ends
 * it. SetChannel, SetSamplePeriod and SetOutputs change the running set between ticks, first
 * rebasing the ramp so that elapsed time keeps its old parameters. Lines collect until TakeLines
 * hands them over.
 */
#include "sim/TestRunner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "sim/OutputPath.h"

namespace kov::sim {

namespace {

// This marks the contact state that comes before the test. It is a quarter of the minimum so that
// adding or subtracting latencies and debounces cannot overflow.
constexpr std::int64_t LongAgo = std::numeric_limits<std::int64_t>::min() / 4;

std::string Format(const char* format, unsigned a, unsigned b, unsigned c, unsigned d = 0)
{
    // Any output longer than 63 characters is truncated by snprintf.
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

}  // namespace

TestRunner::TestRunner(const KtuTest& test, RelayModel& model) : test_(test), model_(model) {}

void TestRunner::Start()
{
    running_ = true;
    // now_ is set to -1 so that the first ProcessTick(0) is after it.
    now_ = -1;
    lines_.clear();
    model_.Reset(0);
    const std::uint8_t contacts = model_.Contacts();
    for (int i = 0; i < InputCount; ++i) {
        const bool closed = (contacts >> i) & 1u;
        inputs_[static_cast<std::size_t>(i)] = InputTrack{};
        // Each input's history starts with the model's reset contacts at LongAgo, and its
        // debounced state is set to match. reportedInputs_ takes that state too, so the start
        // itself is never reported as a change.
        inputs_[static_cast<std::size_t>(i)].contact.push_back({LongAgo, closed});
        inputs_[static_cast<std::size_t>(i)].debounced = closed;
    }
    reportedInputs_ = InputMask();
    Enter(test_.firstSet, 0);
    ProcessTick(0);
}

void TestRunner::Abort()
{
    running_ = false;
    outputs_ = 0;
}

std::vector<std::string> TestRunner::TakeLines()
{
    std::vector<std::string> lines;
    lines.swap(lines_);
    return lines;
}

std::uint8_t TestRunner::InputMask() const
{
    std::uint8_t mask = 0;
    for (int i = 0; i < InputCount; ++i)
        if (inputs_[static_cast<std::size_t>(i)].debounced)
            mask |= static_cast<std::uint8_t>(1u << i);
    return mask;
}

std::string TestRunner::StatusLine() const
{
    // now_ is clamped because it is -1 before the first tick.
    return Format("T%08XS%02XI%02X", static_cast<unsigned>(std::max<std::int64_t>(now_, 0)),
                  static_cast<unsigned>(CurrentSet()), InputMask());
}

void TestRunner::Enter(int setNumber, std::int64_t tick)
{
    set_ = test_.Find(setNumber);
    setStart_ = tick;
    segmentStart_ = tick;
    outputs_ = set_->outputs;
    // rampIncrement has 8 fractional bits. A value of 128 adds half a clock period to the sample
    // period for every sample.
    period0_ = set_->samplePeriod * ClockPeriodSeconds;
    periodSlope_ = set_->rampIncrement / 256.0 * ClockPeriodSeconds;
    // The master channel's samples per cycle time the set; without one, the first channel that has them.
    samplesPerCycle_ = 0;
    if (set_->masterChannel >= 1)
        samplesPerCycle_ = set_->channels[static_cast<std::size_t>(set_->masterChannel - 1)].samplesPerCycle;
    for (const ChannelProgram& program : set_->channels)
        if (samplesPerCycle_ <= 0 && program.present && program.amplitude != 0)
            samplesPerCycle_ = program.samplesPerCycle;
    if (samplesPerCycle_ <= 0)
        samplesPerCycle_ = 1;
    // The phase is given in tenths of a degree, so 900 becomes 90 degrees. The ramp is in 1/256 of
    // a code per cycle.
    for (int c = 0; c < ChannelCount; ++c) {
        const ChannelProgram& program = set_->channels[static_cast<std::size_t>(c)];
        ChannelState& state = channels_[static_cast<std::size_t>(c)];
        state.playback = program.playback();
        state.base = program.present ? static_cast<double>(program.amplitude) : 0.0;
        state.rampPerCycle = program.present ? program.ramp / 256.0 : 0.0;
        state.phase = program.phase / 10.0;
    }
    // This clearing lets each input report its first operation once per set.
    for (InputTrack& track : inputs_)
        track.operated = false;
}

double TestRunner::PeriodAt(double seconds) const
{
    if (periodSlope_ == 0)
        return period0_;
    // The period changes by periodSlope_ each sample, so dp/dt = slope / p and p² grows linearly.
    const double squared = period0_ * period0_ + 2 * periodSlope_ * seconds;
    const double shortest = period0_ / 16;
    return squared > shortest * shortest ? std::sqrt(squared) : shortest;
}

void TestRunner::Rebase(std::int64_t tick)
{
    const double seconds = static_cast<double>(tick - segmentStart_) / TicksPerSecond;
    const double period = PeriodAt(seconds);
    // With a sloped period, the samples played are (p - p0) / slope, divided by samples per cycle.
    // Otherwise the cycles are elapsed time over the cycle length.
    const double cycles = periodSlope_ != 0 ? (period - period0_) / (samplesPerCycle_ * periodSlope_)
                                            : seconds / (samplesPerCycle_ * period0_);
    for (ChannelState& state : channels_)
        state.base += state.rampPerCycle * cycles;
    // The current period and tick become the new segment origin, so later changes start from the
    // values reached here.
    period0_ = period;
    segmentStart_ = tick;
}

void TestRunner::SetChannel(int channel, std::uint32_t amplitude, int phase, int samplesPerCycle)
{
    if (!running_ || channel < 1 || channel > ChannelCount)
        return;
    Rebase(now_);
    ChannelState& state = channels_[static_cast<std::size_t>(channel - 1)];
    // A direct amplitude stops both ramping and playback on this channel. A new samples-per-cycle
    // value applies only on the master channel.
    state.base = amplitude;
    state.rampPerCycle = 0;
    state.phase = phase / 10.0;
    state.playback = false;
    if (channel == set_->masterChannel && samplesPerCycle > 0)
        samplesPerCycle_ = samplesPerCycle;
    // dirty_ makes NextEvent process the very next tick, so the change is measured.
    dirty_ = true;
}

void TestRunner::SetSamplePeriod(std::uint16_t period)
{
    if (!running_ || period == 0)
        return;
    Rebase(now_);
    // Any period ramp is dropped, and the period stays fixed from here on.
    period0_ = period * ClockPeriodSeconds;
    periodSlope_ = 0;
    dirty_ = true;
}

void TestRunner::SetOutputs(std::uint16_t outputs)
{
    if (!running_)
        return;
    outputs_ = outputs;
    dirty_ = true;
}

double TestRunner::PlaybackRms(const ChannelProgram& program, double seconds, double scale) const
{
    const double samplePeriod = set_->samplePeriod * ClockPeriodSeconds;
    if (!(samplePeriod > 0))
        return 0;
    const auto index = static_cast<std::int64_t>(std::floor(seconds / samplePeriod + 1e-9));
    // For example, a sample period of 1/3840 s at 60 Hz gives a window of 64.
    const auto window = std::max<std::int64_t>(1, std::llround(1.0 / (model_.NominalFrequency() * samplePeriod)));
    const auto count = static_cast<std::int64_t>(program.samples.size());
    double sum = 0;
    // Samples past the end add nothing, but the sum is still divided by the full window. So the
    // RMS falls to 0 during the cycle after playback ends.
    for (std::int64_t k = std::max<std::int64_t>(0, index - window + 1); k <= index && k < count; ++k) {
        // The codes are negated on the way in: a positive value is a negative code.
        const double value = -program.samples[static_cast<std::size_t>(k)] / 32767.0 * FullScalePeak * scale;
        sum += value * value;
    }
    return std::sqrt(sum / static_cast<double>(window));
}

RelayQuantities TestRunner::Measure(std::int64_t tick) const
{
    RelayQuantities q;
    q.outputs = outputs_;
    const double seconds = static_cast<double>(tick - segmentStart_) / TicksPerSecond;
    const double period = PeriodAt(seconds);
    // For example, 64 samples per cycle at a period of 1/3840 s gives 60 Hz.
    const double frequency = period > 0 ? 1.0 / (samplesPerCycle_ * period) : 0;
    const double cycles = periodSlope_ != 0 ? (period - period0_) / (samplesPerCycle_ * periodSlope_)
                                            : (period0_ > 0 ? seconds / (samplesPerCycle_ * period0_) : 0);
    const double gain = OutputGain(frequency);
    bool any = false;
    const double setSeconds = static_cast<double>(tick - setStart_) / TicksPerSecond;
    for (int c = 0; c < ChannelCount; ++c) {
        const ChannelState& state = channels_[static_cast<std::size_t>(c)];
        const double scale = model_.ChannelScale(c + 1);
        double magnitude;
        if (state.playback) {
            // Playback is timed from the set's start, not from the last rebase.
            magnitude = PlaybackRms(set_->channels[static_cast<std::size_t>(c)], setSeconds, scale);
        } else {
            // The ramped code is clamped at full scale before it is converted to RMS.
            const double code = std::min(std::fabs(state.base + state.rampPerCycle * cycles), FullScaleCode);
            magnitude = code / FullScaleCode * FullScaleRms * gain * scale;
        }
        q.magnitude[static_cast<std::size_t>(c)] = magnitude;
        q.phase[static_cast<std::size_t>(c)] = state.phase;
        any = any || magnitude > 0;
    }
    // The frequency is reported as 0 when every channel is silent.
    q.frequency = any ? frequency : 0;
    return q;
}

bool TestRunner::SeenClosed(const InputTrack& track, std::int64_t tick, std::int64_t* since) const
{
    // The KTU sees a contact movement `latency` ticks after it happens.
    const std::int64_t at = tick - model_.LatencyTicks();
    // The loop walks back to the last movement at or before tick - latency. When none is that old,
    // the first entry is the state that has been seen since LongAgo.
    auto it = track.contact.rbegin();
    while (it != track.contact.rend() && it->first > at)
        ++it;
    if (it == track.contact.rend()) {
        if (since) *since = LongAgo;
        return track.contact.front().second;
    }
    // since is the tick when the KTU saw the change. With latency 11 and a close at 100, the input
    // reads closed from tick 111.
    if (since) *since = it->first == LongAgo ? LongAgo : it->first + model_.LatencyTicks();
    return it->second;
}

void TestRunner::UpdateInputs(std::int64_t tick, std::uint8_t contacts)
{
    for (int i = 0; i < InputCount; ++i) {
        InputTrack& track = inputs_[static_cast<std::size_t>(i)];
        const bool closed = (contacts >> i) & 1u;
        // A second evaluation of the same tick (after a state change) replaces the first.
        if (track.contact.size() > 1 && track.contact.back().first == tick)
            track.contact.pop_back();
        if (track.contact.back().second != closed)
            track.contact.push_back({tick, closed});
        // Forget movements the input has long seen.
        while (track.contact.size() > 2 && track.contact[1].first <= tick - model_.LatencyTicks())
            track.contact.pop_front();

        std::int64_t since = 0;
        const bool seen = SeenClosed(track, tick, &since);
        if (seen != track.debounced) {
            // debounceMs times 10 gives ticks of 100 µs, so 5 ms is 50 ticks. Before any set is
            // entered there is no debounce.
            const std::int64_t debounce = set_ ? set_->inputs[static_cast<std::size_t>(i)].debounceMs * 10LL : 0;
            // The debounced state follows the seen state only after it has held for the debounce
            // time. A state seen since LongAgo passes at once.
            if (since == LongAgo || tick - since >= debounce)
                track.debounced = seen;
        }
    }
}

bool TestRunner::Continuous() const
{
    // The quantities change every tick while a change is pending, while the period or any
    // amplitude ramps, or while playback is within one nominal cycle of its last sample.
    if (dirty_ || periodSlope_ != 0)
        return true;
    for (int c = 0; c < ChannelCount; ++c) {
        const ChannelState& state = channels_[static_cast<std::size_t>(c)];
        if (state.rampPerCycle != 0)
            return true;
        if (state.playback) {
            const double samplePeriod = set_->samplePeriod * ClockPeriodSeconds;
            const double window = 1.0 / model_.NominalFrequency();
            const double end = set_->channels[static_cast<std::size_t>(c)].samples.size() * samplePeriod + window;
            if (static_cast<double>(now_ - setStart_) / TicksPerSecond <= end)
                return true;
        }
    }
    return false;
}

std::int64_t TestRunner::NextEvent() const
{
    if (Continuous())
        return now_ + 1;
    // The earliest tick at which anything may change is the set's end (at least one tick in), the
    // model's next contact move, a contact movement becoming visible, or a debounce expiring.
    std::int64_t next = setStart_ + std::max<std::int64_t>(set_->maxTicks, 1);
    next = std::min(next, model_.NextEvent());
    for (int i = 0; i < InputCount; ++i) {
        const InputTrack& track = inputs_[static_cast<std::size_t>(i)];
        for (const auto& [tick, closed] : track.contact)
            if (tick != LongAgo && tick + model_.LatencyTicks() > now_)
                next = std::min(next, tick + model_.LatencyTicks());
        std::int64_t since = 0;
        if (SeenClosed(track, now_, &since) != track.debounced && since != LongAgo)
            next = std::min<std::int64_t>(next, since + set_->inputs[static_cast<std::size_t>(i)].debounceMs * 10LL);
    }
    // The result is always at least one tick ahead, so AdvanceTo always makes progress.
    return std::max(next, now_ + 1);
}

void TestRunner::AdvanceTo(std::int64_t tick)
{
    while (running_ && now_ < tick)
        ProcessTick(std::min(NextEvent(), tick));
}

void TestRunner::ProcessTick(std::int64_t tick)
{
    // At most two passes: a set that ends at this tick, then the set it leads to (which cannot
    // end at the tick it starts).
    for (int pass = 0; pass < 3 && running_; ++pass) {
        // A set whose time is up hands over at this same tick. The next pass re-measures in the
        // new set, and Evaluate replaces the earlier uncommitted evaluation.
        if (tick - setStart_ >= std::max<std::int64_t>(set_->maxTicks, 1)) {
            LeaveSet(tick);
            continue;
        }
        lastQuantities_ = Measure(tick);
        UpdateInputs(tick, model_.Evaluate(tick, lastQuantities_));
        bool terminate = false;
        for (int i = 0; i < InputCount; ++i) {
            InputTrack& track = inputs_[static_cast<std::size_t>(i)];
            const InputProgram& program = set_->inputs[static_cast<std::size_t>(i)];
            if (program.function == 0)
                continue;
            // Function 1 operates on a closed input and function 2 on an open one. The operation
            // is reported once per set, with the set, input and tick.
            const bool operatedNow = program.function == 1 ? track.debounced : !track.debounced;
            if (operatedNow && !track.operated) {
                track.operated = true;
                Emit(Format("S%02XI%uT%08X", static_cast<unsigned>(set_->number), static_cast<unsigned>(i + 1),
                            static_cast<unsigned>(tick)));
            }
            // The terminate condition is level-checked on every pass, not only when an input
            // changes.
            if ((program.terminate == 2 && track.debounced) || (program.terminate == 1 && !track.debounced))
                terminate = true;
        }
        // A set cannot be ended by its inputs at its own starting tick, so chained sets cannot
        // cascade within one tick.
        if (terminate && tick > setStart_) {
            LeaveSet(tick);
            continue;
        }
        break;
    }
    // A change of the inputs goes out at once as a status line (the host lights its indicators from
    // it); a test that has just ended reports nothing more after "TC".
    if (reportInputChanges_ && running_ && InputMask() != reportedInputs_) {
        reportedInputs_ = InputMask();
        Emit(Format("T%08XS%02XI%02X", static_cast<unsigned>(tick), static_cast<unsigned>(CurrentSet()),
                    reportedInputs_));
    }
    // The commit happens once, after the passes, so only the evaluation in the final set is kept.
    model_.Commit();
    now_ = tick;
    dirty_ = false;
}

void TestRunner::LeaveSet(std::int64_t tick)
{
    const std::uint8_t mask = InputMask();
    // Only inputs 1 to 3 choose the next set. With inputs 1 and 3 closed, the pattern is 0b101, so
    // next[5] is used.
    const int pattern = mask & 0x07;
    const int next = set_->next[static_cast<std::size_t>(pattern)];
    Emit(Format("C%02XS%02XT%08XI%02X", static_cast<unsigned>(set_->number), static_cast<unsigned>(next),
                static_cast<unsigned>(tick), mask));
    // A next set of 0, or one not in the test, ends the run with "TC" and opens all outputs.
    if (next == 0 || !test_.Find(next)) {
        Emit("TC");
        running_ = false;
        outputs_ = 0;
        return;
    }
    Enter(next, tick);
}

}  // namespace kov::sim
