// Relay database files: any bytes load or fail with a catalogue status, and whatever loads and is
// then edited saves into a file that loads again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "uut/RTA_UUT.h"

using namespace kov;

namespace {

// A path whose folder does not exist: a save attempt fails without touching the disk.
const std::string kPath = "/nonexistent-kov-fuzz/fuzz.uut";

std::unique_ptr<RTA_UUT> Load(std::string_view text) {
    try {
        return RTA_UUT::FromText(text, kPath);
    } catch (const RTA_Exception& error) {
        if (error.Id() < 20000 || error.Id() > 20100) __builtin_trap();
        return nullptr;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<RTA_UUT> uut = Load(text);
    if (!uut) return 0;

    // Edit with names and labels taken from the input, as the editor would.
    std::vector<std::string> names;
    uut->AllRelayNames(names);
    const std::string piece(text.substr(0, std::min<std::size_t>(size, 24)));
    ChannelArray channels{};
    for (int k = 0; k < kChannelCount; ++k)
        channels[k] = {piece.substr(0, static_cast<std::size_t>(k)), 1.0 + k * 1.5, piece.substr(k % 3, 2)};
    std::vector<std::string> sharing;
    if (!names.empty()) {
        uut->RelaysSharing(names.front(), sharing);
        uut->AddRelayLike(piece, names.front());
        uut->UpdateRelay(names.front(), channels);
        uut->DeleteRelay(names.back());
    }
    uut->AddRelay(piece, channels);

    // What is saved must load again, and saving that gives the same text once names are trimmed.
    std::unique_ptr<RTA_UUT> again = Load(uut->SaveText());
    if (!again) __builtin_trap();
    std::unique_ptr<RTA_UUT> third = Load(again->SaveText());
    if (!third || third->SaveText() != again->SaveText()) __builtin_trap();
    if (again->RelayCount() != uut->RelayCount()) __builtin_trap();
    return 0;
}
