#include "sim/CommandStream.h"

#include <array>

namespace kov::sim {

namespace {

constexpr std::uint8_t XOn = 0x11;
constexpr std::uint8_t XOff = 0x13;
constexpr std::array<std::uint8_t, 4> Trailer = {0x80, 0x00, 0x51, 0x0A};
// The longest a sample block can be: 4095 samples of two doubled bytes, header and trailer.
constexpr std::size_t LongestBlock = 4095 * 4 + 6 + Trailer.size();

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void CommandStream::Reset()
{
    *this = CommandStream{};
}

StreamEvent CommandStream::Take()
{
    StreamEvent event = std::move(ready_);
    ready_ = StreamEvent{};
    return event;
}

bool CommandStream::Emit(StreamEvent::Kind kind)
{
    ready_ = std::move(current_);
    ready_.kind = kind;
    current_ = StreamEvent{};
    return true;
}

bool CommandStream::Feed(std::uint8_t byte)
{
    switch (mode_) {
    case Mode::Text: {
        if (byte == XOn || byte == XOff) {
            ready_ = StreamEvent{};
            ready_.kind = byte == XOn ? StreamEvent::Kind::XOn : StreamEvent::Kind::XOff;
            return true;
        }
        if (current_.raw.size() < MaxLineLength + 2)
            current_.raw.push_back(static_cast<char>(byte));
        if (byte == '\r' || byte == '\n')
            return Emit(StreamEvent::Kind::Line);
        if (current_.text.size() < MaxLineLength)
            current_.text.push_back(static_cast<char>(byte));
        const std::string& t = current_.text;
        if (t.size() == 6 && t[0] == 'C' && t[1] == 'H') {
            const int channel = HexValue(t[2]);
            const int count0 = HexValue(t[3]), count1 = HexValue(t[4]), count2 = HexValue(t[5]);
            if (channel < 0 || count0 < 0 || count1 < 0 || count2 < 0)
                return false;  // not a block header; the line will be refused when it ends
            expected_ = (count0 << 8) | (count1 << 4) | count2;
            current_.channel = channel;
            highByte_ = -1;
            pendingFlowByte_ = -1;
            trailerIndex_ = 0;
            if (channel < 1 || channel > 12 || expected_ == 0) {
                mode_ = Mode::SkipBlock;
                return Emit(StreamEvent::Kind::BadSamples);
            }
            current_.samples.reserve(static_cast<std::size_t>(expected_));
            mode_ = Mode::SampleData;
        }
        return false;
    }
    case Mode::SampleData:
        current_.raw.push_back(static_cast<char>(byte));
        if (pendingFlowByte_ >= 0) {
            const bool doubled = byte == pendingFlowByte_;
            const std::uint8_t data = static_cast<std::uint8_t>(pendingFlowByte_);
            pendingFlowByte_ = -1;
            if (doubled)
                return AcceptDataByte(data);
            // The byte before was a lone flow-control character: not data.
        }
        if (byte == XOn || byte == XOff) {
            pendingFlowByte_ = byte;
            return false;
        }
        return AcceptDataByte(byte);
    case Mode::Trailer:
        current_.raw.push_back(static_cast<char>(byte));
        if (byte != Trailer[trailerIndex_]) {
            // The count was used up but the trailer is wrong: drop the rest of this line.
            mode_ = byte == '\n' ? Mode::Text : Mode::SkipLine;
            current_.samples.clear();
            return Emit(StreamEvent::Kind::BadSamples);
        }
        if (++trailerIndex_ == Trailer.size()) {
            mode_ = Mode::Text;
            return Emit(StreamEvent::Kind::Samples);
        }
        return false;
    case Mode::SkipLine:
        if (byte == '\n' || byte == '\r')
            mode_ = Mode::Text;
        return false;
    case Mode::SkipBlock:
        // After a block header that cannot be read: skip to the end of the block (its trailer), but never further
        // than a block can be long, so that the commands after it are read again.
        current_.raw.push_back(static_cast<char>(byte));
        if (byte == Trailer[trailerIndex_])
            ++trailerIndex_;
        else
            trailerIndex_ = byte == Trailer[0] ? 1 : 0;
        if (trailerIndex_ == Trailer.size() || current_.raw.size() > LongestBlock) {
            mode_ = Mode::Text;
            current_ = StreamEvent{};
        }
        return false;
    }
    return false;
}

bool CommandStream::AcceptDataByte(std::uint8_t byte)
{
    if (highByte_ < 0) {
        highByte_ = byte;
        return false;
    }
    const auto code = static_cast<std::uint16_t>((highByte_ << 8) | byte);
    highByte_ = -1;
    current_.samples.push_back(static_cast<std::int16_t>(code));
    if (static_cast<int>(current_.samples.size()) == expected_) {
        mode_ = Mode::Trailer;
        trailerIndex_ = 0;
    }
    return false;
}

}  // namespace kov::sim
