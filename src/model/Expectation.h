#pragma once
// What the engineer expects of each sense input in each state, and the verdict of a run against it.
// The expectations live in a file of their own beside the test ("TEST.rtv" beside "TEST.rta"), so
// the test file keeps exactly the bytes every other tool reads and writes.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kov {

class RTA_Test;
class RTA_State;

enum class ExpectedOperation { NotAssessed, MustOperate, MustNotOperate };

// The expectation of one sense input in one state.
struct InputExpectation {
    ExpectedOperation Operation = ExpectedOperation::NotAssessed;
    double ExpectedSeconds = 0.0;   // must operate: the expected operate time from the state's start
    double TolerancePercent = 0.0;  // relative tolerance, percent of ExpectedSeconds
    double ToleranceSeconds = 0.0;  // absolute tolerance

    bool IsAssessed() const { return Operation != ExpectedOperation::NotAssessed; }
    // The deviation allowed: the looser of the absolute and the relative tolerance.
    double AllowedDeviationSeconds() const;
    // "100.000 ms ±5 % ±10.000 ms", "must not operate" or "" when not assessed.
    std::string Text() const;

    bool operator==(const InputExpectation&) const = default;
};

// Checks the numbers of an expectation typed or read: a must-operate time must be finite and not
// negative, tolerances finite and not negative, the relative one at most 100 %. Empty when sound,
// else what is wrong, in a sentence.
std::string ExpectationProblem(const InputExpectation& expectation);

// True when some state of the test holds an expectation: only then are verdicts shown, so a test
// without expectations looks as it always did.
bool HasExpectations(const RTA_Test& test);

// ---- The side file ----
// "C:/tests/oc.rta" -> "C:/tests/oc.rtv"; a name without extension gets ".rtv" appended.
std::string ExpectationFileName(std::string_view testFileName);
// The text of the side file for the test's expectations (CR LF line ends); empty when no input of
// any state is assessed.
std::string ExpectationText(const RTA_Test& test);
// Reads the expectations of a side file's text into the test's states. Lines that cannot be read,
// name a state the test lacks or an input outside 1..6 are skipped and described in the returned
// list (line number and reason); every sound line is applied. Nothing is marked modified.
std::vector<std::string> ReadExpectationText(std::string_view text, RTA_Test& test);

// ---- Verdicts ----
enum class VerdictKind { NotAssessed, Pass, Fail };

struct InputVerdict {
    VerdictKind Kind = VerdictKind::NotAssessed;
    InputExpectation Expected;
    std::optional<double> MeasuredSeconds;  // when the input operated during the state
    double DeviationSeconds = 0.0;          // measured - expected, for a must-operate input that operated
    std::string Reason;                     // why it failed, in words; empty for a pass
    // "PASS", "FAIL" or "".
    std::string KindText() const;
    // "PASS  102.000 ms (+2.000 ms, allowed ±10.000 ms)", "FAIL  did not operate", ...
    std::string Text() const;
};

struct StateVerdict {
    int State = 0;  // 1-based state number
    std::array<InputVerdict, 6> Inputs;
};

struct RunVerdict {
    std::vector<StateVerdict> States;  // the executed states that hold at least one assessed input
    int Passed = 0;
    int Failed = 0;
    // NotAssessed when no executed state holds an assessed input.
    VerdictKind Overall() const;
    const InputVerdict* Find(int state, int input) const;  // nullptr when none
};

// The time an input's result shows, in seconds; nullopt when it did not operate. Input results are
// kept in the input's result unit; cycles count at the state's initial frequency, as the parser does.
std::optional<double> OperateSeconds(const RTA_State& state, int input);
// Judges one input of one state against its expectation. A state without a result was not entered
// in the run and is not judged.
InputVerdict JudgeInput(const RTA_State& state, int input);
// Judges every executed state (those holding a result) of the test's last run.
RunVerdict JudgeRun(const RTA_Test& test);

}  // namespace kov
