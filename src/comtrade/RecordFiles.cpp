#include "comtrade/RecordFiles.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "comtrade/ComtradeReader.h"
#include "model/Text.h"

namespace kov {

namespace fs = std::filesystem;

namespace {

std::string LowerCaseAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The file of one spelling of the record path, looked for as it stands (from the current folder
// when it is relative).
std::string FindAsGiven(const std::string& recordPath, std::string_view extension) {
    std::error_code error;
    for (const std::string& candidate :
         {recordPath + "." + UpperCase(extension), recordPath + "." + LowerCaseAscii(extension)}) {
        if (fs::is_regular_file(candidate, error)) return candidate;
    }
    // Records written on Windows may spell the extension any way ("Fault.Cfg").
    const fs::path wanted(recordPath + "." + std::string(extension));
    const fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
    const std::string wantedName = wanted.filename().string();
    fs::directory_iterator entries(folder, error);
    if (error) return {};
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (SameText(name, wantedName) && entry.is_regular_file(error)) return entry.path().string();
    }
    return {};
}

}  // namespace

std::string FindRecordFile(const std::string& recordPath, std::string_view extension, std::string_view baseFolder) {
    if (recordPath.empty()) return {};
    // The current folder first, as always; then the folder of the test that names the record.
    std::string found = FindAsGiven(recordPath, extension);
    if (!found.empty() || baseFolder.empty() || !fs::path(recordPath).is_relative()) return found;
    return FindAsGiven((fs::path(baseFolder) / recordPath).string(), extension);
}

namespace comtrade_detail {

Status ReadRecordFile(const std::string& path, std::uintmax_t maxSize, std::string& text) {
    text.clear();
    std::error_code error;
    if (path.empty() || !fs::is_regular_file(path, error)) return msg::Err28;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size > maxSize) return msg::Err28;
    std::ifstream in(path, std::ios::binary);
    if (!in) return msg::Err28;
    text.resize(static_cast<std::size_t>(size));
    in.read(text.data(), static_cast<std::streamsize>(size));
    if (in.bad()) return msg::Err28;
    text.resize(static_cast<std::size_t>(in.gcount()));
    return 0;
}

}  // namespace comtrade_detail
}  // namespace kov
