#pragma once
// The relay (UUT) database: the relay types the program knows and, per type, the label, scale factor
// and unit of its 12 analog channels. One text file (.uut) holds it; the program works with exactly
// one loaded instance, CurrentUut. The database is a source of defaults: a test carries its own copy of
// the channel entries.
//
// File layout (CR LF when written, any common line break when read):
//   ...anything...          ignored
//   UUT                     relay section: "name ,type" per relay (type 0 = OTHER, no configuration)
//   TYPE                    type section: blocks of 13 lines, the type number then 12 "label,scale,unit"
//   END                     anything after it is ignored

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/Messages.h"
#include "model/RelayConfiguration.h"

namespace kov {

using ChannelArray = std::array<ChannelConfig, kChannelCount>;  // channel i is [i - 1]

// One numbered channel configuration; several relays may share it.
struct ChannelType {
    std::int32_t TypeNumber = 0;
    ChannelArray Channels{};
};

// One relay type of the database. Type is null only for an entry named "OTHER" (any case): a relay
// whose channel configuration is not kept here, hidden from every list the user picks relays from.
struct RelayEntry {
    std::string Name;             // at most 20 characters
    ChannelType* Type = nullptr;  // one of the database's Types, or none
};

class RTA_UUT {
public:
    // Called by the destructor when its save of a modified database fails, with msg::Err73. The core
    // shows nothing; the window layer that owns CurrentUut installs this to show the message box.
    using SaveFailureHandler = std::function<void(Status)>;

    // Loads the database at path. On failure nothing is kept and RTA_Exception(status, path) is raised.
    explicit RTA_UUT(const std::string& path);

    // Parses text as if it were the file at path (the file itself is not touched until Save). Raises
    // like the constructor. For tests and the fuzzer.
    static std::unique_ptr<RTA_UUT> FromText(std::string_view text, const std::string& path);

    // Saves first when Modified (unless Close() already ran). A failed save leaves the file on disk and
    // its backup as they were and reports msg::Err73 through the SaveFailureHandler, if one is set.
    ~RTA_UUT();

    RTA_UUT(const RTA_UUT&) = delete;
    RTA_UUT& operator=(const RTA_UUT&) = delete;

    void SetSaveFailureHandler(SaveFailureHandler handler) { saveFailureHandler_ = std::move(handler); }

    // Saves when Modified and returns 0 or msg::Err73; afterwards the destructor saves nothing. For an
    // owner that would rather show the failure itself than install a handler.
    Status Close();

    // Writes the database to FilePath: into "<name>.tmp", then the old file is copied to "<name>.bak"
    // and the .tmp file replaces it in one rename. False when the file cannot be created or written;
    // the database file and its backup are then as they were. Does not clear Modified.
    bool Save();

    int RelayCount() const { return static_cast<int>(relays_.size()); }

    // Case-insensitive; OTHER entries count.
    bool HasRelay(std::string_view name) const;

    // Copies the 12 channel entries of the first relay named config.RelayName (any case) that has a
    // type into config.Channels; false and config untouched when there is none.
    bool LookupChannels(RelayConfiguration& config) const;

    // All relay names in list order (OTHER included). Always true.
    bool AllRelayNames(std::vector<std::string>& list) const;

    // As AllRelayNames without the OTHER entries: the names the user picks from. Always true.
    bool RelayNames(std::vector<std::string>& list) const;

    // A new type numbered HighestType + 1 holding channels, and a relay named name (cut to 20
    // characters) that uses it. Duplicate names are the caller's concern. Always true.
    bool AddRelay(std::string_view name, const ChannelArray& channels);

    // A relay named name that shares the type of the first relay named existingName (exact match);
    // false and nothing added when there is no such relay, or when that relay has no type and name is
    // not OTHER (only OTHER may stand without a configuration in the file).
    bool AddRelayLike(std::string_view name, std::string_view existingName);

    // Overwrites the channels of the type of the first relay named name (exact match), for every relay
    // that shares it; false when there is no such relay or it has no type.
    bool UpdateRelay(std::string_view name, const ChannelArray& channels);

    // Removes the first relay named name (trimmed, exact match); its type goes too when no other relay
    // uses it. False when there is no such relay.
    bool DeleteRelay(std::string_view name);

    // The other relays (name not exactly equal) that use the same type as the first relay named name
    // (or, like it, none), sorted. False and an empty list when there is no such relay.
    bool RelaysSharing(std::string_view name, std::vector<std::string>& list) const;

    const std::string& FilePath() const { return filePath_; }
    // Where Save writes from now on: a database read from a folder the user may not write (the
    // delivered one) is saved as the user's own copy. Nothing is written until the next save.
    void SetFilePath(const std::string& path) { filePath_ = path; }
    std::int32_t HighestType() const { return highestType_; }
    bool Modified() const { return modified_; }
    const std::vector<RelayEntry>& Relays() const { return relays_; }
    const std::vector<std::unique_ptr<ChannelType>>& Types() const { return types_; }

    // The whole file text as Save writes it (CR LF line ends).
    std::string SaveText() const;

private:
    struct FromTextTag {};
    RTA_UUT(FromTextTag, std::string_view text, const std::string& path);

    Status Load(std::string_view text);
    Status LoadTypes(const std::vector<std::string>& lines);
    Status LoadRelays(const std::vector<std::string>& lines);
    const RelayEntry* FindExact(std::string_view name) const;

    std::string filePath_;
    std::int32_t highestType_ = 0;
    std::vector<RelayEntry> relays_;
    std::vector<std::unique_ptr<ChannelType>> types_;
    bool modified_ = false;
    bool closed_ = false;
    SaveFailureHandler saveFailureHandler_;
};

// The one database the program works with: constructed at start-up, replaced by the database editor,
// destroyed (and thereby saved when modified) at program end.
extern std::unique_ptr<RTA_UUT> CurrentUut;

// Largest .uut file the loader reads; anything bigger is refused as unreadable (ERR 28).
inline constexpr std::uintmax_t kMaxUutFileSize = 16u * 1024u * 1024u;

}  // namespace kov
