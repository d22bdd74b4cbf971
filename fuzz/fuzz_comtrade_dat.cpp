// COMTRADE data files: any bytes give sample blocks or a status, never a partial channel, and the
// blocks stay within the size the script's buffer is planned for. The record read into columns in
// pieces (as a compile reads it) gives the same bytes, status and failing line as its text's lines.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "comtrade/ComtradeReader.h"

using namespace kov;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    // The first bytes choose the playback; the rest is the .dat text.
    ChannelSetting setting;
    setting.Kind = ChannelKind::Comtrade;
    setting.ComtradeChannel = data[0] % 16;
    setting.StartSample = data[1] % 64;
    setting.EndSample = data[2] * 40 + data[3] % 40;
    setting.Multiplier = (static_cast<int>(data[4]) - 128) / 7.0;
    setting.Offset = (static_cast<int>(data[5]) - 128) * 3.0;
    setting.ScaleCorrection = data[4] % 5 == 0 ? 0.0 : 1.5;
    const int channelNumber = data[5] % 14;

    ComtradeLines lines;
    lines.Assign(std::string_view(reinterpret_cast<const char*>(data) + 6, size - 6));
    std::ostringstream out(std::ios::binary);
    std::size_t failedLine = 0;
    const Status status = WriteSampleBlocks(setting, lines, channelNumber, 20.0, out, &failedLine);
    const std::string bytes = out.str();

    ComtradeColumns columns;
    const std::size_t piece = data[3] % 8 == 0 ? 0 : data[3] % 8;  // 0: the loader's piece size
    columns.Assign(std::string_view(reinterpret_cast<const char*>(data) + 6, size - 6),
                   {setting.ComtradeChannel, data[4] % 16}, piece);
    if (columns.Count() != lines.Count()) __builtin_trap();
    std::ostringstream fromColumns(std::ios::binary);
    std::size_t columnsFailedLine = 0;
    if (WriteSampleBlocks(setting, columns, channelNumber, 20.0, fromColumns, &columnsFailedLine) != status ||
        columnsFailedLine != failedLine || fromColumns.str() != bytes)
        __builtin_trap();

    if (status != 0) {
        if (!bytes.empty()) __builtin_trap();
        return 0;
    }
    const long long first = setting.StartSample > 0 ? setting.StartSample - 1 : 0;
    const long long samples = setting.EndSample - 1 >= first ? setting.EndSample - first : 0;
    const long long blocks = (samples + kSamplesPerBlock - 1) / kSamplesPerBlock;
    if (static_cast<long long>(bytes.size()) > 4 * samples + 10 * blocks) __builtin_trap();
    if (samples > 0 && (bytes.compare(0, 2, "CH") != 0 || bytes.back() != '\n')) __builtin_trap();
    return 0;
}
