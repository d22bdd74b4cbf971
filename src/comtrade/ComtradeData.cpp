// Loading a record's .dat file into one buffer with a line index.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "comtrade/ComtradeReader.h"
#include "comtrade/RecordFiles.h"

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
    if (field == 0 || index >= Count()) return false;
    const std::string_view line = Line(index);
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

    // A record's line holds at least "n,t,v" and its line end, so no more than size / 6 lines are
    // reserved whatever the first line is like; more lines than guessed just grow the index.
    const char* const firstEnd = std::find_if(data, data + size, [](char c) { return c == '\n' || c == '\r'; });
    const std::size_t firstLength = static_cast<std::size_t>(firstEnd - data) + 1;
    starts_.reserve(size / std::max<std::size_t>(firstLength, 6) + 17);

    // Lines end at LF, CR LF or a lone CR. Fields are indexed only when asked for (IndexFields).
    starts_.push_back(0);
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r') continue;
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n') ++i;  // the CR of a CR LF: the LF ends the line
        if (i + 1 < size) starts_.push_back(static_cast<std::uint32_t>(i + 1));
    }
    starts_.push_back(static_cast<std::uint32_t>(size));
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


// ---- Columns ----

void ComtradeColumns::Clear() {
    channels_.clear();
    values_.reset();
    capacity_ = 0;
    count_ = 0;
    minimumLines_.clear();
}

int ComtradeColumns::Slot(int channel) const {
    const auto found = std::lower_bound(channels_.begin(), channels_.end(), channel);
    return found != channels_.end() && *found == channel ? static_cast<int>(found - channels_.begin()) : -1;
}

bool ComtradeColumns::IsMinimum(int slot, std::size_t index) const {
    const std::vector<std::uint32_t>& lines = minimumLines_[static_cast<std::size_t>(slot)];
    return std::binary_search(lines.begin(), lines.end(), static_cast<std::uint32_t>(index));
}

std::optional<std::int32_t> ComtradeColumns::Value(int channel, std::size_t index) const {
    const int slot = Slot(channel);
    if (slot < 0 || index >= count_) return std::nullopt;
    const std::int32_t value = Column(slot)[index];
    if (value == kNone && !IsMinimum(slot, index)) return std::nullopt;
    return value;
}

std::size_t ComtradeColumns::MemoryBytes() const {
    std::size_t bytes = channels_.size() * capacity_ * sizeof(std::int32_t);
    for (const auto& lines : minimumLines_) bytes += lines.capacity() * sizeof(std::uint32_t);
    return bytes;
}

// Fills a ComtradeColumns from pieces of a .dat file's text. Each piece is parsed up to its last
// whole line; the caller keeps the rest and hands it in again at the front of the next piece. A
// piece is followed in memory by an LF of the caller's (never part of the text), so the scans stop
// at it without checking for the piece's end on every byte.
class ComtradeColumnReader {
public:
    ComtradeColumnReader(ComtradeColumns& columns, const std::vector<int>& channels, std::size_t sizeHint)
        : columns_(columns) {
        columns_.Clear();
        for (int channel : channels)
            if (channel >= 1) columns_.channels_.push_back(channel);
        std::sort(columns_.channels_.begin(), columns_.channels_.end());
        columns_.channels_.erase(std::unique(columns_.channels_.begin(), columns_.channels_.end()),
                                 columns_.channels_.end());
        for (int channel : columns_.channels_) fields_.push_back(static_cast<std::size_t>(channel) + 2);
        columns_.minimumLines_.resize(fields_.size());
        sizeHint_ = sizeHint;
    }

