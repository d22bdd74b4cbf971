// The result file (.rtr): RTA_Test::SaveResults writes the current layout; LoadResults reads it and
// the older layout. Lines end in CR LF, one value per line; floats in the 23-character form.

#include <array>
#include <cstdio>
#include <optional>

#include "model/RTA_Test.h"
#include "model/ResultFloat.h"
#include "model/Text.h"
#include "model/TextFile.h"
#include "model/ValueRules.h"

namespace kov {
namespace {

// A 255-state result file with every channel and input stays below 1 MB.
constexpr std::uintmax_t kMaxResultFileSize = 16u * 1024u * 1024u;

// Free texts are written on one line; a line break inside one would shift every line after it.
std::string OneLine(std::string_view text) {
    // Each CR or LF becomes a space rather than being dropped, so "A\r\nB" becomes "A  B" and the
    // text keeps its length.
    std::string out(text);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

// Every line the writer emits, the closing "END" included, ends in CR LF here.
void Put(std::string& out, std::string_view line) {
    out.append(line);
    out.append("\r\n");
}

// The reader compares keywords, labels, units and final states in this form, so letter case and
// surrounding blanks do not matter.
std::string Normalized(std::string_view text) { return UpperCase(Trim(text)); }

// The lines of a result file with the reader's notion of a missing line.
class ResultLineReader {
public:
    explicit ResultLineReader(std::string_view text) : cursor_(text) {}
    // False once the text has no more lines; callers turn that into Err55 or Err30, or, between
    // blocks, into an empty next line.
    bool Next(std::string_view& line) { return cursor_.Next(line); }

private:
    LineCursor cursor_;
};

}  // namespace

// ---- The validating setters of RTA_Result ----

Status RTA_Result::ParseChannel(std::string_view numberText, std::string_view labelText,
                                const RelayConfiguration& configuration, std::string_view unitText,
                                std::string_view valueText) {
    std::int32_t number = 0;
    if (!ValidChannelNumber(numberText, number)) return msg::Err34;
    const std::string configured = Trim(configuration.Channels[static_cast<std::size_t>(number - 1)].Label);
    // Entries for channels the relay does not use are ignored.
    if (configured.empty()) return 0;
    // A label that differs from the configured one, apart from case and blanks, removes any result
    // already set for this channel before failing.
    if (Normalized(labelText) != UpperCase(configured)) {
        SetChannel(number, std::nullopt);
        return msg::Err35;
    }
    const auto value = ReadFloat(valueText);
    if (!value) {
        SetChannel(number, std::nullopt);
        return msg::Err62;
    }
    // Kind is always 1 here, because the kind line of the entry is not passed in; the unit is
    // trimmed and cut to kResultUnitCapacity.
    SetChannel(number, ResultChannel{1, *value, CutTo(Trim(unitText), kResultUnitCapacity)});
    return 0;
}

Status RTA_Result::ParseInput(std::string_view numberText, std::string_view timeText, std::string_view expectedUnit,
                              const RelayConfiguration& configuration, std::string_view finalText,
                              std::string_view unitText) {
    std::int32_t number = 0;
    if (!ValidInputNumber(numberText, number)) return msg::Err36;
    // An input the configuration leaves unlabelled is skipped without touching the result, just as
    // unlabelled channels are.
    if (Trim(configuration.InputLabels[static_cast<std::size_t>(number - 1)]).empty()) return 0;
    ResultInput input;
    const auto time = ReadFloat(timeText);
    if (!time) {
        SetInput(number, std::nullopt);
        return msg::Err63;
    }
    input.Time = *time;
    input.TimeText = ResultTimeText(*time);
    // The unit must match the unit the state expects for this input; on a mismatch the time
    // already read is dropped with the whole entry.
    if (Normalized(unitText) != Normalized(expectedUnit)) {
        SetInput(number, std::nullopt);
        return msg::Err38;
    }
    input.Unit = CutTo(Trim(unitText), kResultUnitCapacity);
    // Only "C" (closed) and "O" (open) pass after normalising, so " o" reads as open and "OPEN"
    // fails with Err37.
    const std::string final = Normalized(finalText);
    if (final == "C") {
        input.FinalOpen = false;
    } else if (final == "O") {
        input.FinalOpen = true;
    } else {
        SetInput(number, std::nullopt);
        return msg::Err37;
    }
    SetInput(number, input);
    return 0;
}

// ---- Writing ----

std::string RTA_Test::ResultsText() const {
    // The reserve is an estimate of about 900 characters per state; the string still grows past it
    // when needed.
    std::string out;
    out.reserve(64 + static_cast<std::size_t>(StateCount()) * 900);
    // "$NEW" followed by "TEST" marks the current layout; the reader treats a file whose first
    // marker is "TEST" as the older layout.
    Put(out, "$NEW");
    Put(out, "TEST");
    Put(out, OneLine(description_));
    for (int n = 1; n <= StateCount(); ++n) {
        const RTA_State& state = *State(n);
        const RTA_Result* result = state.Result();
        // States without a result are left out, so SET numbers can skip: results for states 1 and
        // 3 give SET001 and SET003.
        if (!result) continue;
        char set[32];
        // "%.3d" pads the number to at least three digits, so state 7 gives "SET007" and state 255
        // gives "SET255".
        std::snprintf(set, sizeof set, "SET%.3d", n);
        Put(out, set);
        Put(out, OneLine(state.Name()));
        Put(out, FormatResultFloat(result->Time));
        Put(out, OneLine(state.MaxTime().Unit));
        Put(out, FormatResultFloat(result->FinalFrequency));
        // The count comes before the entries; the current-layout reader ends the channel list at
        // "INPUT" rather than using this count.
        int channels = 0;
        for (int i = 1; i <= kChannelCount; ++i) channels += result->Channel(i) != nullptr;
        Put(out, std::to_string(channels));
        Put(out, "CHANNEL");
        for (int i = 1; i <= kChannelCount; ++i) {
            const ResultChannel* channel = result->Channel(i);
            if (!channel) continue;
            Put(out, std::to_string(i));
            // The label written is the configuration's label, the same one ParseChannel compares
            // against when the file is read back.
            Put(out, OneLine(configuration_.Channels[static_cast<std::size_t>(i - 1)].Label));
            Put(out, std::to_string(channel->Kind));
            Put(out, FormatResultFloat(channel->Value));
            Put(out, OneLine(channel->Unit));
        }
        Put(out, "INPUT");
        for (int i = 1; i <= kInputCount; ++i) {
            const ResultInput* input = result->Input(i);
            if (!input) continue;
            Put(out, std::to_string(i));
            Put(out, FormatResultFloat(input->Time));
            Put(out, OneLine(input->Unit));
            // A true FinalOpen is written as "O" and a false one as "C", the only two letters
            // ParseInput accepts.
            Put(out, input->FinalOpen ? "O" : "C");
        }
    }
    Put(out, "END");
    return out;
}

bool RTA_Test::SaveResults(const std::string& path) {
    // ResultFileName changes only after the replacing write succeeds, so a failed save leaves it
    // as it was.
    if (!WriteFileReplacing(path, ResultsText())) return false;
    resultFileName_ = path;
    return true;
}

// ---- Reading ----

namespace {

class ResultFileReader {
public:
    ResultFileReader(const RTA_Test& test, std::string_view text) : test_(test), lines_(text) {}

