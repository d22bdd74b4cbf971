#pragma once
// Small builders for the compiler and result tests: a relay configuration and a test made in code,
// COMTRADE records written into a temporary folder, and the compiled script as bytes.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/RTA_Test.h"

namespace kov::testing {

inline RelayConfiguration Configuration(std::vector<ChannelConfig> channels, int inputs = 0) {
    RelayConfiguration config;
    config.RelayName = "KOV-R10";
    for (std::size_t i = 0; i < channels.size() && i < config.Channels.size(); ++i) config.Channels[i] = channels[i];
    for (int i = 0; i < inputs; ++i) config.InputLabels[static_cast<std::size_t>(i)] = "IN" + std::to_string(i + 1);
    for (int i = 0; i < kOutputCount; ++i) config.OutputLabels[static_cast<std::size_t>(i)] = "OUT" + std::to_string(i + 1);
    return config;
}

// A test of `states` default states for config: 60 Hz, all outputs open, next states 0.
inline RTA_Test MakeTest(const RelayConfiguration& config, int states = 1) {
    RTA_Test test;
    test.ApplyConfiguration(config);
    for (int n = 0; n < states; ++n) test.AppendCopy(RTA_State(config));
    return test;
}

inline std::string CompileToText(const RTA_Test& test) {
    std::ostringstream out(std::ios::binary);
    test.CompileTo(out);
    return out.str();
}

inline std::vector<std::string> ScriptLines(const std::string& script) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < script.size(); ++i)
        if (script[i] == '\n') {
            lines.push_back(script.substr(start, i - start));
            start = i + 1;
        }
    if (start < script.size()) lines.push_back(script.substr(start));
    return lines;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A fresh folder below the system's temporary folder, removed with the object.
class TempFolder {
public:
    explicit TempFolder(const std::string& name) {
        path_ = std::filesystem::temp_directory_path() /
                (name + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A one-analog-channel COMTRADE record (a = 1, b = 0, range -5..5) at rate samples per second with the
// given .dat lines; returns the record path without extension.
inline std::string WriteRecord(const TempFolder& folder, const std::string& name, int rate,
                               const std::vector<std::string>& datLines, int analogChannels = 1) {
    std::string cfg = "STATION,DEVICE\r\n" + std::to_string(analogChannels) + "," + std::to_string(analogChannels) +
                      "A,0D\r\n";
    for (int k = 1; k <= analogChannels; ++k)
        cfg += std::to_string(k) + ",CH" + std::to_string(k) + ",A,,A,1.0,0.0,0,-5,5\r\n";
    cfg += "60\r\n1\r\n" + std::to_string(rate) + "," + std::to_string(datLines.size()) +
           "\r\n01/01/2000,00:00:00.000000\r\n01/01/2000,00:00:00.000000\r\nASCII\r\n";
    std::string dat;
    for (const auto& line : datLines) dat += line + "\r\n";
    WriteBytes(folder.Path() / (name + ".cfg"), cfg);
    WriteBytes(folder.Path() / (name + ".dat"), dat);
    return (folder.Path() / name).string();
}

}  // namespace kov::testing