    // Parses the whole lines of [begin, end) (*end is LF); with last, the rest is the final line.
    // Returns where the first line not parsed begins.
    const char* Parse(const char* begin, const char* end, bool last) {
        if (!columns_.values_ && !fields_.empty() && begin != end) Reserve(begin, end);
        const std::size_t wanted = fields_.size();
        const char* p = begin;
        while (p < end) {
            const char* const lineStart = p;
            const std::size_t line = columns_.count_;
            if (line == columns_.capacity_) Grow();
            std::int32_t* const row = wanted > 0 ? columns_.values_.get() + line : nullptr;
            const std::size_t stride = columns_.capacity_;
            std::size_t next = 0;  // index of the next wanted field
            std::size_t field = 1;
            // p stands at the start of field `field`.
            for (;;) {
                if (next < wanted && field == fields_[next]) {
                    p = Convert(p, row + next * stride, next, line);
                    ++next;
                } else {
                    while (*p != ',' && *p != '\n' && *p != '\r') ++p;
                }
                if (*p != ',') break;
                ++p;
                ++field;
                if (next == wanted) {
                    while (*p != '\n' && *p != '\r') ++p;
                    break;
                }
            }
            // p stands at the line's end: LF, CR or the LF after the piece.
            if (p == end) {
                if (!last) return Unfinished(lineStart, line);
            } else if (*p == '\r') {
                if (p + 1 == end) {
                    if (!last) return Unfinished(lineStart, line);  // an LF may follow in the next piece
                } else if (p[1] == '\n') {
                    ++p;
                }
            }
            if (p != end) ++p;
            for (; next < wanted; ++next) row[next * stride] = ComtradeColumns::kNone;
            columns_.count_ = line + 1;
        }
        return p;
    }

private:
    // Reads the field starting at p into *out; returns where the field ends (its comma or line end).
    const char* Convert(const char* p, std::int32_t* out, std::size_t slot, std::size_t line) {
        const char* q = p;
        const bool negative = *q == '-';
        if (*q == '-' || *q == '+') ++q;
        const char* const digits = q;
        std::uint32_t value = 0;
        while (static_cast<unsigned char>(*q - '0') < 10) value = value * 10 + static_cast<std::uint32_t>(*q++ - '0');
        const std::size_t count = static_cast<std::size_t>(q - digits);
        if (count >= 1 && count <= 9 && (*q == ',' || *q == '\n' || *q == '\r')) {
            // Nine digits always fit 32 bits.
            *out = negative ? -static_cast<std::int32_t>(value) : static_cast<std::int32_t>(value);
            return q;
        }
        // Blanks, hexadecimal forms, long digit runs and anything malformed: as the text reader does.
        while (*q != ',' && *q != '\n' && *q != '\r') ++q;
        const std::optional<std::int32_t> read =
            comtrade_detail::ReadSampleValue(std::string_view(p, static_cast<std::size_t>(q - p)));
        *out = read.value_or(ComtradeColumns::kNone);
        if (read && *read == ComtradeColumns::kNone) {
            std::vector<std::uint32_t>& lines = columns_.minimumLines_[slot];
            if (lines.empty() || lines.back() != line) lines.push_back(static_cast<std::uint32_t>(line));
        }
        return q;
    }

    // A line cut by the piece's end: what was read of it is dropped and read again with the next piece.
    const char* Unfinished(const char* lineStart, std::size_t line) {
        for (std::vector<std::uint32_t>& lines : columns_.minimumLines_)
            if (!lines.empty() && lines.back() == line) lines.pop_back();
        return lineStart;
    }

    // Room for the lines the file probably has, guessed from its first line (every line of a record
    // has the same fields). A record's line holds at least "n,t,v" and its line end, so no more than
    // sizeHint / 6 lines are reserved whatever the first line is like; more lines just grow the columns.
    void Reserve(const char* begin, const char* end) {
        const char* firstEnd = begin;
        while (firstEnd != end && *firstEnd != '\n' && *firstEnd != '\r') ++firstEnd;
        const std::size_t firstLength = static_cast<std::size_t>(firstEnd - begin) + 2;
        const std::size_t size = std::max(sizeHint_, static_cast<std::size_t>(end - begin));
        Resize(size / std::max<std::size_t>(firstLength, 6) + 16);
    }

    void Grow() { Resize(std::max<std::size_t>(columns_.capacity_ * 2, 1024)); }

    // The columns' storage is left uninitialised: only the entries of lines read are ever written
    // or looked at, so pages of a generous guess that no line reaches are never touched.
    void Resize(std::size_t capacity) {
        std::unique_ptr<std::int32_t[]> values(new std::int32_t[capacity * fields_.size()]);
        for (std::size_t k = 0; k < fields_.size(); ++k)
            std::copy_n(columns_.Column(static_cast<int>(k)), columns_.count_, values.get() + k * capacity);
        columns_.values_ = std::move(values);
        columns_.capacity_ = capacity;
    }

    ComtradeColumns& columns_;
    std::vector<std::size_t> fields_;  // the fields read (channel + 2), ascending
    std::size_t sizeHint_ = 0;
};

namespace {

constexpr std::size_t kPieceBytes = 256 * 1024;

// Feeds a reader pieces of at most chunkBytes from fill(buffer, room, ended) (which returns how many
// bytes it gave and sets ended at the end of the text) through one buffer reused for every piece.
template <typename Fill>
void ReadPieces(ComtradeColumnReader& reader, std::size_t chunkBytes, const Fill& fill) {
    std::vector<char> buffer(chunkBytes + 1);
    std::size_t held = 0;  // bytes of an unfinished line kept at the front
    for (;;) {
        if (held == buffer.size() - 1) buffer.resize(2 * buffer.size());  // a line longer than the buffer
        const std::size_t room = buffer.size() - 1 - held;
        bool last = false;
        const std::size_t got = fill(buffer.data() + held, room, last);
        held += got;
        buffer[held] = '\n';
        const char* const stop = reader.Parse(buffer.data(), buffer.data() + held, last);
        if (last) return;
        held = static_cast<std::size_t>(buffer.data() + held - stop);
        std::memmove(buffer.data(), stop, held);
    }
}

}  // namespace

