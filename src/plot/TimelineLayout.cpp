/*
 * Lays a test's states left to right on one pixel axis, then derives tracks from them: channel
 * magnitudes, frequency, contact-output bars, next-state arrows and the path actually executed.
 * The states are laid out first because every later section reads their X0 and X1 from
 * layout.States[n - 1]. TimelineState::XAt places a time inside a state, and StateAt finds the
 * state under a pixel x. Tracks of one quantity and unit share one full scale so their heights
 * compare.
 */
#include "plot/TimelineLayout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "model/ValueRules.h"

namespace kov::plot {
namespace {

// Turns NaN or infinity into 0, so a bad setting cannot spread into the geometry.
double Finite(double value) { return std::isfinite(value) ? value : 0.0; }

bool SameUnit(const std::string& a, const std::string& b) {
    // Spaces are dropped and letters upper-cased, so "kV" and "KV" match.
    auto upper = [](const std::string& text) {
        std::string out;
        for (char c : text)
            if (c != ' ') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return out;
    };
    return upper(a) == upper(b);
}

// Clamped to 0..1. An empty or reversed range gives 0.
double Fraction(double value, double low, double high) {
    return high > low ? std::clamp((value - low) / (high - low), 0.0, 1.0) : 0.0;
}

}  // namespace

double TimelineState::XAt(double seconds) const {
    // A zero-length state maps every time to its left edge. Times beyond the state are clamped to
    // its ends.
    if (!(Seconds > 0.0)) return X0;
    return X0 + (X1 - X0) * std::clamp(seconds / Seconds, 0.0, 1.0);
}

std::vector<double> TimelineState::TimeTicks(double minSpacing) const {
    std::vector<double> ticks{0.0};
    if (!(Seconds > 0.0) || !(minSpacing > 0.0) || X1 <= X0) return ticks;
    // Picks a step that keeps ticks at least minSpacing pixels apart. With 2 s over 400 px and a
    // spacing of 50, 0.25 s stays 0.25, giving ticks 0, 0.25, ..., 2.
    const double step = NiceCeiling(minSpacing * Seconds / (X1 - X0));
    for (int k = 1; k * step <= Seconds * (1.0 + 1e-12); ++k) ticks.push_back(k * step);
    return ticks;
}

int TimelineLayout::StateAt(double x) const {
    // States are contiguous and sorted by x, so the first state whose X1 exceeds x is the
    // candidate.
    const auto it = std::upper_bound(States.begin(), States.end(), x,
                                     [](double value, const TimelineState& s) { return value < s.X1; });
    // Gives 0 for x left of the first state or at or beyond the last state's end.
    if (it == States.end() || x < it->X0) return 0;
    return it->Number;
}

// Row 1 onward is written as three bits of row - 1, most significant first, with 'C' for a set
// bit. Row 6 gives binary 101, so "COC".
std::string NextStatePattern(int row) {
    if (row < 1 || row > kNextStateCount) return {};
    const int bits = row - 1;
    std::string text;
    for (int bit = 2; bit >= 0; --bit) text += (bits >> bit) & 1 ? 'C' : 'O';
    return text;
}

TimelineLayout LayoutTimeline(const RTA_Test& test, const TimelineOptions& options) {
    TimelineLayout layout;
    const int count = test.StateCount();
    layout.States.reserve(static_cast<std::size_t>(count));

    // ---- States along x ----
    double x = 0.0;
    for (int n = 1; n <= count; ++n) {
        const RTA_State& state = *test.State(n);
        TimelineState s;
        s.Number = n;
        s.Name = state.Name();
        s.Seconds = MaxTimeSeconds(state);
        double width = s.Seconds * options.PixelsPerSecond;
        // Compressed only when the state is both longer than the threshold and wider than the
        // compressed width.
        if (s.Seconds > options.CompressAboveSeconds && width > options.CompressedWidth) {
            width = options.CompressedWidth;
            s.Compressed = true;
        }
        // The minimum width keeps zero-length states visible.
        width = std::max(width, options.MinStateWidth);
        s.X0 = x;
        s.X1 = x + width;
        // Each state starts where the previous one ends, so states never overlap.
        x = s.X1;
        layout.States.push_back(std::move(s));
    }
    layout.Width = x;

    // ---- Channel magnitudes ----
    for (int i = 1; i <= kChannelCount; ++i) {
        const std::string label = test.ChannelLabel(i);
        if (label.empty()) continue;
        ChannelTrack track;
        track.Channel = i;
        track.Label = label;
        track.Unit = test.ChannelUnit(i);
        track.Kind = QuantityOf(label, track.Unit);
        track.Phase = PhaseClassOf(label);
        const double limit = FullScaleRms(test.ChannelScale(i));
        // Measured in the channel's own unit.
        double highest = 0.0;
        for (int n = 1; n <= count; ++n) {
            // A state without a setting for this channel leaves a gap in the track.
            const ChannelSetting* setting = test.State(n)->Channel(i);
            if (!setting) continue;
            const TimelineState& s = layout.States[static_cast<std::size_t>(n - 1)];
            MagnitudeSegment seg;
            seg.State = n;
            seg.X0 = s.X0;
            seg.X1 = s.X1;
            if (setting->Kind == ChannelKind::Comtrade) {
                seg.Comtrade = true;
            } else {
                seg.Start = std::max(0.0, Finite(setting->Magnitude));
                seg.End = seg.Start;
                const double ramp = Finite(setting->Ramp);
                if (ramp != 0.0) {
                    seg.Ramping = true;
                    seg.End = std::max(0.0, seg.Start + ramp * s.Seconds);
                    // The same full-scale cap as in the phasor diagram: a start above the limit is
                    // kept.
                    if (limit > 0.0) seg.End = std::min(seg.End, std::max(limit, seg.Start));
                }
                highest = std::max({highest, seg.Start, seg.End});
            }
            track.Segments.push_back(seg);
        }
        // A track whose highest value is 0 gets NiceCeiling's 1.
        track.FullScale = NiceCeiling(highest);
        layout.Channels.push_back(std::move(track));
    }
    // Tracks of one quantity in one unit share the largest full scale, so their heights compare
    // (a faulted phase stands out against the healthy ones).
    for (auto& track : layout.Channels) {
        // Updating in place still leaves every track in a group with the group's largest full
        // scale.
        for (const auto& other : layout.Channels)
            if (other.Kind == track.Kind && SameUnit(other.Unit, track.Unit))
                track.FullScale = std::max(track.FullScale, other.FullScale);
    }
    for (auto& track : layout.Channels) {
        for (auto& seg : track.Segments) {
            seg.Y0 = Fraction(seg.Start, 0.0, track.FullScale);
            seg.Y1 = Fraction(seg.End, 0.0, track.FullScale);
        }
    }

    // ---- Frequency ----
    double low = 0.0, high = 0.0;
    // The first frequency seeds both low and high, so the range never includes a spurious 0.
    bool any = false;
    for (int n = 1; n <= count; ++n) {
        const RTA_State& state = *test.State(n);
        const TimelineState& s = layout.States[static_cast<std::size_t>(n - 1)];
        FrequencySegment seg;
        seg.State = n;
        seg.X0 = s.X0;
        seg.X1 = s.X1;
        seg.Start = Finite(state.InitialFrequency());
        seg.End = Finite(state.FinalFrequency());
        if (seg.End <= 0.0) seg.End = seg.Start;  // a bare state keeps its frequency
        for (double f : {seg.Start, seg.End}) {
            low = any ? std::min(low, f) : f;
            high = any ? std::max(high, f) : f;
            any = true;
        }
        layout.Frequency.Segments.push_back(seg);
    }
    // Whole hertz around the frequencies used, at least 1 Hz either side of a steady one.
    layout.Frequency.Low = std::floor(low) - (high - low < 1.0 ? 1.0 : 0.0);
    // With only 50 Hz in use the axis runs from 49 to 51. With 49.5 to 51.2 the span exceeds 1 Hz,
    // so it runs from 49 to 52. Any low end below 0 is clamped to 0.
    layout.Frequency.High = std::ceil(high) + (high - low < 1.0 ? 1.0 : 0.0);
    if (layout.Frequency.Low < 0.0) layout.Frequency.Low = 0.0;
    for (auto& seg : layout.Frequency.Segments) {
        seg.Y0 = Fraction(seg.Start, layout.Frequency.Low, layout.Frequency.High);
        seg.Y1 = Fraction(seg.End, layout.Frequency.Low, layout.Frequency.High);
    }

    // ---- Contact outputs: one bar per run of consecutive states with the output closed ----
    for (int o = 1; o <= kOutputCount; ++o) {
        // Bars cover consecutive states where Output(o) is 0; a state with a nonzero value ends
        // the current bar.
        layout.OutputLabels.push_back(test.OutputLabel(o));
        OutputBar* open = nullptr;
        for (int n = 1; n <= count; ++n) {
            const TimelineState& s = layout.States[static_cast<std::size_t>(n - 1)];
            if (test.State(n)->Output(o) != 0) {
                open = nullptr;
                continue;
            }
            if (open) {
                open->LastState = n;
                open->X1 = s.X1;
            } else {
                layout.OutputBars.push_back({o, n, n, s.X0, s.X1});
                // A bar is pushed only while open is null, so open never points into storage that
                // a later push has moved.
                open = &layout.OutputBars.back();
            }
        }
    }

    // ---- Next-state arrows, the rows leading to one state merged ----
    for (int n = 1; n <= count; ++n) {
        const RTA_State& state = *test.State(n);
        // Maps each target state to its arrow's index, so several rows leading to the same state
        // share one arrow.
        std::map<int, std::size_t> byTarget;
        for (int row = 1; row <= kNextStateCount; ++row) {
            const int to = state.NextStateOf(row);
            if (to < 1 || to > count) continue;  // 0 ends the test; a missing state has no arrow
            auto [it, added] = byTarget.try_emplace(to, layout.Arrows.size());
            if (added) {
                NextStateArrow arrow;
                arrow.From = n;
                arrow.To = to;
                // Arrows run from the end of the source state to the start of the target.
                arrow.X0 = layout.States[static_cast<std::size_t>(n - 1)].X1;
                arrow.X1 = layout.States[static_cast<std::size_t>(to - 1)].X0;
                layout.Arrows.push_back(std::move(arrow));
            }
            auto& arrow = layout.Arrows[it->second];
            arrow.Rows.push_back(row);
            if (!arrow.Patterns.empty()) arrow.Patterns += ' ';
            // The patterns of the merged rows are joined with spaces.
            arrow.Patterns += NextStatePattern(row);
        }
    }

    // ---- The executed path ----
    int first = 0;
    // The path starts at a state whose result has no predecessor.
    for (int n = 1; n <= count && first == 0; ++n) {
        const RTA_Result* result = test.State(n)->Result();
        if (result && result->PreviousState == 0) first = n;
    }
    for (int n = 1; n <= count && first == 0; ++n)
        if (test.State(n)->Result()) first = n;  // every result names a predecessor: start at the lowest
    // Marks visited states, so a path that returns to a state ends with PathLoops set.
    std::vector<bool> visited(static_cast<std::size_t>(count) + 1, false);
    // With no result anywhere, first is 0 and the path stays empty.
    for (int n = first; n >= 1 && n <= count;) {
        if (visited[static_cast<std::size_t>(n)]) {
            layout.PathLoops = true;
            break;
        }
        visited[static_cast<std::size_t>(n)] = true;
        const RTA_State& state = *test.State(n);
        const RTA_Result* result = state.Result();
        // The path stops at the first state without a result.
        if (!result) break;
        const TimelineState& s = layout.States[static_cast<std::size_t>(n - 1)];
        const double frequency = StateFrequency(state);
        PathStep step;
        step.State = n;
        // The result's time is read in the unit of the state's maximum time.
        step.Seconds = Seconds(Finite(result->Time), state.MaxTime().Unit, frequency);
        step.X0 = s.X0;
        // XAt clamps, so an overrun is drawn ending at the state's right edge.
        step.X1 = s.XAt(step.Seconds);
        // A few ticks over the maximum is the KTU's rounding, not an overrun.
        step.Overran = step.Seconds > s.Seconds + 0.0005;
        for (int i = 1; i <= kInputCount; ++i) {
            const ResultInput* input = result->Input(i);
            const VerdictKind verdict = JudgeInput(state, i).Kind;
            // An input without a valid time is listed only by its verdict, and only when that
            // verdict is assessed.
            if (!input || !std::isfinite(input->Time) || input->Time < 0.0) {
                if (verdict != VerdictKind::NotAssessed) step.Verdicts.push_back({i, test.InputLabel(i), verdict});
                continue;
            }
            InputOperation op;
            op.Input = i;
            op.Label = test.InputLabel(i);
            op.Time = input->Time;
            op.Unit = input->Unit;
            // Falls back to the state's ResultUnit for that input when the result gives no unit.
            if (op.Unit.empty() && state.Input(i)) op.Unit = state.Input(i)->ResultUnit;
            op.AtStart = input->Time == 0.0;
            op.Seconds = Seconds(input->Time, op.Unit, frequency);
            op.X = s.XAt(op.Seconds);
            op.Verdict = verdict;
            step.Operations.push_back(std::move(op));
        }
        step.NextState = result->NextState;
        layout.Path.push_back(std::move(step));
        // Follows the result's NextState. 0 or a number outside 1..count ends the loop.
        n = result->NextState;
    }
    return layout;
}

}  // namespace kov::plot
