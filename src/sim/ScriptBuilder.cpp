/*
 * Checks the fixed-width fields of script command lines and writes them into the KtuTest given at
 * construction, charging each new set and each sample block against a byte capacity. ApplyLine
 * handles "NT" itself, then "FS" and "SN", and passes every other recognised command to
 * ApplySetData or ApplyChannel for the set that the last "SN" opened. ApplySamples appends sample
 * blocks to that same set. Once Reserve has set the test's overflowed flag, every command except
 * "NT" returns 0 and has no effect.
 */
#include "sim/ScriptBuilder.h"

#include <array>
#include <optional>

#include "sim/KtuErrors.h"

namespace kov::sim {

namespace {

// A fixed-width hexadecimal field; nullopt when a character is not a hexadecimal digit.
std::optional<std::uint32_t> Hex(std::string_view text)
{
    // The width is limited to 8 digits so that the value always fits 32 bits. Each caller checks
    // its own exact width first, because "1" and "01" would both parse here.
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else return std::nullopt;
        // Each digit shifts the value left by four bits, so "0A3" gives 0x0A3 = 163. Upper- and
        // lower-case letters are both accepted.
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::optional<int> Digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return std::nullopt;
}

constexpr std::array<std::string_view, 13> ScriptCommands = {
    "NT", "FS", "SN", "TT", "AS", "AI", "MC", "RS", "RI", "OC", "FI", "IT", "NS"};

}  // namespace

ScriptBuilder::ScriptBuilder(KtuTest& test, std::size_t capacity, bool forceOverflow)
    : test_(test), capacity_(capacity), forceOverflow_(forceOverflow)
{
}

// Only the first two characters are compared. "NT" counts only as the whole line, while the other
// commands may carry fields of any length, which ApplyLine checks later.
bool ScriptBuilder::IsScriptCommand(std::string_view line)
{
    if (line.size() < 2)
        return false;
    for (std::string_view command : ScriptCommands)
        if (line.substr(0, 2) == command)
            return command != "NT" || line.size() == 2;  // "NTX" is not a script command
    return false;
}

int ScriptBuilder::Reserve(std::size_t bytes)
{
    // forceOverflow_ makes every reservation fail. A failure leaves memoryUsed unchanged and sets
    // overflowed, which silences the rest of the test. For example, with 1048500 bytes used out of
    // 1048576, a 128-byte set no longer fits.
    if (forceOverflow_ || test_.memoryUsed + bytes > capacity_) {
        test_.overflowed = true;
        return ktu_error::MemoryOverflow;
    }
    test_.memoryUsed += bytes;
    return 0;
}

int ScriptBuilder::ApplyLine(std::string_view line)
{
    if (line.size() < 2)
        return ktu_error::IllegalCommand;
    const std::string_view command = line.substr(0, 2);
    const std::string_view fields = line.substr(2);
    // "NT" is handled before the overflow and executed checks, so it always clears the test. It
    // also closes the current set, so data commands report NoSetDefined until the next "SN".
    if (command == "NT") {
        if (!fields.empty())
            return ktu_error::IllegalData;
        test_.Clear();
        currentSet_ = 0;
        return 0;
    }
    if (!IsScriptCommand(line))
        return ktu_error::IllegalCommand;
    // Once the memory ran out the rest of the test is dropped without further reports.
    if (test_.overflowed)
        return 0;
    // "FS" takes exactly two hex digits. Syntax errors are reported even after an overflow, but
    // valid commands are dropped.
    if (command == "FS") {
        const auto value = fields.size() == 2 ? Hex(fields) : std::nullopt;
        if (!value)
            return ktu_error::IllegalData;
        if (test_.executed)
            return ktu_error::OldTestNotCleared;
        test_.firstSet = static_cast<int>(*value);
        return 0;
    }
    // "SN" accepts set numbers 01 to FF. Zero is refused because currentSet_ uses 0 to mean that
    // no set is open.
    if (command == "SN") {
        const auto value = fields.size() == 2 ? Hex(fields) : std::nullopt;
        if (!value || *value == 0)
            return ktu_error::IllegalData;
        if (test_.executed)
            return ktu_error::OldTestNotCleared;
        const int number = static_cast<int>(*value);
        // The duplicate check runs before Reserve, so a duplicate number costs no memory. Reserve
        // runs before the map insert, so an overflow creates no set.
        if (test_.sets.count(number))
            return ktu_error::DuplicateSet;
        if (const int error = Reserve(SetCost))
            return error;
        KtuSet& set = test_.sets[number];
        set.number = number;
        currentSet_ = number;
        return 0;
    }
    // Every remaining command fills the open set, which must still exist in the test.
    if (currentSet_ == 0 || !test_.sets.count(currentSet_))
        return ktu_error::NoSetDefined;
    if (test_.executed)
        return ktu_error::OldTestNotCleared;
    return ApplySetData(command, fields, test_.sets[currentSet_]);
}

int ScriptBuilder::ApplySetData(std::string_view command, std::string_view fields, KtuSet& set)
{
    if (command == "AS" || command == "AI")
        return ApplyChannel(command == "AI", fields, set);
    if (command == "TT") {
        // "TT" takes eight hex digits, the set's maximum length in ticks.
        const auto value = fields.size() == 8 ? Hex(fields) : std::nullopt;
        if (!value)
            return ktu_error::IllegalData;
        set.maxTicks = *value;
        return 0;
    }
    if (command == "MC") {
        const auto value = fields.size() == 1 ? Hex(fields) : std::nullopt;
        // One hex digit from 0 to ChannelCount. Zero is accepted and means no master channel.
        if (!value || *value > ChannelCount)
            return ktu_error::IllegalData;
        set.masterChannel = static_cast<int>(*value);
        return 0;
    }
    if (command == "RS") {
        // The sample period may not be 0.
        const auto value = fields.size() == 4 ? Hex(fields) : std::nullopt;
        if (!value || *value == 0)
            return ktu_error::IllegalData;
        set.samplePeriod = static_cast<std::uint16_t>(*value);
        return 0;
    }
    if (command == "RI") {
        const auto value = fields.size() == 4 ? Hex(fields) : std::nullopt;
        if (!value)
            return ktu_error::IllegalData;
        // Four hex digits are read as a signed 16-bit value, so "FF00" gives -256.
        set.rampIncrement = static_cast<std::int16_t>(static_cast<std::uint16_t>(*value));
        return 0;
    }
    if (command == "OC") {
        const auto value = fields.size() == 3 ? Hex(fields) : std::nullopt;
        // Three hex digits, with one bit per contact output. Any bit at or above OutputCount is
        // refused.
        if (!value || *value >= (1u << OutputCount))
            return ktu_error::IllegalData;
        set.outputs = static_cast<std::uint16_t>(*value);
        return 0;
    }
    if (command == "FI") {
        if (fields.size() != 3)
            return ktu_error::IllegalData;
        // Three decimal digits: input 1 to InputCount, function 0 to 2, and terminate 0 to 2. For
        // example, "312" sets input 3 to function 1 and terminate 2.
        const auto input = Digit(fields[0]), function = Digit(fields[1]), terminate = Digit(fields[2]);
        if (!input || *input < 1 || *input > InputCount || !function || *function > 2 || !terminate || *terminate > 2)
            return ktu_error::IllegalData;
        set.inputs[*input - 1].function = *function;
        set.inputs[*input - 1].terminate = *terminate;
        return 0;
    }
    if (command == "IT") {
        if (fields.size() != 3)
            return ktu_error::IllegalData;
        const auto input = Digit(fields[0]);
        // "IT" takes one decimal digit for the input, then two hex digits for the debounce in
        // milliseconds. For example, "20A" gives input 2 a 10 ms debounce.
        const auto delay = Hex(fields.substr(1));
        if (!input || *input < 1 || *input > InputCount || !delay)
            return ktu_error::IllegalData;
        set.inputs[*input - 1].debounceMs = static_cast<int>(*delay);
        return 0;
    }
    if (command == "NS") {
        if (fields.size() != 2 * NextStateCount)
            return ktu_error::IllegalData;
        // All NextStateCount bytes are parsed into a local array first, so one bad pair leaves
        // set.next as it was.
        std::array<std::uint8_t, NextStateCount> next{};
        for (int i = 0; i < NextStateCount; ++i) {
            const auto value = Hex(fields.substr(static_cast<std::size_t>(2 * i), 2));
            if (!value)
                return ktu_error::IllegalData;
            next[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(*value);
        }
        set.next = next;
        return 0;
    }
    return ktu_error::IllegalCommand;
}

int ScriptBuilder::ApplyChannel(bool ramp, std::string_view fields, KtuSet& set)
{
    // The 15 characters are: channel (1 hex digit), value (8), phase (4, in tenths of a degree and
    // below 3600) and samples per cycle (2, nonzero).
    if (fields.size() != 15)
        return ktu_error::IllegalData;
    const auto channel = Hex(fields.substr(0, 1));
    const auto value = Hex(fields.substr(1, 8));
    const auto phase = Hex(fields.substr(9, 4));
    const auto perCycle = Hex(fields.substr(13, 2));
    if (!channel || *channel < 1 || *channel > ChannelCount || !value || !phase || *phase >= 3600 || !perCycle ||
        *perCycle == 0)
        return ktu_error::IllegalData;
    const int c = static_cast<int>(*channel);
    // Channels must arrive in non-decreasing order. Repeating the same channel is allowed.
    if (c < set.lastChannel)
        return ktu_error::ChannelOrder;
    ChannelProgram& program = set.channels[static_cast<std::size_t>(c - 1)];
    // "AI" replaces only the ramp and keeps any earlier amplitude. Its 32 bits are read as signed.
    // "AS" sets the amplitude and clears the ramp.
    if (ramp) {
        program.ramp = static_cast<std::int32_t>(*value);
    } else {
        program.amplitude = *value;
        program.ramp = 0;
    }
    program.present = true;
    program.phase = static_cast<int>(*phase);
    program.samplesPerCycle = static_cast<int>(*perCycle);
    set.lastChannel = c;
    set.hasChannelData = true;
    return 0;
}

int ScriptBuilder::ApplySamples(int channel, const std::vector<std::int16_t>& samples)
{
    // Checks run in the same order as in ApplyLine: overflow, open set, then executed.
    if (test_.overflowed)
        return 0;
    if (currentSet_ == 0 || !test_.sets.count(currentSet_))
        return ktu_error::NoSetDefined;
    if (test_.executed)
        return ktu_error::OldTestNotCleared;
    if (channel < 1 || channel > ChannelCount || samples.empty())
        return ktu_error::IllegalData;
    KtuSet& set = test_.sets[currentSet_];
    if (channel < set.lastChannel)
        return ktu_error::ChannelOrder;
    // Each sample costs SampleCost bytes, so a 500-sample block reserves 1000 bytes. The samples
    // are appended to any earlier block for the channel.
    if (const int error = Reserve(samples.size() * SampleCost))
        return error;
    ChannelProgram& program = set.channels[static_cast<std::size_t>(channel - 1)];
    program.present = true;
    program.samples.insert(program.samples.end(), samples.begin(), samples.end());
    set.lastChannel = channel;
    set.hasChannelData = true;
    return 0;
}

}  // namespace kov::sim
