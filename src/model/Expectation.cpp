/*
 * Keeps the side file of expected operations and judges a run's results against it.
 * ExpectationText writes a header line, a column line and one six-field comma line per assessed
 * input. ReadExpectationText parses that format back, checks it with ExpectationProblem and stores
 * each sound line without changing the state's modified flag. JudgeRun walks the states that hold
 * a result and calls JudgeInput for each input. JudgeInput converts the recorded time with
 * OperateSeconds and compares its deviation with AllowedDeviationSeconds. InputVerdict::Text then
 * puts the verdict into words.
 */
#include "model/Expectation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/RTA_State.h"
#include "model/RTA_Test.h"
#include "model/Text.h"
#include "model/ValueRules.h"

namespace kov {
namespace {

constexpr std::string_view kHeader = "KOV-8130 expected operation, version 1";
constexpr std::string_view kColumns = "STATE,INPUT,OPERATION,EXPECTED S,TOLERANCE %,TOLERANCE S";
constexpr std::string_view kOperate = "OPERATE";
constexpr std::string_view kNoOperate = "NO OPERATE";
// Result times are written with three decimals of their unit; a band edge met exactly must pass.
constexpr double kEdgeSlackSeconds = 1e-9;

// Up to nine significant digits with no trailing zeros, e.g. 5 gives "5" and 0.1 gives "0.1".
std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string Milliseconds(double seconds) {
    char text[40];
    std::snprintf(text, sizeof text, "%.3f ms", seconds * 1000.0);
    return text;
}

std::string SignedMilliseconds(double seconds) {
    char text[40];
    // The sign is always written, e.g. "+2.000 ms" or "-1.500 ms".
    std::snprintf(text, sizeof text, "%+.3f ms", seconds * 1000.0);
    return text;
}

}  // namespace

double InputExpectation::AllowedDeviationSeconds() const {
    // Example: expected 0.2 s at 5 % allows 0.01 s, and an absolute tolerance of 0.005 s is looser
    // than nothing, so 0.01 s is allowed.
    return std::max(ToleranceSeconds, std::fabs(ExpectedSeconds) * TolerancePercent / 100.0);
}

std::string InputExpectation::Text() const {
    switch (Operation) {
        case ExpectedOperation::NotAssessed:
            return {};
        case ExpectedOperation::MustNotOperate:
            return "must not operate";
        case ExpectedOperation::MustOperate:
            break;
    }
    std::string text = Milliseconds(ExpectedSeconds);
    // Each tolerance appears only when positive; with both zero the text is the bare expected
    // time.
    if (TolerancePercent > 0.0) text += " \u00b1" + Number(TolerancePercent) + " %";
    if (ToleranceSeconds > 0.0) text += " \u00b1" + Milliseconds(ToleranceSeconds);
    return text;
}

std::string ExpectationProblem(const InputExpectation& e) {
    // Only a must-operate expectation carries numbers, so the other kinds are never faulted.
    if (e.Operation != ExpectedOperation::MustOperate) return {};
    if (!std::isfinite(e.ExpectedSeconds) || e.ExpectedSeconds < 0.0)
        return "The expected operate time must be a number of zero or more.";
    if (!std::isfinite(e.ToleranceSeconds) || e.ToleranceSeconds < 0.0)
        return "The absolute tolerance must be a number of zero or more.";
    // A NaN fails isfinite(), so every check rejects it as well as out-of-range values.
    if (!std::isfinite(e.TolerancePercent) || e.TolerancePercent < 0.0 || e.TolerancePercent > 100.0)
        return "The relative tolerance must lie between 0 and 100 %.";
    return {};
}

bool HasExpectations(const RTA_Test& test) {
    for (int s = 1; s <= test.StateCount(); ++s)
        for (int i = 1; i <= kInputCount; ++i)
            if (test.State(s)->Expectation(i).IsAssessed()) return true;
    return false;
}

std::string ExpectationFileName(std::string_view testFileName) {
    std::string name(testFileName);
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t dot = name.find_last_of('.');
    // A dot counts only after the last slash, so "C:/a.b/test" becomes "C:/a.b/test.rtv" rather
    // than being cut at the folder's dot.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    return name + ".rtv";
}

std::string ExpectationText(const RTA_Test& test) {
    std::string text;
    for (int s = 1; s <= test.StateCount(); ++s) {
        const RTA_State* state = test.State(s);
        for (int i = 1; i <= kInputCount; ++i) {
            const InputExpectation& e = state->Expectation(i);
            if (!e.IsAssessed()) continue;
            text += std::to_string(s) + "," + std::to_string(i) + ",";
            if (e.Operation == ExpectedOperation::MustOperate)
                text += std::string(kOperate) + "," + Number(e.ExpectedSeconds) + "," + Number(e.TolerancePercent) +
                        "," + Number(e.ToleranceSeconds);
            else
                text += std::string(kNoOperate) + ",,,";
            text += "\r\n";
        }
    }
    // Without any assessed input there is no header either, so the whole text is empty.
    if (text.empty()) return {};
    return std::string(kHeader) + "\r\n" + std::string(kColumns) + "\r\n" + text;
}

std::vector<std::string> ReadExpectationText(std::string_view text, RTA_Test& test) {
    std::vector<std::string> problems;
    const std::vector<std::string> lines = SplitLines(text);
    auto problem = [&](std::size_t lineIndex, const std::string& what) {
        problems.push_back("Line " + std::to_string(lineIndex + 1) + ": " + what);
    };
    // Without the exact header on the first line, after trimming, nothing is read and only this
    // one problem is returned.
    if (lines.empty() || Trim(lines[0]) != kHeader) {
        problems.push_back("Line 1: not a file of expected operations (\"" + std::string(kHeader) + "\" missing).");
        return problems;
    }
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::string line = Trim(lines[n]);
        // Blank lines and the column line are skipped wherever they appear.
        if (line.empty() || SameText(line, kColumns)) continue;
        std::vector<std::string> fields;
        if (SplitFields(line, ',', fields) != 6) {
            problem(n, "six fields separated by commas expected.");
            continue;
        }
        const std::optional<std::int32_t> stateNumber = ReadInteger(fields[0]);
        const std::optional<std::int32_t> inputNumber = ReadInteger(fields[1]);
        // The state number is checked before the input, so a line wrong in both reports only the
        // state.
        if (!stateNumber || *stateNumber < 1 || *stateNumber > test.StateCount()) {
            problem(n, "the test has no state " + fields[0] + ".");
            continue;
        }
        if (!inputNumber || *inputNumber < 1 || *inputNumber > kInputCount) {
            problem(n, "there is no sense input " + fields[1] + ".");
            continue;
        }
        InputExpectation e;
        if (SameText(fields[2], kNoOperate)) {
            e.Operation = ExpectedOperation::MustNotOperate;
        } else if (SameText(fields[2], kOperate)) {
            e.Operation = ExpectedOperation::MustOperate;
            const std::optional<double> expected = ReadFloat(fields[3]);
            // An empty tolerance field means zero, so "OPERATE" with only an expected time is
            // accepted.
            const std::optional<double> percent = fields[4].empty() ? std::optional<double>(0.0) : ReadFloat(fields[4]);
            const std::optional<double> absolute = fields[5].empty() ? std::optional<double>(0.0) : ReadFloat(fields[5]);
            if (!expected || !percent || !absolute) {
                problem(n, "the expected time and the tolerances must be numbers.");
                continue;
            }
            e.ExpectedSeconds = *expected;
            e.TolerancePercent = *percent;
            e.ToleranceSeconds = *absolute;
            // These are the same checks that apply to a typed expectation; a failing line is
            // reported and not stored.
            if (const std::string why = ExpectationProblem(e); !why.empty()) {
                problem(n, why);
                continue;
            }
        } else {
            problem(n, "the operation must be OPERATE or NO OPERATE.");
            continue;
        }
        RTA_State* state = test.State(*stateNumber);
        // Loading the side file must not mark a clean state as changed; a state that was already
        // modified stays modified.
        const bool wasModified = state->IsModified();
        state->SetExpectation(*inputNumber, e);
        if (!wasModified) state->ClearModified();
    }
    return problems;
}

