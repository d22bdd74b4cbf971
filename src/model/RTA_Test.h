#pragma once
// A relay test: 1 to 255 states played one after the other, and the relay configuration the test
// was written for. States are numbered from 1 in list order; the number of a state is its position.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/Messages.h"
#include "model/RTA_State.h"
#include "model/RelayConfiguration.h"

namespace kov {

// The operation codes of EditStateList, as the state editor passes them.
enum StateListOperation : int {
    StateListAppend = 0,  // (0, 1, count + 1)
    StateListDelete = 1,  // (1, current, 0)
    StateListMove = 2,    // (2, current, target; count for "To End")
    StateListInsert = 3,  // (3, 1, current)
    StateListCopy = 4,    // (4, current, target; count + 1 for "To End")
};

class RTA_Test {
public:
    // An empty test: no states, empty configuration, FirstSet 1, flags clear.
    RTA_Test();
    // A test for a relay: its channels from CurrentUut when the relay is there, input labels
    // "IN1".."IN6", output labels "OUT1".."OUT10", one default state, not modified.
    explicit RTA_Test(std::string_view relayName);

    RTA_Test(const RTA_Test& other);  // deep copy
    RTA_Test& operator=(const RTA_Test& other);
    RTA_Test(RTA_Test&&) noexcept = default;
    RTA_Test& operator=(RTA_Test&&) noexcept = default;
    ~RTA_Test();

    // ---- Fields ----
    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string path) { fileName_ = std::move(path); }
    const std::string& ResultFileName() const { return resultFileName_; }
    void SetResultFileName(std::string path) { resultFileName_ = std::move(path); }
    const RelayConfiguration& Configuration() const { return configuration_; }
    const std::string& Description() const { return description_; }
    void SetDescription(std::string_view text);  // sets Modified
    int FirstSet() const { return firstSet_; }
    bool HasComtrade() const { return hasComtrade_; }
    void SetHasComtrade(bool value) { hasComtrade_ = value; }

    // ---- States ----
    int StateCount() const { return static_cast<int>(states_.size()); }
    RTA_State* State(int n);  // nullptr when n is outside 1..count
    const RTA_State* State(int n) const;
    // 20003 when the test already holds 255 states; else appends/inserts a deep copy, sets Modified.
    Status AppendCopy(const RTA_State& state);
    Status InsertCopy(int index, const RTA_State& state);  // zero-based index 0..count, taken modulo 256
    // 20065 for n outside 1..count; else removes state n and sets Modified.
    Status DeleteState(int n);
    // Removes all states and appends one default state (without channel settings when HasComtrade).
    void Reset();
    // One editing command of the state list with the renumbering of the next-state entries.
    // 20003 when append, insert or copy meets a full test; 20065 for a state number out of range.
    Status EditStateList(int operation, int from, int to);
    // True when every next-state entry names an existing state; otherwise false with the last
    // offending state number and entry (1..8).
    bool CheckNextStates(int& stateNumber, int& entry) const;

    // ---- Configuration ----
    // Replaces memo, relay name, channels and labels and applies them to every state; sets Modified.
    void ApplyConfiguration(const RelayConfiguration& configuration);
    const std::string& RelayName() const { return configuration_.RelayName; }
    std::string ChannelLabel(int i) const;      // empty outside 1..12
    std::string ChannelUnit(int i) const;       // empty outside 1..12
    std::string ChannelScaleText(int i) const;  // two decimals; empty outside 1..12
    double ChannelScale(int i) const;           // 0 outside 1..12
    std::string InputLabel(int i) const;        // empty outside 1..6
    std::string OutputLabel(int i) const;       // empty outside 1..10
    int FirstUsedChannel() const;               // lowest labelled channel; 1 when there is none

    // ---- Modified tracking ----
    bool IsModified() const;  // the test's flag, or any state's
    void ClearModified();     // the test's and every state's flag
    void SetModified() { modified_ = true; }

