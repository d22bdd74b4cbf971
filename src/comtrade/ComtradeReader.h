#pragma once
// Playback of COMTRADE records (IEEE C37.111-1991, ASCII data): checking the configuration file of a
// record for one analog channel, loading its data file, and turning the channel's samples into the
// KTU's sample blocks inside the primitive script.
//
// Sample block: "CH" + test channel (1 hex digit) + sample count (3 hex digits, "FFF" = 4095), then
// per sample the 16-bit code high byte first, then 0x80 0x00 'Q' LF. The KTU's serial link treats 0x11
// and 0x13 as flow control, so every data byte of that value is sent twice.

#include <cstddef>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/Messages.h"
#include "model/StateSettings.h"

namespace kov {

// A loaded .dat file: its whole text in one buffer plus where every line starts. Lines end at CR LF,
// LF or a lone CR; a final line end does not start another line. Line(i) never includes the line end.
class ComtradeLines {
public:
    void Clear();
    // Copies text (a file's bytes) and indexes its lines.
    void Assign(std::string_view text);
    // Takes size bytes at text (allocated with new[]) and indexes its lines.
    void Assign(std::unique_ptr<char[]> text, std::size_t size);

    std::size_t Count() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    bool Empty() const { return Count() == 0; }
    std::string_view Line(std::size_t index) const;

    // Bytes held (text, line index and field index), for callers that watch memory.
    std::size_t MemoryBytes() const;

    // Field `field` (1-based) of line `index` as it stands between its commas (untrimmed); false when
    // the line has fewer fields or there is no such line. Fields up to the width given to IndexFields
    // are found without a scan.
    bool Field(std::size_t index, std::size_t field, std::string_view& out) const;
    // Finds where fields 1..width start on every line in one pass over the text, so that the 12
    // channels of a record are not each searched for along every line. Kept until Clear or Assign;
    // a wider request indexes again. 2 bytes per field and line.
    void IndexFields(std::size_t width) const;

private:
    std::unique_ptr<char[]> text_;  // not a std::string: filling one first would touch 20 MB twice
    std::size_t size_ = 0;
    // starts_[i] is where line i begins; starts_[Count()] is the end of the text. Line i runs up to
    // starts_[i + 1] less its line end.
    std::vector<std::uint32_t> starts_;
    // Per line, width + 1 entries: entry k is where field k + 1 starts within the line (one past the
    // k-th comma), kNoField when the line has fewer commas. Lines too long for 16 bits are scanned.
    static constexpr std::uint16_t kNoField = 0xFFFF;
    mutable std::size_t indexedWidth_ = 0;
    mutable std::vector<std::uint16_t> fieldStarts_;
};

class ComtradeColumnReader;

// The samples of chosen analog channels of a .dat file as integers, one column per channel, read in
// one pass over the text without keeping it (what a compile plays). A line's value for a channel is
// the integer in its field (ComtradeChannel + 2), read as WriteSampleBlocks reads a field of
// ComtradeLines; none when the line lacks the field or the field is not an integer. Lines end as in
// ComtradeLines.
class ComtradeColumns {
public:
    void Clear();
    // Reads text (a file's bytes) for analog channels `channels` (those below 1 are left out), taking
    // chunkBytes of it at a time into one buffer as the file loader does (0: the loader's size).
    void Assign(std::string_view text, const std::vector<int>& channels, std::size_t chunkBytes = 0);

    std::size_t Count() const { return count_; }
    bool Empty() const { return count_ == 0; }
    // The channels read, ascending.
    const std::vector<int>& Channels() const { return channels_; }
    bool Holds(int channel) const { return Slot(channel) >= 0; }
    // The value of a channel held on line `index`; none for a line without one (or not held).
    std::optional<std::int32_t> Value(int channel, std::size_t index) const;
    // The column of a channel held (Count() entries; nullptr when not held): an entry of kNone is a
    // line without a value unless Value says it holds INT32_MIN itself.
    const std::int32_t* Values(int channel) const {
        const int slot = Slot(channel);
        return slot < 0 ? nullptr : Column(slot);
    }
    static constexpr std::int32_t kNone = INT32_MIN;

    // Bytes held, for callers that watch memory.
    std::size_t MemoryBytes() const;

private:
    friend class ComtradeColumnReader;
    // kNone marks a line without a value; a real value of INT32_MIN is listed in minimumLines_.
    int Slot(int channel) const;
    const std::int32_t* Column(int slot) const { return values_.get() + static_cast<std::size_t>(slot) * capacity_; }
    bool IsMinimum(int slot, std::size_t index) const;

