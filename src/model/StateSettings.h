#pragma once
// The records inside a state: what one analog channel drives, how one sense input is watched,
// and the state's maximum time.

#include <cstdint>
#include <string>

namespace kov {

enum class ChannelKind : std::int32_t { Phasor = 1, Comtrade = 2 };

// What one analog channel drives in one state: a phasor, or the samples of a COMTRADE channel.
struct ChannelSetting {
    ChannelKind Kind = ChannelKind::Phasor;

    // Phasor: RMS magnitude in the channel's unit, phase in degrees, magnitude change per second.
    double Magnitude = 0.0;
    double Phase = 0.0;
    double Ramp = 0.0;

    // COMTRADE playback: record path without extension (".CFG"/".DAT" appended when opened),
    // channel number in the record, first sample to play (1-based), divisor applied to the values.
    std::string FileName;
    std::int32_t ComtradeChannel = 0;
    std::int32_t StartSample = 0;
    double ScaleCorrection = 0.0;
    // Filled in by the COMTRADE reader from the record's configuration file.
    double SampleRate = 0.0;
    double Multiplier = 0.0;
    double Offset = 0.0;
    std::int32_t EndSample = 0;
    std::int32_t AnalogCount = 0;

    bool operator==(const ChannelSetting&) const = default;
};

enum InputFunction : std::uint8_t { InputNoop = 0, InputOpenToClose = 1, InputCloseToOpen = 2 };
enum TerminateOnSense : std::uint8_t { TerminateNever = 0, TerminateOnClose = 1, TerminateOnOpen = 2 };

// How one sense input is watched in one state.
struct InputSetting {
    std::uint8_t Function = InputNoop;
    std::uint8_t Terminate = TerminateNever;
    std::int32_t Delay = 0;   // debounce, milliseconds 0..255
    std::string ResultUnit;   // "SEC", "MSEC", "MIN" or "CYC"

    bool operator==(const InputSetting&) const = default;
};

// A maximum state time: value and unit ("CYC", "MSEC", "SEC" or "MIN").
struct RunTime {
    double Value = 0.0;
    std::string Unit;

    bool operator==(const RunTime&) const = default;
};

}  // namespace kov
