#pragma once
// Import of the COMTRADE records relays write today (IEEE C37.111 of 1991, 1999 and 2013: ASCII,
// BINARY, BINARY32 or FLOAT32 data, the .cfg/.dat pair or the single .cff file, one or several sample
// rates or time stamps only) into the one form the KTU plays: a 1991 record with ASCII data, one
// sample rate between 100 and 4000 per second and integer samples.
//
// When the record already has one rate the KTU accepts and integer samples, the samples and each
// channel's a and b go across unchanged (a and b as the very text the record gives), so a test plays
// exactly what it played from the original. Otherwise the chosen channels are resampled onto the new
// rate through a windowed-sinc low-pass filter that removes what would alias.
//
// Every failure is a message naming the file and its line, or the sample and channel, that broke.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace kov {

enum class ComtradeDataFormat { Ascii, Binary, Binary32, Float32 };

struct ImportAnalogChannel {
    std::string Number, Identifier, Phase, Circuit, Unit;
    std::string MultiplierText, OffsetText, SkewText, MinText, MaxText;  // as the record writes them
    double Multiplier = 1.0;
    double Offset = 0.0;
};

struct ImportRate {
    double Rate = 0.0;    // samples per second
    std::int64_t LastSample = 0;
};

// What the importer reads of a record's configuration.
struct ImportConfig {
    int Revision = 1991;
    std::string StationName, DeviceId;
    std::vector<ImportAnalogChannel> Analog;
    int DigitalCount = 0;
    std::string LineFrequency;
    std::vector<ImportRate> Rates;   // empty: the samples carry time stamps only
    std::int64_t SampleCount = 0;    // last sample number of the record
    std::string FirstTime, TriggerTime;
    ComtradeDataFormat Format = ComtradeDataFormat::Ascii;
    double TimeMultiplier = 1.0;     // microseconds per time stamp unit

    // Bytes of one sample in binary data: number, time stamp, analog values, digital words.
    std::size_t BinarySampleSize() const;
    // True when the KTU's playback reads the record as it is: 1991 layout (10 analog fields), ASCII
    // data, one rate between 100 and 4000.
    bool PlayableAsIs() const;
};

struct ImportOptions {
    int Rate = 0;                 // samples per second to write; 0 chooses (see ChooseImportRate)
    std::vector<int> Channels;    // analog channel numbers, 1-based, in the order to write; empty: all
};

struct ImportSummary {
    int AnalogChannels = 0;        // written
    double SourceRate = 0.0;       // the record's (highest) rate
    int Rate = 0;                  // written
    std::int64_t Samples = 0;      // written
    bool Resampled = false;
    std::int64_t MissingValues = 0;  // samples the record marks as missing, replaced by the one before
};

// Largest files and counts the importer accepts: a bigger claim is refused before anything is
// allocated for it.
inline constexpr std::uintmax_t kMaxImportFileSize = 2048ull * 1024u * 1024u;
inline constexpr int kMaxImportChannels = 100000;
inline constexpr int kMaxImportRates = 1000;
// Lowest and highest rate the playback accepts.
inline constexpr int kPlaybackMinRate = 100;
inline constexpr int kPlaybackMaxRate = 4000;

// Reads a configuration (the .cfg text, or the CFG section of a .cff). fileName names the file in
// messages. False with error set when the text is no record the importer reads.
bool ReadImportConfig(std::string_view text, const std::string& fileName, ImportConfig& config, std::string& error);

// The rate written when none is asked for: the record's own rate when the playback accepts it,
// else the highest rate up to 4000 that divides the record's highest rate evenly (rate / k for the
// smallest k), at least 100.
int ChooseImportRate(const ImportConfig& config);

// A record held in memory: the configuration text and the data bytes, with the names messages use.
struct ImportSource {
    std::string ConfigName;
    std::string_view ConfigText;
    std::string DataName;
    std::string_view DataBytes;
    // Called once the channels are decoded, when the texts above are needed no more (the file
    // import frees the record's bytes there); may be empty.
    std::function<void()> Release;
};

// Cuts a .cff file into its CFG text and its DAT bytes (and fixes the data format the DAT section
// names). False with error set when the sections are missing, misordered or truncated.
bool SplitCombinedFile(std::string_view bytes, const std::string& fileName, ImportSource& source, std::string& error);

// Imports a record held in memory; writes the 1991 .cfg text and the ASCII .dat text to the streams.
bool ImportRecord(const ImportSource& source, const ImportOptions& options, std::ostream& configOut,
                  std::ostream& dataOut, ImportSummary& summary, std::string& error);

// Imports inputPath (.cfg with its .dat beside it, or .cff) into outputConfigPath and the .dat of the
// same name. Both files are written beside their targets first and renamed at the end, so a failed
// import leaves any earlier files as they were.
bool ImportRecordFiles(const std::string& inputPath, const std::string& outputConfigPath, const ImportOptions& options,
                       ImportSummary& summary, std::string& error);

// Reads inputPath's configuration only (for the channel dialog, which offers the import).
bool ReadImportConfigFile(const std::string& inputPath, ImportConfig& config, std::string& error);

}  // namespace kov
