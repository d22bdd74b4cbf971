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

// Writes text into a temporary file beside path and renames it over path, so that a failed write
// leaves the old file as it was. False when any step fails; the temporary file is then removed.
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
