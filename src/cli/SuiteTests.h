#pragma once
// The tests of a suite: every .rta under the folders and files given, in a stable order, each with
// the folder it is reported under and the relay model of the virtual KTU that belongs to it.

#include <filesystem>
#include <string>
#include <vector>

namespace kov::cli {

struct SuiteTest {
    std::filesystem::path Path;       // the test file as found
    std::string Name;                 // its file name without ".rta"
    std::string Folder;               // reported folder: the given folder's name and the path below it, '/'-separated
    std::filesystem::path RelayModel; // nearest "relay.model" (test's folder, then its parents); empty: built-in
};

inline constexpr const char* kRelayModelFileName = "relay.model";

// Finds the tests. A folder is searched through all its subfolders for files ending ".rta" (any
// case); a file is taken as it is. Order: the arguments' order, and within a folder by path (byte
// order of the path below the folder), so two runs on two machines list the same tests alike. A
// test reached twice is listed once. A path that does not exist is named in problems.
std::vector<SuiteTest> FindSuiteTests(const std::vector<std::string>& paths, std::vector<std::string>& problems);

// True when the glob (`*`, `?`, `[...]`) matches the test's name, its file name or its path below
// the folder it was found in ("distance/zone1.rta").
bool MatchesFilter(const SuiteTest& test, const std::string& glob);

}  // namespace kov::cli
