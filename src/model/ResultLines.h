#pragma once
// The KTU's result lines of one run, cut into one transition record per visited state.
//
//   "S" ss "I" d "T" tttttttt             input d operated during state ss at time t
//   "C" ss "S" nn "T" tttttttt "I" mm     state ss was left for nn (00: the test ended) at time t,
//                                         with sense input mask mm
//   "T" + 14 characters                   status line, not used
//   "EROE" / "EROF"                       error report, no effect on the results
//
// Only the lines between the first "ET" and the first "TC" (or, failing that, "TA") count. Times are
// hexadecimal ticks of 100 microseconds from the start of the test.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Messages.h"
#include "model/RelayConfiguration.h"

namespace kov {

struct TransitionRecord {
    std::int32_t StateNumber = 0;      // 0 until a line names it
    std::int32_t NextStateNumber = 0;  // 0: the test ended
    std::int64_t EndTime = 0;          // ticks
    std::int32_t InputMask = 0;        // bit i - 1 set: input i closed at the change
    std::array<std::int64_t, kInputCount> InputTimes{-1, -1, -1, -1, -1, -1};  // -1: did not operate

    bool operator==(const TransitionRecord&) const = default;
};

// Cuts the lines of one run into records, in the order the states were left. Returns 0, or 20074
// (no "ET" before "TC"/"TA"), 20076 (bad status line), 20077 (bad input line), 20078 (bad state
// change line) or 20079 (bad error report); on failure records is left empty.
//
// A record that has been appended to the list stays the current one until a change to another
// state starts a new record, so lines that still name it (after the test ended, or a second change
// out of it) update the record already in the list, and a second change out of it lists it again.
Status CutResultLines(const std::vector<std::string>& lines, std::vector<TransitionRecord>& records);

}  // namespace kov