void ComtradeColumns::Assign(std::string_view text, const std::vector<int>& channels, std::size_t chunkBytes) {
    if (text.size() > kMaxComtradeDataSize) {  // the loader refuses such files before this
        Clear();
        return;
    }
    ComtradeColumnReader reader(*this, channels, text.size());
    std::size_t used = 0;
    ReadPieces(reader, chunkBytes == 0 ? kPieceBytes : chunkBytes, [&](char* out, std::size_t room, bool& ended) {
        const std::size_t n = std::min(room, text.size() - used);
        if (n > 0) std::memcpy(out, text.data() + used, n);
        used += n;
        ended = used == text.size();
        return n;
    });
}

namespace {

// Opens a record's .dat for reading and tells its size: ERR 28 for anything but a readable regular
// file within the size the playback accepts.
Status OpenDataFile(const std::string& path, std::ifstream& in, std::uintmax_t& size) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return msg::Err28;
    size = std::filesystem::file_size(path, error);
    if (error || size > kMaxComtradeDataSize) return msg::Err28;
    in.open(path, std::ios::binary);
    return in ? 0 : msg::Err28;
}

Status LoadDataFile(const std::string& path, ComtradeLines& lines) {
    lines.Clear();
    std::ifstream in;
    std::uintmax_t size = 0;
    if (const Status status = OpenDataFile(path, in, size); status != 0) return status;
    std::unique_ptr<char[]> text(new char[static_cast<std::size_t>(size)]);
    in.read(text.get(), static_cast<std::streamsize>(size));
    if (in.bad()) return msg::Err28;
    lines.Assign(std::move(text), static_cast<std::size_t>(in.gcount()));
    return 0;
}

Status LoadDataColumns(const std::string& path, const std::vector<int>& channels, ComtradeColumns& columns) {
    columns.Clear();
    std::ifstream in;
    std::uintmax_t size = 0;
    if (const Status status = OpenDataFile(path, in, size); status != 0) return status;
    ComtradeColumnReader reader(columns, channels, static_cast<std::size_t>(size));
    bool failed = false;
    std::uintmax_t total = 0;
    // Pieces larger than the stream's own buffer are read straight into ours. The file is read up to
    // the size it had when looked at.
    ReadPieces(reader, kPieceBytes, [&](char* out, std::size_t room, bool& ended) -> std::size_t {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uintmax_t>(room, size - total));
        in.read(out, static_cast<std::streamsize>(want));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        total += got;
        failed = in.bad();
        ended = failed || got < want || total == size;
        return failed ? 0 : got;
    });
    if (failed) {
        columns.Clear();
        return msg::Err28;
    }
    return 0;
}

}  // namespace

Status ReadComtradeData(const ChannelSetting& setting, const std::vector<int>& channels, ComtradeColumns& columns,
                        std::string_view baseFolder) {
    columns.Clear();
    const std::string path = FindRecordFile(setting.FileName, "DAT", baseFolder);
    if (path.empty()) return msg::Err28;
    return LoadDataColumns(path, channels, columns);
}

Status ReadComtradeData(const ChannelSetting& setting, ComtradeLines& lines, std::string_view baseFolder) {
    lines.Clear();
    const std::string path = FindRecordFile(setting.FileName, "DAT", baseFolder);
    if (path.empty()) return msg::Err28;
    return LoadDataFile(path, lines);
}

Status ComtradeDataCache::Load(const ChannelSetting& setting, const std::vector<int>& channels,
                               const ComtradeColumns*& columns, std::string_view baseFolder) {
    columns = nullptr;
    const std::string path = FindRecordFile(setting.FileName, "DAT", baseFolder);
    if (path.empty()) return msg::Err28;
    const auto held = [this](int channel) { return channel < 1 || columns_.Holds(channel); };
    if (path != path_ || !held(setting.ComtradeChannel) || !std::all_of(channels.begin(), channels.end(), held)) {
        // A record read again for a channel more keeps the channels it already has.
        std::vector<int> wanted = path == path_ ? columns_.Channels() : std::vector<int>{};
        wanted.insert(wanted.end(), channels.begin(), channels.end());
        wanted.push_back(setting.ComtradeChannel);
        path_.clear();
        if (const Status status = LoadDataColumns(path, wanted, columns_); status != 0) return status;
        path_ = path;
    }
    columns = &columns_;
    return 0;
}

void ComtradeDataCache::Clear() {
    path_.clear();
    columns_.Clear();
}

}  // namespace kov
