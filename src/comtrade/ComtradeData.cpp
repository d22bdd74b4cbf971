// Loading a record's .dat file into one buffer with a line index.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "comtrade/ComtradeReader.h"

namespace kov {

static_assert(kMaxComtradeDataSize < std::numeric_limits<std::uint32_t>::max(),
              "line offsets are 32-bit");

void ComtradeLines::Clear() {
    text_.reset();
    size_ = 0;
    starts_.clear();
    starts_.shrink_to_fit();
}

void ComtradeLines::Assign(std::string_view text) {
    std::unique_ptr<char[]> copy(new char[text.size()]);
    if (!text.empty()) std::memcpy(copy.get(), text.data(), text.size());
    Assign(std::move(copy), text.size());
}

void ComtradeLines::Assign(std::unique_ptr<char[]> text, std::size_t size) {
    Clear();
    if (size > kMaxComtradeDataSize) return;  // the loader refuses such files before this
    text_ = std::move(text);
    size_ = size;
    const char* const data = text_.get();

    // Lines end at LF, CR LF or a lone CR. Records are CR LF or LF files, so the search runs from LF to
    // LF and looks for lone CRs only inside each run.
    std::size_t lineStart = 0;
    while (lineStart < size) {
        const void* lineFeed = std::memchr(data + lineStart, '\n', size - lineStart);
        const std::size_t stop = lineFeed ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - data) : size;
        for (std::size_t from = lineStart; from < stop;) {
            const void* cr = std::memchr(data + from, '\r', stop - from);
            if (!cr) break;
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
            if (lineFeed && at + 1 == stop) break;  // the CR of a CR LF
            starts_.push_back(static_cast<std::uint32_t>(lineStart));
            lineStart = from = at + 1;
        }
        if (!lineFeed) {
            if (lineStart < size) starts_.push_back(static_cast<std::uint32_t>(lineStart));
            break;
        }
        starts_.push_back(static_cast<std::uint32_t>(lineStart));
        lineStart = stop + 1;
    }
    if (!starts_.empty()) starts_.push_back(static_cast<std::uint32_t>(size));
}

std::string_view ComtradeLines::Line(std::size_t index) const {
    if (index >= Count()) return {};
    const std::size_t begin = starts_[index];
    std::size_t end = starts_[index + 1];
    // A line's text never holds CR or LF, so what ends it is its line break: LF, CR or CR LF.
    if (end > begin && text_[end - 1] == '\n') --end;
    if (end > begin && text_[end - 1] == '\r') --end;
    return std::string_view(text_.get() + begin, end - begin);
}

std::size_t ComtradeLines::MemoryBytes() const { return size_ + starts_.capacity() * sizeof(std::uint32_t); }

namespace {

Status LoadDataFile(const std::string& path, ComtradeLines& lines) {
    lines.Clear();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return msg::Err28;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxComtradeDataSize) return msg::Err28;
    std::ifstream in(path, std::ios::binary);
    if (!in) return msg::Err28;
    std::unique_ptr<char[]> text(new char[static_cast<std::size_t>(size)]);
    in.read(text.get(), static_cast<std::streamsize>(size));
    if (in.bad()) return msg::Err28;
    lines.Assign(std::move(text), static_cast<std::size_t>(in.gcount()));
    return 0;
}

}  // namespace

Status ReadComtradeData(const ChannelSetting& setting, ComtradeLines& lines, std::string_view baseFolder) {
    lines.Clear();
    const std::string path = FindRecordFile(setting.FileName, "DAT", baseFolder);
    if (path.empty()) return msg::Err28;
    return LoadDataFile(path, lines);
}

Status ComtradeDataCache::Load(const ChannelSetting& setting, const ComtradeLines*& lines,
                               std::string_view baseFolder) {
    lines = nullptr;
    const std::string path = FindRecordFile(setting.FileName, "DAT", baseFolder);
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
