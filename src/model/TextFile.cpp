#include "model/TextFile.h"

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
    const auto got = static_cast<std::uintmax_t>(in.gcount());
    if (in.bad() || got > maxSize) {
        text.clear();
        return msg::Err28;
    }
    text.resize(static_cast<std::size_t>(got));
    return 0;
}

bool WriteFileReplacing(const std::string& path, std::string_view text) {
    if (path.empty()) return false;
    const std::string temporary = path + ".~tmp";
    std::error_code error;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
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
    if (text_[end] == '\r' && position_ < text_.size() && text_[position_] == '\n') ++position_;
    return true;
}

}  // namespace kov
