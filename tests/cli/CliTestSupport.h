#pragma once
// Running the built kov8130-cli from a test: a private folder per test, the tool's exit code and
// what it wrote on stdout and stderr.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kov::cli_test {

inline const std::string kCli = std::string(KOV_PROGRAM_DIR) + "/kov8130-cli";

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The text as one shell word.
inline std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Outcome {
    int exit = -1;
    std::string out, err;
};

// A test with a folder of its own, removed afterwards.
class CliFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() /
                  ("kov-cli-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                   std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string File(const std::string& name) const { return (folder_ / name).string(); }

    // Runs the tool after the shell prefix (environment settings, a "cd ... &&"), stdin empty.
    Outcome RunCli(const std::string& prefix, const std::vector<std::string>& arguments) const {
        std::string command = prefix + Quoted(kCli);
        for (const std::string& argument : arguments) command += " " + Quoted(argument);
        command += " >" + Quoted(File("stdout.txt")) + " 2>" + Quoted(File("stderr.txt")) + " </dev/null";
        const int status = std::system(command.c_str());
        Outcome run;
        run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadAll(File("stdout.txt"));
        run.err = ReadAll(File("stderr.txt"));
        return run;
    }

    std::filesystem::path folder_;
};

}  // namespace kov::cli_test
