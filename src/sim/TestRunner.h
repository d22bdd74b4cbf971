#pragma once
// Executes a loaded test on a virtual clock of KTU ticks (100 microseconds), the way the KTU runs
// it: each set drives its channels (with their magnitude ramps), its frequency ramp and its contact
// outputs; the sense inputs follow the relay model with the KTU's input latency and each input's
// debounce; inputs report their operation once per visit of a set, may end the set, and inputs 1
// to 3 choose the next set. Test time 0 is the "ET" command.
//
// Lines produced (without line ends): "S" hh "I" d "T" hhhhhhhh when an input operates,
// "C" hh "S" hh "T" hhhhhhhh "I" hh when a set is left (to set 00 when the test ends), "TC" at the
// end, and on request the 15-character status line "T" hhhhhhhh "S" hh "I" hh; when asked to, also
// the status line at every tick at which the sense inputs change.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sim/KtuTest.h"
#include "sim/RelayModel.h"

namespace kov::sim {

class TestRunner {
public:
    // The test and the model must outlive the run; the test must not change while it runs.
    TestRunner(const KtuTest& test, RelayModel& model);

    // Starts at tick 0 in the first set (the test must have passed the checks of "ET").
    void Start();
    // Runs every tick up to and including `tick`.
    void AdvanceTo(std::int64_t tick);
    // Stops the test at once (the KTU then answers "TA").
    void Abort();

    bool Running() const { return running_; }
    std::int64_t Now() const { return now_; }
    int CurrentSet() const { return set_ ? set_->number : 0; }
    // Bit i - 1 set when sense input i is (after debounce) closed.
    std::uint8_t InputMask() const;
    std::uint16_t Outputs() const { return outputs_; }
    // What the relay sees at the last processed tick.
    const RelayQuantities& Quantities() const { return lastQuantities_; }

    std::vector<std::string> TakeLines();
    std::string StatusLine() const;

    // Sends the status line at every tick at which the (debounced) inputs change, so a host that
    // watches them (the front panel's indicators) sees the relay move at once.
    void SetReportInputChanges(bool report) { reportInputChanges_ = report; }

    // Live changes of the running set, effective from the next tick.
    void SetChannel(int channel, std::uint32_t amplitude, int phase, int samplesPerCycle);
    void SetSamplePeriod(std::uint16_t period);
    void SetOutputs(std::uint16_t outputs);

private:
    struct InputTrack {
        std::deque<std::pair<std::int64_t, bool>> contact;  // contact movements: tick, closed
        bool debounced = false;
        bool operated = false;  // reported in this visit of the set
    };
    struct ChannelState {
        double base = 0;          // amplitude code at the start of the segment
        double rampPerCycle = 0;  // amplitude code per cycle
        double phase = 0;         // degrees
        bool playback = false;
    };

    void Enter(int setNumber, std::int64_t tick);
    void Rebase(std::int64_t tick);
    void ProcessTick(std::int64_t tick);
    void LeaveSet(std::int64_t tick);
    RelayQuantities Measure(std::int64_t tick) const;
    double PeriodAt(double seconds) const;
    double PlaybackRms(const ChannelProgram& program, double seconds, double scale) const;
    void UpdateInputs(std::int64_t tick, std::uint8_t contacts);
    bool SeenClosed(const InputTrack& track, std::int64_t tick, std::int64_t* since) const;
    bool Continuous() const;
    std::int64_t NextEvent() const;
    void Emit(std::string line) { lines_.push_back(std::move(line)); }

    const KtuTest& test_;
    RelayModel& model_;
    bool running_ = false;
    std::int64_t now_ = -1;        // last processed tick
    const KtuSet* set_ = nullptr;
    std::int64_t setStart_ = 0;
    std::int64_t segmentStart_ = 0;
    double period0_ = 0;           // sample period at the segment start, seconds
    double periodSlope_ = 0;       // change of the sample period per sample, seconds
    int samplesPerCycle_ = 1;
    std::uint16_t outputs_ = 0;
    std::uint8_t reportedInputs_ = 0;  // input mask last sent in a status line
    bool reportInputChanges_ = false;
    bool dirty_ = false;
    std::array<ChannelState, ChannelCount> channels_{};
    std::array<InputTrack, InputCount> inputs_{};
    RelayQuantities lastQuantities_;
    std::vector<std::string> lines_;
};

}  // namespace kov::sim
