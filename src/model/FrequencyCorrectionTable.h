#pragma once
// Gain and phase corrections of the KTU's output path by frequency. The output amplifier and filter
// attenuate and delay the signal more the further the frequency is from 60 Hz; the compiler and the
// front panel divide amplitudes by the gain and take the phase correction off the phase code.

namespace kov {

struct FrequencyCorrection {
    double Gain = 1.0;   // divides the amplitude
    double Phase = 0.0;  // tenths of a degree, subtracted from the phase code
};

class FrequencyCorrectionTable {
public:
    static constexpr int kRows = 81;          // 0 to 800 Hz
    static constexpr double kStepHz = 10.0;   // row k is k * 10 Hz

    // Linear interpolation between the rows around frequency (Hz). Frequencies outside 0..800 Hz
    // use the first or last row, so a bad value can never read past the table.
    static FrequencyCorrection At(double frequency);

    // Row k (0..80) as measured.
    static FrequencyCorrection Row(int k);
};

}  // namespace kov
