/*
 * Holds one relay test: its configuration, a description, and an ordered list of states numbered
 * from 1, each owned through unique_ptr. Copying a test copies every state. EditStateList changes
 * the list and renumbers every next-state entry so each keeps pointing at the same state. The test
 * counts as modified when its own flag or any state's flag is set.
 */
#include "model/RTA_Test.h"

#include <string>

#include "model/Text.h"
#include "model/ValueRules.h"
#include "uut/RTA_UUT.h"

namespace kov {

RTA_Test::RTA_Test() = default;

// The channels come from the current unit under test when there is one. Inputs and outputs get
// numbered labels. Reset builds the single default state, and ClearModified then marks the new
// test as unedited.
RTA_Test::RTA_Test(std::string_view relayName) {
    configuration_.RelayName = CutTo(relayName, kRelayNameCapacity);
    if (CurrentUut) CurrentUut->LookupChannels(configuration_);
    for (int i = 1; i <= kInputCount; ++i) configuration_.InputLabels[i - 1] = "IN" + std::to_string(i);
    for (int i = 1; i <= kOutputCount; ++i) configuration_.OutputLabels[i - 1] = "OUT" + std::to_string(i);
    Reset();
    ClearModified();
}

RTA_Test::RTA_Test(const RTA_Test& other)
    : fileName_(other.fileName_),
      resultFileName_(other.resultFileName_),
      configuration_(other.configuration_),
      description_(other.description_),
      firstSet_(other.firstSet_),
      modified_(other.modified_),
      hasComtrade_(other.hasComtrade_) {
    states_.reserve(other.states_.size());
    for (const auto& state : other.states_) states_.push_back(std::make_unique<RTA_State>(*state));
}

RTA_Test& RTA_Test::operator=(const RTA_Test& other) {
    if (this != &other) {
        // The full copy is built first and then moved into *this.
        RTA_Test copy(other);
        *this = std::move(copy);
    }
    return *this;
}

RTA_Test::~RTA_Test() = default;

void RTA_Test::SetDescription(std::string_view text) {
    // The test is marked modified even when the text is unchanged.
    description_ = std::string(text);
    modified_ = true;
}

RTA_State* RTA_Test::State(int n) {
    if (n < 1 || n > StateCount()) return nullptr;
    return states_[static_cast<std::size_t>(n - 1)].get();
}

const RTA_State* RTA_Test::State(int n) const {
    if (n < 1 || n > StateCount()) return nullptr;
    return states_[static_cast<std::size_t>(n - 1)].get();
}

// No next-state entries are touched. At kMaxStates states the call fails with Err00.
Status RTA_Test::AppendCopy(const RTA_State& state) {
    if (StateCount() >= kMaxStates) return msg::Err00;
    states_.push_back(std::make_unique<RTA_State>(state));
    modified_ = true;
    return 0;
}

Status RTA_Test::InsertCopy(int index, const RTA_State& state) {
    if (StateCount() >= kMaxStates) return msg::Err00;
    // The index is wrapped into 0..255, so -1 becomes 255. It is a 0-based insertion point, and
    // StateCount() means append. Entries are not renumbered.
    index = ((index % 256) + 256) % 256;
    if (index > StateCount()) return msg::Err56;  // an insertion point past the end names no position
    states_.insert(states_.begin() + index, std::make_unique<RTA_State>(state));
    modified_ = true;
    return 0;
}

Status RTA_Test::DeleteState(int n) {
    // The entries of the other states are left as they are.
    if (n < 1 || n > 255 || n > StateCount()) return msg::Err56;
    states_.erase(states_.begin() + (n - 1));
    modified_ = true;
    return 0;
}

void RTA_Test::Reset() {
    states_.clear();
    // When hasComtrade_ is set, the default state is made without channel settings.
    states_.push_back(std::make_unique<RTA_State>(configuration_, hasComtrade_));
    modified_ = true;
}

Status RTA_Test::EditStateList(int operation, int from, int to) {
    const int c = StateCount();
    const bool adds = operation == StateListAppend || operation == StateListInsert || operation == StateListCopy;
    // Only operations that add a state are refused when the list is full.
    if (adds && c >= kMaxStates) return msg::Err00;

    // The arguments come from the editor or the command line; a position that names no state changes nothing.
    switch (operation) {
        case StateListAppend:
            break;
        case StateListDelete:
            if (from < 1 || from > c) return msg::Err56;
            break;
        case StateListMove:
            // Move clamps its target to the last state and copy clamps to one past it, so a large
            // target means the end.
            if (from < 1 || from > c || to < 1) return msg::Err56;
            if (to > c) to = c;
            break;
        case StateListInsert:
            if (to < 1 || to > c + 1) return msg::Err56;
            break;
        case StateListCopy:
            if (from < 1 || from > c || to < 1) return msg::Err56;
            if (to > c + 1) to = c + 1;
            break;
        default:
            return msg::Err56;
    }

    // The entries of state `from` as offsets from its own position.
    int offset[kNextStateCount] = {};
    // Offsets are taken before the list changes, and a 0 entry gives -from. Only the moved or
    // copied state uses them later.
    if (from >= 1 && from <= c)
        for (int j = 1; j <= kNextStateCount; ++j) offset[j - 1] = State(from)->NextStateOf(j) - from;

    // The last state's 0 entries become links to target, so the state appended after it is
    // reached.
    auto pointZeroEntriesOfLastStateAt = [&](int target) {
        if (c < 1) return;
        RTA_State* last = State(c);
        for (int j = 1; j <= kNextStateCount; ++j)
            if (last->NextStateOf(j) == 0) last->SetNextState(j, target);
    };

    // Append and insert store this state. Copy replaces it with a copy of state from, and delete
    // and move discard it.
    auto defaultState = std::make_unique<RTA_State>(configuration_);
    switch (operation) {
        case StateListAppend:
            pointZeroEntriesOfLastStateAt(c + 1);
            states_.push_back(std::move(defaultState));
            break;
        case StateListDelete:
            states_.erase(states_.begin() + (from - 1));
            break;
        case StateListMove: {
            auto moved = std::move(states_[static_cast<std::size_t>(from - 1)]);
            states_.erase(states_.begin() + (from - 1));
            states_.insert(states_.begin() + (to - 1), std::move(moved));
            break;
        }
        case StateListInsert:
            // The new state's entries point at its own number, and the renumbering below shifts
            // them to to + 1, the state it was put before. Inserting at c + 1 gives c + 2, which
            // is past the count and becomes 0.
            for (int j = 1; j <= kNextStateCount; ++j) defaultState->SetNextState(j, to);
            states_.insert(states_.begin() + (to - 1), std::move(defaultState));
            break;
        case StateListCopy:
            defaultState = std::make_unique<RTA_State>(*State(from));
            if (to == c + 1) {
                // "To End": the last state's open ends now lead to the copy.
                pointZeroEntriesOfLastStateAt(c + 1);
                states_.push_back(std::move(defaultState));
            } else {
                // Any other target, the last position included, puts the copy there and moves the
                // states from that position on down by one.
                states_.insert(states_.begin() + (to - 1), std::move(defaultState));
            }
            break;
    }
    modified_ = true;

    const int newCount = StateCount();
    for (int i = 1; i <= newCount; ++i) {
        RTA_State* state = State(i);
        for (int j = 1; j <= kNextStateCount; ++j) {
            const int b = state->NextStateOf(j);
            if (b == 0) continue;
            int next = b;
            switch (operation) {
                case StateListAppend:
                    if (b >= to && newCount > to + 1) next = b + 1;
                    break;
                case StateListDelete:
                    // Entries to the deleted state become 0 and later entries move down, so
                    // deleting 3 of 5 turns 3 into 0 and 5 into 4.
                    if (b == from)
                        next = 0;
                    else if (b > from)
                        next = b - 1;
                    break;
                case StateListMove:
                    // The moved state keeps each entry's distance from its new place when that
                    // target is in the list. Other states follow the moved state to its new
                    // number, and the states between shift by one. Moving 2 to 4, the moved
                    // state's entry 3 becomes 5, and the other states' entries 2, 3 and 4 become
                    // 4, 2 and 3.
                    if (i == to) {
                        const int target = to + offset[j - 1];
                        if (target >= 1 && target <= newCount) next = target;
                    } else if (b == from) {
                        next = to;
                    } else if (to > from) {
                        if (b > from && b <= to) next = b - 1;
                    } else if (b >= to && b < from) {
                        next = b + 1;
                    }
                    break;
                case StateListInsert:
                    if (b >= to) next = b + 1;
                    break;
                case StateListCopy:
                    // In the copy, entries at or after from keep their distance and earlier
                    // entries keep their number. After an insertion inside the list, the other
                    // states' entries at or after to move up by one.
                    if (i == to) {
                        if (offset[j - 1] >= 0) next = to + offset[j - 1];
                    } else if (to <= c && b >= to) {
                        next = b + 1;
                    }
                    break;
            }
            // Entries past the last state become 0. SetNextState marks Modified only when an entry
            // changes.
            next &= 0xFF;  // entries are bytes
            if (next > newCount) next = 0;
            state->SetNextState(j, next);
        }
    }
    return 0;
}

// Reports the last bad entry found, which is the highest state and entry. Both outputs are
// untouched when every entry is valid.
bool RTA_Test::CheckNextStates(int& stateNumber, int& entry) const {
    bool valid = true;
    for (int i = 1; i <= StateCount(); ++i)
        for (int j = 1; j <= kNextStateCount; ++j)
            if (State(i)->NextStateOf(j) > StateCount()) {
                valid = false;
                stateNumber = i;
                entry = j;
            }
    return valid;
}

void RTA_Test::ApplyConfiguration(const RelayConfiguration& configuration) {
    // Each text is cut to its capacity, and each state gains defaults for newly labelled channels
    // and inputs. Modified is set unconditionally.
    configuration_.Memo = configuration.Memo;
    configuration_.RelayName = CutTo(configuration.RelayName, kRelayNameCapacity);
    for (int i = 0; i < kChannelCount; ++i) {
        const ChannelConfig& channel = configuration.Channels[i];
        configuration_.Channels[i] = ChannelConfig{CutTo(channel.Label, kChannelLabelCapacity), channel.ScaleFactor,
                                                   CutTo(channel.Unit, kUnitCapacity)};
    }
    for (int i = 0; i < kInputCount; ++i)
        configuration_.InputLabels[i] = CutTo(configuration.InputLabels[i], kIoLabelCapacity);
    for (int i = 0; i < kOutputCount; ++i)
        configuration_.OutputLabels[i] = CutTo(configuration.OutputLabels[i], kIoLabelCapacity);
    for (auto& state : states_) state->ApplyConfiguration(configuration_);
    modified_ = true;
}

std::string RTA_Test::ChannelLabel(int i) const {
    return i >= 1 && i <= kChannelCount ? configuration_.Channels[i - 1].Label : std::string();
}

std::string RTA_Test::ChannelUnit(int i) const {
    return i >= 1 && i <= kChannelCount ? configuration_.Channels[i - 1].Unit : std::string();
}

std::string RTA_Test::ChannelScaleText(int i) const {
    return i >= 1 && i <= kChannelCount ? FixedText(configuration_.Channels[i - 1].ScaleFactor) : std::string();
}

double RTA_Test::ChannelScale(int i) const {
    return i >= 1 && i <= kChannelCount ? configuration_.Channels[i - 1].ScaleFactor : 0.0;
}

std::string RTA_Test::InputLabel(int i) const {
    return i >= 1 && i <= kInputCount ? configuration_.InputLabels[i - 1] : std::string();
}

std::string RTA_Test::OutputLabel(int i) const {
    return i >= 1 && i <= kOutputCount ? configuration_.OutputLabels[i - 1] : std::string();
}

int RTA_Test::FirstUsedChannel() const {
    for (int i = 1; i <= kChannelCount; ++i)
        if (!configuration_.Channels[i - 1].Label.empty()) return i;
    return 1;
}

bool RTA_Test::IsModified() const {
    if (modified_) return true;
    for (const auto& state : states_)
        if (state->IsModified()) return true;
    return false;
}

void RTA_Test::ClearModified() {
    modified_ = false;
    for (auto& state : states_) state->ClearModified();
}

// Scale factors, units and state settings remain, and Modified is not set.
void RTA_Test::ClearConfiguration() {
    configuration_.Memo.clear();
    for (auto& channel : configuration_.Channels) channel.Label.clear();
    for (auto& label : configuration_.InputLabels) label.clear();
    for (auto& label : configuration_.OutputLabels) label.clear();
    configuration_.RelayName.clear();
}

}  // namespace kov
