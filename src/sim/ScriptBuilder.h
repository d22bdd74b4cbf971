#pragma once
// Loads the commands of a primitive script into the KTU's test: "NT" clears it, "FS" names the
// first set, "SN" opens a set and the data commands ("TT", "AS", "AI", "MC", "RS", "RI", "OC",
// "FI", "IT", "NS" and sample blocks) fill the open set. Each command yields 0 or the KTU's error
// code; a refused command changes nothing.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "sim/KtuTest.h"

namespace kov::sim {

class ScriptBuilder {
public:
    // What one set and one sample cost in the KTU's memory.
    static constexpr std::size_t SetCost = 128;
    static constexpr std::size_t SampleCost = 2;
    static constexpr std::size_t DefaultCapacity = 1024 * 1024;

    ScriptBuilder(KtuTest& test, std::size_t capacity = DefaultCapacity, bool forceOverflow = false);

    // True when line begins with one of the script's commands.
    static bool IsScriptCommand(std::string_view line);

    int ApplyLine(std::string_view line);
    int ApplySamples(int channel, const std::vector<std::int16_t>& samples);

private:
    int ApplySetData(std::string_view command, std::string_view fields, KtuSet& set);
    int ApplyChannel(bool ramp, std::string_view fields, KtuSet& set);
    int Reserve(std::size_t bytes);

    KtuTest& test_;
    std::size_t capacity_;
    bool forceOverflow_;
    int currentSet_ = 0;
};

}  // namespace kov::sim
