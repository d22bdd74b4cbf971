// Reading a test file (.rta), current layout ("$NEW") and older layout ("TEST"). Every value goes
// through the validating setters of the state, so a file is held to the same rules as the editor.

#include <filesystem>
#include <string>
#include <string_view>

#include "model/RTA_Test.h"
#include "model/Expectation.h"
#include "model/Text.h"
#include "model/TextFile.h"
#include "model/ValueRules.h"
#include "uut/RTA_UUT.h"

namespace kov {

// Loads a test file's text into an RTA_Test by writing its private fields directly
// (configuration_, description_, hasComtrade_). Every read step returns a Status: 0 to go on, else
// the first error met, and the caller stops there. States already appended stay in the test after
// a later failure, since nothing removes them.
class TestFileReader {
public:
    // Whether the text was empty is noted up front so that Read can answer ERR 55 before any line
    // is looked at.
    TestFileReader(RTA_Test& test, std::string_view text, std::string_view recordFolder)
        : test_(test), lines_(text, LineEnds::LfOrCrLf), empty_(text.empty()), recordFolder_(recordFolder) {}

    Status Read();

private:
    // The older layout keeps a memo of at most this many lines, so the memo loop stops after 70
    // lines even when no "SET001" line has been seen.
    static constexpr int kOldMemoLines = 70;

    // The next line; false (the caller returns ERR 55) at the end of the file.
    bool Next(std::string_view& line) { return lines_.Next(line); }
    // A keyword line as it is compared: trimmed and upper-cased.
    static std::string Key(std::string_view line) { return UpperCase(Trim(line)); }

    Status ReadCurrentLayout();
    Status ReadOldLayout();
    Status ReadRelayName();
    Status ReadCurrentStateBlock(RTA_State& state);
    Status ReadOldStateBlock(RTA_State& state);
    Status ReadStateHeader(RTA_State& state);
    Status ReadNextStates(RTA_State& state);

