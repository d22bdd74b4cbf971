// Loading a record's .dat file into one buffer with a line index.

#include <cstring>
#include <limits>

#include "comtrade/ComtradeReader.h"
#include "comtrade/RecordFiles.h"

namespace kov {

static_assert(kMaxComtradeDataSize < std::numeric_limits<std::uint32_t>::max(),
              "line offsets are 32-bit");

void ComtradeLines::Clear() {
    text_.clear();
    text_.shrink_to_fit();
    starts_.clear();
    starts_.shrink_to_fit();
}

void ComtradeLines::Assign(std::string text) {
    Clear();
    if (text.size() > kMaxComtradeDataSize) return;  // the loader refuses such files before this
    text_ = std::move(text);
    const char* const data = text_.data();
    const std::size_t size = text_.size();

    std::size_t breaks = 0;
    for (std::size_t i = 0; i < size; ++i) breaks += (data[i] == '\n' || data[i] == '\r');
    starts_.reserve(breaks + 2);

    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r') continue;
        starts_.push_back(static_cast<std::uint32_t>(start));
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < size) starts_.push_back(static_cast<std::uint32_t>(start));
    if (!starts_.empty()) starts_.push_back(static_cast<std::uint32_t>(size));
}

std::string_view ComtradeLines::Line(std::size_t index) const {
    if (index >= Count()) return {};
    const std::size_t begin = starts_[index];
    std::size_t end = starts_[index + 1];
    // A line's text never holds CR or LF, so what ends it is its line break: LF, CR or CR LF.
    if (end > begin && text_[end - 1] == '\n') --end;
    if (end > begin && text_[end - 1] == '\r') --end;
    return std::string_view(text_.data() + begin, end - begin);
}

std::size_t ComtradeLines::MemoryBytes() const {
    return text_.capacity() + starts_.capacity() * sizeof(std::uint32_t);
}

namespace {

Status LoadDataFile(const std::string& path, ComtradeLines& lines) {
    lines.Clear();
    std::string text;
    const Status status = comtrade_detail::ReadRecordFile(path, kMaxComtradeDataSize, text);
    if (status != 0) return status;
    lines.Assign(std::move(text));
    return 0;
}

}  // namespace

Status ReadComtradeData(const ChannelSetting& setting, ComtradeLines& lines) {
    lines.Clear();
    const std::string path = FindRecordFile(setting.FileName, "DAT");
    if (path.empty()) return msg::Err28;
    return LoadDataFile(path, lines);
}

Status ComtradeDataCache::Load(const ChannelSetting& setting, const ComtradeLines*& lines) {
    lines = nullptr;
    const std::string path = FindRecordFile(setting.FileName, "DAT");
    if (path.empty()) return msg::Err28;
    if (path != path_) {
        path_.clear();
        if (const Status status = LoadDataFile(path, lines_); status != 0) return status;
        path_ = path;
    }
    lines = &lines_;
    return 0;
}

void ComtradeDataCache::Clear() {
    path_.clear();
    lines_.Clear();
}

}  // namespace kov