std::string InputVerdict::KindText() const {
    switch (Kind) {
        case VerdictKind::Pass:
            return "PASS";
        case VerdictKind::Fail:
            return "FAIL";
        case VerdictKind::NotAssessed:
            break;
    }
    return {};
}

std::string InputVerdict::Text() const {
    if (Kind == VerdictKind::NotAssessed) return {};
    const std::string head = KindText() + "  ";
    // Reasons with no measured time, such as not watched, unknown unit or did not operate, are
    // shown on their own.
    if (!Reason.empty() && !MeasuredSeconds) return head + Reason;
    if (Expected.Operation == ExpectedOperation::MustNotOperate)
        return head + (MeasuredSeconds ? "operated at " + Milliseconds(*MeasuredSeconds) + ", must not operate"
                                       : std::string("did not operate, as expected"));
    // "had operated before the state began" is shown as words; a tolerance failure and a pass both
    // fall through to the measured, deviation and allowed line.
    if (!Reason.empty() && Reason != "outside the tolerance") return head + Reason;
    return head + Milliseconds(*MeasuredSeconds) + " (" + SignedMilliseconds(DeviationSeconds) + ", allowed \u00b1" +
           Milliseconds(Expected.AllowedDeviationSeconds()) + ")";
}

VerdictKind RunVerdict::Overall() const {
    // One failed input makes the whole run fail, whatever passed.
    if (Failed > 0) return VerdictKind::Fail;
    if (Passed > 0) return VerdictKind::Pass;
    return VerdictKind::NotAssessed;
}

