// Import of modern records into the form the KTU plays: every form of one record gives the same
// samples, resampling keeps what a relay sees and drops what would alias, and broken records are
// refused with the file and the line or sample that broke.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

#include "comtrade/ComtradeImport.h"
#include "comtrade/ComtradeReader.h"
#include "model/RTA_Test.h"
#include "model/Text.h"

using namespace kov;
namespace fs = std::filesystem;

namespace {

std::string Fixture(const std::string& name) {
    return std::string(KOV_SOURCE_DIR) + "/tests/fixtures/comtrade_import/" + name;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ImportFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("kov-import-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                   std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string Out(const std::string& name) const { return (folder_ / name).string(); }
    fs::path folder_;
};

// A written record read back: per channel the values a x + b, and the rate.
struct Played {
    double rate = 0;
    std::vector<std::vector<double>> values;
};

Played ReadBack(const std::string& cfgPath) {
    Played played;
    const std::vector<std::string> cfg = SplitLines(ReadBytes(cfgPath));
    std::vector<std::string> fields;
    SplitFields(cfg.at(1), ',', fields);
    const int count = std::stoi(fields[0]);
    std::vector<double> a, b;
    for (int k = 0; k < count; ++k) {
        SplitFields(cfg.at(static_cast<std::size_t>(k) + 2), ',', fields);
        a.push_back(*ReadFloat(fields[5]));
        b.push_back(*ReadFloat(fields[6]));
    }
    SplitFields(cfg.at(static_cast<std::size_t>(count) + 4), ',', fields);
    played.rate = *ReadFloat(fields[0]);
    played.values.resize(static_cast<std::size_t>(count));
    fs::path dat(cfgPath);
    dat.replace_extension(".dat");
    for (const std::string& line : SplitLines(ReadBytes(dat))) {
        SplitFields(line, ',', fields);
        for (int k = 0; k < count; ++k)
            played.values[static_cast<std::size_t>(k)].push_back(
                *ReadInteger(fields[static_cast<std::size_t>(k) + 2]) * a[static_cast<std::size_t>(k)] +
                b[static_cast<std::size_t>(k)]);
    }
    return played;
}

}  // namespace

using ComtradeImport = ImportFolder;

TEST_F(ComtradeImport, EveryFormOfOneRecordGivesTheSameSamples) {
    std::string error;
    ImportSummary summary;
    ASSERT_TRUE(ImportRecordFiles(Fixture("form_1991_ascii.cfg"), Out("reference.cfg"), {}, summary, error)) << error;
    EXPECT_FALSE(summary.Resampled);
    const std::string referenceCfg = ReadBytes(Out("reference.cfg"));
    const std::string referenceDat = ReadBytes(Out("reference.dat"));
    const Played reference = ReadBack(Out("reference.cfg"));

    // Integer forms keep every sample and every a and b exactly: the files are the same bytes.
    // (FLOAT32 values that are all whole numbers count as integers.)
    for (const char* form : {"form_1999_ascii.cfg", "form_1999_binary.cfg", "form_2013_binary.cfg",
                             "form_2013_binary32.cfg", "form_2013_binary32_cff.cff", "form_2013_ascii_cff.cff",
                             "form_2013_binary.dat", "form_2013_float32.cfg", "form_2013_float32_cff.cff"}) {
        SCOPED_TRACE(form);
        ASSERT_TRUE(ImportRecordFiles(Fixture(form), Out("out.cfg"), {}, summary, error)) << error;
        EXPECT_FALSE(summary.Resampled);
        EXPECT_EQ(ReadBytes(Out("out.cfg")), referenceCfg);
        EXPECT_EQ(ReadBytes(Out("out.dat")), referenceDat);
    }
    // FLOAT32 values with fractions get a new a; what the channel plays is the same within a count of
    // the new a.
    ASSERT_TRUE(ImportRecordFiles(Fixture("form_2013_float32_fractions.cfg"), Out("float.cfg"), {}, summary, error))
        << error;
    const Played floats = ReadBack(Out("float.cfg"));
    ASSERT_EQ(floats.values.size(), reference.values.size());
    const double a[] = {0.1138916015625, 0.1138916015625, 0.004};
    for (std::size_t k = 0; k < floats.values.size(); ++k) {
        ASSERT_EQ(floats.values[k].size(), reference.values[k].size());
        // The fixture's values are the counts plus 0.25; rounding to the new counts costs at most
        // half of the new a (peak / 99999; VA peaks at 20000 counts).
        for (std::size_t s = 0; s < floats.values[k].size(); ++s)
            EXPECT_NEAR(floats.values[k][s], reference.values[k][s] + 0.25 * a[k], 0.11 * a[k]);
    }
    // The written record is one the playback reads as it is.
    ChannelSetting setting;
    setting.FileName = Out("float");
    setting.ComtradeChannel = 3;
    setting.StartSample = 1;
    setting.ScaleCorrection = 1.0;
    EXPECT_EQ(ReadComtradeConfig(setting, 100.0), 0);
    EXPECT_EQ(setting.SampleRate, 1000);
    EXPECT_EQ(setting.EndSample, 40);
}

TEST_F(ComtradeImport, ChosenChannelsAreWrittenInTheOrderAsked) {
    std::string error;
    ImportSummary summary;
    ImportOptions options;
    options.Channels = {3, 1};
    ASSERT_TRUE(ImportRecordFiles(Fixture("form_2013_binary.cfg"), Out("two.cfg"), options, summary, error)) << error;
    const std::vector<std::string> cfg = SplitLines(ReadBytes(Out("two.cfg")));
    EXPECT_EQ(cfg[1], "2,2A,0D");
    EXPECT_EQ(cfg[2], "1,VA,A,FEEDER 7,kV,0.004,-0.25,0,-32767,32767");
    EXPECT_EQ(cfg[3], "2,IA,A,FEEDER 7,A,0.1138916015625,0,0,-32767,32767");
    EXPECT_EQ(SplitLines(ReadBytes(Out("two.dat")))[1].substr(0, 7), "2,1000,");
}

TEST_F(ComtradeImport, SeveralRatesAndTimeStampsAreResampledToOneRate) {
    std::string error;
    ImportSummary summary;
    // 20 samples at 2000/s (10 ms) then 20 at 1000/s (20 ms): 30 ms at the highest rate.
    ASSERT_TRUE(ImportRecordFiles(Fixture("two_rates.cfg"), Out("rates.cfg"), {}, summary, error)) << error;
    EXPECT_TRUE(summary.Resampled);
    EXPECT_EQ(summary.Rate, 2000);
    EXPECT_EQ(summary.Samples, 59);  // 0 to 29 ms at 0.5 ms
    ASSERT_TRUE(ImportRecordFiles(Fixture("form_2013_timestamps.cfg"), Out("stamps.cfg"), {}, summary, error)) << error;
    EXPECT_EQ(summary.Rate, 1000);
    EXPECT_EQ(summary.Samples, 40);
}

TEST_F(ComtradeImport, BrokenRecordsNameTheFileAndThePlace) {
    struct Row {
        const char* record;
        const char* expected;  // part of the message
    };
    const Row rows[] = {
        {"truncated_binary.cfg", "truncated_binary.dat, sample 40: the binary data end after 39 of 40 samples"},
        {"nan_float32.cfg", "nan_float32.dat, sample 18: analog channel 2 holds NaN"},
        {"inf_float32.cfg", "inf_float32.dat, sample 4: analog channel 3 holds an infinite value"},
        {"absurd_samples.cfg", "sample 41: the binary data end after 40 of 2000000000 samples"},
        {"absurd_ascii_samples.cfg", "cannot hold the 2000000000 samples"},
        {"absurd_channels.cfg", "line 2: more channels than any recorder has"},
        {"counts_do_not_add_up.cfg", "line 2: the analog and digital counts do not add up"},
        {"multiplier_not_a_number.cfg", "line 4: the multiplier a \"one\" of analog channel 2 is not a number"},
        {"short_ascii.cfg", "short_ascii.dat, line 31: the data end after 30 of 40 samples"},
        {"ascii_value_not_a_number.cfg", "line 12: the value \"12x\" of analog channel 1 is not a number"},
        {"unknown_type.cfg", "line 13: file type \"BINARY64\" is not ASCII, BINARY, BINARY32 or FLOAT32"},
        {"cff_truncated.cff", "cff_truncated.cff, line 18: the DAT BINARY section promises 100000 bytes"},
        {"cff_without_dat.cff", "cff_without_dat.cff: no DAT section"},
        {"negative_rate.cfg", "line 10: sample rate -1000 is not a rate"},
        {"missing.cfg", "missing.cfg: does not exist"},
        {"form_2013_binary.rta", "not a COMTRADE record"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.record);
        std::string error;
        ImportSummary summary;
        EXPECT_FALSE(ImportRecordFiles(Fixture(row.record), Out("out.cfg"), {}, summary, error));
        EXPECT_NE(error.find(row.expected), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(Out("out.cfg")));
        EXPECT_FALSE(fs::exists(Out("out.cfg.part")));
    }
    // A failed import leaves an earlier good record in place.
    std::string error;
    ImportSummary summary;
    ASSERT_TRUE(ImportRecordFiles(Fixture("form_2013_binary.cfg"), Out("out.cfg"), {}, summary, error)) << error;
    const std::string before = ReadBytes(Out("out.dat"));
    EXPECT_FALSE(ImportRecordFiles(Fixture("nan_float32.cfg"), Out("out.cfg"), {}, summary, error));
    EXPECT_EQ(ReadBytes(Out("out.dat")), before);
    ImportOptions options;
    options.Channels = {4};
    EXPECT_FALSE(ImportRecordFiles(Fixture("form_2013_binary.cfg"), Out("out.cfg"), options, summary, error));
    EXPECT_NE(error.find("no analog channel 4 (it has 3)"), std::string::npos) << error;
}

namespace {

// A 2013 FLOAT32 record in memory of the given samples per channel.
std::string FloatRecordConfig(int rate, std::size_t samples, int channels) {
    std::ostringstream cfg;
    cfg << "FAST,REC,2013\r\n" << channels << ',' << channels << "A,0D\r\n";
    for (int k = 1; k <= channels; ++k) cfg << k << ",I" << k << ",A,,A,1.0,0.0,0,-1e6,1e6,1,1,S\r\n";
    cfg << "60\r\n1\r\n" << rate << ',' << samples << "\r\n01/01/2026,00:00:00.000000\r\n01/01/2026,00:00:00.000000\r\n"
        << "FLOAT32\r\n1\r\n";
    return cfg.str();
}

std::string FloatRecordData(const std::vector<std::vector<float>>& columns) {
    std::string data;
    for (std::size_t s = 0; s < columns[0].size(); ++s) {
        const std::uint32_t head[2] = {static_cast<std::uint32_t>(s + 1), static_cast<std::uint32_t>(s)};
        data.append(reinterpret_cast<const char*>(head), 8);  // the tests run on little-endian machines
        for (const auto& column : columns) data.append(reinterpret_cast<const char*>(&column[s]), 4);
    }
    return data;
}

// A binary record of 3 analog and 2 digital channels at 4000/s, larger than the pieces its data file
// is read in: its .cfg text and data bytes. BINARY (1999) marks every 97th sample of channel 2 as
// missing; FLOAT32 values have fractions.
std::pair<std::string, std::string> LargeBinaryRecord(const std::string& type, std::size_t samples) {
    std::ostringstream cfg;
    cfg << "BIG,REC," << (type == "BINARY" ? "1999" : "2013") << "\r\n5,3A,2D\r\n";
    for (int k = 1; k <= 3; ++k) cfg << k << ",I" << k << ",A,,A,0.01,0.5,0,-99999,99999,1,1,S\r\n";
    cfg << "1,TRIP,,,0\r\n2,CB,,,0\r\n60\r\n1\r\n4000," << samples
        << "\r\n01/01/2026,00:00:00.000000\r\n01/01/2026,00:00:00.000000\r\n" << type << "\r\n1\r\n";
    std::string data;
    for (std::size_t s = 0; s < samples; ++s) {
        const std::uint32_t head[2] = {static_cast<std::uint32_t>(s + 1), static_cast<std::uint32_t>(s * 250)};
        data.append(reinterpret_cast<const char*>(head), 8);  // the tests run on little-endian machines
        for (int k = 0; k < 3; ++k) {
            const double v = 12000.0 * std::sin(0.0942 * static_cast<double>(s) + k);
            if (type == "BINARY") {
                const std::int16_t raw = k == 1 && s % 97 == 5 ? std::int16_t{-32768} : static_cast<std::int16_t>(v);
                data.append(reinterpret_cast<const char*>(&raw), 2);
            } else if (type == "BINARY32") {
                const std::int32_t raw = static_cast<std::int32_t>(v * 1000.0);
                data.append(reinterpret_cast<const char*>(&raw), 4);
            } else {
                const float raw = static_cast<float>(v + 0.25);
                data.append(reinterpret_cast<const char*>(&raw), 4);
            }
        }
        const std::uint16_t digital = static_cast<std::uint16_t>(s % 3);
        data.append(reinterpret_cast<const char*>(&digital), 2);
    }
    return {cfg.str(), data};
}

// Amplitude of the component at frequency f (Hz) over whole cycles of the values.
double Amplitude(const std::vector<double>& values, double rate, double f, std::size_t from, std::size_t count) {
    double re = 0, im = 0;
    for (std::size_t n = 0; n < count; ++n) {
        const double angle = 2 * M_PI * f * static_cast<double>(n) / rate;
        re += values[from + n] * std::cos(angle);
        im += values[from + n] * std::sin(angle);
    }
    return 2 * std::hypot(re, im) / static_cast<double>(count);
}

}  // namespace

// The data file is read in pieces while it is decoded; what is written is the same as from the
// record's bytes in memory, kept at its rate or resampled, for every binary form.
TEST_F(ComtradeImport, ADataFileReadInPiecesImportsAsTheSameBytesInMemory) {
    for (const char* type : {"BINARY", "BINARY32", "FLOAT32"}) {
        const auto [cfgText, data] = LargeBinaryRecord(type, 20000);  // 320 to 440 kB of data
        std::ofstream(Out("big.cfg"), std::ios::binary) << cfgText;
        std::ofstream(Out("big.dat"), std::ios::binary) << data;
        for (int rate : {0, 1000}) {
            SCOPED_TRACE(std::string(type) + " at " + std::to_string(rate));
            ImportOptions options;
            options.Rate = rate;
            options.Channels = {3, 2};
            ImportSource source;
            source.ConfigName = Out("big.cfg");
            source.ConfigText = cfgText;
            source.DataName = Out("big.dat");
            source.DataBytes = data;
            std::ostringstream cfg, dat;
            ImportSummary fromMemory, fromFile;
            std::string error;
            ASSERT_TRUE(ImportRecord(source, options, cfg, dat, fromMemory, error)) << error;
            ASSERT_TRUE(ImportRecordFiles(Out("big.cfg"), Out("out.cfg"), options, fromFile, error)) << error;
            EXPECT_EQ(ReadBytes(Out("out.cfg")), cfg.str());
            EXPECT_EQ(ReadBytes(Out("out.dat")), dat.str());
            EXPECT_EQ(fromFile.Samples, rate == 0 ? 20000 : 5000);
            EXPECT_EQ(fromFile.MissingValues, fromMemory.MissingValues);
            EXPECT_EQ(fromFile.MissingValues, std::string(type) == "BINARY" ? 207 : 0);
        }
    }
    // A data file shorter than its configuration claims is named with the sample where it ends.
    const auto [cfgText, data] = LargeBinaryRecord("FLOAT32", 20000);
    std::ofstream(Out("cut.cfg"), std::ios::binary) << cfgText;
    std::ofstream(Out("cut.dat"), std::ios::binary) << data.substr(0, 22 * 19000 + 7);
    std::string error;
    ImportSummary summary;
    EXPECT_FALSE(ImportRecordFiles(Out("cut.cfg"), Out("out2.cfg"), {}, summary, error));
    EXPECT_NE(error.find("cut.dat, sample 19001: the binary data end after 19000 of 20000 samples"), std::string::npos)
        << error;
}

TEST(ComtradeResample, SixtyHertzWithFifthHarmonicAt7680KeepsBothAmplitudesAndDoesNotAlias) {
    const int rate = 7680;
    const std::size_t samples = 7680;  // 1 s
    std::vector<float> values(samples);
    for (std::size_t n = 0; n < samples; ++n) {
        const double t = static_cast<double>(n) / rate;
        // 100 A at 60 Hz, 20 A 5th harmonic, and 30 A at 2700 Hz, which at 3840/s would fold to 1140 Hz.
        values[n] = static_cast<float>(100 * std::sin(2 * M_PI * 60 * t) + 20 * std::sin(2 * M_PI * 300 * t + 0.3) +
                                       30 * std::sin(2 * M_PI * 2700 * t));
    }
    const std::string cfg = FloatRecordConfig(rate, samples, 1);
    const std::string dat = FloatRecordData({values});
    ImportSource source;
    source.ConfigName = "fast.cfg";
    source.ConfigText = cfg;
    source.DataName = "fast.dat";
    source.DataBytes = dat;
    std::ostringstream cfgOut, datOut;
    ImportSummary summary;
    std::string error;
    ASSERT_TRUE(ImportRecord(source, {}, cfgOut, datOut, summary, error)) << error;
    EXPECT_EQ(summary.Rate, 3840);
    EXPECT_TRUE(summary.Resampled);
    EXPECT_EQ(summary.Samples, 3840);

    const std::vector<std::string> cfgLines = SplitLines(cfgOut.str());
    std::vector<std::string> fields;
    SplitFields(cfgLines[2], ',', fields);
    const double a = *ReadFloat(fields[5]);
    std::vector<double> played;
    for (const std::string& line : SplitLines(datOut.str())) {
        SplitFields(line, ',', fields);
        played.push_back(*ReadInteger(fields[2]) * a);
    }
    ASSERT_EQ(played.size(), 3840u);
    // 48 whole cycles in the middle, away from the ends of the record.
    const std::size_t from = 640, count = 64 * 48;
    EXPECT_NEAR(Amplitude(played, 3840, 60, from, count), 100.0, 0.5);
    EXPECT_NEAR(Amplitude(played, 3840, 300, from, count), 20.0, 0.1);
    EXPECT_LT(Amplitude(played, 3840, 1140, from, count), 0.05);  // the folded 2700 Hz
}

TEST(ComtradeResample, ImportedRecordCompilesToTheSameScriptAsItsAsciiOriginal) {
    const fs::path folder = fs::temp_directory_path() / ("kov-import-compile-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::string error;
    ImportSummary summary;
    ASSERT_TRUE(ImportRecordFiles(Fixture("form_2013_binary32.cfg"), (folder / "imported.cfg").string(), {}, summary,
                                  error))
        << error;

    RelayConfiguration config;
    config.RelayName = "KOV-R10";
    config.Channels[0] = {"IA", 1000.0, "A"};
    config.Channels[1] = {"IB", 1000.0, "A"};
    config.Channels[2] = {"VA", 30.0, "V"};
    auto compile = [&](const std::string& record) {
        RTA_Test test;
        test.ApplyConfiguration(config);
        test.AppendCopy(RTA_State(config));
        for (int k = 1; k <= 3; ++k) {
            const Status status =
                test.State(1)->ParseChannel(std::to_string(k), "-1", record, std::to_string(k) + ",3,1.0000", config);
            EXPECT_EQ(status, 0) << record << " channel " << k;
        }
        std::ostringstream out(std::ios::binary);
        test.CompileTo(out);
        return out.str();
    };
    const std::string original = compile(Fixture("form_1991_ascii"));
    EXPECT_NE(original.find("CH1"), std::string::npos);
    EXPECT_EQ(compile((folder / "imported").string()), original);
    fs::remove_all(folder);
}

// Resampled with the filter reaching past the record's ends, every sample written, the first and the
// last included, stays within 0.5 % of the band-limited signal the record holds.
TEST(ComtradeResample, EveryWrittenSampleIncludingTheEndsStaysWithinHalfAPercent) {
    struct Row {
        std::size_t samples;
        double phase;  // of the 60 Hz wave, radians
        int from, to;  // samples per second recorded and written
    };
    // At 1200 to 1000, 601 samples end on an input sample, 605 between two; the phases put a peak, a
    // zero crossing or a steep slope at the ends. 7680 to 3840 halves the rate (every other tap of
    // the filter falls on a zero).
    const Row rows[] = {{601, 0.0, 1200, 1000},  {601, 1.5708, 1200, 1000}, {605, 0.7, 1200, 1000},
                        {605, 2.5, 1200, 1000},  {605, -1.2, 1200, 1000},   {3841, 0.0, 7680, 3840},
                        {3842, 1.1, 7680, 3840}, {3843, -2.0, 7680, 3840}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.samples) + " samples at " + std::to_string(row.from) + ", phase " +
                     std::to_string(row.phase));
        auto wave = [&](double t) {
            return 100 * std::sin(2 * M_PI * 60 * t + row.phase) + 20 * std::sin(2 * M_PI * 300 * t + 3 * row.phase);
        };
        std::vector<float> values(row.samples);
        for (std::size_t n = 0; n < row.samples; ++n) values[n] = static_cast<float>(wave(static_cast<double>(n) / row.from));
        const std::string cfg = FloatRecordConfig(row.from, row.samples, 1);
        const std::string dat = FloatRecordData({values});
        ImportSource source;
        source.ConfigName = "r1200.cfg";
        source.ConfigText = cfg;
        source.DataName = "r1200.dat";
        source.DataBytes = dat;
        ImportOptions options;
        options.Rate = row.to;
        std::ostringstream cfgOut, datOut;
        ImportSummary summary;
        std::string error;
        ASSERT_TRUE(ImportRecord(source, options, cfgOut, datOut, summary, error)) << error;
        std::vector<std::string> fields;
        SplitFields(SplitLines(cfgOut.str())[2], ',', fields);
        const double a = *ReadFloat(fields[5]);
        std::vector<double> played;
        for (const std::string& line : SplitLines(datOut.str())) {
            SplitFields(line, ',', fields);
            played.push_back(*ReadInteger(fields[2]) * a);
        }
        const double ratio = static_cast<double>(row.from) / row.to;
        ASSERT_EQ(played.size(), static_cast<std::size_t>(std::floor((row.samples - 1) / ratio + 1e-9)) + 1);
        const double tolerance = 0.005 * 120;  // 0.5 % of the wave's peak
        EXPECT_NEAR(played.front(), wave(0.0), tolerance) << "first sample";
        EXPECT_NEAR(played.back(), wave(static_cast<double>(played.size() - 1) / row.to), tolerance) << "last sample";
        double worst = 0;
        for (std::size_t m = 0; m < played.size(); ++m)
            worst = std::max(worst, std::fabs(played[m] - wave(static_cast<double>(m) / row.to)));
        EXPECT_LT(worst, tolerance);
    }
}

