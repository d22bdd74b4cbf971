#pragma once
// Finding and reading the files of a COMTRADE record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/Messages.h"

namespace kov::comtrade_detail {

// 0 and the file's bytes, or ERR 28 when it is missing, unreadable or larger than maxSize.
Status ReadRecordFile(const std::string& path, std::uintmax_t maxSize, std::string& text);

// The value of a sample field of a .dat line as ReadInteger reads it (plain decimal read directly).
std::optional<std::int32_t> ReadSampleValue(std::string_view raw);

}  // namespace kov::comtrade_detail
