/*
 * Reads whole files under a size cap and replaces files by writing a temporary copy beside the
 * target, then renaming it over the target. LinkTarget resolves symbolic links first, so
 * FileReplacement writes beside the real file and the link survives. The constructor creates the
 * temporary file, the caller writes it, and Commit copies mode and owner from the old file, syncs
 * and renames. LineCursor walks text already in memory through views.
 */
#include "model/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace kov {

Status ReadTextFile(const std::string& path, std::uintmax_t maxSize, std::string& text) {
    text.clear();
    std::error_code error;
    // Only regular files: a directory cannot be read and a FIFO would block the program.
    if (!std::filesystem::is_regular_file(path, error) || error) return msg::Err28;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > maxSize) return msg::Err28;
    std::ifstream in(path, std::ios::binary);
    if (!in) return msg::Err28;
    // The file may have grown since it was measured: read at most one byte past the limit.
    text.resize(static_cast<std::size_t>(size) + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Example: limit 100, measured 100, grown to 150 since: 101 bytes are read and the file is
    // refused; a file that shrank gives fewer bytes and the string is cut to them. A short read
    // only sets failbit, so bad() alone counts as an error.
    const auto got = static_cast<std::uintmax_t>(in.gcount());
    if (in.bad() || got > maxSize) {
        text.clear();
        return msg::Err28;
    }
    text.resize(static_cast<std::size_t>(got));
    return 0;
}

std::string LinkTarget(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path current(path);
    std::error_code error;
    // As the kernel does, a chain of links ends after 40.
    for (int depth = 0; depth < 40; ++depth) {
        if (!fs::is_symlink(fs::symlink_status(current, error))) return current.string();
        const fs::path next = fs::read_symlink(current, error);
        if (error) return current.string();
        // A relative link is resolved against the folder holding the link, not the working folder.
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    // More than 40 hops is taken as a loop, and the path is returned as given.
    return path;
}

namespace {

// The mode a new file gets: what the user's umask leaves of rw-rw-rw-.
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(0666 & ~std::stoul(line.substr(6), nullptr, 8));
    return 0644;
}

}  // namespace

FileReplacement::FileReplacement(const std::string& path, const std::string& extension) : target_(LinkTarget(path)) {
    if (target_.empty()) return;
    if (!extension.empty()) {
        std::filesystem::path named(target_);
        named.replace_extension(extension);
        // When the target already has this extension, the new name would equal the target, so
        // ".new" is appended instead.
        if (named.string() == target_) named += ".new";
        const int descriptor =
            ::open(named.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (descriptor < 0) return;
        // The open mode applies only when the file is created; fchmod also narrows an existing
        // file reused here to owner read and write.
        const bool ok = ::fchmod(descriptor, S_IRUSR | S_IWUSR) == 0;
        ::close(descriptor);
        if (ok) temporary_ = named.string();
        else ::unlink(named.c_str());
        return;
    }
    std::string pattern = target_ + ".XXXXXX";
    // mkstemp replaces the X's with a unique suffix and creates the file for the owner only.
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) return;
    ::close(descriptor);
    temporary_ = pattern;
}

FileReplacement::~FileReplacement() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool FileReplacement::Commit() {
    if (temporary_.empty()) return false;
    const int descriptor = ::open(temporary_.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct stat old {};
    bool ok = true;
    if (::stat(target_.c_str(), &old) == 0) {
        // Owner and group only where the user may give them (root, or a group of the user's).
        if (::fchown(descriptor, old.st_uid, old.st_gid) != 0) (void)!::fchown(descriptor, static_cast<uid_t>(-1), old.st_gid);
        // 07777 keeps the permission, set-id and sticky bits and drops the file-type bits of
        // st_mode.
        ok = ::fchmod(descriptor, old.st_mode & 07777) == 0;
    } else {
        ok = ::fchmod(descriptor, NewFileMode()) == 0;
    }
    // Syncing before the rename gets the content to disk before the name points at it; failures
    // are gathered so the descriptor is still closed.
    ok = ::fsync(descriptor) == 0 && ok;
    ok = ::close(descriptor) == 0 && ok;
    // On failure temporary_ is kept, so the destructor removes the file and the target stays as it
    // was.
    if (!ok || ::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
    temporary_.clear();
    return true;
}

bool WriteFileReplacing(const std::string& path, std::string_view text) {
    if (path.empty()) return false;
    FileReplacement file(path);
    if (!file.Ok()) return false;
    {
        // Its own scope closes the stream, flushing and checking it before Commit reopens the
        // file.
        std::ofstream out(file.TemporaryPath(), std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) return false;
    }
    return file.Commit();
}

bool LineCursor::Next(std::string_view& line) {
    if (position_ >= text_.size()) return false;
    if (ends_ == LineEnds::LfOrCrLf) {
        const std::size_t end = text_.find('\n', position_);
        if (end == std::string_view::npos) {
            line = text_.substr(position_);
            position_ = text_.size();
            return true;
        }
        line = text_.substr(position_, end - position_);
        // Only a CR directly before the LF is dropped; a lone CR stays in the line.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        position_ = end + 1;
        return true;
    }
    const std::size_t end = text_.find_first_of("\r\n", position_);
    if (end == std::string_view::npos) {
        line = text_.substr(position_);
        position_ = text_.size();
        return true;
    }
    line = text_.substr(position_, end - position_);
    position_ = end + 1;
    // A CR LF pair is skipped as one break, so it yields no empty line.
    if (text_[end] == '\r' && position_ < text_.size() && text_[position_] == '\n') ++position_;
    return true;
}

}  // namespace kov