const InputVerdict* RunVerdict::Find(int state, int input) const {
    if (input < 1 || input > kInputCount) return nullptr;
    // Only states kept in States, those with a judged input, can be found.
    for (const StateVerdict& s : States)
        if (s.State == state) return &s.Inputs[static_cast<std::size_t>(input - 1)];
    return nullptr;
}

std::optional<double> OperateSeconds(const RTA_State& state, int input) {
    const RTA_Result* result = state.Result();
    if (!result) return std::nullopt;
    const ResultInput* entry = result->Input(input);
    // A negative time means the input did not operate.
    if (!entry || entry->Time < 0.0) return std::nullopt;
    const std::string unit = UpperCase(Trim(entry->Unit));
    // The unit is compared after trimming and upper-casing, e.g. 150 MSEC gives 0.15 s and 6 CYC
    // at 60 Hz gives 0.1 s; a frequency of zero or less falls through to nullopt.
    if (unit == "MSEC") return entry->Time / 1000.0;
    if (unit == "SEC") return entry->Time;
    if (unit == "MIN") return entry->Time * 60.0;
    if (unit == "CYC") {
        const double frequency = state.InitialFrequency();
        if (frequency > 0.0) return entry->Time / frequency;
    }
    return std::nullopt;
}

InputVerdict JudgeInput(const RTA_State& state, int input) {
    InputVerdict verdict;
    verdict.Expected = state.Expectation(input);
    const RTA_Result* result = state.Result();
    // Without an expectation or a result the verdict stays NotAssessed, with no reason.
    if (!verdict.Expected.IsAssessed() || !result) return verdict;

    const ResultInput* entry = result->Input(input);
    if (!entry) {
        // An expectation that the run cannot show is never passed silently.
        verdict.Kind = VerdictKind::Fail;
        verdict.Reason = "the input was not watched in this state";
        return verdict;
    }
    if (entry->Time >= 0.0) {
        verdict.MeasuredSeconds = OperateSeconds(state, input);
        // An unknown unit fails the input whatever was expected, since no time can be trusted from
        // it.
        if (!verdict.MeasuredSeconds) {
            verdict.Kind = VerdictKind::Fail;
            verdict.Reason = "the result's time unit \"" + entry->Unit + "\" is not known";
            return verdict;
        }
    }
    if (verdict.Expected.Operation == ExpectedOperation::MustNotOperate) {
        // For must-not-operate, any operation at all fails the input, and no deviation is
        // computed.
        verdict.Kind = verdict.MeasuredSeconds ? VerdictKind::Fail : VerdictKind::Pass;
        return verdict;
    }
    if (!verdict.MeasuredSeconds) {
        verdict.Kind = VerdictKind::Fail;
        verdict.Reason = "did not operate";
        return verdict;
    }
    // A time of exactly zero is read as an operation already present at the state's start; the
    // deviation then shows minus the expected time.
    if (entry->Time == 0.0) {
        verdict.Kind = VerdictKind::Fail;
        verdict.DeviationSeconds = -verdict.Expected.ExpectedSeconds;
        verdict.Reason = "had operated before the state began";
        return verdict;
    }
    // Example: expected 0.100 s and measured 0.102 s give +0.002 s, which passes against an
    // allowed ±0.010 s.
    verdict.DeviationSeconds = *verdict.MeasuredSeconds - verdict.Expected.ExpectedSeconds;
    const bool within =
        std::fabs(verdict.DeviationSeconds) <= verdict.Expected.AllowedDeviationSeconds() + kEdgeSlackSeconds;
    verdict.Kind = within ? VerdictKind::Pass : VerdictKind::Fail;
    if (!within) verdict.Reason = "outside the tolerance";
    return verdict;
}

RunVerdict JudgeRun(const RTA_Test& test) {
    RunVerdict run;
    for (int s = 1; s <= test.StateCount(); ++s) {
        const RTA_State* state = test.State(s);
        // States without a result were not entered in the run and are left out of the verdict and
        // the counts.
        if (!state->Result()) continue;
        StateVerdict stateVerdict;
        stateVerdict.State = s;
        bool any = false;
        for (int i = 1; i <= kInputCount; ++i) {
            InputVerdict& v = stateVerdict.Inputs[static_cast<std::size_t>(i - 1)];
            v = JudgeInput(*state, i);
            if (v.Kind == VerdictKind::Pass) ++run.Passed, any = true;
            if (v.Kind == VerdictKind::Fail) ++run.Failed, any = true;
        }
        // A state only joins States when one of its inputs passed or failed.
        if (any) run.States.push_back(std::move(stateVerdict));
    }
    return run;
}

}  // namespace kov
