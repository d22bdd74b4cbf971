// Import of modern COMTRADE records into the 1991 ASCII form the KTU plays (see ComtradeImport.h).

#include "comtrade/ComtradeImport.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <numeric>
#include <ostream>
#include <sstream>
#include <system_error>
#include <unordered_map>

#include "model/TextFile.h"
#include "comtrade/ComtradeReader.h"
#include "model/Text.h"

namespace kov {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::string LineMessage(const std::string& file, std::size_t line, const std::string& text) {
    return file + ", line " + std::to_string(line) + ": " + text;
}

// Numbers as recorders write them (".5", "5.", "1E-3" as well as "0.5").
bool ReadNumber(const std::string& text, double& value) {
    const std::string trimmed = Trim(text);
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    if (first != last && *first == '+') ++first;
    if (first == last) return false;
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

bool ReadWhole(const std::string& text, std::int64_t& value) {
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) return false;
    const char* first = trimmed.data();
    if (*first == '+') ++first;
    const char* last = trimmed.data() + trimmed.size();
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last;
}

// "12A" / "4D": the count before the letter.
bool ReadCount(const std::string& field, char letter, std::int64_t& count) {
    const std::string upper = UpperCase(Trim(field));
    if (upper.empty() || upper.back() != letter) return false;
    return ReadWhole(upper.substr(0, upper.size() - 1), count) && count >= 0;
}

// Shortest text that reads back as exactly the same double.
std::string ExactText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A refused field as a message quotes it: cut after 40 characters, since a broken file can hold a
// field of megabytes.
std::string Cut(std::string_view field) {
    constexpr std::size_t kShown = 40;
    if (field.size() <= kShown) return std::string(field);
    return std::string(field.substr(0, kShown)) + "\xE2\x80\xA6";
}

std::string Quoted(std::string_view field) { return "\"" + Cut(field) + "\""; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

}  // namespace

std::size_t ImportConfig::BinarySampleSize() const {
    const std::size_t valueSize = Format == ComtradeDataFormat::Binary ? 2 : 4;
    return 8 + Analog.size() * valueSize + 2 * ((static_cast<std::size_t>(DigitalCount) + 15) / 16);
}

bool ImportConfig::PlayableAsIs() const {
    if (Revision != 1991 || Format != ComtradeDataFormat::Ascii || Rates.size() != 1) return false;
    const double rate = Rates[0].Rate;
    return rate == std::floor(rate) && rate >= kPlaybackMinRate && rate <= kPlaybackMaxRate;
}

bool ReadImportConfig(std::string_view text, const std::string& fileName, ImportConfig& config, std::string& error) {
    config = ImportConfig{};
    const std::vector<std::string> lines = SplitLines(text);
    std::size_t next = 0;  // 0-based index of the next line to read
    std::vector<std::string> fields;
    auto take = [&](const char* what) -> const std::string* {
        if (next >= lines.size()) {
            error = LineMessage(fileName, next + 1, std::string("the file ends where ") + what + " should stand");
            return nullptr;
        }
        SplitFields(lines[next], ',', fields);
        return &lines[next++];
    };
    auto fail = [&](const std::string& problem) {
        error = LineMessage(fileName, next, problem);
        return false;
    };

    if (!take("the station name")) return false;
    if (fields.size() < 2 || fields.size() > 3) return fail("station name, device and revision year expected");
    config.StationName = fields[0];
    config.DeviceId = fields[1];
    if (fields.size() == 3 && !fields[2].empty()) {
        std::int64_t year = 0;
        if (!ReadWhole(fields[2], year) || (year != 1991 && year != 1999 && year != 2013))
            return fail("revision year " + Quoted(fields[2]) + " is not 1991, 1999 or 2013");
        config.Revision = static_cast<int>(year);
    }

    if (!take("the channel counts")) return false;
    std::int64_t total = 0, analog = 0, digital = 0;
    if (fields.size() != 3 || !ReadWhole(fields[0], total))
        return fail("channel counts \"TT,nnA,nnD\" expected");
    const bool analogFirst = ReadCount(fields[1], 'A', analog) && ReadCount(fields[2], 'D', digital);
    if (!analogFirst && !(ReadCount(fields[2], 'A', analog) && ReadCount(fields[1], 'D', digital)))
        return fail("channel counts \"TT,nnA,nnD\" expected");
    if (analog + digital != total || total < 1) return fail("the analog and digital counts do not add up to the total");
    if (total > kMaxImportChannels) return fail("more channels than any recorder has (" + std::to_string(total) + ")");
    if (analog < 1) return fail("the record has no analog channel");
    config.DigitalCount = static_cast<int>(digital);

    config.Analog.reserve(static_cast<std::size_t>(analog));
    for (std::int64_t k = 1; k <= analog; ++k) {
        if (!take("an analog channel")) return false;
        if (fields.size() != 10 && fields.size() != 13)
            return fail("analog channel " + std::to_string(k) + " has " + std::to_string(fields.size()) +
                        " fields, 10 or 13 expected");
        ImportAnalogChannel channel;
        channel.Number = fields[0];
        channel.Identifier = fields[1];
        channel.Phase = fields[2];
        channel.Circuit = fields[3];
        channel.Unit = fields[4];
        channel.MultiplierText = fields[5];
        channel.OffsetText = fields[6];
        channel.SkewText = fields[7];
        channel.MinText = fields[8];
        channel.MaxText = fields[9];
        if (!ReadNumber(fields[5], channel.Multiplier))
            return fail("the multiplier a " + Quoted(fields[5]) + " of analog channel " + std::to_string(k) + " is not a number");
        if (!ReadNumber(fields[6], channel.Offset))
            return fail("the offset b " + Quoted(fields[6]) + " of analog channel " + std::to_string(k) + " is not a number");
        // The playback reads only plain decimals; a spelling it does not read is written as the very
        // same number in one it does.
        if (!ReadFloat(channel.MultiplierText)) channel.MultiplierText = ExactText(channel.Multiplier);
        if (!ReadFloat(channel.OffsetText)) channel.OffsetText = ExactText(channel.Offset);
        if (!ReadFloat(channel.SkewText)) channel.SkewText = "0";
        config.Analog.push_back(std::move(channel));
    }
    for (std::int64_t k = 1; k <= digital; ++k)
        if (!take("a digital channel")) return false;

    const std::string* frequency = take("the line frequency");
    if (!frequency) return false;
    config.LineFrequency = Trim(*frequency);

    if (!take("the number of sample rates")) return false;
    std::int64_t rateCount = 0;
    if (fields.size() != 1 || !ReadWhole(fields[0], rateCount) || rateCount < 0 || rateCount > kMaxImportRates)
        return fail("the number of sample rates is no count from 0 to " + std::to_string(kMaxImportRates));
    std::int64_t previousLast = 0;
    for (std::int64_t i = 0; i < std::max<std::int64_t>(rateCount, 1); ++i) {
        if (!take("a sample rate")) return false;
        ImportRate rate;
        if (fields.size() != 2 || !ReadNumber(fields[0], rate.Rate) || !ReadWhole(fields[1], rate.LastSample))
            return fail("\"rate,last sample\" expected");
        if (rateCount > 0 && !(rate.Rate >= 1.0 && rate.Rate <= 1e7))
            return fail("sample rate " + Cut(fields[0]) + " is not a rate from 1 to 10,000,000 per second");
        if (rate.LastSample <= previousLast)
            return fail("last sample number " + Cut(fields[1]) + " does not follow the one before");
        previousLast = rate.LastSample;
        if (rateCount > 0) config.Rates.push_back(rate);
    }
    config.SampleCount = previousLast;

    const std::string* first = take("the time of the first sample");
    if (!first) return false;
    config.FirstTime = Trim(*first);
    const std::string* trigger = take("the trigger time");
    if (!trigger) return false;
    config.TriggerTime = Trim(*trigger);

    if (!take("the file type")) return false;
    const std::string type = UpperCase(fields[0]);
    if (fields.size() != 1) return fail("file type expected");
    if (type == "ASCII") config.Format = ComtradeDataFormat::Ascii;
    else if (type == "BINARY") config.Format = ComtradeDataFormat::Binary;
    else if (type == "BINARY32") config.Format = ComtradeDataFormat::Binary32;
    else if (type == "FLOAT32") config.Format = ComtradeDataFormat::Float32;
    else return fail("file type " + Quoted(fields[0]) + " is not ASCII, BINARY, BINARY32 or FLOAT32");

    // 1999 and later: the time stamp multiplier (microseconds per unit); the lines after it (time
    // codes, time quality) are not needed here.
    if (next < lines.size() && !Trim(lines[next]).empty()) {
        SplitFields(lines[next++], ',', fields);
        double multiplier = 1.0;
        if (fields.size() != 1 || !ReadNumber(fields[0], multiplier) || !(multiplier > 0.0))
            return fail("time stamp multiplier " + Quoted(fields[0]) + " is not a number above 0");
        config.TimeMultiplier = multiplier;
    }
    if (config.Format != ComtradeDataFormat::Ascii && config.Revision == 1991 &&
        config.Format != ComtradeDataFormat::Binary)
        return fail("BINARY32 and FLOAT32 data need a record of the 2013 revision");
    return true;
}

int ChooseImportRate(const ImportConfig& config) {
    if (config.PlayableAsIs()) return static_cast<int>(config.Rates[0].Rate);
    double highest = 0.0;
    for (const ImportRate& rate : config.Rates) highest = std::max(highest, rate.Rate);
    if (highest <= 0.0) {
        // Time stamps only: the mean rate over the record decides.
        highest = kPlaybackMaxRate;
    }
    if (highest < kPlaybackMinRate) return kPlaybackMinRate;
    if (highest <= kPlaybackMaxRate) return static_cast<int>(std::floor(highest));
    const double divisor = std::ceil(highest / kPlaybackMaxRate);
    return std::max(kPlaybackMinRate, static_cast<int>(std::floor(highest / divisor)));
}

bool SplitCombinedFile(std::string_view bytes, const std::string& fileName, ImportSource& source, std::string& error) {
    // Sections start with a line "--- file type: CFG ---", "--- file type: DAT ASCII ---" or
    // "--- file type: DAT BINARY: <bytes> ---"; INF and HDR sections may stand between them.
    std::size_t position = 0;
    std::size_t lineNumber = 1;
    std::size_t configStart = std::string_view::npos;
    std::size_t configEnd = std::string_view::npos;
    while (position < bytes.size()) {
        const std::size_t end = std::min(bytes.find('\n', position), bytes.size());
        std::string_view line = bytes.substr(position, end - position);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t after = end < bytes.size() ? end + 1 : end;
        if (StartsWithNoCase(line, "--- file type:")) {
            const std::string kind = UpperCase(Trim(line.substr(14)));
            if (configStart != std::string_view::npos && configEnd == std::string_view::npos) configEnd = position;
            if (StartsWithNoCase(kind, "CFG")) {
                configStart = after;
            } else if (StartsWithNoCase(kind, "DAT")) {
                if (configStart == std::string_view::npos) {
                    error = LineMessage(fileName, lineNumber, "the DAT section comes before any CFG section");
                    return false;
                }
                source.ConfigName = fileName + " (CFG section)";
                source.ConfigText = bytes.substr(configStart, configEnd - configStart);
                source.DataName = fileName + " (DAT section)";
                if (StartsWithNoCase(kind, "DAT ASCII")) {
                    std::size_t dataEnd = bytes.size();
                    // An ASCII data section ends at the next section, if one follows.
                    for (std::size_t at = bytes.find("\n---", after); at != std::string_view::npos;
                         at = bytes.find("\n---", at + 1)) {
                        if (StartsWithNoCase(bytes.substr(at + 1), "--- file type:")) {
                            dataEnd = at + 1;
                            break;
                        }
                    }
                    source.DataBytes = bytes.substr(after, dataEnd - after);
                    return true;
                }
                // Binary data name their size: "DAT BINARY: n", "DAT BINARY32: n", "DAT FLOAT32: n".
                if (StartsWithNoCase(kind, "DAT BINARY") || StartsWithNoCase(kind, "DAT FLOAT32")) {
                    const std::size_t colon = kind.find(':');
                    const std::string form = Trim(kind.substr(4, colon == std::string::npos ? std::string::npos : colon - 4));
                    std::string count = colon == std::string::npos ? std::string() : kind.substr(colon + 1);
                    const std::size_t dashes = count.find("---");
                    if (dashes != std::string::npos) count = count.substr(0, dashes);
                    std::int64_t size = 0;
                    if (!ReadWhole(count, size) || size < 0) {
                        error = LineMessage(fileName, lineNumber, "the DAT " + Cut(form) + " section gives no byte count");
                        return false;
                    }
                    if (static_cast<std::uint64_t>(size) > bytes.size() - after) {
                        error = LineMessage(fileName, lineNumber,
                                            "the DAT " + Cut(form) + " section promises " + std::to_string(size) +
                                                " bytes but " + std::to_string(bytes.size() - after) + " follow");
                        return false;
                    }
                    source.DataBytes = bytes.substr(after, static_cast<std::size_t>(size));
                    return true;
                }
                error = LineMessage(fileName, lineNumber, "unknown data section " + Quoted(line));
                return false;
            }
        }
        position = after;
        ++lineNumber;
    }
    error = fileName + ": " + (configStart == std::string_view::npos ? "no CFG section" : "no DAT section");
    return false;
}

namespace {

// The chosen channels' values, in the record's own units (before a and b), one column per channel.
// FLOAT32 and 16-bit values are floats exactly, so they are held as floats (half the memory) until
// they are resampled or written.
struct DecodedRecord {
    std::vector<std::vector<double>> Columns;
    std::vector<std::vector<float>> FloatColumns;  // instead of Columns while it is not empty
    std::vector<double> Times;  // seconds from the first sample; filled only for records without rates
    bool IntegerValues = true;
    std::int64_t Missing = 0;