    // 0 or a catalogue identifier; on success results[n - 1] holds what state n gets.
    Status Read(std::vector<std::optional<RTA_Result>>& results) {
        // One slot per state, all empty at first; slot n - 1 belongs to state n.
        results.assign(static_cast<std::size_t>(test_.StateCount()), std::nullopt);
        std::string_view line;
        bool current = false;
        // Lines before the first "$NEW" or "TEST" are skipped; reaching the end of the text
        // without either gives Err30.
        for (;;) {
            if (!lines_.Next(line)) return msg::Err30;
            const std::string upper = UpperCase(line);
            if (upper == "$NEW") { current = true; break; }
            if (upper == "TEST") break;
        }
        current_ = current;
        // Current layout: "TEST" and the description; older layout: the description.
        if (current && !lines_.Next(line)) return msg::Err55;
        if (!lines_.Next(line)) return msg::Err55;
        // After this read, line holds the line after the description: the first SET line, or "END"
        // for a file without results.
        if (!lines_.Next(line)) return msg::Err55;

        int previous = 0;
        // Blocks are read while lines start with SET, and characters 4 to 6 give the state number:
        // "SET012" gives state 12, which must lie in 1..StateCount or the read fails with Err64.
        while (Normalized(line).rfind("SET", 0) == 0) {
            const auto number = ReadInteger(Normalized(line).substr(3, 3));
            if (!number || *number < 1 || *number > test_.StateCount()) return msg::Err64;
            const int s = *number;
            RTA_Result r;
            // The previous and next links follow the order of the blocks in the file: for SET002
            // then SET005, state 5 gets PreviousState 2 and state 2 gets NextState 5. The first
            // block gets PreviousState 0.
            r.PreviousState = static_cast<std::uint8_t>(previous);
            if (previous != 0 && results[static_cast<std::size_t>(previous - 1)])
                results[static_cast<std::size_t>(previous - 1)]->NextState = static_cast<std::uint8_t>(s);
            if (const Status status = ReadBlock(*test_.State(s), r, line); status != 0) return status;
            // A second block for the same state replaces the result of the first.
            results[static_cast<std::size_t>(s - 1)] = r;
            previous = s;
        }
        // ReadBlock hands back an empty line at the end of the text, so a file without "END" fails
        // here with Err30.
        if (Normalized(line) != "END") return msg::Err30;
        return 0;
    }

private:
    // One state block after its "SET" line; leaves the line after the block (empty when the file
    // ended) in next.
    Status ReadBlock(const RTA_State& state, RTA_Result& r, std::string_view& next) {
        const RelayConfiguration& configuration = test_.Configuration();
        std::string_view line;
        if (!lines_.Next(line)) return msg::Err55;  // the state's name, not used

        std::string_view text;
        // Only the older layout turns a missing time line into Err55; in the current layout the
        // read goes on to ReadFloat.
        if (!lines_.Next(text) && !current_) return msg::Err55;
        const auto time = ReadFloat(text);
        if (!time) return msg::Err31;
        r.Time = *time;

        if (!lines_.Next(line)) return msg::Err55;
        // The unit line must equal the unit of the state's maximum time, apart from case and
        // blanks, or the read fails with Err32.
        if (Normalized(line) != UpperCase(state.MaxTime().Unit)) return msg::Err32;

        // text is cleared first, so a failed read can never make the frequency be parsed from the
        // time line's text.
        text = {};
        if (!lines_.Next(text) && !current_) return msg::Err55;
        const auto frequency = ReadFloat(text);
        if (!frequency) return msg::Err33;
        r.FinalFrequency = *frequency;

        if (!lines_.Next(line)) return msg::Err55;
        const auto count = ReadInteger(line);
        // A count above 12 gives Err34; the count sets the number of channel entries only in the
        // older layout.
        if (!count || *count > kChannelCount) return msg::Err34;

        std::array<std::string_view, 5> entry;
        // In the current layout, channel entries run until a line reading "INPUT" and input
        // entries until a line starting with "SET" or "END". The block returns from inside this
        // branch and never reaches the older-layout reads below.
        if (current_) {
            if (!lines_.Next(line)) return msg::Err55;  // "CHANNEL"
            for (;;) {
                if (!lines_.Next(entry[0])) return msg::Err55;
                if (Normalized(entry[0]) == "INPUT") break;
                for (std::size_t k = 1; k < 5; ++k)
                    if (!lines_.Next(entry[k])) return msg::Err55;
                // The entry lines are number, label, kind, value and unit. The kind in entry[2] is
                // not read, and the unit and value are passed in ParseChannel's parameter order.
                if (const Status status = r.ParseChannel(entry[0], entry[1], configuration, entry[4], entry[3]);
                    status != 0)
                    return status;
            }
            for (;;) {
                // A file that ends here lacks its closing "END".
                if (!lines_.Next(entry[0])) {
                    next = {};
                    return 0;
                }
                // Only the first three characters are compared, so "SET004" or "END" ends the
                // block and is handed back in next.
                const std::string head = Normalized(entry[0].substr(0, 3));
                if (head == "SET" || head == "END") {
                    next = entry[0];
                    return 0;
                }
                std::int32_t number = 0;
                // Each input entry carries its own number, which is checked before the three lines
                // that follow: time, unit and final state.
                if (!ValidInputNumber(entry[0], number)) return msg::Err07;
                for (std::size_t k = 1; k < 4; ++k)
                    if (!lines_.Next(entry[k])) return msg::Err55;
                if (const Status status = Input(state, r, number, entry[0], entry[1], entry[2], entry[3]);
                    status != 0)
                    return status;
            }
        }

        // In the older layout there are exactly count channel entries of five lines, then six
        // input entries of three lines, each numbered by its position.
        for (int k = 0; k < *count; ++k) {
            for (std::size_t j = 0; j < 5; ++j)
                if (!lines_.Next(entry[j])) return msg::Err55;
            if (const Status status = r.ParseChannel(entry[0], entry[1], configuration, entry[4], entry[3]);
                status != 0)
                return status;
        }
        for (int i = 1; i <= kInputCount; ++i) {
            for (std::size_t j = 0; j < 3; ++j)
                if (!lines_.Next(entry[j])) return msg::Err55;
            const std::string number = std::to_string(i);
            if (const Status status = Input(state, r, i, number, entry[0], entry[1], entry[2]);
                status != 0)
                return status;
        }
        // At the end of the text next becomes empty, which makes Read fail on the missing "END".
        if (!lines_.Next(next)) next = {};
        return 0;
    }