    // ---- Test file (.rta) ----
    // Writes the current layout; false when the file cannot be written. A temporary file beside the
    // target is renamed over it, so a failed save leaves the last good file in place. On success
    // FileName becomes path and all modified flags are cleared.
    bool SaveToFile(const std::string& path);
    // Writes the older layout; like SaveToFile but leaves FileName unchanged.
    bool SaveOldFormat(const std::string& path);
    // Reads either layout; 0 or a catalogue identifier. The states and configuration read before a
    // failure stay in the test. On success FileName = path, HasComtrade is set from the first state
    // and the test's own flag is cleared.
    Status LoadFromFile(const std::string& path);

    // What the last LoadFromFile found wrong in the file of expected operations beside the test
    // (ExpectationFileName); the test itself loads as without that file. Empty when all was sound.
    const std::vector<std::string>& ExpectationProblems() const { return expectationProblems_; }

    // The file texts behind the operations above (CR LF line ends).
    std::string CurrentLayoutText() const;
    std::string OldLayoutText() const;
    // Reads a test from the text of a file; does not touch FileName. recordFolder: where relative
    // COMTRADE record paths are looked for when the current folder lacks them (LoadFromFile passes
    // the folder of the file).
    Status LoadFromText(std::string_view text, std::string_view recordFolder = {});

    // ---- Compiler and results (engineer "compiler": Compiler.cpp, ResultParser.cpp, ResultFile.cpp) ----
    // Writes the KTU's primitive script of the whole test to path (DefaultScriptPath() when empty),
    // replacing the file. The script is written to a temporary file beside it and renamed when
    // complete, so a failed compile never leaves a script that looks whole. Raises RTA_Exception:
    // 20080 (frequency ramp too slow), 20081 (COMTRADE rates differ in a state), 20059/20064 with the
    // .dat file and line (bad COMTRADE sample line), or 20036 with the path (file not writable).
    void Compile(const std::string& path = {}) const;
    // The same script into an open stream (binary: LF line ends and raw sample bytes). COMTRADE
    // records are found from the current folder, else from the folder of FileName.
    void CompileTo(std::ostream& output) const;
    // Program folder + "data/temp.rtp".
    static std::string DefaultScriptPath();

    // Parses the result lines of one run into the results of the states visited; 0 or 20074 to
    // 20081. On failure no result of any state changes.
    Status ParseResults(const std::vector<std::string>& lines);
    // The states holding a result, in the order the run visited them: from each state that was
    // entered first (no previous state) along the next-state links; results the links do not reach
    // follow in state order. Every state appears once.
    std::vector<int> VisitOrder() const;

    // Writes the results in the current result file layout (temporary file renamed over path);
    // false when the file cannot be written, and then nothing changes. On success ResultFileName
    // becomes path.
    bool SaveResults(const std::string& path);
    // The text SaveResults writes (CR LF line ends).
    std::string ResultsText() const;
    // Reads a result file of either layout; 0 or a catalogue identifier. On failure no state keeps
    // a result; on success ResultFileName becomes path.
    Status LoadResults(const std::string& path);
    // As LoadResults, from the text of a file; does not touch ResultFileName.
    Status LoadResultsFromText(std::string_view text);
    // ---- end of compiler and results ----

private:
    friend class TestFileReader;

    void ClearConfiguration();
    // The expected operations live beside the test file: written with it (removed when none is
    // left) and read after it.
    bool SaveExpectations(const std::string& testPath) const;
    void LoadExpectations(const std::string& testPath);
    void DestroyStates() { states_.clear(); }

    std::string fileName_;
    std::string resultFileName_;
    RelayConfiguration configuration_;
    std::string description_;
    std::vector<std::unique_ptr<RTA_State>> states_;
    std::uint8_t firstSet_ = 1;
    bool modified_ = false;
    bool hasComtrade_ = false;
    std::vector<std::string> expectationProblems_;
};

// The largest test file the reader accepts; a test of 255 states with long COMTRADE file names and
// a long memo stays far below it.
inline constexpr std::size_t kMaxTestFileSize = 4u * 1024u * 1024u;
// 255 states of six inputs take about 60 kB.
inline constexpr std::size_t kMaxExpectationFileSize = 1024u * 1024u;

}  // namespace kov