    std::size_t ColumnCount() const { return FloatColumns.empty() ? Columns.size() : FloatColumns.size(); }
    std::size_t Count() const { return FloatColumns.empty() ? Columns.front().size() : FloatColumns.front().size(); }
    // Float columns become double columns, each float column let go as soon as it is copied.
    void ToDoubles() {
        if (FloatColumns.empty()) return;
        Columns.resize(FloatColumns.size());
        for (std::size_t c = 0; c < FloatColumns.size(); ++c) {
            Columns[c].assign(FloatColumns[c].begin(), FloatColumns[c].end());
            std::vector<float>().swap(FloatColumns[c]);
        }
        FloatColumns.clear();
    }
};

// The record's data: its bytes in memory, or (Path set) its data file of Size bytes, read in pieces
// while binary samples are decoded.
struct DataInput {
    std::string_view Bytes;
    std::string Path;
    std::uint64_t Size = 0;
};

template <typename T>
T LittleEndian(const char* bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        T result;
        std::memcpy(&result, bytes, sizeof(T));
        return result;
    }
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, bytes, sizeof(T));
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<std::uint64_t>(raw[i]) << (8 * i);
    T result;
    if constexpr (sizeof(T) == 2) {
        const std::uint16_t bits = static_cast<std::uint16_t>(value);
        std::memcpy(&result, &bits, 2);
    } else {
        const std::uint32_t bits = static_cast<std::uint32_t>(value);
        std::memcpy(&result, &bits, 4);
    }
    return result;
}

