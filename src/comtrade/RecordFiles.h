#pragma once
// Finding and reading the files of a COMTRADE record.

#include <cstdint>
#include <string>

#include "model/Messages.h"

namespace kov::comtrade_detail {

// 0 and the file's bytes, or ERR 28 when it is missing, unreadable or larger than maxSize.
Status ReadRecordFile(const std::string& path, std::uintmax_t maxSize, std::string& text);

}  // namespace kov::comtrade_detail
