/*
 * Finds the running executable's folder through /proc/self/exe, falls back to the current folder,
 * and returns it with a trailing slash.
 */
#include "model/ProgramFolder.h"

#include <filesystem>

namespace kov {

std::string ProgramFolder() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    if (error) folder = std::filesystem::current_path(error);
    if (error) return {};
    std::string text = folder.string();
    if (!text.empty() && text.back() != '/') text += '/';
    return text;
}

}  // namespace kov
