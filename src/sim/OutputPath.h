#pragma once
// The KTU's analog output path: the gain of its amplifiers by frequency. The host divides every
// amplitude by this gain at the state's initial frequency, so a phasor comes out of the KTU at the
// magnitude the user set; the simulator multiplies it back at the frequency actually generated.

namespace kov::sim {

// Gain of the output path at frequency hz (1.0 at 60 Hz), interpolated between the 10 Hz rows;
// frequencies outside 0 to 800 Hz use the nearest end.
double OutputGain(double hz);

}  // namespace kov::sim