    RTA_Test& test_;
    RelayConfiguration& configuration() { return test_.configuration_; }
    LineCursor lines_;
    bool empty_;
    std::string_view recordFolder_;  // the test file's folder, for relative COMTRADE record paths
};

// Lines before the layout line are skipped, whatever they hold. The first line that reads "$NEW"
// or "TEST", in any letter case, decides the layout. A "$NEW" file has its own "TEST" line after
// it, which ReadCurrentLayout skips.
Status TestFileReader::Read() {
    test_.DestroyStates();
    if (empty_) return msg::Err55;
    std::string_view line;
    bool current = false;
    for (;;) {
        if (!Next(line)) return msg::Err55;
        // The layout line is compared untrimmed: " $NEW" is not it.
        const std::string upper = UpperCase(line);
        if (upper == "$NEW" || upper == "TEST") {
            current = upper == "$NEW";
            break;
        }
    }
    // The configuration is cleared only once a layout line is found. Memo lines are appended with
    // emplace_back, so without this a second load would add its memo to the first one's.
    test_.ClearConfiguration();
    const Status status = current ? ReadCurrentLayout() : ReadOldLayout();
    if (status != 0) return status;
    // State(1) can be null when "END" follows the memo at once; the test is then marked as having
    // no COMTRADE channel.
    const RTA_State* first = test_.State(1);
    test_.hasComtrade_ = first && first->HasComtradeChannel();
    // The states were built through their setters; a freshly loaded test has nothing to save.
    test_.ClearModified();
    return 0;
}

Status TestFileReader::ReadRelayName() {
    std::string_view line;
    if (!Next(line)) return msg::Err55;
    const std::string name = Trim(line);
    // The name is checked trimmed against the loaded unit under test; with no unit loaded, every
    // file fails with ERR 01.
    if (!CurrentUut || !CurrentUut->HasRelay(name)) return msg::Err01;
    // The line is kept as written, unless cutting it to 20 characters would cut into the name itself
    // (leading blanks): the test could then never be opened again.
    std::string kept = CutTo(line, kRelayNameCapacity);
    // Example with a capacity of 20: 5 blanks and an 18-character name make 23 characters. The cut
    // keeps the 5 blanks and only 15 characters of the name, the trimmed result no longer equals
    // the name, and so the bare name is kept instead.
    if (Trim(kept) != name) kept = CutTo(name, kRelayNameCapacity);
    configuration().RelayName = kept;
    return 0;
}

Status TestFileReader::ReadCurrentLayout() {
    std::string_view line;
    if (!Next(line)) return msg::Err55;  // "TEST"
    if (!Next(line)) return msg::Err55;
    test_.description_ = std::string(line);
    if (!Next(line)) return msg::Err55;
    std::int32_t count = 0;
    if (!ValidStateNumber(line, count)) return msg::Err00;
    if (const Status status = ReadRelayName()) return status;
    if (!Next(line)) return msg::Err55;
    if (Key(line) != "CHANNEL") return msg::Err04;

    // Each channel entry is a number line followed by label, scale and unit lines, and the section
    // ends at "CONTACTS". Channels that are not listed keep their cleared configuration; a
    // repeated number overwrites the earlier entry.
    for (;;) {
        if (!Next(line)) return msg::Err55;
        if (Key(line) == "CONTACTS") break;
        std::int32_t number = 0;
        if (!ValidChannelNumber(line, number)) return msg::Err03;
        std::string_view label, scale, unit;
        if (!Next(label) || !Next(scale) || !Next(unit)) return msg::Err55;
        if (const Status status = ParseChannelConfig(label, scale, unit, configuration().Channels[number - 1]))
            return status;
    }
    for (;;) {
        if (!Next(line)) return msg::Err55;
        if (Key(line) == "INPUT") break;
        std::int32_t number = 0;
        if (!ValidOutputNumber(line, number)) return msg::Err05;
        std::string_view label;
        if (!Next(label)) return msg::Err55;
        configuration().OutputLabels[number - 1] = TrimmedTo(label, kIoLabelCapacity);
    }
    for (;;) {
        if (!Next(line)) return msg::Err55;
        if (Key(line) == "MEMO") break;
        std::int32_t number = 0;
        if (!ValidInputNumber(line, number)) return msg::Err07;
        std::string_view label;
        if (!Next(label)) return msg::Err55;
        configuration().InputLabels[number - 1] = TrimmedTo(label, kIoLabelCapacity);
    }
    // Memo lines are kept exactly as written. The end test is trimmed and upper-cased, so " set001
    // " also ends the memo; this is why the writer turns such a memo line into "SET 001".
    for (;;) {
        if (!Next(line)) return msg::Err55;
        if (Key(line) == "SET001") break;
        configuration().Memo.emplace_back(line);
    }
    // `line` is the first state's "SET" line; any line other than "END" begins a state block.
    for (;;) {
        // Only "END" is recognised here; any other line, whatever its text, is taken as the start
        // of the next state block.
        if (Key(line) == "END") return 0;
        RTA_State state;
        if (const Status status = ReadCurrentStateBlock(state)) return status;
        test_.AppendCopy(state);  // states beyond the 255th are read but not kept
        if (!Next(line)) return msg::Err55;
    }
}

// The header lines are read in the order the writer emits them: name, run time value, unit,
// initial frequency, final frequency, output mask. The run time is validated before it is set;
// frequencies and outputs are checked by the state's own parsers.
Status TestFileReader::ReadStateHeader(RTA_State& state) {
    std::string_view name, time, unit, initial, final, outputs;
    if (!Next(name)) return msg::Err55;
    state.SetName(name);
    if (!Next(time) || !Next(unit)) return msg::Err55;
    RunTime runTime;
    if (const Status status = ParseRunTime(time, unit, runTime)) return status;
    state.SetMaxTime(runTime);
    if (!Next(initial) || !Next(final)) return msg::Err55;
    if (const Status status = state.SetFrequencies(initial, final)) return status;
    if (!Next(outputs)) return msg::Err55;
    return state.ParseOutputs(outputs);
}

// Exactly kNextStateCount lines follow, each a state number. Anything that is not a valid number
// gives ERR 23 rather than a general format error.
Status TestFileReader::ReadNextStates(RTA_State& state) {
    for (int j = 1; j <= kNextStateCount; ++j) {
        std::string_view line;
        if (!Next(line)) return msg::Err55;
        std::int32_t next = 0;
        if (!ValidStateNumber(line, next)) return msg::Err23NextStateMissing;
        state.SetNextState(j, next);
    }
    return 0;
}

// The "CHANNELVAL" line after the header is consumed without checking its text. The channel number
// line is passed to ParseChannel as text, and the same is done in the older layout.
Status TestFileReader::ReadCurrentStateBlock(RTA_State& state) {
    if (const Status status = ReadStateHeader(state)) return status;
    std::string_view line;
    if (!Next(line)) return msg::Err55;  // "CHANNELVAL"
    for (;;) {
        if (!Next(line)) return msg::Err55;
        if (Key(line) == "FUNCTION") break;
        std::int32_t number = 0;
        if (!ValidChannelNumber(line, number)) return msg::Err03;
        std::string_view magnitude, rampOrFile, phaseOrDescription;
        if (!Next(magnitude) || !Next(rampOrFile) || !Next(phaseOrDescription)) return msg::Err55;
        if (const Status status =
                state.ParseChannel(line, magnitude, rampOrFile, phaseOrDescription, configuration(), recordFolder_))
            return status;
    }
    // Input entries are a number line and four lines: function, delay, unit, terminate. The
    // section ends at "STATE", and the next-state lines follow it.
    for (;;) {
        if (!Next(line)) return msg::Err55;
        if (Key(line) == "STATE") break;
        std::int32_t number = 0;
        if (!ValidInputNumber(line, number)) return msg::Err07;
        std::string_view function, delay, unit, terminate;
        if (!Next(function) || !Next(delay) || !Next(unit) || !Next(terminate)) return msg::Err55;
        if (const Status status = state.ParseInput(line, function, delay, unit, terminate)) return status;
    }
    return ReadNextStates(state);
}

// The older layout has no section keywords. It is read by fixed counts instead: three lines for
// each channel, one line per output and one per input, then a "MEMO" line that is consumed
// unchecked.
Status TestFileReader::ReadOldLayout() {
    std::string_view line;
    if (!Next(line)) return msg::Err55;
    test_.description_ = std::string(line);
    if (!Next(line)) return msg::Err55;
    std::int32_t count = 0;
    // A test has at least one state; in this layout the count is the only place that says so.
    if (!ValidStateNumber(line, count) || count == 0) return msg::Err00;
    if (const Status status = ReadRelayName()) return status;
    for (int i = 1; i <= kChannelCount; ++i) {
        std::string_view label, scale, unit;
        if (!Next(label) || !Next(scale) || !Next(unit)) return msg::Err55;
        if (const Status status = ParseChannelConfig(label, scale, unit, configuration().Channels[i - 1]))
            return status;
    }
    for (int i = 1; i <= kOutputCount; ++i) {
        if (!Next(line)) return msg::Err55;
        configuration().OutputLabels[i - 1] = TrimmedTo(line, kIoLabelCapacity);
    }
    for (int i = 1; i <= kInputCount; ++i) {
        if (!Next(line)) return msg::Err55;
        configuration().InputLabels[i - 1] = TrimmedTo(line, kIoLabelCapacity);
    }
    if (!Next(line)) return msg::Err55;  // "MEMO"
    bool firstSetLineRead = false;
    // Unlike the current layout, "SET001" must match exactly, untrimmed and in capitals. The
    // writer always emits 70 memo lines, so the loop runs out after 70 lines and the "SET001" line
    // is then read at the top of the state loop.
    for (int i = 0; i < kOldMemoLines; ++i) {
        if (!Next(line)) return msg::Err55;
        if (line == "SET001") {
            firstSetLineRead = true;
            break;
        }
        configuration().Memo.emplace_back(line);
    }
    // Exactly the stated number of states is read, and no "END" line is looked for. When the memo
    // loop has already consumed state 1's SET line, no further line is read for it.
    for (int n = 1; n <= count; ++n) {
        if (!(n == 1 && firstSetLineRead) && !Next(line)) return msg::Err55;
        RTA_State state;
        if (const Status status = ReadOldStateBlock(state)) return status;
        test_.AppendCopy(state);
    }
    return 0;
}

Status TestFileReader::ReadOldStateBlock(RTA_State& state) {
    if (const Status status = ReadStateHeader(state)) return status;
    for (int i = 1; i <= kChannelCount; ++i) {
        std::string_view magnitude, rampOrFile, phaseOrDescription;
        if (!Next(magnitude) || !Next(rampOrFile) || !Next(phaseOrDescription)) return msg::Err55;
        // Value lines of a channel with an empty label are still read, to keep the line count, and
        // then dropped. The label test is exact, so a label of blanks is parsed as a channel.
        if (configuration().Channels[i - 1].Label.empty()) continue;
        if (const Status status =
                state.ParseChannel(std::to_string(i), magnitude, rampOrFile, phaseOrDescription, configuration(),
                                   recordFolder_))
            return status;
    }
    for (int i = 1; i <= kInputCount; ++i) {
        std::string_view function, delay, unit, terminate;
        if (!Next(function) || !Next(delay) || !Next(unit) || !Next(terminate)) return msg::Err55;
        if (configuration().InputLabels[i - 1].empty()) continue;
        if (const Status status = state.ParseInput(std::to_string(i), function, delay, unit, terminate))
            return status;
    }
    return ReadNextStates(state);
}

Status RTA_Test::LoadFromText(std::string_view text, std::string_view recordFolder) {
    TestFileReader reader(*this, text, recordFolder);
    return reader.Read();
}

// States are destroyed before the file is read, so a file that cannot be read leaves the test
// empty. The file name and the expectations are taken over only on success.
Status RTA_Test::LoadFromFile(const std::string& path) {
    DestroyStates();
    std::string text;
    if (const Status status = ReadTextFile(path, kMaxTestFileSize, text)) return status;
    // The record folder is the test file's folder; for a bare file name, parent_path gives an
    // empty string.
    const Status status = LoadFromText(text, std::filesystem::path(path).parent_path().string());
    if (status == 0) {
        fileName_ = path;
        LoadExpectations(path);
    }
    return status;
}

// A missing side file is no problem and leaves the list empty. If the existence check itself
// fails, the file is also treated as absent, because the error_code overload does not throw. Each
// problem found is reported prefixed with the side file's path.
void RTA_Test::LoadExpectations(const std::string& testPath) {
    expectationProblems_.clear();
    const std::string sidePath = ExpectationFileName(testPath);
    std::error_code error;
    if (!std::filesystem::exists(sidePath, error)) return;
    std::string text;
    if (ReadTextFile(sidePath, kMaxExpectationFileSize, text) != 0) {
        expectationProblems_.push_back("The file of expected operations cannot be read: " + sidePath);
        return;
    }
    for (std::string& problem : ReadExpectationText(text, *this))
        expectationProblems_.push_back(sidePath + ", " + problem);
}

}  // namespace kov