    std::vector<int> channels_;
    // Column k (of channels_[k]) holds capacity_ entries from values_ + k * capacity_, count_ of them used.
    std::unique_ptr<std::int32_t[]> values_;
    std::size_t capacity_ = 0;
    std::size_t count_ = 0;
    std::vector<std::vector<std::uint32_t>> minimumLines_;  // per column, ascending
};

// The existing file for a record path without extension and an extension such as "CFG": the path +
// ".CFG" when it exists, else + ".cfg", else any spelling of the extension in that folder (record
// files come from Windows machines where case does not matter). Empty when there is none.
// A relative record path is looked for from the current folder first and then, when that finds
// nothing and baseFolder is given, from baseFolder: a test names its records relative to where it
// lies ("fault1000" beside the test), so it opens from any working folder.
std::string FindRecordFile(const std::string& recordPath, std::string_view extension,
                           std::string_view baseFolder = {});

// Reads and checks FileName + ".CFG" for analog channel ComtradeChannel against a test channel of
// scaleFactor; sets AnalogCount, SampleRate, EndSample, Multiplier and Offset. Returns 0, msg::Err28
// (no such file, or unreadable), Err48, Err49, Err50, Err52, Err53, Err54, Err60, Err61 or Err85. On
// failure some of the fields may have been set. baseFolder: the folder of the test that names the
// record (see FindRecordFile); FileName itself is never changed.
Status ReadComtradeConfig(ChannelSetting& setting, double scaleFactor, std::string_view baseFolder = {});

// The checks of ReadComtradeConfig on a .cfg file's text already in memory (for the channel dialog,
// which shows the file anyway, and for tests).
Status CheckComtradeConfig(std::string_view configText, ChannelSetting& setting, double scaleFactor);

// Clears lines and loads FileName + ".DAT" (found as FindRecordFile finds it) in one read. 0, or
// msg::Err28 when the file does not exist, cannot be read or exceeds kMaxComtradeDataSize.
Status ReadComtradeData(const ChannelSetting& setting, ComtradeLines& lines, std::string_view baseFolder = {});

// As ReadComtradeData, reading the values of analog channels `channels` into columns instead of
// keeping the text: the file is read in pieces into one buffer and each line converted as it passes.
Status ReadComtradeData(const ChannelSetting& setting, const std::vector<int>& channels, ComtradeColumns& columns,
                        std::string_view baseFolder = {});

// Appends the sample blocks of samples StartSample..EndSample of analog channel ComtradeChannel
// (field ComtradeChannel + 2 of each .dat line) for test channel channelNumber (1..12) to output.
// Returns 0, or, with nothing written for the channel:
//   msg::Err50 (20059)  a .dat line lacks the channel's field, or the field is not an integer;
//   msg::Err55 (20064)  the .dat file has fewer lines than EndSample;
//   msg::Err59 (20068)  ComtradeChannel below 1 or channelNumber outside 1..12;
//   msg::Err61 (20070)  scaleFactor or ScaleCorrection is 0, or a value scales to no number at all.
// failedLine, when given, receives the 1-based .dat line that failed (for Err55 the first missing
// line), 0 for the other failures and on success. The stream's own state is left for the caller.
// Values beyond the KTU's range are clipped to full scale, as the range check of the .cfg intends.
Status WriteSampleBlocks(const ChannelSetting& setting, const ComtradeLines& lines, int channelNumber,
                         double scaleFactor, std::ostream& output, std::size_t* failedLine = nullptr);
// The same from a record read into columns; a channel not read counts as a field missing on every line.
Status WriteSampleBlocks(const ChannelSetting& setting, const ComtradeColumns& columns, int channelNumber,
                         double scaleFactor, std::ostream& output, std::size_t* failedLine = nullptr);

// Keeps the most recently loaded .dat file so that the channels of one record (often all 12 of a
// state, and the next states too) are read from disk once per compile. Create one per compile; it
// holds one record (4 bytes per line and channel read) until it is destroyed or cleared.
class ComtradeDataCache {
public:
    // As ReadComtradeData into columns; on success columns points at the cached record (valid until
    // the next Load that reads a file, or Clear). The record is read for setting's ComtradeChannel and
    // `channels` (give all the channels about to be played from it, so that it is read once); it is read
    // again only when another file is found or a channel not yet read is asked for. Records are told
    // apart by the file found, not by FileName, so one name that resolves to different files is
    // never mixed up.
    Status Load(const ChannelSetting& setting, const std::vector<int>& channels, const ComtradeColumns*& columns,
                std::string_view baseFolder = {});
    void Clear();

private:
    std::string path_;
    ComtradeColumns columns_;
};

// Largest files the reader loads; anything bigger is refused as unreadable (ERR 28).
inline constexpr std::uintmax_t kMaxComtradeConfigSize = 16u * 1024u * 1024u;
inline constexpr std::uintmax_t kMaxComtradeDataSize = 256u * 1024u * 1024u;

// Samples per sample block (the count field has three hex digits).
inline constexpr int kSamplesPerBlock = 4095;

}  // namespace kov
