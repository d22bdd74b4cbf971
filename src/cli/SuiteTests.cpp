/*
 * Turns the paths given to the suite into an ordered, duplicate-free test list. A file path is
 * taken as it is; a folder is walked recursively for .rta files, sorted by their path below that
 * folder and labelled with the folder's name plus the subfolder. Each test also gets the nearest
 * relay model found upward from its folder. Path problems are collected for the caller instead of
 * stopping the search, and MatchesFilter matches a glob against several forms of a test's name.
 */
#include "cli/SuiteTests.h"

#include <fnmatch.h>

#include <algorithm>
#include <set>
#include <system_error>

namespace kov::cli {

namespace fs = std::filesystem;

namespace {

bool IsTestFile(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Compared case-insensitively, so "TRIP.RTA" counts too.
    return extension == ".rta";
}

// Looks in the test's folder, then each parent up to the root, for kRelayModelFileName; the first
// found wins and an empty path means none. The loop ends when parent_path returns the folder
// itself.
fs::path NearestRelayModel(const fs::path& testPath) {
    std::error_code error;
    fs::path folder = fs::absolute(testPath, error).parent_path();
    while (!folder.empty()) {
        const fs::path model = folder / kRelayModelFileName;
        if (fs::is_regular_file(model, error)) return model;
        const fs::path parent = folder.parent_path();
        if (parent == folder) break;
        folder = parent;
    }
    return {};
}

// The name a given folder is reported by: its own name ("library" for "data/library/"), or "." for
// the current folder.
std::string FolderName(const fs::path& folder) {
    std::error_code error;
    fs::path name = fs::path(folder).lexically_normal();
    // A trailing slash leaves an empty filename, so "data/library/" falls back to "data/library".
    if (name.has_filename() == false) name = name.parent_path();
    std::string text = name.filename().string();
    if (text.empty() || text == "." || text == "..") {
        text = fs::absolute(folder, error).lexically_normal().filename().string();
        // For "." run in /home/x/tests, the absolute "/home/x/tests/." normalizes to
        // "/home/x/tests/" with an empty filename, so the parent's name "tests" is used; the root
        // ends as ".".
        if (text.empty()) text = fs::absolute(folder, error).lexically_normal().parent_path().filename().string();
    }
    return text.empty() ? std::string(".") : text;
}

SuiteTest MakeTest(const fs::path& path, const std::string& folder) {
    SuiteTest test;
    test.Path = path;
    // The stem is the name, "z1.rta" giving "z1".
    test.Name = path.stem().string();
    test.Folder = folder;
    test.RelayModel = NearestRelayModel(path);
    return test;
}

}  // namespace

std::vector<SuiteTest> FindSuiteTests(const std::vector<std::string>& paths, std::vector<std::string>& problems) {
    std::vector<SuiteTest> tests;
    std::set<fs::path> seen;
    // Deduplicates on the weakly canonical path, or the path as given when that fails; the first
    // occurrence wins.
    auto add = [&](SuiteTest test) {
        std::error_code error;
        fs::path key = fs::weakly_canonical(test.Path, error);
        if (error) key = test.Path;
        if (seen.insert(key).second) tests.push_back(std::move(test));
    };
    for (const std::string& text : paths) {
        const fs::path path(text);
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (fs::is_regular_file(status)) {
            // A lone file's folder is its parent as written, "." when it has none.
            std::string folder = path.parent_path().generic_string();
            add(MakeTest(path, folder.empty() ? std::string(".") : folder));
        } else if (fs::is_directory(status)) {
            std::vector<fs::path> found;
            fs::recursive_directory_iterator walk(
                path, fs::directory_options::skip_permission_denied, error);
            if (error) {
                problems.push_back(text + ": " + error.message());
                continue;
            }
            for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
                // An error while advancing ends the walk; the files found so far are kept, and the
                // error is reported.
                if (error) break;
                std::error_code fileError;
                if (walk->is_regular_file(fileError) && IsTestFile(walk->path())) found.push_back(walk->path());
            }
            if (error) problems.push_back(text + ": " + error.message());
            // Sorted by path relative to the given folder in generic form, so the order does not
            // depend on the order the directory lists its entries.
            std::sort(found.begin(), found.end(), [&](const fs::path& a, const fs::path& b) {
                return a.lexically_relative(path).generic_string() < b.lexically_relative(path).generic_string();
            });
            const std::string root = FolderName(path);
            for (const fs::path& file : found) {
                const std::string below = file.parent_path().lexically_relative(path).generic_string();
                // For example library/distance/z1.rta under "library" gets the folder
                // "library/distance".
                add(MakeTest(file, below.empty() || below == "." ? root : root + "/" + below));
            }
        } else {
            problems.push_back(text + ": no such file or folder");
        }
    }
    return tests;
}

// Folder "library/distance" and file "z1.rta" give the candidates "z1", "z1.rta",
// "distance/z1.rta" and "library/distance/z1.rta". With flags 0, "*" also matches "/".
bool MatchesFilter(const SuiteTest& test, const std::string& glob) {
    const std::string fileName = test.Path.filename().string();
    const std::string folder = test.Folder;
    const auto slash = folder.find('/');
    const std::string below = slash == std::string::npos ? fileName : folder.substr(slash + 1) + "/" + fileName;
    for (const std::string& candidate : {test.Name, fileName, below, folder + "/" + fileName})
        if (::fnmatch(glob.c_str(), candidate.c_str(), 0) == 0) return true;
    return false;
}

}  // namespace kov::cli
