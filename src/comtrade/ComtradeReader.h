#pragma once
// Playback of COMTRADE records (IEEE C37.111-1991, ASCII data): checking the configuration file of a
// record for one analog channel, loading its data file, and turning the channel's samples into the
// KTU's sample blocks inside the primitive script.
//
// Sample block: "CH" + test channel (1 hex digit) + sample count (3 hex digits, "FFF" = 4095), then
// per sample the 16-bit code high byte first, then 0x80 0x00 'Q' LF. The KTU's serial link treats 0x11
// and 0x13 as flow control, so every data byte of that value is sent twice.

#include <cstddef>
#include <cstdint>
#include <memory>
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
    // Takes size bytes at text (allocated with new[]) and indexes its lines and their fields in one pass.
    void Assign(std::unique_ptr<char[]> text, std::size_t size);

    std::size_t Count() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    bool Empty() const { return Count() == 0; }
    std::string_view Line(std::size_t index) const;

    // Bytes held (text, line index and field index), for callers that watch memory.
    std::size_t MemoryBytes() const;

    // Field `field` (1-based) of line `index` as it stands between its commas (untrimmed); false when
    // the line has fewer fields. Fields up to the width given to IndexFields are found without a scan.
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
    // Fields indexed while the lines are found (30 analog channels and the number and time fields).
    static constexpr std::size_t kIndexedFieldsOnLoad = 32;
    mutable std::size_t indexedWidth_ = 0;
    mutable std::vector<std::uint16_t> fieldStarts_;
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

// Keeps the most recently loaded .dat file so that the channels of one record (often all 12 of a
// state, and the next states too) are read from disk once per compile. Create one per compile; it
// holds one record (its .dat size plus 4 bytes a line) until it is destroyed or cleared.
class ComtradeDataCache {
public:
    // As ReadComtradeData; on success lines points at the cached record (valid until the next Load
    // of another record, or Clear). Records are told apart by the file found, not by FileName, so
    // one name that resolves to different files is never mixed up.
    Status Load(const ChannelSetting& setting, const ComtradeLines*& lines, std::string_view baseFolder = {});
    void Clear();

private:
    std::string path_;
    ComtradeLines lines_;
};

// Largest files the reader loads; anything bigger is refused as unreadable (ERR 28).
inline constexpr std::uintmax_t kMaxComtradeConfigSize = 16u * 1024u * 1024u;
inline constexpr std::uintmax_t kMaxComtradeDataSize = 256u * 1024u * 1024u;

// Samples per sample block (the count field has three hex digits).
inline constexpr int kSamplesPerBlock = 4095;

}  // namespace kov
