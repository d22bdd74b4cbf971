// Reading and writing the .uut file.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unordered_map>

#include "model/TextFile.h"
#include "model/Text.h"
#include "uut/RTA_UUT.h"

namespace kov {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTypeBlockLines = 1 + kChannelCount;

// The first line equal to keyword (any case, no blanks around it), or npos.
std::size_t FindKeyword(const std::vector<std::string>& lines, std::string_view keyword) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (SameText(lines[i], keyword)) return i;
    return std::string::npos;
}

bool IsEndLine(const std::string& line) { return SameText(Trim(line), "END"); }

// A name, label or unit as written: a comma or a line break inside it would make the file unreadable
// (and the program refuses to start without its database), so those become blanks.
std::string FileSafe(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c == ',' || c == '\r' || c == '\n') c = ' ';
    return out;
}

std::string FixedTwoDecimals(double value) {
    // "nan" or "inf" would not read back, and the program does not start without its database.
    if (!std::isfinite(value)) value = 0.0;
    char small[64];
    const int length = std::snprintf(small, sizeof small, "%.2f", value);
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof small) return std::string(small, length);
    std::string big(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%.2f", value);
    big.resize(static_cast<std::size_t>(length));
    return big;
}

// Status 0 and the text of the file, or ERR 28 when it is missing, unreadable or implausibly big.
Status ReadFileText(const std::string& path, std::string& text) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return msg::Err28;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size > kMaxUutFileSize) return msg::Err28;
    std::ifstream in(path, std::ios::binary);
    if (!in) return msg::Err28;
    text.resize(static_cast<std::size_t>(size));
    in.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return msg::Err28;
    return 0;
}

}  // namespace

RTA_UUT::RTA_UUT(const std::string& path) {
    std::string text;
    Status status = ReadFileText(path, text);
    if (status == 0) {
        filePath_ = path;
        status = Load(text);
    }
    if (status != 0) {
        relays_.clear();
        types_.clear();
        throw RTA_Exception(static_cast<MessageId>(status), path);
    }
}

RTA_UUT::RTA_UUT(FromTextTag, std::string_view text, const std::string& path) {
    filePath_ = path;
    if (const Status status = Load(text); status != 0) {
        relays_.clear();
        types_.clear();
        throw RTA_Exception(static_cast<MessageId>(status), path);
    }
}

std::unique_ptr<RTA_UUT> RTA_UUT::FromText(std::string_view text, const std::string& path) {
    return std::unique_ptr<RTA_UUT>(new RTA_UUT(FromTextTag{}, text, path));
}

Status RTA_UUT::Load(std::string_view text) {
    const std::vector<std::string> lines = SplitLines(text);
    Status status = LoadTypes(lines);
    if (status == 0) status = LoadRelays(lines);
    modified_ = false;
    return status;
}

Status RTA_UUT::LoadTypes(const std::vector<std::string>& lines) {
    const std::size_t typeLine = FindKeyword(lines, "TYPE");
    if (typeLine == std::string::npos) return msg::Err40;

    Status status = 0;
    std::size_t p = typeLine + 1;
    std::vector<std::string> fields;
    while (status == 0 && p + kTypeBlockLines - 1 < lines.size() && !IsEndLine(lines[p])) {
        const auto number = ReadInteger(lines[p]);
        if (!number) {
            status = msg::Err43;
            break;
        }
        auto type = std::make_unique<ChannelType>();
        type->TypeNumber = *number;
        for (int k = 1; k <= kChannelCount && status == 0; ++k) {
            if (SplitFields(lines[p + k], ',', fields) != 3) {
                status = msg::Err41;
                break;
            }
            ChannelConfig& channel = type->Channels[k - 1];
            channel.Label = CutTo(fields[0], kChannelLabelCapacity);
            const auto scale = ReadFloat(fields[1]);
            if (!scale) {
                status = msg::Err44;
                break;
            }
            channel.ScaleFactor = *scale;
            channel.Unit = CutTo(fields[2], kUnitCapacity);
        }
        if (status == 0) {
            highestType_ = std::max(highestType_, type->TypeNumber);
            types_.push_back(std::move(type));
        }
        p += kTypeBlockLines;
    }
    if (status == 0 && (p >= lines.size() || !IsEndLine(lines[p]))) status = msg::Err39;
    return status;
}

Status RTA_UUT::LoadRelays(const std::vector<std::string>& lines) {
    const std::size_t relayLine = FindKeyword(lines, "UUT");
    const std::size_t typeLine = FindKeyword(lines, "TYPE");
    if (relayLine == std::string::npos || typeLine == std::string::npos || relayLine >= typeLine)
        return msg::Err42;

    // Relay lines refer to the first type block of their number.
    std::unordered_map<std::int32_t, ChannelType*> typesByNumber;
    for (const auto& type : types_) typesByNumber.try_emplace(type->TypeNumber, type.get());

    std::vector<std::string> fields;
    for (std::size_t i = relayLine + 1; i < typeLine; ++i) {
        if (SplitFields(lines[i], ',', fields) != 2) return msg::Err45;
        const auto number = ReadInteger(fields[1]);
        if (!number) return msg::Err43;
        highestType_ = std::max(highestType_, *number);
        RelayEntry relay{CutTo(fields[0], kRelayNameCapacity), nullptr};
        if (const auto found = typesByNumber.find(*number); found != typesByNumber.end()) relay.Type = found->second;
        if (!relay.Type && !SameText(fields[0], "OTHER")) return msg::Err43;
        relays_.push_back(std::move(relay));
    }
    return 0;
}

std::string RTA_UUT::SaveText() const {
    std::string text;
    text += "UUT\r\n";
    for (const RelayEntry& relay : relays_) {
        text += FileSafe(relay.Name);
        text += " ,";
        text += std::to_string(relay.Type ? relay.Type->TypeNumber : 0);
        text += "\r\n";
    }
    text += "TYPE\r\n";
    for (const auto& type : types_) {
        text += std::to_string(type->TypeNumber);
        text += "\r\n";
        for (const ChannelConfig& channel : type->Channels) {
            text += FileSafe(channel.Label);
            text += ',';
            text += FixedTwoDecimals(channel.ScaleFactor);
            text += ',';
            text += FileSafe(channel.Unit);
            text += "\r\n";
        }
    }
    text += "END\r\n";
    return text;
}

bool RTA_UUT::Save() {
    const fs::path file(filePath_);
    std::error_code error;
    const bool replacing = fs::exists(file, error);
    // The first save of a user's own copy also makes its folder.
    if (!replacing && file.has_parent_path()) fs::create_directories(file.parent_path(), error);

    // The new text goes to "<name>.tmp" beside the file (beside its target when it is a link) first,
    // also when the database file has vanished, so that a failed write never leaves a partial
    // database under the real name.
    FileReplacement replacement(filePath_, ".tmp");
    if (!replacement.Ok()) return false;
    {
        const std::string text = SaveText();
        std::ofstream out(replacement.TemporaryPath(), std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) return false;
    }

    // The database file stays in place until the new one replaces it in one rename (keeping its mode
    // and owner); the backup is a copy, so a failure at any step leaves a good database file behind.
    fs::path backup = file;
    backup.replace_extension(".bak");
    if (replacing && backup != file) {
        fs::remove(backup, error);
        if (error) return false;
        if (!fs::copy_file(file, backup, error) || error) return false;
    }
    return replacement.Commit();
}

}  // namespace kov