    // An entry for an input the state does not watch is skipped.
    Status Input(const RTA_State& state, RTA_Result& r, int number, std::string_view numberText,
                 std::string_view time, std::string_view unit, std::string_view final) {
        // ParseInput compares the unit in the file against the ResultUnit of this state's input
        // setting.
        const InputSetting* setting = state.Input(number);
        if (!setting) return 0;
        return r.ParseInput(numberText, time, setting->ResultUnit, test_.Configuration(), final, unit);
    }

    const RTA_Test& test_;
    ResultLineReader lines_;
    bool current_ = false;
};

}  // namespace

Status RTA_Test::LoadResultsFromText(std::string_view text) {
    // All results are cleared first, and the reader fills a separate vector that is copied in only
    // on success. A failed read therefore leaves no state with a result, not even states whose
    // blocks came before the fault.
    for (auto& state : states_) state->ClearResult();
    std::vector<std::optional<RTA_Result>> results;
    const Status status = ResultFileReader(*this, text).Read(results);
    if (status != 0) return status;
    for (std::size_t n = 0; n < results.size(); ++n)
        if (results[n]) states_[n]->SetResult(*results[n]);
    return 0;
}

Status RTA_Test::LoadResults(const std::string& path) {
    // Results are cleared before the file is read as well, so a file that cannot be read within
    // kMaxResultFileSize also leaves no results.
    for (auto& state : states_) state->ClearResult();
    std::string text;
    if (const Status status = ReadTextFile(path, kMaxResultFileSize, text); status != 0) return status;
    const Status status = LoadResultsFromText(text);
    if (status == 0) resultFileName_ = path;
    return status;
}

}  // namespace kov
