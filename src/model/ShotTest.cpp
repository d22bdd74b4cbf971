/*
 * Turns a protection characteristic and a list of shots into a chain of test states, and saves and
 * loads the shot plan as text. ReadShot parses one shot against the characteristic.
 * ExpectedOperation decides, from InsideCharacteristic or the curve's operate time, whether the
 * trip input must close. BuildShotTest makes a prefault, fault and post-fault state per shot, each
 * leading to the next, and builds them all before the test is touched; each shot then records its
 * fault state's number. ShotFileText writes the plan as lines that ReadShotFileText reads back,
 * and the reader changes the plan only when it found no problem.
 */
#include "model/ShotTest.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "model/RTA_Test.h"
#include "model/Text.h"
#include "model/ValueRules.h"

namespace kov {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Writes decimals + 4 significant digits with %g (ten by default), so 1234567.891 stays whole
// while very small or large values switch to exponent form.
std::string Number(double value, int decimals = 6) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", decimals + 4, value);
    return text;
}

// A negative imaginary part's own minus sign serves as the separator, so 0.6 and -2.3 give
// 0.6-2.3j; otherwise a plus is put in, as in 0.6+2.3j, the form the shot file's k0= and z= values
// carry.
std::string ComplexText(PhasorValue value) { return Number(value.real()) + (value.imag() < 0 ? "" : "+") + Number(value.imag()) + "j"; }

// Pairs each curve kind with its shot-file key; ReadCurveKey looks entries up by key without
// regard to case, and CurveKey looks them up by kind.
const struct {
    CurveKind kind;
    const char* key;
} kCurveKeys[] = {
    {CurveKind::DefiniteTime, "definite"},         {CurveKind::IecStandardInverse, "iec-si"},
    {CurveKind::IecVeryInverse, "iec-vi"},         {CurveKind::IecExtremelyInverse, "iec-ei"},
    {CurveKind::IecLongTimeInverse, "iec-lti"},    {CurveKind::IeeeModeratelyInverse, "ieee-mi"},
    {CurveKind::IeeeVeryInverse, "ieee-vi"},       {CurveKind::IeeeExtremelyInverse, "ieee-ei"},
};

// The state's channels set to the phasors (voltages, currents, residual) for the relay.
std::string FillState(RTA_State& state, const ThreePhase& values, double frequency, const RelayConfiguration& relay) {
    // Every phasor is range-checked before any is applied, and only the first range problem is
    // returned; an empty string means every channel was set.
    const auto phasors = ChannelPhasors(values, FindFaultChannels(relay), relay);
    if (const auto problems = RangeProblems(phasors, relay); !problems.empty()) return problems.front();
    if (const int status = ApplyChannelPhasors(phasors, frequency, state, relay))
        return "a channel value was refused (" + LoadMessage(static_cast<MessageId>(status)) + ")";
    return {};
}

std::string SecondsText(double seconds) { return FixedText(seconds, 3); }

