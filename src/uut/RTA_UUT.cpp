/*
 * Keeps the relays of a unit under test, each pointing to a ChannelType that types_ owns and that
 * several relays may share. relays_ holds raw pointers into types_, so a type is erased only when
 * no relay refers to it. Every change sets modified_; Close or the destructor then calls Save, and
 * Close stops the destructor from saving again.
 */
#include "uut/RTA_UUT.h"

#include <algorithm>

#include "model/Text.h"

namespace kov {

// Resetting or destroying this owner runs ~RTA_UUT and so saves any unsaved changes.
std::unique_ptr<RTA_UUT> CurrentUut;

namespace {

bool IsOther(std::string_view name) { return SameText(name, "OTHER"); }

// The exact text breaks ties between names that differ only in case, giving a fixed order: "b",
// "a", "A" sort to "A", "a", "b".
bool CaseInsensitiveLess(const std::string& a, const std::string& b) {
    const std::string ua = UpperCase(a), ub = UpperCase(b);
    return ua != ub ? ua < ub : a < b;
}

}  // namespace

// Nothing happens after Close or when nothing changed. A failed save is handed to the handler as
// Err73.
RTA_UUT::~RTA_UUT() {
    if (closed_ || !modified_) return;
    if (Save()) return;
    if (saveFailureHandler_) {
        try {
            saveFailureHandler_(msg::Err73);
        } catch (...) {
            // A destructor must not throw; the handler's own failure has nowhere else to go.
        }
    }
}

Status RTA_UUT::Close() {
    // Only the first call saves; closed_ is set before the save, so neither a later Close nor the
    // destructor tries again.
    if (closed_) return 0;
    closed_ = true;
    if (modified_ && !Save()) return msg::Err73;
    return 0;
}

bool RTA_UUT::HasRelay(std::string_view name) const {
    return std::any_of(relays_.begin(), relays_.end(),
                       [&](const RelayEntry& relay) { return SameText(relay.Name, name); });
}

bool RTA_UUT::LookupChannels(RelayConfiguration& config) const {
    for (const RelayEntry& relay : relays_) {
        // A relay without a Type, such as OTHER, is skipped, so its name alone gives false.
        if (relay.Type && SameText(relay.Name, config.RelayName)) {
            config.Channels = relay.Type->Channels;
            return true;
        }
    }
    return false;
}

bool RTA_UUT::AllRelayNames(std::vector<std::string>& list) const {
    list.clear();
    for (const RelayEntry& relay : relays_) list.push_back(relay.Name);
    return true;
}

bool RTA_UUT::RelayNames(std::vector<std::string>& list) const {
    AllRelayNames(list);
    // OTHER is removed in any case and wherever it stands.
    std::erase_if(list, [](const std::string& name) { return IsOther(name); });
    return true;
}

const RelayEntry* RTA_UUT::FindExact(std::string_view name) const {
    for (const RelayEntry& relay : relays_)
        if (relay.Name == name) return &relay;
    return nullptr;
}

bool RTA_UUT::AddRelay(std::string_view name, const ChannelArray& channels) {
    auto type = std::make_unique<ChannelType>();
    // Each added relay gets a new, never reused type number above the highest so far.
    type->TypeNumber = ++highestType_;
    type->Channels = channels;
    for (ChannelConfig& channel : type->Channels) {
        channel.Label = CutTo(channel.Label, kChannelLabelCapacity);
        channel.Unit = CutTo(channel.Unit, kUnitCapacity);
    }
    // type.get() stays valid after the move into types_, because moving a unique_ptr keeps the
    // object where it is.
    relays_.push_back(RelayEntry{CutTo(name, kRelayNameCapacity), type.get()});
    types_.push_back(std::move(type));
    modified_ = true;
    return true;
}

bool RTA_UUT::AddRelayLike(std::string_view name, std::string_view existingName) {
    const RelayEntry* existing = FindExact(existingName);
    if (!existing) return false;
    ChannelType* type = existing->Type;  // read before push_back may move the entries
    // A relay without a configuration is written with type number 0, which only the name OTHER may
    // carry; any other name would make the file unreadable at the next start.
    if (!type && !IsOther(Trim(CutTo(name, kRelayNameCapacity)))) return false;
    // The new entry shares the existing type, so UpdateRelay on either relay changes both.
    relays_.push_back(RelayEntry{CutTo(name, kRelayNameCapacity), type});
    modified_ = true;
    return true;
}

bool RTA_UUT::UpdateRelay(std::string_view name, const ChannelArray& channels) {
    const RelayEntry* relay = FindExact(name);
    if (!relay || !relay->Type) return false;
    // The change reaches every relay sharing this type.
    relay->Type->Channels = channels;
    for (ChannelConfig& channel : relay->Type->Channels) {
        channel.Label = CutTo(channel.Label, kChannelLabelCapacity);
        channel.Unit = CutTo(channel.Unit, kUnitCapacity);
    }
    modified_ = true;
    return true;
}

bool RTA_UUT::DeleteRelay(std::string_view rawName) {
    // The name is trimmed but compared exactly, unlike HasRelay.
    const std::string name = Trim(rawName);
    auto found = std::find_if(relays_.begin(), relays_.end(),
                              [&](const RelayEntry& relay) { return relay.Name == name; });
    if (found == relays_.end()) return false;
    // The type is read before erase, which invalidates found.
    ChannelType* type = found->Type;
    relays_.erase(found);
    modified_ = true;
    // For example, when A and B share T, deleting A keeps T, and deleting B afterwards removes it.
    if (type && std::none_of(relays_.begin(), relays_.end(),
                             [&](const RelayEntry& relay) { return relay.Type == type; })) {
        std::erase_if(types_, [&](const std::unique_ptr<ChannelType>& t) { return t.get() == type; });
    }
    return true;
}

bool RTA_UUT::RelaysSharing(std::string_view name, std::vector<std::string>& list) const {
    list.clear();
    const RelayEntry* relay = FindExact(name);
    if (!relay) return false;
    for (const RelayEntry& other : relays_)
        if (other.Name != name && other.Type == relay->Type) list.push_back(other.Name);
    std::sort(list.begin(), list.end(), CaseInsensitiveLess);
    return true;
}

}  // namespace kov
