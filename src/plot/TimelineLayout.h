#pragma once
// The sequence timeline of a whole test: the states side by side along time, each as wide as its
// maximum time (long states compressed to a capped width), the magnitude of every labelled channel
// with ramps as slopes, the frequency, the contact outputs as bars, the next-state arrows by input
// pattern and, once states hold results, the path the run took with each sense input's operation.
// x is in pixels from the left end of the first state; y values are fractions 0..1 of a track's
// height (0 at its base line).

#include <string>
#include <vector>

#include "model/Expectation.h"
#include "model/RTA_Test.h"
#include "plot/PlotScale.h"

namespace kov::plot {

struct TimelineOptions {
    double PixelsPerSecond = 100.0;
    double MinStateWidth = 24.0;          // a very short state still has room for its number
    double CompressAboveSeconds = 5.0;    // longer states are drawn compressed ...
    double CompressedWidth = 150.0;       // ... this wide
};

struct TimelineState {
    int Number = 0;
    std::string Name;
    double Seconds = 0.0;  // maximum time
    double X0 = 0.0;
    double X1 = 0.0;
    bool Compressed = false;
    // x of a time since the state began (clamped to the state's span).
    double XAt(double seconds) const;
    // Times since the state began for a time axis: a nice step (1, 2, 2.5, 5 x 10^n s) that puts
    // ticks at least minSpacing pixels apart, from 0 up to the state's maximum time.
    std::vector<double> TimeTicks(double minSpacing = 40.0) const;
};

struct MagnitudeSegment {
    int State = 0;
    double X0 = 0.0, X1 = 0.0;
    double Start = 0.0, End = 0.0;  // magnitude in the channel's unit at the state's start and end
    double Y0 = 0.0, Y1 = 0.0;      // the same on the track's scale
    bool Ramping = false;
    bool Comtrade = false;          // a recorded channel: drawn as a band, no magnitude
};

struct ChannelTrack {
    int Channel = 0;
    std::string Label;
    std::string Unit;
    Quantity Kind = Quantity::Current;
    PhaseClass Phase = PhaseClass::Other;
    double FullScale = 1.0;  // in Unit, at the top; one for all tracks of the quantity in the unit
    std::vector<MagnitudeSegment> Segments;  // states without a setting for the channel are gaps
};

struct FrequencySegment {
    int State = 0;
    double X0 = 0.0, X1 = 0.0;
    double Start = 0.0, End = 0.0;  // Hz
    double Y0 = 0.0, Y1 = 0.0;
};

struct FrequencyTrack {
    double Low = 0.0, High = 0.0;  // Hz at the track's base and top
    std::vector<FrequencySegment> Segments;
};

// A contact output closed over consecutive states.
struct OutputBar {
    int Output = 0;  // 1..10
    int FirstState = 0, LastState = 0;
    double X0 = 0.0, X1 = 0.0;
};

// Where a state goes on: the input patterns (rows 1..8 of the next-state table; row k reads inputs
// 3, 2, 1 as the bits of k - 1, "C" for closed) that lead to one following state.
struct NextStateArrow {
    int From = 0, To = 0;
    std::vector<int> Rows;
    std::string Patterns;  // "OOO" or "OOC COC"
    double X0 = 0.0;       // end of the state left
    double X1 = 0.0;       // start of the state entered
    bool Backward() const { return To <= From; }
};

struct InputOperation {
    int Input = 0;  // 1..6
    std::string Label;
    double Time = 0.0;     // as the result holds it, in Unit
    std::string Unit;
    double Seconds = 0.0;
    double X = 0.0;
    bool AtStart = false;  // had operated when the state began
    VerdictKind Verdict = VerdictKind::NotAssessed;  // against the state's expected operation
};

// An assessed input of an executed state whose verdict is not shown by an operation: it failed
// without operating, or passed by not operating.
struct InputVerdictMark {
    int Input = 0;
    std::string Label;
    VerdictKind Verdict = VerdictKind::NotAssessed;
};

struct PathStep {
    int State = 0;
    double Seconds = 0.0;  // the time the run spent in the state
    double X0 = 0.0, X1 = 0.0;
    bool Overran = false;  // longer than the state's maximum time: X1 held at the state's end
    std::vector<InputOperation> Operations;
    std::vector<InputVerdictMark> Verdicts;  // assessed inputs that did not operate
    int NextState = 0;     // 0 where the run ended
};

struct TimelineLayout {
    std::vector<TimelineState> States;  // state n is States[n - 1]
    double Width = 0.0;
    std::vector<ChannelTrack> Channels;  // labelled channels, by number
    FrequencyTrack Frequency;
    std::vector<std::string> OutputLabels;  // outputs 1..10
    std::vector<OutputBar> OutputBars;
    std::vector<NextStateArrow> Arrows;
    std::vector<PathStep> Path;   // the executed path in run order; empty without results
    bool PathLoops = false;       // the results lead back to a state already on the path
    // The state under x (1..count), 0 outside every state.
    int StateAt(double x) const;
};

// The pattern of next-state row k (1..8): "OOO" .. "CCC".
std::string NextStatePattern(int row);

TimelineLayout LayoutTimeline(const RTA_Test& test, const TimelineOptions& options = {});

}  // namespace kov::plot
