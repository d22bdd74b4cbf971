/*
 * Splits the result lines of one run into transition records, one per stay in a state.
 * CutResultLines works only on the lines strictly between the first "ET" line and the first "TC"
 * line, or the first "TA" line when there is no "TC". It passes lines that begin with "S" to
 * RecordCutter::InputLine and lines that begin with "C" to ChangeLine; it only checks lines that
 * begin with "E" or "T". Each field sits at a fixed 1-based character position. The first faulty
 * line ends the cut with its identifier and no records.
 */
#include "model/ResultLines.h"

#include <deque>
#include <optional>
#include <string_view>

#include "model/Text.h"

namespace kov {
namespace {

// Characters first..first+count-1 (1-based) of line; shorter or empty when the line ends earlier.
std::string_view Field(std::string_view line, std::size_t first, std::size_t count) {
    // Positions are 1-based, so Field(line, 2, 2) gives characters 2 and 3; a start past the end
    // of the line gives an empty field.
    if (first - 1 >= line.size()) return {};
    return line.substr(first - 1, count);
}

// True when the character at 1-based position equals letter, without regard to case.
bool MarkerAt(std::string_view line, std::size_t position, char letter) {
    // A line too short to hold the position has no marker there.
    if (position > line.size()) return false;
    char c = line[position - 1];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return c == letter;
}

// A hexadecimal field, read the way the program reads every "$" number.
std::optional<std::int32_t> HexField(std::string_view field) {
    std::string text = "$";
    text.append(field);
    return ReadInteger(text);
}

std::optional<std::int32_t> StateField(std::string_view field) {
    auto value = HexField(field);
    // State numbers from 0 to 255 pass; in a change line, an entered state of 0 opens no new
    // record.
    if (!value || *value < 0 || *value > kMaxStates) return std::nullopt;
    return value;
}

std::optional<std::size_t> FindLine(const std::vector<std::string>& lines, std::string_view text) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (SameText(lines[i], text)) return i;
    return std::nullopt;
}

// The records of the run: every record lives in storage; the list refers to them by index, so a
// record updated after it was listed is seen updated wherever it is listed.
class RecordCutter {
public:
    RecordCutter() { StartRecord(); }

    Status InputLine(std::string_view line) {
        // The input line layout is 'S', the state in columns 2-3, 'I' in column 4, the input 1..6
        // in column 5, 'T' in column 6 and the time in columns 7-14.
        if (!MarkerAt(line, 4, 'I') || !MarkerAt(line, 6, 'T')) return msg::Err68;
        const auto state = StateField(Field(line, 2, 2));
        const auto input = ReadInteger(Field(line, 5, 1));
        if (!state || !input || *input < 1 || *input > kInputCount) return msg::Err68;
        TransitionRecord& r = Current();
        // A record belongs to one state: its first line sets StateNumber, and a line for any other
        // state gives Err68.
        if (r.StateNumber != 0 && r.StateNumber != *state) return msg::Err68;
        if (r.StateNumber == 0) r.StateNumber = *state;
        const auto time = HexField(Field(line, 7, 8));
        if (!time) return msg::Err68;
        r.InputTimes[static_cast<std::size_t>(*input - 1)] = *time;
        return 0;
    }

    Status ChangeLine(std::string_view line) {
        // The change line layout is 'C', the left state in columns 2-3, 'S' in column 4, the
        // entered state in columns 5-6, 'T' in column 7, the time in columns 8-15, 'I' in column
        // 16 and the input mask in columns 17-18.
        if (!MarkerAt(line, 4, 'S') || !MarkerAt(line, 7, 'T') || !MarkerAt(line, 16, 'I')) return msg::Err69;
        const auto left = StateField(Field(line, 2, 2));
        const auto entered = StateField(Field(line, 5, 2));
        if (!left || !entered) return msg::Err69;
        TransitionRecord& r = Current();
        if (r.StateNumber != 0 && r.StateNumber != *left) return msg::Err69;
        const bool fresh = r.StateNumber == 0;
        if (fresh) r.StateNumber = *left;
        r.NextStateNumber = *entered;
        const auto time = HexField(Field(line, 8, 8));
        // The end time comes from a record's first change line or from a change to another state;
        // a later change from the state to itself leaves it as it is.
        if (time && (fresh || r.StateNumber != r.NextStateNumber)) r.EndTime = *time;
        const auto mask = HexField(Field(line, 17, 2));
        if (mask) r.InputMask = *mask;
        if (!time || !mask) return msg::Err69;
        // For example, if the current record is for state 1, "C01S03…" lists that record and opens
        // one for state 3. If the entered state is 00, no record is opened, and later lines keep
        // updating the listed record.
        if (r.StateNumber != r.NextStateNumber) {
            list_.push_back(current_);
            // A change from a state to itself keeps accumulating into the same record.
            if (r.NextStateNumber != 0) {
                const std::int32_t next = r.NextStateNumber;
                StartRecord();
                Current().StateNumber = next;
            }
        }
        return 0;
    }

    std::vector<TransitionRecord> Records() const {
        std::vector<TransitionRecord> out;
        out.reserve(list_.size());
        // A record still being filled is left out unless it was listed earlier.
        for (std::size_t index : list_) out.push_back(storage_[index]);
        return out;
    }

private:
    void StartRecord() {
        storage_.emplace_back();
        current_ = storage_.size() - 1;
    }
    TransitionRecord& Current() { return storage_[current_]; }

    std::deque<TransitionRecord> storage_;
    std::vector<std::size_t> list_;
    std::size_t current_ = 0;
};

}  // namespace

Status CutResultLines(const std::vector<std::string>& lines, std::vector<TransitionRecord>& records) {
    records.clear();
    // Only the first "ET" and the first "TC" count, and "TA" is used only when there is no "TC"
    // line at all.
    const auto start = FindLine(lines, "ET");
    auto end = FindLine(lines, "TC");
    if (!end) end = FindLine(lines, "TA");
    if (!start || !end || *start >= *end) return msg::Err65;

    RecordCutter cutter;
    for (std::size_t i = *start + 1; i < *end; ++i) {
        const std::string& line = lines[i];
        if (line.empty()) continue;
        Status status = 0;
        // The first character is matched with its case, so lines starting with any other
        // character, lowercase letters included, are ignored.
        switch (line[0]) {
            case 'S': status = cutter.InputLine(line); break;
            case 'C': status = cutter.ChangeLine(line); break;
            case 'E': {
                const std::string upper = UpperCase(line);
                if (upper != "EROE" && upper != "EROF") status = msg::Err70;
                break;
            }
            case 'T':
                if (line.size() != 15) status = msg::Err67;
                break;
            default: break;  // lines the results do not use
        }
        if (status != 0) return status;
    }
    // records is assigned only here, so any failure leaves it empty after the clear at the start.
    records = cutter.Records();
    return 0;
}

}  // namespace kov
