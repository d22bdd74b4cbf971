#pragma once
// Whole-file reading with a size limit, and writing that never destroys the previous good file.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/Messages.h"

namespace kov {

// Reads the regular file at path into text. 0, or ERR 28 (20036) when it is not a regular file,
// cannot be read, or is larger than maxSize bytes (nothing larger is held in memory).
Status ReadTextFile(const std::string& path, std::uintmax_t maxSize, std::string& text);

// A file written whole beside the one it replaces and renamed over it, so that a failed write
// leaves the old file as it was. A symbolic link is followed: its target is replaced and the link
// stays. The new file keeps the old one's mode, and its owner and group where the user may set
// them; a new file gets the mode the user's umask gives. Until Commit the temporary file (only the
// user can read it) is removed when the object goes.
class FileReplacement {
public:
    // extension: the temporary file is the target with this extension instead of its own (a
    // name a user can see and an older program knows); empty: a unique name beside the target.
    explicit FileReplacement(const std::string& path, const std::string& extension = {});
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False when the temporary file could not be made (a missing folder, no right to write there).
    bool Ok() const { return !temporary_.empty(); }
    // Where to write the new content (open it with truncation), and the file it will replace.
    const std::string& TemporaryPath() const { return temporary_; }
    const std::string& TargetPath() const { return target_; }
    // Gives the new file the old one's mode and owner and renames it over the target.
    bool Commit();

private:
    std::string target_;
    std::string temporary_;
};

// The file a path names once its symbolic links are followed (the path itself when it is none,
// or when the links go round in a circle); the target need not exist.
std::string LinkTarget(const std::string& path);

// Writes text as FileReplacement does. False when any step fails; the old file is then unchanged.
bool WriteFileReplacing(const std::string& path, std::string_view text);

// Which breaks end a line. A test file knows only CR LF and LF: a lone CR there is a character of
// the line (a name may hold one), and taking it as a break would shift every later line.
enum class LineEnds { Any, LfOrCrLf };

// Walks the lines of a text without copying it: lines end at CR LF, LF or a lone CR (LineEnds::Any),
// and a final line end does not start another line (as SplitLines).
class LineCursor {
public:
    explicit LineCursor(std::string_view text, LineEnds ends = LineEnds::Any) : text_(text), ends_(ends) {}
    // The next line, or false at the end of the text.
    bool Next(std::string_view& line);
    bool AtEnd() const { return position_ >= text_.size(); }

private:
    std::string_view text_;
    LineEnds ends_;
    std::size_t position_ = 0;
};

}  // namespace kov