std::string SampleMessage(const std::string& file, std::int64_t sample, const std::string& text) {
    return file + ", sample " + std::to_string(sample) + ": " + text;
}

bool DecodeBinary(const ImportConfig& config, const ImportSource& source, const DataInput& input,
                  const std::vector<int>& chosen, DecodedRecord& record, std::string& error) {
    const std::size_t sampleSize = config.BinarySampleSize();
    const std::uint64_t available = input.Size / sampleSize;
    if (available < static_cast<std::uint64_t>(config.SampleCount)) {
        error = SampleMessage(source.DataName, static_cast<std::int64_t>(available) + 1,
                              "the binary data end after " + std::to_string(available) + " of " +
                                  std::to_string(config.SampleCount) + " samples");
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(config.SampleCount);
    const bool floats = config.Format != ComtradeDataFormat::Binary32;
    // The columns are filled as they grow (nothing written twice).
    if (floats) {
        record.FloatColumns.assign(chosen.size(), std::vector<float>());
        for (std::vector<float>& column : record.FloatColumns) column.reserve(count);
    } else {
        record.Columns.assign(chosen.size(), std::vector<double>());
        for (std::vector<double>& column : record.Columns) column.reserve(count);
    }
    if (config.Rates.empty()) record.Times.resize(count);
    const std::size_t valueSize = config.Format == ComtradeDataFormat::Binary ? 2 : 4;
    std::vector<double> held(chosen.size(), 0.0);
    std::int64_t firstStamp = 0;
    // A data file is read a piece of whole samples at a time into one buffer.
    std::ifstream file;
    std::vector<char> piece;
    std::size_t inPiece = 0, used = 0;
    if (!input.Path.empty()) {
        file.open(input.Path, std::ios::binary);
        if (!file) {
            error = input.Path + ": cannot be opened";
            return false;
        }
        piece.resize(std::max<std::size_t>(1, (std::size_t{1} << 18) / sampleSize) * sampleSize);
    }
    for (std::size_t s = 0; s < count; ++s) {
        const char* sample = nullptr;
        if (input.Path.empty()) {
            sample = input.Bytes.data() + s * sampleSize;
        } else {
            if (used == inPiece) {
                const std::size_t samples = std::min(piece.size() / sampleSize, count - s);
                file.read(piece.data(), static_cast<std::streamsize>(samples * sampleSize));
                if (static_cast<std::size_t>(file.gcount()) != samples * sampleSize) {
                    error = input.Path + ": cannot be read";
                    return false;
                }
                inPiece = samples;
                used = 0;
            }
            sample = piece.data() + used++ * sampleSize;
        }
        if (!record.Times.empty()) {
            const std::int64_t stamp = LittleEndian<std::uint32_t>(sample + 4);
            if (s == 0) firstStamp = stamp;
            record.Times[s] = static_cast<double>(stamp - firstStamp) * config.TimeMultiplier * 1e-6;
            if (s > 0 && record.Times[s] < record.Times[s - 1]) {
                error = SampleMessage(source.DataName, static_cast<std::int64_t>(s) + 1, "the time stamp goes backwards");
                return false;
            }
        }
        for (std::size_t c = 0; c < chosen.size(); ++c) {
            const char* field = sample + 8 + static_cast<std::size_t>(chosen[c] - 1) * valueSize;
            double value = 0.0;
            bool missing = false;
            switch (config.Format) {
            case ComtradeDataFormat::Binary: {
                const std::int16_t raw = LittleEndian<std::int16_t>(field);
                missing = config.Revision >= 1999 && raw == std::numeric_limits<std::int16_t>::min();
                value = raw;
                break;
            }
            case ComtradeDataFormat::Binary32: {
                const std::int32_t raw = LittleEndian<std::int32_t>(field);
                missing = raw == std::numeric_limits<std::int32_t>::min();
                value = raw;
                break;
            }
            default: {
                const float raw = LittleEndian<float>(field);
                if (!std::isfinite(raw)) {
                    error = SampleMessage(source.DataName, static_cast<std::int64_t>(s) + 1,
                                          "analog channel " + std::to_string(chosen[c]) + " holds " +
                                              (std::isnan(raw) ? "NaN" : "an infinite value"));
                    return false;
                }
                value = raw;
                break;
            }
            }
            if (missing) {
                ++record.Missing;
                value = held[c];
            }
            held[c] = value;
            if (floats) {
                record.FloatColumns[c].push_back(static_cast<float>(value));
            } else {
                record.Columns[c].push_back(value);
            }
        }
    }
    // FLOAT32 values that are all whole numbers (many recorders store counts that way) stay exact.
    record.IntegerValues = true;
    if (config.Format == ComtradeDataFormat::Float32)
        for (const std::vector<float>& column : record.FloatColumns)
            for (float value : column)
                if (value != std::floor(value)) {
                    record.IntegerValues = false;
                    break;
                }
    return true;
}

bool DecodeAscii(const ImportConfig& config, const ImportSource& source, const std::vector<int>& chosen,
                 DecodedRecord& record, std::string& error) {
    const std::string_view text = source.DataBytes;
    // Every sample needs at least "n,t," and a value: a claim of more lines than the text can hold is
    // refused before anything is allocated for it.
    if (static_cast<std::uint64_t>(config.SampleCount) > text.size() / 4 + 1) {
        error = source.DataName + ": " + std::to_string(text.size()) + " bytes cannot hold the " +
                std::to_string(config.SampleCount) + " samples the configuration promises";
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(config.SampleCount);
    const int highest = *std::max_element(chosen.begin(), chosen.end());
    // A line holds at least a comma before each field up to the last channel read and its line end,
    // so the text cannot hold more lines than this: the columns grow as lines are read and never
    // ask for more than the text can fill (a record of thousands of channels promises no more).
    const std::size_t fitting = (text.size() + 1) / (static_cast<std::size_t>(highest) + 2);
    const std::size_t expected = std::min(count, fitting);
    record.Columns.assign(chosen.size(), std::vector<double>());
    for (std::vector<double>& column : record.Columns) column.reserve(expected);
    if (config.Rates.empty()) record.Times.reserve(expected);
    std::vector<std::string_view> fields;
    std::vector<double> held(chosen.size(), 0.0);
    double firstStamp = 0.0;
    std::size_t position = 0;
    for (std::size_t s = 0; s < count; ++s) {
        if (position >= text.size()) {
            error = LineMessage(source.DataName, s + 1, "the data end after " + std::to_string(s) + " of " +
                                                            std::to_string(count) + " samples");
            return false;
        }
        std::size_t end = text.find('\n', position);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(position, end - position);
        position = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        fields.clear();
        for (std::size_t start = 0;;) {
            const std::size_t comma = line.find(',', start);
            fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        if (fields.size() < static_cast<std::size_t>(highest) + 2) {
            error = LineMessage(source.DataName, s + 1, std::to_string(fields.size()) + " fields, analog channel " +
                                                            std::to_string(highest) + " needs " +
                                                            std::to_string(highest + 2));
            return false;
        }
        auto number = [](std::string_view field, double& value, bool& empty) {
            while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
            while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
            empty = field.empty();
            if (empty) return true;
            if (field.front() == '+') field.remove_prefix(1);
            const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
            return result.ec == std::errc() && result.ptr == field.data() + field.size() && std::isfinite(value);
        };
        bool empty = false;
        if (config.Rates.empty()) {
            double stamp = 0.0;
            if (!number(fields[1], stamp, empty) || empty) {
                error = LineMessage(source.DataName, s + 1, "the time stamp " + Quoted(fields[1]) + " is not a number");
                return false;
            }
            if (s == 0) firstStamp = stamp;
            record.Times.push_back((stamp - firstStamp) * config.TimeMultiplier * 1e-6);
            if (s > 0 && record.Times[s] < record.Times[s - 1]) {
                error = LineMessage(source.DataName, s + 1, "the time stamp goes backwards");
                return false;
            }
        }
        for (std::size_t c = 0; c < chosen.size(); ++c) {
            const std::string_view field = fields[static_cast<std::size_t>(chosen[c]) + 1];
            double value = 0.0;
            if (!number(field, value, empty)) {
                error = LineMessage(source.DataName, s + 1, "the value " + Quoted(field) + " of analog channel " +
                                                                std::to_string(chosen[c]) + " is not a number");
                return false;
            }
            // 1999 marks a missing value with 99999, 2013 with an empty field.
            if (empty || (config.Revision == 1999 && value == 99999.0)) {
                ++record.Missing;
                value = held[c];
            }
            if (value != std::floor(value)) record.IntegerValues = false;
            held[c] = value;
            record.Columns[c].push_back(value);
        }
    }
    return true;
}

// Time of sample s (0-based) in seconds from the first, from the rate table.
class SampleClock {
public:
    explicit SampleClock(const ImportConfig& config) {
        double start = 0.0;
        std::int64_t first = 0;
        for (const ImportRate& rate : config.Rates) {
            segments_.push_back({first, rate.LastSample, start, rate.Rate});
            start += static_cast<double>(rate.LastSample - first) / rate.Rate;
            first = rate.LastSample;
        }
    }
    double operator()(std::int64_t s) const {
        for (const Segment& segment : segments_)
            if (s < segment.last) return segment.start + static_cast<double>(s - segment.first) / segment.rate;
        const Segment& last = segments_.back();
        return last.start + static_cast<double>(s - last.first) / last.rate;
    }

private:
    struct Segment {
        std::int64_t first, last;  // samples first..last-1
        double start, rate;
    };
    std::vector<Segment> segments_;
};

// Windowed-sinc low-pass: cutoff in Hz, half-width in seconds (Blackman window).
struct LowPass {
    double cutoff;
    double halfWidth;
    double operator()(double tau) const {
        if (std::fabs(tau) >= halfWidth) return 0.0;
        const double x = 2.0 * cutoff * tau;
        const double sinc = x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
        const double w = 0.5 * (1.0 + tau / halfWidth);  // 0..1 across the window
        const double window = 0.42 - 0.5 * std::cos(2.0 * kPi * w) + 0.08 * std::cos(4.0 * kPi * w);
        return 2.0 * cutoff * sinc * window;
    }
};

// The taps of one phase of a uniform resampling: all of them (for the ends of a record, where the
// filter reaches past it), and those that are not zero with their places (a whole-ratio decimation
// puts every other tap on a zero of the sinc), with their sum.
struct Taps {
    std::vector<double> All;  // input samples centre - reach .. centre + reach + 1
    std::vector<std::uint32_t> At;
    std::vector<double> Weight;
    double Sum = 0.0;
    bool Normalised = false;

    void Make(const LowPass& filter, double fraction, std::int64_t reach, double inputRate) {
        All.clear();
        At.clear();
        Weight.clear();
        double peak = 0.0;
        for (std::int64_t k = -reach; k <= reach + 1; ++k) {
            All.push_back(filter((fraction - static_cast<double>(k)) / inputRate));
            peak = std::max(peak, std::fabs(All.back()));
        }
        Sum = 0.0;
        for (double w : All) Sum += w;
        Normalised = std::fabs(Sum) > 1e-6;
        // A tap on a zero of the sinc or the window's edge comes out as rounding noise, a millionth
        // of a millionth of the largest: it is left out.
        for (std::size_t i = 0; i < All.size(); ++i)
            if (std::fabs(All[i]) > 1e-12 * peak) {
                At.push_back(static_cast<std::uint32_t>(i));
                Weight.push_back(All[i]);
            }
    }
};

// `beyond` samples that continue `recent` (the samples nearest one end of a record, the end sample
// last) past that end. A record holds sums of sinusoids, which a linear predictor fitted to its
// last samples continues exactly; when the fit is no good (too few samples, or a prediction that
// runs away) the record is continued by its odd reflection about the end sample (2 x[n] - x[n-k]),
// which keeps the value and the slope there.
std::vector<double> Continued(const std::vector<double>& recent, std::size_t beyond) {
    const std::size_t n = recent.size();
    std::vector<double> out(beyond);
    for (std::size_t k = 0; k < beyond; ++k)
        out[k] = 2.0 * recent[n - 1] - recent[n - 1 - std::min(k + 1, n - 1)];
    const std::size_t order = std::min<std::size_t>(16, n / 4);
    if (order < 2) return out;
    // Least squares: x[i] = sum of a[j] x[i - 1 - j] over the recent samples.
    std::vector<double> normal(order * order, 0.0), right(order, 0.0);
    double peak = 0.0;
    for (double v : recent) peak = std::max(peak, std::fabs(v));
    for (std::size_t i = order; i < n; ++i)
        for (std::size_t j = 0; j < order; ++j) {
            right[j] += recent[i] * recent[i - 1 - j];
            for (std::size_t l = 0; l <= j; ++l) normal[j * order + l] += recent[i - 1 - j] * recent[i - 1 - l];
        }
    double trace = 0.0;
    for (std::size_t j = 0; j < order; ++j) trace += normal[j * order + j];
    if (!(trace > 0.0)) return out;
    for (std::size_t j = 0; j < order; ++j) normal[j * order + j] += 1e-10 * trace;
    // Cholesky of the lower triangle, then the two triangular solves.
    for (std::size_t j = 0; j < order; ++j) {
        double d = normal[j * order + j];
        for (std::size_t l = 0; l < j; ++l) d -= normal[j * order + l] * normal[j * order + l];
        if (!(d > 0.0)) return out;
        d = std::sqrt(d);
        normal[j * order + j] = d;
        for (std::size_t i = j + 1; i < order; ++i) {
            double v = normal[i * order + j];
            for (std::size_t l = 0; l < j; ++l) v -= normal[i * order + l] * normal[j * order + l];
            normal[i * order + j] = v / d;
        }
    }
    std::vector<double> a(order);
    for (std::size_t j = 0; j < order; ++j) {
        double v = right[j];
        for (std::size_t l = 0; l < j; ++l) v -= normal[j * order + l] * a[l];
        a[j] = v / normal[j * order + j];
    }
    for (std::size_t j = order; j-- > 0;) {
        double v = a[j];
        for (std::size_t l = j + 1; l < order; ++l) v -= normal[l * order + j] * a[l];
        a[j] = v / normal[j * order + j];
    }
    std::vector<double> history(recent.end() - static_cast<std::ptrdiff_t>(order), recent.end());
    std::vector<double> predicted(beyond);
    for (std::size_t k = 0; k < beyond; ++k) {
        double v = 0.0;
        for (std::size_t j = 0; j < order; ++j) v += a[j] * history[history.size() - 1 - j];
        if (!std::isfinite(v) || std::fabs(v) > 4.0 * peak + 1e-12) return out;
        predicted[k] = v;
        history.push_back(v);
    }
    return predicted;
}

// A column with `reach` samples of continuation before its first and after its last sample.
struct ContinuedEnds {
    std::vector<double> before, after;  // before[k]: sample -1 - k; after[k]: sample last + 1 + k

    template <typename Column>
    ContinuedEnds(const Column& column, std::size_t reach) {
        const std::size_t count = column.size();
        const std::size_t fit = std::min<std::size_t>(count, std::max<std::size_t>(64, 8 * reach));
        std::vector<double> recent(fit);
        for (std::size_t i = 0; i < fit; ++i) recent[i] = column[fit - 1 - i];
        before = Continued(recent, reach);
        for (std::size_t i = 0; i < fit; ++i) recent[i] = column[count - fit + i];
        after = Continued(recent, reach);
    }
    template <typename Column>
    double operator()(const Column& column, std::int64_t s) const {
        const std::int64_t last = static_cast<std::int64_t>(column.size()) - 1;
        if (s < 0) return before[std::min(static_cast<std::size_t>(-s - 1), before.size() - 1)];
        if (s > last) return after[std::min(static_cast<std::size_t>(s - last - 1), after.size() - 1)];
        return column[static_cast<std::size_t>(s)];
    }
};

// Resamples the columns onto `rate` samples per second from the first sample's time to the last.
// False when the record's time span would give far more samples than it holds (hostile time stamps
// or rates), before anything is allocated for them.
bool Resample(DecodedRecord& record, const ImportConfig& config, int rate, const std::string& fileName,
              std::string& error) {
    const std::size_t count = record.Count();
    const bool uniform = config.Rates.size() == 1;
    const SampleClock clock(config);
    auto timeOf = [&](std::size_t s) {
        if (!record.Times.empty()) return record.Times[s];
        return clock(static_cast<std::int64_t>(s));
    };
    const double duration = timeOf(count - 1);
    double slowest = std::numeric_limits<double>::infinity();
    for (const ImportRate& r : config.Rates) slowest = std::min(slowest, r.Rate);
    if (config.Rates.empty()) slowest = duration > 0 ? static_cast<double>(count - 1) / duration : rate;
    // Cut at half the lower of the two rates; the window spans 12 periods of that rate each side,
    // which leaves the band up to 0.38 of the new rate flat and stops what would fold into it.
    const double band = std::min<double>(rate, slowest);
    const LowPass filter{0.5 * band, 6.0 / band};
    const double wanted = std::floor(duration * rate + 1e-9) + 1.0;
    if (!std::isfinite(wanted) || wanted > 64.0 * static_cast<double>(count) + 65536.0) {
        error = fileName + ": the record spans " + ExactText(duration) + " s in " + std::to_string(count) +
                " samples; resampled at " + std::to_string(rate) + " per second that is no record to play";
        return false;
    }
    const std::size_t outputs = static_cast<std::size_t>(wanted);

    // One channel at a time, each input column freed as soon as it is resampled: the import holds
    // the input columns not yet resampled and the new columns.
    std::vector<std::vector<double>> result(record.ColumnCount());
    std::vector<double> weights;
    std::vector<std::size_t> indexes;
    // For one uniform rate the taps repeat with the phase of the output time against the input grid.
    const double inputRate = uniform ? config.Rates[0].Rate : 0.0;
    std::unordered_map<std::int64_t, Taps> cache;
    Taps scratch;
    // Whole rates: output m lies at input position m x inputRate / rate, whose fraction repeats
    // every rate / gcd outputs, so the taps of each phase are made once and found by index.
    const bool wholeRates = uniform && inputRate == std::floor(inputRate) && inputRate >= 1.0 && inputRate <= 1e7;
    const std::int64_t wholeInput = wholeRates ? static_cast<std::int64_t>(inputRate) : 0;
    const std::int64_t period = wholeRates ? rate / std::gcd(wholeInput, static_cast<std::int64_t>(rate)) : 0;
    std::vector<Taps> phaseTaps(period > 0 && period <= 4096 ? static_cast<std::size_t>(period) : 0);
    for (std::size_t p = 0; p < phaseTaps.size(); ++p) {
        const std::int64_t scaled = static_cast<std::int64_t>(p) * wholeInput;
        const std::int64_t centre = scaled / rate;
        const double position = static_cast<double>(centre) + static_cast<double>(scaled % rate) / rate;
        phaseTaps[p].Make(filter, position - static_cast<double>(centre),
                          static_cast<std::int64_t>(std::ceil(filter.halfWidth * inputRate)), inputRate);
    }
    for (std::size_t c = 0; c < result.size(); ++c) {
        std::vector<double>& resampled = result[c];
        resampled.reserve(outputs);
        // Float columns are read as they are: each value widens to the same double it was decoded as.
        const auto resampleColumn = [&](const auto& column) {
            std::size_t low = 0;
            const ContinuedEnds ends(column, uniform ? static_cast<std::size_t>(
                                                         std::ceil(filter.halfWidth * inputRate)) + 2
                                                     : 1);
            if (!phaseTaps.empty()) {
                // Whole rates: output m lies at input centre + rest / rate, both stepped along
                // without a division; the phases' taps are all made before the first channel.
                const std::int64_t reach = static_cast<std::int64_t>(std::ceil(filter.halfWidth * inputRate));
                const std::int64_t step = wholeInput / rate, stepRest = wholeInput % rate;
                const std::int64_t lastIndex = static_cast<std::int64_t>(count) - 1;
                std::int64_t centre = 0, rest = 0;
                std::size_t p = 0;
                for (std::size_t m = 0; m < outputs; ++m) {
                    const Taps& taps = phaseTaps[p];
                    const std::int64_t first = centre - reach;
                    if (first >= 0 && first + static_cast<std::int64_t>(taps.All.size()) <= static_cast<std::int64_t>(count)) {
                        // Inside the record: one dot product over the taps that are not zero.
                        const auto* samples = column.data() + first;
                        const std::size_t n = taps.Weight.size();
                        const std::uint32_t* at = taps.At.data();
                        const double* w = taps.Weight.data();
                        double value = 0.0;
                        for (std::size_t i = 0; i < n; ++i) value += static_cast<double>(samples[at[i]]) * w[i];
                        resampled.push_back(taps.Normalised ? value / taps.Sum : samples[taps.All.size() / 2]);
                    } else {
                        // Near an end the filter reaches past the record, which is continued there
                        // (see ContinuedEnds), so the ends come out as exact as the middle.
                        double value = 0.0;
                        for (std::int64_t k = -reach; k <= reach + 1; ++k)
                            value += taps.All[static_cast<std::size_t>(k + reach)] * ends(column, centre + k);
                        // The taps are normalised so that a steady value stays exactly itself.
                        resampled.push_back(taps.Normalised ? value / taps.Sum
                                                            : column[static_cast<std::size_t>(
                                                                  std::clamp<std::int64_t>(centre, 0, lastIndex))]);
                    }
                    centre += step;
                    rest += stepRest;
                    if (rest >= rate) {
                        rest -= rate;
                        ++centre;
                    }
                    if (++p == phaseTaps.size()) p = 0;
                }
                return;
            }
            for (std::size_t m = 0; m < outputs; ++m) {
                const double t = static_cast<double>(m) / rate;
                weights.clear();
                indexes.clear();
                if (uniform) {
                    const double position = t * inputRate;
                    const std::int64_t centre = static_cast<std::int64_t>(std::floor(position));
                    const std::int64_t reach = static_cast<std::int64_t>(std::ceil(filter.halfWidth * inputRate));
                    const double fraction = position - static_cast<double>(centre);
                    const Taps* tapsFound = nullptr;
                    const std::int64_t key = std::llround(fraction * 1e9);
                    const auto found = cache.find(key);
                    if (found != cache.end()) {
                        tapsFound = &found->second;
                    } else {
                        scratch.Make(filter, fraction, reach, inputRate);
                        // The taps of at most about 32 MB are kept.
                        if ((cache.size() + 1) * scratch.All.size() <= (std::size_t{3} << 19)) {
                            tapsFound = &cache.emplace(key, scratch).first->second;
                        } else {
                            tapsFound = &scratch;
                        }
                    }
                    const std::vector<double>& taps = tapsFound->All;
                    const std::int64_t first = centre - reach;
                    if (first >= 0 && first + static_cast<std::int64_t>(taps.size()) <= static_cast<std::int64_t>(count)) {
                        // Inside the record: one dot product over the taps that are not zero.
                        const auto* samples = column.data() + first;
                        const std::size_t n = tapsFound->Weight.size();
                        const std::uint32_t* at = tapsFound->At.data();
                        const double* w = tapsFound->Weight.data();
                        double value = 0.0;
                        for (std::size_t i = 0; i < n; ++i) value += static_cast<double>(samples[at[i]]) * w[i];
                        resampled.push_back(tapsFound->Normalised ? value / tapsFound->Sum : samples[taps.size() / 2]);
                        continue;
                    }
                    // Near an end the filter reaches past the record, which is continued there
                    // (see ContinuedEnds), so the ends come out as exact as the middle.
                    double value = 0.0, sum = 0.0;
                    const std::int64_t lastIndex = static_cast<std::int64_t>(count) - 1;
                    for (std::int64_t k = -reach; k <= reach + 1; ++k) {
                        const double w = taps[static_cast<std::size_t>(k + reach)];
                        sum += w;
                        value += w * ends(column, centre + k);
                    }
                    // The taps are normalised so that a steady value stays exactly itself.
                    resampled.push_back(std::fabs(sum) > 1e-6
                                       ? value / sum
                                       : column[static_cast<std::size_t>(std::clamp<std::int64_t>(centre, 0, lastIndex))]);
                } else {
                    while (low < count && timeOf(low) < t - filter.halfWidth) ++low;
                    const double start = timeOf(0), end = timeOf(count - 1);
                    for (std::size_t s = low; s < count && timeOf(s) <= t + filter.halfWidth; ++s) {
                        // Each sample stands for the time up to its neighbours; the ends for a whole
                        // step, the other half being their reflection below.
                        const double before = s > 0 ? timeOf(s) - timeOf(s - 1) : 0.0;
                        const double after = s + 1 < count ? timeOf(s + 1) - timeOf(s) : 0.0;
                        const double span = s == 0 ? after : s + 1 == count ? before : 0.5 * (before + after);
                        indexes.push_back(s);
                        weights.push_back(filter(t - timeOf(s)) * span);
                    }
                    // Odd reflection about the end samples (see above), sample by sample in time.
                    double mirrored = 0.0, mirroredWeight = 0.0;
                    for (std::size_t s = 1; s < count && timeOf(s) - start <= filter.halfWidth - (t - start); ++s) {
                        const double span = s + 1 < count ? 0.5 * (timeOf(s + 1) - timeOf(s - 1)) : timeOf(s) - timeOf(s - 1);
                        const double w = filter(t - (2.0 * start - timeOf(s))) * span;
                        mirrored += w * (2.0 * column[0] - column[s]);
                        mirroredWeight += w;
                    }
                    for (std::size_t s = count - 1; s-- > 0 && end - timeOf(s) <= filter.halfWidth - (end - t);) {
                        const double span = s > 0 ? 0.5 * (timeOf(s + 1) - timeOf(s - 1)) : timeOf(s + 1) - timeOf(s);
                        const double w = filter(t - (2.0 * end - timeOf(s))) * span;
                        mirrored += w * (2.0 * column[count - 1] - column[s]);
                        mirroredWeight += w;
                    }
                    double sum = mirroredWeight, value = mirrored;
                    for (std::size_t i = 0; i < indexes.size(); ++i) {
                        sum += weights[i];
                        value += column[indexes[i]] * weights[i];
                    }
                    resampled.push_back(std::fabs(sum) > 1e-6 ? value / sum
                                   : indexes.empty() ? column[std::min(low, count - 1)]
                                                     : column[indexes[indexes.size() / 2]]);
                }
            }
        };
        if (record.FloatColumns.empty()) {
            resampleColumn(record.Columns[c]);
            std::vector<double>().swap(record.Columns[c]);
        } else {
            resampleColumn(record.FloatColumns[c]);
            std::vector<float>().swap(record.FloatColumns[c]);
        }
    }
    record.Columns = std::move(result);
    record.FloatColumns.clear();
    record.Times.clear();
    return true;
}

// Nearest whole number, halves away from zero (llround without the library call), for values well
// inside the 64-bit range.
inline std::int64_t RoundHalfAway(double value) {
    return static_cast<std::int64_t>(value < 0.0 ? value - 0.5 : value + 0.5);
}

}  // namespace

namespace {

bool ReadFile(const std::string& path, std::string& bytes, std::string& error);

// ImportRecord with the data taken from input (the source's bytes, or its data file).
bool ImportFrom(const ImportSource& source, const DataInput& input, const ImportOptions& options,
                std::ostream& configOut, std::ostream& dataOut, ImportSummary& summary, std::string& error) {
    summary = ImportSummary{};
    ImportConfig config;
    if (!ReadImportConfig(source.ConfigText, source.ConfigName, config, error)) return false;

    std::vector<int> chosen = options.Channels;
    if (chosen.empty()) {
        chosen.resize(config.Analog.size());
        std::iota(chosen.begin(), chosen.end(), 1);
    }
    for (int channel : chosen)
        if (channel < 1 || channel > static_cast<int>(config.Analog.size())) {
            error = source.ConfigName + ": the record has no analog channel " + std::to_string(channel) + " (it has " +
                    std::to_string(config.Analog.size()) + ")";
            return false;
        }
    if (options.Rate != 0 && (options.Rate < kPlaybackMinRate || options.Rate > kPlaybackMaxRate)) {
        error = "rate " + std::to_string(options.Rate) + ": the KTU plays " + std::to_string(kPlaybackMinRate) + " to " +
                std::to_string(kPlaybackMaxRate) + " samples per second";
        return false;
    }

    DecodedRecord record;
    bool decoded = false;
    if (config.Format != ComtradeDataFormat::Ascii) {
        decoded = DecodeBinary(config, source, input, chosen, record, error);
    } else if (input.Path.empty()) {
        decoded = DecodeAscii(config, source, chosen, record, error);
    } else {
        // ASCII lines are cut from the whole text.
        std::string text;
        if (!ReadFile(input.Path, text, error)) return false;
        ImportSource whole = source;
        whole.DataBytes = text;
        decoded = DecodeAscii(config, whole, chosen, record, error);
    }
    if (!decoded) return false;
    if (source.Release) source.Release();

    int rate = options.Rate != 0 ? options.Rate : ChooseImportRate(config);
    if (options.Rate == 0 && config.Rates.empty() && record.Times.size() > 1 && record.Times.back() > 0.0) {
        // Time stamps only: the mean rate of the stamps, within what the KTU plays.
        const double mean = static_cast<double>(record.Times.size() - 1) / record.Times.back();
        double chosenRate = mean;
        if (mean > kPlaybackMaxRate) chosenRate = mean / std::ceil(mean / kPlaybackMaxRate);
        rate = std::clamp(static_cast<int>(std::lround(chosenRate)), kPlaybackMinRate, kPlaybackMaxRate);
    }
    double sourceRate = 0.0;
    for (const ImportRate& r : config.Rates) sourceRate = std::max(sourceRate, r.Rate);
    const bool resample = config.Rates.size() != 1 || sourceRate != static_cast<double>(rate);
    if (resample && config.SampleCount > 1 && !Resample(record, config, rate, source.DataName, error)) return false;
    record.ToDoubles();

    // The KTU plays a record from a start sample below its last; a record shorter than one cycle of
    // its line frequency (60 Hz when it names none) shows a relay nothing it could measure.
    {
        const std::int64_t written = static_cast<std::int64_t>(record.Count());
        double lineFrequency = 0.0;
        if (!ReadNumber(config.LineFrequency, lineFrequency) || !(lineFrequency >= 1.0 && lineFrequency <= 1000.0))
            lineFrequency = 60.0;
        const std::int64_t cycle = std::max<std::int64_t>(2, static_cast<std::int64_t>(std::ceil(rate / lineFrequency - 1e-9)));
        if (written < cycle) {
            std::ostringstream problem;
            problem << source.DataName << ": at " << rate << " samples per second the record holds " << written
                    << (written == 1 ? " sample" : " samples") << ", less than one cycle of " << lineFrequency
                    << " Hz (" << cycle << " samples): too short to play; a higher rate keeps more of it";
            error = problem.str();
            return false;
        }
    }

    summary.AnalogChannels = static_cast<int>(chosen.size());
    summary.SourceRate = sourceRate;
    summary.Rate = rate;
    summary.Samples = static_cast<std::int64_t>(record.Columns.front().size());
    summary.Resampled = resample;
    summary.MissingValues = record.Missing;

    // Each column keeps the record's a and b and whole numbers when it can: when nothing was
    // resampled and the values are integers. Otherwise the values are written as integers up to
    // 99999 (the 1991 ASCII field) with a new a; b stays.
    struct Scaling {
        bool keep;
        double step;  // record units per written count
    };
    std::vector<Scaling> scaling(chosen.size());
    for (std::size_t c = 0; c < chosen.size(); ++c) {
        const std::vector<double>& column = record.Columns[c];
        double peak = 0.0;
        for (double v : column) peak = std::max(peak, std::fabs(v));
        const bool fits = peak <= 2147483647.0;
        scaling[c].keep = !resample && record.IntegerValues && fits;
        if (!scaling[c].keep) {
            const bool integral = record.IntegerValues && !resample && fits;
            scaling[c].step = integral || peak == 0.0 ? 1.0 : peak / 99999.0;
        } else {
            scaling[c].step = 1.0;
        }
    }

    // The .dat: "n,time in microseconds,values" with CR LF, written in pieces of about 1 MB.
    std::vector<std::int64_t> low(chosen.size(), std::numeric_limits<std::int64_t>::max());
    std::vector<std::int64_t> high(chosen.size(), std::numeric_limits<std::int64_t>::min());
    // Each line is formatted straight into the buffer; a line takes at most 20 characters a number.
    const std::size_t samples = static_cast<std::size_t>(summary.Samples);
    const std::size_t longestLine = 21 * (chosen.size() + 2) + 2;
    std::vector<char> buffer(std::max<std::size_t>(std::size_t{1} << 20, 4 * longestLine));
    char* const bufferEnd = buffer.data() + buffer.size();
    char* out = buffer.data();
    std::vector<const double*> columns(chosen.size());
    for (std::size_t c = 0; c < chosen.size(); ++c) columns[c] = record.Columns[c].data();
    for (std::size_t s = 0; s < samples; ++s) {
        out = std::to_chars(out, bufferEnd, static_cast<std::int64_t>(s) + 1).ptr;
        *out++ = ',';
        out = std::to_chars(out, bufferEnd, RoundHalfAway(static_cast<double>(s) * 1e6 / rate)).ptr;
        for (std::size_t c = 0; c < chosen.size(); ++c) {
            const double value = columns[c][s];
            const std::int64_t code = scaling[c].keep ? static_cast<std::int64_t>(value)
                                                      : RoundHalfAway(value / scaling[c].step);
            low[c] = std::min(low[c], code);
            high[c] = std::max(high[c], code);
            *out++ = ',';
            out = std::to_chars(out, bufferEnd, code).ptr;
        }
        *out++ = '\r';
        *out++ = '\n';
        if (static_cast<std::size_t>(bufferEnd - out) < longestLine) {
            dataOut.write(buffer.data(), out - buffer.data());
            out = buffer.data();
        }
    }
    dataOut.write(buffer.data(), out - buffer.data());

    std::ostringstream cfg;
    cfg << config.StationName << ',' << config.DeviceId << "\r\n";
    cfg << chosen.size() << ',' << chosen.size() << "A,0D\r\n";
    for (std::size_t c = 0; c < chosen.size(); ++c) {
        const ImportAnalogChannel& channel = config.Analog[static_cast<std::size_t>(chosen[c] - 1)];
        const bool keepText = scaling[c].keep;
        const std::string a = keepText || scaling[c].step == 1.0 ? channel.MultiplierText
                                                                 : ExactText(channel.Multiplier * scaling[c].step);
        // The record's own range when its samples are kept and it gives one, else the range written.
        const bool keepRange = keepText && ReadFloat(channel.MinText) && ReadFloat(channel.MaxText);
        const std::string min = keepRange ? channel.MinText : std::to_string(samples ? low[c] : 0);
        const std::string max = keepRange ? channel.MaxText : std::to_string(samples ? high[c] : 0);
        cfg << (c + 1) << ',' << channel.Identifier << ',' << channel.Phase << ',' << channel.Circuit << ','
            << channel.Unit << ',' << a << ',' << channel.OffsetText << ',' << channel.SkewText << ',' << min << ','
            << max << "\r\n";
    }
    cfg << (config.LineFrequency.empty() ? std::string("60") : config.LineFrequency) << "\r\n";
    cfg << "1\r\n" << rate << ',' << samples << "\r\n";
    std::vector<std::string> fields;
    for (const std::string& time : {config.FirstTime, config.TriggerTime})
        cfg << (SplitFields(time, ',', fields) == 2 ? time : std::string("01/01/1970,00:00:00.000000")) << "\r\n";
    cfg << "ASCII\r\n";
    const std::string cfgText = cfg.str();
    configOut.write(cfgText.data(), static_cast<std::streamsize>(cfgText.size()));
    return true;
}

// The size of the file at path, or false with the message of ReadFile when it cannot be read whole.
bool CheckFile(const std::string& path, std::uintmax_t& size, std::string& error) {
    std::error_code failure;
    if (!std::filesystem::is_regular_file(path, failure)) {
        error = path + ": does not exist";
        return false;
    }
    size = std::filesystem::file_size(path, failure);
    if (failure) {
        error = path + ": cannot be opened";
        return false;
    }
    if (size > kMaxImportFileSize) {
        error = path + ": larger than " + std::to_string(kMaxImportFileSize >> 20) + " MB";
        return false;
    }
    return true;
}

bool ReadFile(const std::string& path, std::string& bytes, std::string& error) {
    std::uintmax_t size = 0;
    if (!CheckFile(path, size, error)) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be opened";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    file.read(bytes.data(), static_cast<std::streamsize>(size));
    if (static_cast<std::uintmax_t>(file.gcount()) != size) {
        error = path + ": cannot be read";
        return false;
    }
    return true;
}

std::string Extension(const std::string& path) { return UpperCase(std::filesystem::path(path).extension().string()); }

// Loads the record at inputPath: its configuration (kept in `first`) and where its data come from: the
// DAT section of a .cff (the whole file kept in `first`), or a .dat file, which is only looked at here
// and read while it is decoded.
bool LoadSource(const std::string& inputPath, std::string& first, ImportSource& source, DataInput& input,
                std::string& error) {
    const std::string extension = Extension(inputPath);
    if (extension == ".CFF") {
        if (!ReadFile(inputPath, first, error)) return false;
        if (!SplitCombinedFile(first, inputPath, source, error)) return false;
        input.Bytes = source.DataBytes;
        input.Size = source.DataBytes.size();
        return true;
    }
    if (extension != ".CFG" && extension != ".DAT") {
        error = inputPath + ": not a COMTRADE record (.cfg, .dat or .cff)";
        return false;
    }
    const std::string base = (std::filesystem::path(inputPath).parent_path() / std::filesystem::path(inputPath).stem()).string();
    const std::string cfgPath = extension == ".CFG" ? inputPath : FindRecordFile(base, "CFG");
    if (cfgPath.empty()) {
        error = base + ".cfg: does not exist";
        return false;
    }
    if (!ReadFile(cfgPath, first, error)) return false;
    const std::string datPath = extension == ".DAT" ? inputPath : FindRecordFile(base, "DAT");
    source.ConfigName = cfgPath;
    source.ConfigText = first;
    if (datPath.empty()) {
        error = base + ".dat: does not exist";
        return false;
    }
    std::uintmax_t size = 0;
    if (!CheckFile(datPath, size, error)) return false;
    source.DataName = datPath;
    input.Path = datPath;
    input.Size = size;
    return true;
}

}  // namespace

bool ImportRecord(const ImportSource& source, const ImportOptions& options, std::ostream& configOut,
                  std::ostream& dataOut, ImportSummary& summary, std::string& error) {
    DataInput input;
    input.Bytes = source.DataBytes;
    input.Size = source.DataBytes.size();
    return ImportFrom(source, input, options, configOut, dataOut, summary, error);
}

bool ReadImportConfigFile(const std::string& inputPath, ImportConfig& config, std::string& error) {
    std::string bytes;
    if (Extension(inputPath) == ".CFF") {
        ImportSource source;
        if (!ReadFile(inputPath, bytes, error) || !SplitCombinedFile(bytes, inputPath, source, error)) return false;
        return ReadImportConfig(source.ConfigText, source.ConfigName, config, error);
    }
    const std::filesystem::path path(inputPath);
    const std::string cfgPath =
        Extension(inputPath) == ".CFG" ? inputPath : FindRecordFile((path.parent_path() / path.stem()).string(), "CFG");
    if (cfgPath.empty()) {
        error = (path.parent_path() / path.stem()).string() + ".cfg: does not exist";
        return false;
    }
    if (!ReadFile(cfgPath, bytes, error)) return false;
    return ReadImportConfig(bytes, cfgPath, config, error);
}

bool ImportRecordFiles(const std::string& inputPath, const std::string& outputConfigPath, const ImportOptions& options,
                       ImportSummary& summary, std::string& error) {
    const std::filesystem::path output(outputConfigPath);
    const std::string extension = output.extension().string();
    if (UpperCase(extension) != ".CFG") {
        error = outputConfigPath + ": the record written must be named .cfg";
        return false;
    }
    std::filesystem::path dataPath = output;
    dataPath.replace_extension(extension == ".CFG" ? ".DAT" : ".dat");

    std::string first;
    ImportSource source;
    DataInput input;
    if (!LoadSource(inputPath, first, source, input, error)) return false;

    // Both files are written whole beside the ones they replace (through a link to its target,
    // keeping their mode) and renamed over them only when both are complete.
    FileReplacement cfgFile(outputConfigPath);
    FileReplacement datFile(dataPath.string());
    if (!cfgFile.Ok() || !datFile.Ok()) {
        error = outputConfigPath + ": cannot be written";
        return false;
    }
    {
        std::ofstream cfg(cfgFile.TemporaryPath(), std::ios::binary | std::ios::trunc);
        std::ofstream dat(datFile.TemporaryPath(), std::ios::binary | std::ios::trunc);
        if (!cfg || !dat) {
            error = outputConfigPath + ": cannot be written";
            return false;
        }
        // The record's bytes are let go once its channels are decoded.
        source.Release = [&] {
            std::string().swap(first);
            source.ConfigText = {};
            source.DataBytes = {};
            input.Bytes = {};
        };
        const bool imported = ImportFrom(source, input, options, cfg, dat, summary, error);
        cfg.flush();
        dat.flush();
        if (!imported || !cfg || !dat) {
            if (imported) error = outputConfigPath + ": cannot be written (disk full?)";
            return false;
        }
    }
    if (!datFile.Commit() || !cfgFile.Commit()) {
        error = outputConfigPath + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace kov