// A record resampled to so few samples that it holds less than one cycle is refused with a message
// that says so, instead of a record nobody can play.
TEST(ComtradeResample, ARecordThatBecomesTooShortToPlayIsRefused) {
    std::vector<float> values(5, 1.0f);
    const std::string cfg = FloatRecordConfig(15360, values.size(), 1);
    const std::string dat = FloatRecordData({values});
    ImportSource source;
    source.ConfigName = "short.cfg";
    source.ConfigText = cfg;
    source.DataName = "short.dat";
    source.DataBytes = dat;
    ImportOptions options;
    options.Rate = 3840;
    std::ostringstream cfgOut, datOut;
    ImportSummary summary;
    std::string error;
    EXPECT_FALSE(ImportRecord(source, options, cfgOut, datOut, summary, error));
    EXPECT_NE(error.find("short.dat: at 3840 samples per second the record holds 2 samples, less than one cycle of 60 Hz"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("too short to play"), std::string::npos) << error;
}

namespace {

// An ASCII record of `channels` analog channels, each line "n,t,0,0,...": a 1999 .cfg promising
// `promised` samples and the .dat text of `lines` lines.
std::pair<std::string, std::string> WideAsciiRecord(int channels, std::size_t lines, std::size_t promised) {
    std::ostringstream cfg;
    cfg << "WIDE,REC,1999\r\n" << channels << ',' << channels << "A,0D\r\n";
    for (int k = 1; k <= channels; ++k) cfg << k << ",I" << k << ",A,,A,1,0,0,-9,9,1,1,S\r\n";
    cfg << "60\r\n1\r\n1000," << promised << "\r\n01/01/2026,00:00:00.000000\r\n01/01/2026,00:00:00.000000\r\nASCII\r\n1\r\n";
    std::string dat;
    for (std::size_t s = 0; s < lines; ++s) {
        dat += std::to_string(s + 1) + "," + std::to_string(s * 1000);
        for (int k = 0; k < channels; ++k) dat += ",0";
        dat += "\r\n";
    }
    return {cfg.str(), dat};
}

// Imports the wide record's data with at most 512 MB more address space than the process holds now;
// the number of imports that did not end as expected.
int ImportWideUnderCap(const std::string& dat) {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (512u << 20);
    const rlimit limit{cap, cap};
    ::setrlimit(RLIMIT_AS, &limit);
    int failures = 0;
    // About 400 kB of data promising the most lines the importer lets 400 kB promise, then the
    // lines it really holds.
    for (const std::size_t promised : {dat.size() / 4, std::size_t{40}}) {
        const std::string cfgText = WideAsciiRecord(5000, 0, promised).first;
        ImportSource source;
        source.ConfigName = "wide.cfg";
        source.ConfigText = cfgText;
        source.DataName = "wide.dat";
        source.DataBytes = dat;
        std::ostringstream cfgOut, datOut;
        ImportSummary summary;
        std::string error;
        try {
            const bool imported = ImportRecord(source, {}, cfgOut, datOut, summary, error);
            if (promised == 40 ? !imported || summary.Samples != 40
                               : imported || error.find("the data end after 40 of") == std::string::npos)
                ++failures;
        } catch (const std::bad_alloc&) {
            ++failures;
        }
    }
    return failures;
}

}  // namespace

// A record of thousands of channels holds few lines per byte: the import asks for no more memory
// than its data can fill, whatever sample count the configuration promises. Run in a child process
// whose address space is capped (the sanitizers reserve address space of their own, so not there).
TEST(ComtradeImportMemory, AManyChannelAsciiRecordAllocatesWhatItsDataHold) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "address space capped only without sanitizers";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto [cfg, dat] = WideAsciiRecord(5000, 40, 0);
    EXPECT_EXIT(std::exit(ImportWideUnderCap(dat)), ::testing::ExitedWithCode(0), "");
#endif
}

// A refused value is quoted short: a broken line can hold a field of megabytes.
TEST(ComtradeImportMessages, ARefusedValueIsQuotedShort) {
    const std::string cfg = WideAsciiRecord(1, 0, 2).first;
    const std::string dat = "1,0,5\r\n2,1000," + std::string(5u << 20, '7') + "x\r\n";
    ImportSource source;
    source.ConfigName = "long.cfg";
    source.ConfigText = cfg;
    source.DataName = "long.dat";
    source.DataBytes = dat;
    std::ostringstream cfgOut, datOut;
    ImportSummary summary;
    std::string error;
    EXPECT_FALSE(ImportRecord(source, {}, cfgOut, datOut, summary, error));
    EXPECT_NE(error.find("long.dat, line 2: the value \"" + std::string(40, '7') + "\xE2\x80\xA6\" of analog channel 1"),
              std::string::npos)
        << error.substr(0, 200);
    EXPECT_LT(error.size(), 200u);
}