// A whole number read as a float within first..last; nullopt otherwise (also before any conversion of
// a value an int cannot hold).
std::optional<int> WholeNumber(double value, int first, int last) {
    // The negated comparison also turns NaN away; 3.0 gives 3, while 2.5 fails against its
    // truncation.
    if (!(value >= first && value <= last) || value != std::trunc(value)) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

bool InsideCharacteristic(const Characteristic& c, PhasorValue z) {
    // A relative slack of 1e-9 lets a point placed exactly on the boundary, such as a shot at 100%
    // of the reach, count as inside despite rounding.
    constexpr double kSlack = 1e-9;
    if (c.Kind == CharacteristicKind::Mho) {
        // The circle runs along the line angle from Offset behind the origin to Reach ahead of it:
        // with Reach 10, Offset 2 and Angle 75, the centre is 4 ohm at 75 degrees and the radius
        // is 6.
        const PhasorValue centre = Polar((c.Reach - c.Offset) / 2.0, c.Angle);
        return std::abs(z - centre) <= (c.Reach + c.Offset) / 2.0 * (1.0 + kSlack);
    }
    if (c.Kind == CharacteristicKind::Quadrilateral) {
        const double tangent = std::tan(c.Angle * kPi / 180.0);
        // along is the horizontal distance of z from the line through the origin at the line
        // angle: at 45 degrees, 3+5j gives 3 - 5/1 = -2, which a resistive reach of 2 or more
        // holds. A near-zero tangent falls back to the real part.
        const double along = std::abs(tangent) > 1e-12 ? z.real() - z.imag() / tangent : z.real();
        if (z.imag() > c.ReactiveReach * (1.0 + kSlack) || std::abs(along) > c.ResistiveReach * (1.0 + kSlack)) return false;
        if (std::abs(z) < 1e-12) return true;
        // A point within both reaches must also lie in the directional sector from
        // kQuadDirectionLow to kQuadDirectionHigh degrees; the origin, having no direction, is
        // taken as inside.
        const double degrees = DegreesOf(z);
        return degrees >= kQuadDirectionLow - kSlack && degrees <= kQuadDirectionHigh + kSlack;
    }
    // A curve characteristic has no impedance region, so no point lies inside it.
    return false;
}

std::string CharacteristicProblem(const Characteristic& c) {
    // bad rejects NaN, infinity and negatives; the checks below return the first problem met, and
    // an empty string means the characteristic passed every check.
    const auto bad = [](double value) { return !std::isfinite(value) || value < 0.0; };
    switch (c.Kind) {
    case CharacteristicKind::Mho:
        // The mho reach must be strictly positive, while an offset of 0 is allowed.
        if (bad(c.Reach) || c.Reach <= 0.0) return "The mho reach must be above 0 ohm.";
        if (bad(c.Offset)) return "The mho offset must not be negative.";
        break;
    case CharacteristicKind::Quadrilateral:
        if (bad(c.ResistiveReach) || c.ResistiveReach <= 0.0 || bad(c.ReactiveReach) || c.ReactiveReach <= 0.0)
            return "The quadrilateral's R and X reach must be above 0 ohm.";
        // These bounds keep the angle's sine and tangent, which InsideCharacteristic and ReadShot
        // divide by, away from zero.
        if (!std::isfinite(c.Angle) || c.Angle <= 0.0 || c.Angle >= 180.0)
            return "The line angle must lie between 0 and 180 degrees.";
        break;
    case CharacteristicKind::Curve:
        if (std::string problem = CurveSettingProblem(c.Curve); !problem.empty()) return problem;
        break;
    }
    // Checked for every kind, since a curve characteristic skips the line-angle test above.
    if (!std::isfinite(c.Angle)) return "The characteristic angle must be a number.";
    if (bad(c.OperateSeconds)) return "The operate time must not be negative.";
    if (bad(c.TolerancePercent) || c.TolerancePercent > 100.0 || bad(c.ToleranceSeconds))
        return "The tolerances must not be negative, the relative one at most 100 %.";
    if (c.Input < 1 || c.Input > kInputCount) return "The trip input must be 1 to 6.";
    return {};
}

std::optional<CurveKind> ReadCurveKey(std::string_view text) {
    // Both sides are upper-cased and the text is trimmed, so " IEC-SI " matches iec-si.
    const std::string key = UpperCase(Trim(text));
    for (const auto& entry : kCurveKeys)
        if (key == UpperCase(entry.key)) return entry.kind;
    return std::nullopt;
}

std::string CurveKey(CurveKind kind) {
    for (const auto& entry : kCurveKeys)
        if (entry.kind == kind) return entry.key;
    // A kind missing from the table gives an empty key.
    return {};
}

// Splits the text on spaces and tabs. A distance characteristic needs exactly two words, a fault
// type and a point; a curve also takes a lone multiple and then keeps the type ABC. On failure,
// problem gets a message quoting the trimmed text and nullopt is returned.
std::optional<Shot> ReadShot(std::string_view text, const Characteristic& characteristic, std::string& problem) {
    std::vector<std::string> words;
    const std::string trimmed = Trim(text);
    for (std::size_t at = 0; at < trimmed.size();) {
        const std::size_t start = trimmed.find_first_not_of(" \t", at);
        if (start == std::string::npos) break;
        const std::size_t end = trimmed.find_first_of(" \t", start);
        words.push_back(trimmed.substr(start, end == std::string::npos ? std::string::npos : end - start));
        at = end == std::string::npos ? trimmed.size() : end;
    }
    Shot shot;
    shot.Type = characteristic.IsDistance() ? FaultType::AN : FaultType::ABC;
    if (words.size() == 2) {
        const auto type = ReadFaultType(words[0]);
        if (!type) {
            problem = "\"" + trimmed + "\": " + words[0] + " is not a fault type";
            return std::nullopt;
        }
        shot.Type = *type;
        words.erase(words.begin());
    } else if (words.size() != 1 || characteristic.IsDistance()) {
        // Reached with more than two words, or with a single word for a distance characteristic,
        // which needs its fault type.
        problem = "\"" + trimmed + "\": a shot is a fault type and a point (\"A-N 2.4@75\", \"A-N 80%\")" +
                  std::string(characteristic.IsDistance() ? "" : " or a multiple of the pick-up (\"2.5\")");
        return std::nullopt;
    }
    std::string value = words[0];
    if (!characteristic.IsDistance()) {
        // A trailing x or X is allowed, so "2.5x" and "2.5" both give a multiple of 2.5.
        if (!value.empty() && (value.back() == 'x' || value.back() == 'X')) value.pop_back();
        const auto multiple = ReadFloat(value);
        if (!multiple || !std::isfinite(*multiple) || *multiple <= 0.0) {
            problem = "\"" + trimmed + "\": the multiple of the pick-up must be a number above 0";
            return std::nullopt;
        }
        shot.Multiple = *multiple;
        return shot;
    }
    if (!value.empty() && value.back() == '%') {
        const auto percent = ReadFloat(value.substr(0, value.size() - 1));
        if (!percent || !std::isfinite(*percent)) {
            problem = "\"" + trimmed + "\": the per cent of the reach must be a number";
            return std::nullopt;
        }
        // The reach along the line angle: the mho reach itself, or for a quadrilateral the
        // distance at which the line meets the reactive reach, X / sin(angle). With X at 5 and the
        // angle at 30, that is 10 ohm, so 80% gives 8 ohm at 30 degrees.
        const double reach = characteristic.Kind == CharacteristicKind::Mho
                                 ? characteristic.Reach
                                 : characteristic.ReactiveReach / std::sin(characteristic.Angle * kPi / 180.0);
        shot.Impedance = Polar(*percent / 100.0 * reach, characteristic.Angle);
        return shot;
    }
    const auto impedance = ReadPhasorText(value);
    if (!impedance) {
        problem = "\"" + trimmed + "\": the point must be an impedance as 2.4@75, 0.6+2.3j or 80%";
        return std::nullopt;
    }
    shot.Impedance = *impedance;
    return shot;
}

// Copies the tolerances, then decides. A distance shot must operate after OperateSeconds when its
// impedance lies inside the characteristic. A curve shot must operate when OperateTimeSeconds
// gives a time for multiple × pickup current (2.5 × 1 A tests 2.5 A).
InputExpectation ExpectedOperation(const Characteristic& characteristic, const Shot& shot) {
    InputExpectation expectation;
    expectation.TolerancePercent = characteristic.TolerancePercent;
    expectation.ToleranceSeconds = characteristic.ToleranceSeconds;
    std::optional<double> seconds;
    if (characteristic.IsDistance()) {
        if (InsideCharacteristic(characteristic, shot.Impedance)) seconds = characteristic.OperateSeconds;
    } else {
        seconds = OperateTimeSeconds(characteristic.Curve, shot.Multiple * characteristic.Curve.PickupCurrent);
    }
    if (seconds) {
        expectation.Operation = ExpectedOperation::MustOperate;
        expectation.ExpectedSeconds = *seconds;
    } else {
        // A shot that must not operate gets a default expectation, so the copied tolerances are
        // dropped.
        expectation = InputExpectation{};
        expectation.Operation = ExpectedOperation::MustNotOperate;
    }
    return expectation;
}

// Checks the characteristic, the shot count and the three state times (NaN fails isfinite), then
// builds every shot's states in a local list. A refusal during that building returns a message
// naming the shot.
std::string BuildShotTest(ShotPlan& plan, RTA_Test& test) {
    if (std::string problem = CharacteristicProblem(plan.Element); !problem.empty()) return problem;
    if (plan.Shots.empty()) return "The shot list is empty.";
    if (static_cast<int>(plan.Shots.size()) > kMaxShotsPerTest)
        return "At most " + std::to_string(kMaxShotsPerTest) + " shots fit one test (three states each); the list has " +
               std::to_string(plan.Shots.size()) + ".";
    for (double seconds : {plan.PrefaultSeconds, plan.PostfaultSeconds, plan.FaultSeconds})
        if (!std::isfinite(seconds) || seconds < 0.01 || seconds > 210000.0)
            return "The prefault, fault and post-fault times must lie between 0.01 s and 210000 s.";
    const RelayConfiguration& relay = test.Configuration();
    const int input = plan.Element.Input;
    const std::string inputText = std::to_string(input);

    std::vector<RTA_State> states;
    // Shots are worked on as a copy that is written back to the plan only at the end, so a refused
    // build keeps the plan's old fault state numbers.
    std::vector<Shot> shots = plan.Shots;
    for (std::size_t k = 0; k < shots.size(); ++k) {
        Shot& shot = shots[k];
        // Shot k's states are numbered from first: prefault at first, fault at first + 1,
        // post-fault at first + 2. With kStatesPerShot at 3, the second shot (k = 1) gets states
        // 4, 5 and 6.
        const int first = static_cast<int>(k) * kStatesPerShot + 1;
        const std::string where = "Shot " + std::to_string(k + 1) + " (" + FaultTypeName(shot.Type) + "): ";
        // Each shot starts from the plan's fault setup: a distance shot sets the fault impedance,
        // and a curve shot sets a constant current of multiple × pickup.
        FaultSetup setup = plan.Fault;
        setup.Type = shot.Type;
        if (plan.Element.IsDistance()) {
            setup.Impedance = shot.Impedance;
        } else {
            setup.Source = SourceModel::ConstantCurrent;
            setup.TestCurrent = shot.Multiple * plan.Element.Curve.PickupCurrent;
        }
        FaultResult result;
        if (std::string problem = CalculateFault(setup, result); !problem.empty()) return where + problem;
        const InputExpectation expected = ExpectedOperation(plan.Element, shot);

        RTA_State prefault(relay), fault(relay), postfault(relay);
        // The post-fault state repeats the prefault values with the currents cleared.
        ThreePhase healthy = result.Prefault;
        healthy.I = {};
        const struct {
            RTA_State& state;
            const ThreePhase& values;
            const char* name;
        } parts[] = {{prefault, result.Prefault, "prefault"}, {fault, result.Fault, "fault"}, {postfault, healthy, "post-fault"}};
        for (const auto& part : parts) {
            if (std::string problem = FillState(part.state, part.values, setup.Frequency, relay); !problem.empty())
                return where + part.name + ": " + problem;
            // Each name is built from the part, the shot's number and FaultTypeName of its type,
            // as in "fault 2 " followed by that name.
            part.state.SetName(std::string(part.name) + " " + std::to_string(k + 1) + " " + FaultTypeName(shot.Type));
        }
        // The fault state watches the trip input and ends when it closes; the others only pass on.
        if (const Status status = fault.ParseInput(inputText, "1", "0", "SEC", "C"))
            return where + LoadMessage(static_cast<MessageId>(status));
        // A shot that must operate gets a fault state long enough for a late trip: at least 1.5 ×
        // the expected time plus the allowed deviation plus 0.1 s. An expected 2 s with 0.1 s
        // allowed needs 3.2 s.
        double faultSeconds = plan.FaultSeconds;
        if (expected.Operation == ExpectedOperation::MustOperate)
            faultSeconds = std::max(faultSeconds, expected.ExpectedSeconds * 1.5 + expected.AllowedDeviationSeconds() + 0.1);
        RunTime runTime;
        for (auto [state, seconds] : {std::pair<RTA_State*, double>{&prefault, plan.PrefaultSeconds}, {&fault, faultSeconds},
                                      {&postfault, plan.PostfaultSeconds}}) {
            // Each time goes through its three-decimal text to ParseRunTime in SEC units; a time
            // it refuses stops the build.
            if (ParseRunTime(SecondsText(seconds), "SEC", runTime) != 0)
                return where + "the state time " + SecondsText(seconds) + " s is out of range";
            state->SetMaxTime(runTime);
        }
        // The last shot's post-fault state leads to 0, ending the chain; every other post-fault
        // state leads to the next shot's prefault.
        const int next = k + 1 < shots.size() ? first + kStatesPerShot : 0;
        // All next-state entries point the same way, so whichever entry a state leaves by, the
        // shots run in order.
        for (int entry = 1; entry <= kNextStateCount; ++entry) {
            prefault.SetNextState(entry, first + 1);
            fault.SetNextState(entry, first + 2);
            postfault.SetNextState(entry, next);
        }
        // Only the fault state carries the expectation, on the trip input it watches; FaultState
        // keeps that state's number for the shot file.
        fault.SetExpectation(input, expected);
        shot.FaultState = first + 1;
        states.push_back(std::move(prefault));
        states.push_back(std::move(fault));
        states.push_back(std::move(postfault));
    }

    // Only now replace the test's states, so a refused shot leaves the test as it was.
    test.Reset();
    *test.State(1) = states.front();
    // State 1 takes the first state, and the rest are appended as copies; an append the test
    // refuses returns its message.
    for (std::size_t k = 1; k < states.size(); ++k)
        if (const Status status = test.AppendCopy(states[k])) return LoadMessage(static_cast<MessageId>(status));
    test.SetModified();
    // The plan's shots now carry the fault state numbers assigned above.
    plan.Shots = shots;
    return {};
}

// Drops an extension only when the last dot follows the last / or \, so "run.txt" becomes
// "run.rtc" while "dir.a/run" becomes "dir.a/run.rtc".
std::string ShotFileName(std::string_view testFileName) {
    std::string name(testFileName);
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    return name + ".rtc";
}

// Writes the header, one characteristic line with only its kind's keys, the timing and fault
// lines, and one line per shot, each ended by CR LF, as key=value words that ReadShotFileText
// reads back.
std::string ShotFileText(const ShotPlan& plan) {
    const Characteristic& c = plan.Element;
    // The reader accepts only this exact text as its first line that is neither blank nor a
    // comment.
    std::string text = "KOV-8130 shots 1\r\n";
    switch (c.Kind) {
    case CharacteristicKind::Mho:
        text += "mho reach=" + Number(c.Reach) + " angle=" + Number(c.Angle) + " offset=" + Number(c.Offset);
        break;
    case CharacteristicKind::Quadrilateral:
        text += "quad r=" + Number(c.ResistiveReach) + " x=" + Number(c.ReactiveReach) + " angle=" + Number(c.Angle);
        break;
    case CharacteristicKind::Curve:
        text += "curve kind=" + CurveKey(c.Curve.Kind) + " pickup=" + Number(c.Curve.PickupCurrent) +
                " tms=" + Number(c.Curve.TimeMultiplier) + " definite=" + Number(c.Curve.DefiniteSeconds) +
                " definite-above=" + Number(c.Curve.DefiniteAboveMultiple) + " minimum=" + Number(c.Curve.MinimumSeconds);
        break;
    }
    text += "\r\ntiming time=" + Number(c.OperateSeconds) + " tolerance-percent=" + Number(c.TolerancePercent) +
            " tolerance-seconds=" + Number(c.ToleranceSeconds) + " input=" + std::to_string(c.Input) + "\r\n";
    text += "fault k0=" + ComplexText(plan.Fault.K0) + " vn=" + Number(plan.Fault.NominalVoltage) +
            " frequency=" + Number(plan.Fault.Frequency) + "\r\n";
    for (const Shot& shot : plan.Shots) {
        text += "shot state=" + std::to_string(shot.FaultState) + " type=" + FaultTypeName(shot.Type);
        // A shot line carries its impedance for a distance characteristic and its multiple for a
        // curve.
        text += c.IsDistance() ? " z=" + ComplexText(shot.Impedance) : " multiple=" + Number(shot.Multiple);
        text += "\r\n";
    }
    return text;
}

// Reads into a fresh plan that starts with the current fault setup, so a missing fault key keeps
// its present value. Blank and # lines are skipped, and every problem is collected with its line
// number. The plan changes only when none was found and the characteristic passes
// CharacteristicProblem; the state times always stay the plan's own.
bool ReadShotFileText(std::string_view text, ShotPlan& plan, std::vector<std::string>& problems) {
    const std::vector<std::string> lines = SplitLines(text);
    ShotPlan read;
    read.Fault = plan.Fault;
    bool header = false, characteristic = false;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string line = Trim(lines[index]);
        const auto fail = [&](const std::string& reason) {
            problems.push_back("line " + std::to_string(index + 1) + ": " + reason);
        };
        if (line.empty() || line[0] == '#') continue;
        // Nothing is read before the header; a wrong first line ends the reading at once.
        if (!header) {
            if (line != "KOV-8130 shots 1") {
                fail("not a shot file (its first line is not \"KOV-8130 shots 1\")");
                return false;
            }
            header = true;
            continue;
        }
        std::vector<std::string> words;
        SplitFields(line, ' ', words);
        std::map<std::string, std::string> values;
        bool sound = true;
        // Words after the keyword are key=value settings; a later duplicate key overwrites an
        // earlier one, and one word without = drops the whole line.
        for (std::size_t w = 1; w < words.size(); ++w) {
            if (words[w].empty()) continue;
            const std::size_t equals = words[w].find('=');
            if (equals == std::string::npos) {
                fail("\"" + words[w] + "\" is not a setting key=value");
                sound = false;
                break;
            }
            values[words[w].substr(0, equals)] = words[w].substr(equals + 1);
        }
        if (!sound) continue;
        // A missing key leaves out as it was and counts as success; a value that is not a finite
        // number is reported, and the rest of the line is skipped.
        const auto number = [&](const char* key, double& out) {
            const auto it = values.find(key);
            if (it == values.end()) return true;
            const auto value = ReadFloat(it->second);
            if (!value || !std::isfinite(*value)) {
                fail(std::string("bad value for ") + key + ": " + it->second);
                return false;
            }
            out = *value;
            return true;
        };
        Characteristic& c = read.Element;
        const std::string& keyword = words[0];
        // Every characteristic key is read whatever the keyword, so a mho line can also set curve
        // values; a second characteristic line overwrites the kind and any keys it gives.
        if (keyword == "mho" || keyword == "quad" || keyword == "curve") {
            c.Kind = keyword == "mho" ? CharacteristicKind::Mho
                     : keyword == "quad" ? CharacteristicKind::Quadrilateral
                                         : CharacteristicKind::Curve;
            if (!number("reach", c.Reach) || !number("offset", c.Offset) || !number("angle", c.Angle) ||
                !number("r", c.ResistiveReach) || !number("x", c.ReactiveReach) ||
                !number("pickup", c.Curve.PickupCurrent) || !number("tms", c.Curve.TimeMultiplier) ||
                !number("definite", c.Curve.DefiniteSeconds) || !number("definite-above", c.Curve.DefiniteAboveMultiple) ||
                !number("minimum", c.Curve.MinimumSeconds))
                continue;
            if (const auto it = values.find("kind"); it != values.end()) {
                const auto kind = ReadCurveKey(it->second);
                if (!kind) {
                    fail("unknown curve " + it->second);
                    continue;
                }
                c.Curve.Kind = *kind;
            }
            characteristic = true;
        } else if (keyword == "timing") {
            // The input is read as a number and accepted only as a whole number from 1 to
            // kInputCount, so 2.0 gives 2 and 2.5 is refused.
            double input = c.Input;
            if (!number("time", c.OperateSeconds) || !number("tolerance-percent", c.TolerancePercent) ||
                !number("tolerance-seconds", c.ToleranceSeconds) || !number("input", input))
                continue;
            const auto whole = WholeNumber(input, 1, kInputCount);
            if (!whole) {
                fail("the trip input must be 1 to 6");
                continue;
            }
            c.Input = *whole;
        } else if (keyword == "fault") {
            if (const auto it = values.find("k0"); it != values.end()) {
                const auto k0 = ReadPhasorText(it->second);
                if (!k0) {
                    fail("bad value for k0: " + it->second);
                    continue;
                }
                read.Fault.K0 = *k0;
            }
            if (!number("vn", read.Fault.NominalVoltage) || !number("frequency", read.Fault.Frequency)) continue;
        } else if (keyword == "shot") {
            Shot shot;
            // state starts at 0, so a shot line without state= fails the 1 to kMaxStates range.
            double state = 0.0;
            if (!number("state", state) || !number("multiple", shot.Multiple)) continue;
            const auto whole = WholeNumber(state, 1, kMaxStates);
            if (!whole) {
                fail("a shot's fault state must be 1 to 255");
                continue;
            }
            shot.FaultState = *whole;
            const auto type = ReadFaultType(values.count("type") ? values["type"] : std::string());
            if (!type) {
                fail("a shot needs its fault type");
                continue;
            }
            shot.Type = *type;
            // z is optional; a shot line without it, as ShotFileText writes for curve shots, keeps
            // the default impedance.
            if (const auto it = values.find("z"); it != values.end()) {
                const auto z = ReadPhasorText(it->second);
                if (!z) {
                    fail("bad value for z: " + it->second);
                    continue;
                }
                shot.Impedance = *z;
            }
            read.Shots.push_back(shot);
        } else {
            fail("unknown statement " + keyword);
        }
    }
    // A file holding only blank or comment lines never reaches the header and counts as empty.
    if (!header) problems.push_back("the shot file is empty");
    if (header && !characteristic) problems.push_back("the shot file names no characteristic (mho, quad or curve)");
    if (!problems.empty()) return false;
    // The characteristic is checked only after the whole file is read, since its values are spread
    // over the characteristic and timing lines.
    if (std::string problem = CharacteristicProblem(read.Element); !problem.empty()) {
        problems.push_back(problem);
        return false;
    }
    read.PrefaultSeconds = plan.PrefaultSeconds;
    read.PostfaultSeconds = plan.PostfaultSeconds;
    read.FaultSeconds = plan.FaultSeconds;
    plan = read;
    return true;
}

}  // namespace kov
