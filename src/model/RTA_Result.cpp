/*
 * Keeps the result's channel and input entries in fixed arrays of optionals numbered from 1,
 * ignores indexes out of range, and cuts stored units and time texts to the header's capacities.
 */
#include "model/RTA_Result.h"

#include <cstdio>

#include "model/Text.h"

namespace kov {

std::string ResultTimeText(double time) {
    if (time < 0.0) return "NOOP";
    if (time == 0.0) return "SENSE";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%8.3f", time);
    // "%8.3f" pads to eight characters, so 1.5 becomes "   1.500"; CutTo then keeps at most 16.
    return CutTo(buffer, kResultTimeTextCapacity);
}

void RTA_Result::Clear() {
    channels_ = {};
    inputs_ = {};
}

const ResultChannel* RTA_Result::Channel(int i) const {
    if (i < 1 || i > kChannelCount || !channels_[i - 1]) return nullptr;
    return &*channels_[i - 1];
}

const ResultInput* RTA_Result::Input(int i) const {
    if (i < 1 || i > kInputCount || !inputs_[i - 1]) return nullptr;
    return &*inputs_[i - 1];
}

void RTA_Result::SetChannel(int i, const std::optional<ResultChannel>& entry) {
    if (i < 1 || i > kChannelCount) return;
    channels_[i - 1] = entry;
    // The cut is made on the stored copy, so the caller's entry keeps its full text.
    if (entry) channels_[i - 1]->Unit = CutTo(entry->Unit, kResultUnitCapacity);
}

void RTA_Result::SetInput(int i, const std::optional<ResultInput>& entry) {
    if (i < 1 || i > kInputCount) return;
    inputs_[i - 1] = entry;
    if (entry) {
        inputs_[i - 1]->Unit = CutTo(entry->Unit, kResultUnitCapacity);
        inputs_[i - 1]->TimeText = CutTo(entry->TimeText, kResultTimeTextCapacity);
    }
}

}  // namespace kov
