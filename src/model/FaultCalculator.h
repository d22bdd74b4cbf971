#pragma once
// The voltages and currents a relay sees during a short circuit on its line, from symmetrical
// components: what the engineer otherwise works out by hand for every state of a distance or
// overcurrent test.
//
// The network: a source (EMF E behind Zs, zero sequence Zs0) feeds the relay's line; the fault is
// bolted at the point whose positive-sequence impedance from the relay is Z, the line's zero
// sequence being Z0 = Z (1 + 3 k0). So the relay measures exactly Z on the faulted loop:
//   phase-earth loops  V_x / (I_x + k0 3I0) = Z,   phase-phase loops  (V_x - V_y) / (I_x - I_y) = Z.
// A fault resistance is part of Z as the relay sees it (R of the loop).
// Phase A's EMF lies at 0 degrees, B at -120, C at +120 (the phase order of a default state).

#include <array>
#include <complex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/RelayConfiguration.h"

namespace kov {

class RTA_State;

using PhasorValue = std::complex<double>;

PhasorValue Polar(double magnitude, double degrees);
double DegreesOf(PhasorValue value);  // -180 < angle <= 180; 0 for a zero phasor

// "2.5@75" (magnitude at degrees), "0.65+2.41j", "0.65-2.41j", "2.41j" or "3". Empty or unreadable
// text gives nullopt.
std::optional<PhasorValue> ReadPhasorText(std::string_view text);
// "2.500@75.00" for messages and printouts.
std::string PhasorText(PhasorValue value, int decimals = 3);

enum class FaultType { AN, BN, CN, AB, BC, CA, ABN, BCN, CAN, ABC };

// "A-N", "B-C-N", "A-B-C" ...; read without regard to case, with or without the dashes ("AN",
// "abn"); "ABCN", "A-B-C-N" and "3P" also read as A-B-C.
std::optional<FaultType> ReadFaultType(std::string_view text);
std::string FaultTypeName(FaultType type);
const std::vector<FaultType>& AllFaultTypes();
bool IsEarthFault(FaultType type);  // A-N, B-N, C-N and the two-phase-to-earth faults
// The phases the fault joins (0 = A, 1 = B, 2 = C), in the order of the type's name.
std::vector<int> FaultedPhases(FaultType type);

// ---- The fault at its own point (the textbook calculation) ----
struct ThreePhase {
    std::array<PhasorValue, 3> V{};  // phase-to-neutral voltages A, B, C
    std::array<PhasorValue, 3> I{};  // phase currents A, B, C
    PhasorValue Residual() const { return I[0] + I[1] + I[2]; }  // 3 I0, the current a relay's IN sees
};

// The sequence networks' impedances seen from the fault, the prefault EMF of phase A (the others
// follow at -120 and +120 degrees): the phase currents flowing into the fault and the phase voltages
// at the fault point.
ThreePhase FaultAtPoint(FaultType type, PhasorValue prefaultA, PhasorValue z1, PhasorValue z2, PhasorValue z0);

// ---- The fault as the relay sees it ----
enum class SourceModel {
    ConstantCurrent,  // the faulted phases carry the test current (the largest of them, exactly)
    ConstantVoltage,  // the faulted loop's voltage is the test voltage (phase-earth, or phase-phase)
    SourceImpedance,  // a source of the nominal voltage behind Zs (or SIR x the line impedance)
};

struct FaultSetup {
    FaultType Type = FaultType::AN;
    PhasorValue Impedance{0.0, 1.0};  // Z from the relay to the fault, secondary ohms (positive sequence)
    PhasorValue K0{0.0, 0.0};         // residual compensation (Z0 - Z1) / (3 Z1) of the line
    SourceModel Source = SourceModel::ConstantCurrent;
    double TestCurrent = 5.0;    // ConstantCurrent, secondary amperes
    double TestVoltage = 30.0;   // ConstantVoltage, secondary volts
    PhasorValue SourceZ{0.0, 1.0};    // SourceImpedance: Zs, secondary ohms
    std::optional<PhasorValue> SourceK0;  // SourceImpedance: k0 of the source; the line's k0 when not given
    double NominalVoltage = 67.0;    // phase-to-neutral, secondary volts
    double Frequency = 60.0;         // Hz, written as the state's frequencies
    PhasorValue Load{0.0, 0.0};  // prefault load current of each phase, angle from its phase voltage
};

// k0 = (Z0 - Z1) / (3 Z1) from the separate ratios RE/RL = (R0 - R1) / (3 R1), XE/XL = (X0 - X1) /
// (3 X1) on the line impedance `line` (whose R and X they scale).
PhasorValue K0FromRatios(double reRl, double xeXl, PhasorValue line);
// Zs = SIR x |line| at the line's angle.
PhasorValue SourceFromSir(double sir, PhasorValue line);

struct FaultResult {
    ThreePhase Prefault;   // nominal voltages, the load current
    ThreePhase Fault;      // during the fault; no load current flows then (see the tests' notes)
    PhasorValue SourceZ{};      // the source impedance the model used (per phase, uncoupled for the test models)
};

// Empty when computed; else why the fault cannot be calculated, in a sentence.
std::string CheckFaultSetup(const FaultSetup& setup);
std::string CalculateFault(const FaultSetup& setup, FaultResult& result);

// ---- The relay's channels ----
// Where the relay takes its signals: voltage channels VA, VB, VC, current channels IA, IB, IC and
// the residual current IN, found by the channels' labels (first letter V or I, then the phase letter;
// "VAN", "IA1", "Ia" are found too) and units; 0 where the relay has none.
struct FaultChannels {
    std::array<int, 3> Voltage{};
    std::array<int, 3> Current{};
    int Residual = 0;
};
FaultChannels FindFaultChannels(const RelayConfiguration& configuration);

// One channel's value in the channel's own unit (kV and kA divide by 1000).
struct ChannelPhasor {
    int Channel = 0;
    std::string Label;
    std::string Unit;
    double Magnitude = 0.0;
    double Phase = 0.0;  // degrees, -180 < phase <= 180
};
std::vector<ChannelPhasor> ChannelPhasors(const ThreePhase& values, const FaultChannels& channels,
                                          const RelayConfiguration& configuration);
// One sentence per value the KTU cannot drive on its channel: which channel, its range and by how much
// the value exceeds it ("VA: 120.000 V is 13.934 V above the channel's range of 106.066 V").
std::vector<std::string> RangeProblems(const std::vector<ChannelPhasor>& values,
                                       const RelayConfiguration& configuration);
// Writes the values into the state's channels (phasors, ramp 0) and the frequency into its
// frequencies; other channels keep what they hold. 0 or the catalogue status of the first channel
// that fails its check.
int ApplyChannelPhasors(const std::vector<ChannelPhasor>& values, double frequency, RTA_State& state,
                        const RelayConfiguration& configuration);

}  // namespace kov
