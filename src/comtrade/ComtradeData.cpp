// Loading a record's .dat file into one buffer with a line index.

#include <algorithm>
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
    indexedWidth_ = 0;
    fieldStarts_.clear();
    fieldStarts_.shrink_to_fit();
}

void ComtradeLines::IndexFields(std::size_t width) const {
    if (width <= indexedWidth_ || width == 0 || width >= kNoField) return;
    const std::size_t count = Count();
    const std::size_t stride = width + 1;
    fieldStarts_.assign(count * stride, kNoField);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view line = Line(i);
        std::uint16_t* entry = fieldStarts_.data() + i * stride;
        if (line.size() >= kNoField) continue;  // left to the scan
        entry[0] = 0;
        const char* const begin = line.data();
        const char* const end = begin + line.size();
        const char* p = begin;
        for (std::size_t k = 1; k <= width; ++k) {
            while (p != end && *p != ',') ++p;
            if (p == end) break;
            ++p;
            entry[k] = static_cast<std::uint16_t>(p - begin);
        }
    }
    indexedWidth_ = width;
}

bool ComtradeLines::Field(std::size_t index, std::size_t field, std::string_view& out) const {
    const std::string_view line = Line(index);
    if (field == 0) return false;
    if (field <= indexedWidth_ && line.size() < kNoField) {
        const std::uint16_t* entry = fieldStarts_.data() + index * (indexedWidth_ + 1);
        const std::uint16_t start = entry[field - 1];
        if (start == kNoField) return false;
        const std::uint16_t next = entry[field];
        const std::size_t stop = next == kNoField ? line.size() : next - 1u;
        out = line.substr(start, stop - start);
        return true;
    }
    const char* p = line.data();
    const char* const end = p + line.size();
    for (std::size_t skip = field - 1; skip > 0; ++p) {
        if (p == end) return false;
        if (*p == ',') --skip;
    }
    const char* fieldEnd = p;
    while (fieldEnd != end && *fieldEnd != ',') ++fieldEnd;
    out = std::string_view(p, static_cast<std::size_t>(fieldEnd - p));
    return true;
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
    if (size == 0) return;
    const char* const data = text_.get();

    // The fields of every line are indexed as wide as the first line (every line of a record has the
    // same fields), up to kIndexedFieldsOnLoad; a wider request later indexes again.
    const char* const firstEnd = std::find_if(data, data + size, [](char c) { return c == '\n' || c == '\r'; });
    const std::size_t width =
        std::min<std::size_t>(static_cast<std::size_t>(std::count(data, firstEnd, ',')) + 1, kIndexedFieldsOnLoad);
    const std::size_t stride = width + 1;
    // A record's line holds at least "n,t,v" and its line end, so no more than size / 6 lines are
    // reserved whatever the first line is like; more lines than guessed just grow the vectors.
    const std::size_t firstLength = static_cast<std::size_t>(firstEnd - data) + 1;
    const std::size_t linesGuess = size / std::max<std::size_t>(firstLength, 6) + 16;
    starts_.reserve(linesGuess + 1);
    fieldStarts_.reserve(linesGuess * stride);

    // One pass over the text finds the lines and the fields of each. Lines end at LF, CR LF or a
    // lone CR. Offsets of lines too long for 16 bits are never looked at (Field scans those).
    std::size_t lineStart = 0;
    std::size_t fieldsFound = 1;
    starts_.push_back(0);
    fieldStarts_.push_back(0);
    const auto endLine = [&](std::size_t next) {
        for (; fieldsFound <= width; ++fieldsFound) fieldStarts_.push_back(kNoField);
        lineStart = next;
        if (next < size) {
            starts_.push_back(static_cast<std::uint32_t>(next));
            fieldStarts_.push_back(0);
            fieldsFound = 1;
        }
    };
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == ',') {
            if (fieldsFound <= width) {
                fieldStarts_.push_back(static_cast<std::uint16_t>(i + 1 - lineStart));
                ++fieldsFound;
            }
        } else if (c == '\n') {
            endLine(i + 1);
        } else if (c == '\r') {
            if (i + 1 < size && data[i + 1] == '\n') {
                ++i;  // the CR of a CR LF: the LF ends the line
            }
            endLine(i + 1);
        }
    }
    if (lineStart < size) endLine(size);
    starts_.push_back(static_cast<std::uint32_t>(size));
    indexedWidth_ = width;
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

std::size_t ComtradeLines::MemoryBytes() const {
    return size_ + starts_.capacity() * sizeof(std::uint32_t) + fieldStarts_.capacity() * sizeof(std::uint16_t);
}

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
