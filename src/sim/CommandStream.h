#pragma once
// Cuts the bytes the KTU receives into command lines and binary sample blocks. A line ends at CR or
// LF. A line that begins "CH", a channel digit and a three-digit sample count is a sample block:
// its 16-bit codes follow at once, high byte first, each 0x11 or 0x13 byte doubled (a lone one is
// flow control and is dropped), closed by the bytes 0x80 0x00 'Q' LF.

#include <cstdint>
#include <string>
#include <vector>

namespace kov::sim {

struct StreamEvent {
    enum class Kind { Line, Samples, BadSamples, XOn, XOff };
    Kind kind = Kind::Line;
    std::string text;                  // the line without its end (Line), or the block header
    std::string raw;                   // every byte received for it, line end included
    int channel = 0;                   // Samples: 1 to 12
    std::vector<std::int16_t> samples;
};

class CommandStream {
public:
    static constexpr std::size_t MaxLineLength = 512;

    // Takes one byte; returns true when an event is complete (fetch it with Take()).
    bool Feed(std::uint8_t byte);
    StreamEvent Take();
    void Reset();
    // True while a sample block is being received (lone 0x11/0x13 bytes are then not reported).
    bool InSampleBlock() const { return mode_ != Mode::Text; }

private:
    enum class Mode { Text, SampleData, Trailer, SkipBlock, SkipLine };

    bool AcceptDataByte(std::uint8_t byte);
    bool Emit(StreamEvent::Kind kind);

    Mode mode_ = Mode::Text;
    StreamEvent current_;
    StreamEvent ready_;
    int expected_ = 0;
    int highByte_ = -1;
    int pendingFlowByte_ = -1;
    std::size_t trailerIndex_ = 0;
};

}  // namespace kov::sim
