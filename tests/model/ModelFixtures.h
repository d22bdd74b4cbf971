#pragma once
// Shared by the model tests: fixture paths and the relay database the test files are checked against.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "uut/RTA_UUT.h"

namespace kov::testing_support {

inline std::string ModelFixture(const std::string& name) {
    return std::string(KOV_SOURCE_DIR) + "/tests/fixtures/model/" + name;
}

// Loads tests/fixtures/model/relays.uut (KOV-R10: IA IB IC IP 10 A, VA VB VC 30 V; KOV-F51 FEEDER OC:
// IA 10 A and VA 30 V on channels 1 and 5; OTHER) into CurrentUut for the whole test program.
class RelayDatabaseEnvironment : public ::testing::Environment {
public:
    void SetUp() override { CurrentUut = std::make_unique<RTA_UUT>(ModelFixture("relays.uut")); }
    void TearDown() override {
        if (CurrentUut) CurrentUut->Close();
        CurrentUut.reset();
    }
};

// A fresh directory below the system's temporary folder, removed with the object.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDirectory() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace kov::testing_support
