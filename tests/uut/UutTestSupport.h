#pragma once
// Helpers shared by the relay database tests: fixture paths and a scratch folder per test.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace kov::testing {

inline std::string UutFixture(const std::string& name) {
    return std::string(KOV_SOURCE_DIR) + "/tests/fixtures/uut/" + name;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A fresh folder that is removed with everything in it when the test ends.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() / ("kov-uut-" + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace kov::testing
