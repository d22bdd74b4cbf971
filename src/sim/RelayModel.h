#pragma once
// The protective relay that ktu-sim's sense inputs watch. Each element of the model measures what
// the KTU outputs (channel magnitudes in the relay's units, or the frequency, or a contact output)
// and closes one sense input when it operates. Time runs in KTU ticks of 100 microseconds, and an
// element's operate time comes out exact to the tick, so a host test can check trip times against
// the model.

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "sim/KtuTest.h"

namespace kov::sim {

// What the relay sees at one tick.
struct RelayQuantities {
    std::array<double, ChannelCount> magnitude{};  // RMS, in the relay's units (channel scale applied)
    std::array<double, ChannelCount> phase{};      // degrees, on the KTU's common reference
    double frequency = 0;                          // Hz; 0 while the KTU outputs nothing
    std::uint16_t outputs = 0;                     // bit i - 1: contact output i closed
};

struct RelayElement {
    enum class Kind { Over, Under, Iec, OverFrequency, UnderFrequency, Mho, Quad, Loopback };
    Kind kind = Kind::Over;
    int input = 0;                 // sense input 1 to 6 that the element's contact drives
    std::vector<int> channels;     // measured channels (1 to 12)
    bool allChannels = false;      // operate only when every channel is beyond the setting (else any one)
    double pickup = 0;             // relay units, or Hz for the frequency elements
    double dropout = 1;            // ratio of pickup at which a picked-up element resets
    double block = 0;              // under and frequency elements: not picked up while every channel is below this
    std::int64_t delayTicks = 0;   // definite time, or the loop-back's closing delay
    double tms = 1;                // iec: time multiplier
    double curveK = 0.14;          // iec: t = tms x k / ((I / Is)^alpha - 1)
    double curveAlpha = 0.02;
    std::string curve = "SI";
    int output = 0;                // loopback: contact output 1 to 10
    int voltageChannel = 0;        // mho, quad on one loop: Z = V / I of these two channels
    int currentChannel = 0;
    // mho, quad on the loops of three phases: channels of VA VB VC and IA IB IC; the phase-earth loops
    // measure V / (I + k0 3I0) with 3I0 = IA + IB + IC, the phase-phase loops (Vx - Vy) / (Ix - Iy).
    std::array<int, 3> voltageChannels{};
    std::array<int, 3> currentChannels{};
    unsigned loops = 0;            // bit 0..5: A-N, B-N, C-N, A-B, B-C, C-A measured (three-phase form)
    double k0Magnitude = 0;        // residual compensation of the phase-earth loops
    double k0Angle = 0;
    double reach = 0;              // mho: forward reach along the angle, ohms
    double offset = 0;             // mho: reverse reach behind the origin, ohms (0: through the origin)
    double angle = 75;             // mho: angle of the diameter; quad: line angle of the resistive sides
    double resistiveReach = 0;     // quad: R reach, measured parallel to the line angle, ohms
    double reactiveReach = 0;      // quad: X reach, ohms
    double minimumCurrent = 0;     // mho, quad: no operation below this loop current
    bool normallyClosed = false;   // the contact is closed while the element has not operated
};

class RelayModel {
public:
    static constexpr std::int64_t Never = std::numeric_limits<std::int64_t>::max();

    // The built-in model used without --relay, and its text.
    static RelayModel Default();
    static const char* const DefaultText;
    // Reads a model file's text; on failure returns false with a message naming the line.
    static bool Parse(std::string_view text, RelayModel& model, std::string& error);
    // The model file format, for --help and the documentation.
    static std::string FormatHelp();
    // This model as the text of a model file.
    std::string Describe() const;

    double ChannelScale(int channel) const { return scale_[static_cast<std::size_t>(channel - 1)]; }
    double NominalFrequency() const { return nominalFrequency_; }
    // Ticks from a contact's movement until the KTU's input sees it.
    int LatencyTicks() const { return latencyTicks_; }
    const std::vector<RelayElement>& Elements() const { return elements_; }

    // De-energises every element and opens their contacts; the next evaluation is tick `now`.
    void Reset(std::int64_t now);
    // The sense input contacts (bit i - 1: input i closed) at tick now > last commit, with the
    // quantities held since the last commit. Does not change the committed state, so the same tick
    // may be evaluated again (after a state change at that tick).
    std::uint8_t Evaluate(std::int64_t now, const RelayQuantities& quantities);
    // Keeps the last evaluation.
    void Commit();
    // The first tick after the last commit at which a contact may move with unchanged quantities.
    std::int64_t NextEvent() const;
    std::uint8_t Contacts() const { return contacts_; }

private:
    struct ElementState {
        bool picked = false;
        bool operated = false;
        std::int64_t pickupTick = 0;
        double progress = 0;        // iec: fraction of the operate time accumulated
        double rate = 0;            // iec: progress per tick at the last evaluation
        bool outputClosed = false;  // loopback
        std::int64_t changeTick = 0;
    };

    ElementState Step(const RelayElement& element, const ElementState& state, std::int64_t now,
                      std::int64_t elapsed, const RelayQuantities& q) const;
    void Add(RelayElement element) { elements_.push_back(std::move(element)); }

    std::array<double, ChannelCount> scale_{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    double nominalFrequency_ = 60;
    int latencyTicks_ = 11;
    std::vector<RelayElement> elements_;

    std::vector<ElementState> committed_;
    std::vector<ElementState> pending_;
    std::int64_t committedTick_ = -1;
    std::int64_t pendingTick_ = -1;
    std::uint8_t contacts_ = 0;
    std::uint8_t pendingContacts_ = 0;
};

}  // namespace kov::sim
