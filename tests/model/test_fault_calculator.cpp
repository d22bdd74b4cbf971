// The fault calculator: worked textbook faults, the loop identities a distance relay relies on over a
// table of faults and source models, the texts it reads, and the relay's channels and their ranges.

#include <gtest/gtest.h>

#include <cmath>

#include "model/FaultCalculator.h"
#include "model/RTA_State.h"
#include "model/ValueRules.h"

using namespace kov;

namespace {

// Used only to turn 120 degrees into radians for the rotation operator on the next line.
constexpr double kPi = 3.14159265358979323846;
// The rotation operator of symmetrical components, 1 at 120 degrees. Phase B is rebuilt as V0 +
// a²V1 + aV2 and phase C as V0 + aV1 + a²V2.
const PhasorValue a = std::polar(1.0, 2.0 * kPi / 3.0);
const PhasorValue j{0.0, 1.0};

void ExpectNear(PhasorValue actual, PhasorValue expected, double tolerance, const std::string& what) {
    // Compares the magnitude of the complex difference, so one tolerance bounds the real and
    // imaginary errors together. On failure the message prints both phasors.
    EXPECT_NEAR(std::abs(actual - expected), 0.0, tolerance)
        << what << ": " << actual << " expected " << expected;
}

// ---- Worked textbook faults ----
// Grainger & Stevenson, "Power System Analysis" (McGraw-Hill, 1994), chapter 12, unsymmetrical faults
// at the terminals of an unloaded 20 MVA 13.8 kV generator at rated voltage, solidly earthed:
// X'' = 0.25, X2 = 0.35, X0 = 0.10 per unit. The expected values are the book's formulas worked
// independently here (and by hand, rounded, in the comments).
const PhasorValue z1 = 0.25 * j, z2 = 0.35 * j, z0 = 0.10 * j;

TEST(FaultTextbook, SingleLineToGroundAtGeneratorTerminals) {
    const ThreePhase f = FaultAtPoint(FaultType::AN, 1.0, z1, z2, z0);
    // The three sequence networks are in series for an earth fault: j0.25 + j0.35 + j0.10 = j0.70,
    // so Ia1 = 1/j0.70 and Ia = 3 Ia1 = -j4.2857.
    const PhasorValue ia1 = 1.0 / (z1 + z2 + z0);  // -j1.4286
    ExpectNear(f.I[0], 3.0 * ia1, 1e-12, "Ia");
    ExpectNear(f.I[0], PhasorValue{0.0, -4.2857}, 1e-4, "Ia = -j4.2857 pu");
    ExpectNear(f.I[1], 0.0, 1e-12, "Ib");
    ExpectNear(f.I[2], 0.0, 1e-12, "Ic");
    // Va1 = 1 - 0.3571 = 0.6429, Va2 = -0.5 and Va0 = -0.1429, which sum to zero as a solid earth
    // fault needs. Rotating gives Vb = -0.1429 + (-0.3214 - j0.5567) + (0.25 - j0.433) = -0.2143 -
    // j0.9897.
    const PhasorValue va1 = 1.0 - z1 * ia1, va2 = -z2 * ia1, va0 = -z0 * ia1;
    ExpectNear(f.V[0], 0.0, 1e-12, "Va");
    ExpectNear(f.V[1], va0 + a * a * va1 + a * va2, 1e-12, "Vb");
    ExpectNear(f.V[1], PhasorValue{-0.2143, -0.9897}, 1e-4, "Vb = -0.2143 - j0.9897 pu");
    // Vc is -0.2143 + j0.9897, the mirror of Vb, so Vb - Vc is purely imaginary.
    ExpectNear(f.V[1] - f.V[2], PhasorValue{0.0, -1.9795}, 1e-4, "Vbc");
}

TEST(FaultTextbook, LineToLineAtGeneratorTerminals) {
    const ThreePhase f = FaultAtPoint(FaultType::BC, 1.0, z1, z2, z0);
    // Without earth the zero-sequence network drops out: 1/j0.60 = -j1.6667. Since a² - a =
    // -j1.732, Ib = (-j1.732)(-j1.6667) = -2.8868.
    const PhasorValue ia1 = 1.0 / (z1 + z2);  // -j1.6667
    ExpectNear(f.I[1], (a * a - a) * ia1, 1e-12, "Ib");
    ExpectNear(f.I[1], PhasorValue{-2.8868, 0.0}, 1e-4, "Ib = -2.8868 pu");
    ExpectNear(f.I[2], -f.I[1], 1e-12, "Ic = -Ib");
    // Va1 = 1 - j0.25(-j1.6667) = 0.5833, and Va2 equals Va1, so Va = 1.1667. Vb = Vc = -Va1 =
    // -0.5833.
    ExpectNear(f.V[0], PhasorValue{1.1667, 0.0}, 1e-4, "Va = 2 Va1");
    ExpectNear(f.V[1], PhasorValue{-0.5833, 0.0}, 1e-4, "Vb");
    ExpectNear(f.V[1], f.V[2], 1e-12, "Vb = Vc at the fault");
}

TEST(FaultTextbook, DoubleLineToGroundAtGeneratorTerminals) {
    const ThreePhase f = FaultAtPoint(FaultType::BCN, 1.0, z1, z2, z0);
    // Z2 in parallel with Z0 is j0.0778, so Ia1 = 1/j0.3278. Current divides between Z2 and Z0,
    // giving Ia0 = j3.0508 × 0.35/0.45.
    const PhasorValue ia1 = 1.0 / (z1 + z2 * z0 / (z2 + z0));  // -j3.0508
    const PhasorValue ia0 = -ia1 * z2 / (z2 + z0);             // j2.3729
    ExpectNear(f.Residual(), 3.0 * ia0, 1e-12, "In");
    ExpectNear(f.Residual(), PhasorValue{0.0, 7.1186}, 1e-4, "In = j7.1186 pu");
    ExpectNear(f.I[0], 0.0, 1e-12, "Ia");
    ExpectNear(f.V[1], 0.0, 1e-12, "Vb");
    ExpectNear(f.V[2], 0.0, 1e-12, "Vc");
    // With Va1 = Va2 = Va0 = 1 - 0.7627 = 0.2373, Va = 3 × 0.2373 = 0.7119.
    ExpectNear(f.V[0], PhasorValue{0.7119, 0.0}, 1e-4, "Va = 3 Va1");
}

TEST(FaultTextbook, OtherPhasesAreTheSameFaultTurned) {
    // B-N is A-N turned by -120 degrees, C-A-N is B-C-N turned by -120 degrees, and so on.
    const struct {
        FaultType base, turned;
        // Number of steps along A, B, C that the faulted phases move from the base row to the
        // turned row.
        int shift;
    } rows[] = {{FaultType::AN, FaultType::BN, 1}, {FaultType::AN, FaultType::CN, 2}, {FaultType::BC, FaultType::CA, 1},
                {FaultType::BC, FaultType::AB, 2}, {FaultType::BCN, FaultType::CAN, 1}, {FaultType::BCN, FaultType::ABN, 2}};
    for (const auto& row : rows) {
        const ThreePhase base = FaultAtPoint(row.base, 1.0, z1, z2, z0);
        const ThreePhase turned = FaultAtPoint(row.turned, 1.0, z1, z2, z0);
        // A one-step turn delays every phasor by 120 degrees (a²). Two steps delay it by 240
        // degrees, the same as multiplying by a.
        const PhasorValue rotation = row.shift == 1 ? a * a : a;
        for (int k = 0; k < 3; ++k) {
            // Wraps past C. With shift 1, base phase C (k = 2) lands on phase A (0).
            const auto from = static_cast<std::size_t>(k), to = static_cast<std::size_t>((k + row.shift) % 3);
            ExpectNear(turned.I[to], base.I[from] * rotation, 1e-12, FaultTypeName(row.turned) + " I");
            ExpectNear(turned.V[to], base.V[from] * rotation, 1e-12, FaultTypeName(row.turned) + " V");
        }
    }
}

// ---- The relay's view: identities over a table ----
struct SourceRow {
    const char* name;
    SourceModel model;
    // Only one of the three source fields is used, chosen by the model. The others stay zero.
    double current, voltage;
    PhasorValue sourceZ;
};

TEST(FaultIdentities, LoopImpedanceEqualsTheFaultImpedance) {
    // Covers angles from -20 to 85 degrees and magnitudes from 0.5 to 30, including a purely
    // resistive and a capacitive impedance.
    const PhasorValue impedances[] = {Polar(2.5, 75), PhasorValue{0.65, 2.41}, Polar(10, 85), Polar(0.5, 0), Polar(4, -20),
                                 Polar(30, 60)};
    // A zero k0 makes the earth loop reduce to plain V/I. A negative real k0 is tried as well.
    const PhasorValue k0s[] = {0.0, Polar(0.8, -5), PhasorValue{0.3, 0.1}, PhasorValue{-0.2, 0.0}};
    const SourceRow sources[] = {{"5 A", SourceModel::ConstantCurrent, 5, 0, 0.0},
                                 {"60 A", SourceModel::ConstantCurrent, 60, 0, 0.0},
                                 {"30 V", SourceModel::ConstantVoltage, 0, 30, 0.0},
                                 {"90 V", SourceModel::ConstantVoltage, 0, 90, 0.0},
                                 {"Zs 1@85", SourceModel::SourceImpedance, 0, 0, Polar(1, 85)},
                                 {"Zs 20@70", SourceModel::SourceImpedance, 0, 0, Polar(20, 70)}};
    // Every fault type is tried against 6 impedances, 4 k0 values and 6 sources, with one setup
    // per combination.
    for (FaultType type : AllFaultTypes())
        for (PhasorValue z : impedances)
            for (PhasorValue k0 : k0s)
                for (const SourceRow& source : sources) {
                    FaultSetup setup;
                    setup.Type = type;
                    setup.Impedance = z;
                    setup.K0 = k0;
                    setup.Source = source.model;
                    setup.TestCurrent = source.current;
                    setup.TestVoltage = source.voltage;
                    setup.SourceZ = source.sourceZ;
                    const std::string what = FaultTypeName(type) + " Z " + PhasorText(z) + " k0 " + PhasorText(k0) +
                                             " " + source.name;
                    FaultResult result;
                    const std::string problem = CalculateFault(setup, result);
                    ASSERT_EQ(problem, "") << what;
                    const ThreePhase& f = result.Fault;
                    const PhasorValue residual = f.Residual();
                    const std::vector<int> phases = FaultedPhases(type);
                    double largest = 0.0;
                    // The largest faulted-phase current scales the zero tolerances below, so a 60
                    // A case is judged relative to 60 A.
                    for (int p : phases) largest = std::max(largest, std::abs(f.I[static_cast<std::size_t>(p)]));
                    if (IsEarthFault(type)) {
                        for (int p : phases) {
                            const auto k = static_cast<std::size_t>(p);
                            // An earth loop is compensated: V_p / (I_p + k0 × residual) must give
                            // back the set impedance for each faulted phase.
                            ExpectNear(f.V[k] / (f.I[k] + k0 * residual), z, 1e-9 * std::abs(z), what + " earth loop");
                        }
                    } else {
                        // A fault clear of earth must leave no residual current.
                        EXPECT_NEAR(std::abs(residual), 0.0, 1e-9 * largest) << what << " I0";
                    }
                    // Phase loops exist only when two or three phases are faulted. For a
                    // three-phase fault the pairs AB, BC and CA are each checked.
                    if (phases.size() >= 2) {
                        for (std::size_t m = 0; m < phases.size(); ++m) {
                            const auto x = static_cast<std::size_t>(phases[m]);
                            const auto y = static_cast<std::size_t>(phases[(m + 1) % phases.size()]);
                            // With two phases, m = 1 would test the same pair reversed, which
                            // gives the same ratio.
                            if (phases.size() == 2 && m == 1) break;
                            ExpectNear((f.V[x] - f.V[y]) / (f.I[x] - f.I[y]), z, 1e-9 * std::abs(z), what + " phase loop");
                        }
                    }
                    if (source.model == SourceModel::ConstantCurrent) {
                        // Constant current fixes the largest faulted-phase current at the test
                        // current.
                        EXPECT_NEAR(largest, source.current, 1e-9 * source.current) << what;
                    }
                    if (source.model == SourceModel::ConstantVoltage) {
                        const auto x = static_cast<std::size_t>(phases[0]);
                        // For two-phase faults, earthed or not, the loop voltage is
                        // phase-to-phase. For the others it is the first faulted phase's voltage.
                        const double loop = phases.size() == 2 ? std::abs(f.V[x] - f.V[static_cast<std::size_t>(phases[1])])
                                                               : std::abs(f.V[x]);
                        EXPECT_NEAR(loop, source.voltage, 1e-9 * source.voltage) << what;
                    }
                    // The source-impedance model shares one source across the phases, so healthy
                    // phases are not checked under it.
                    if (source.model != SourceModel::SourceImpedance) {
                        // Each phase has its own source: a healthy phase keeps its nominal voltage, carries nothing.
                        for (int p = 0; p < 3; ++p) {
                            if (std::find(phases.begin(), phases.end(), p) != phases.end()) continue;
                            const auto k = static_cast<std::size_t>(p);
                            ExpectNear(f.V[k], result.Prefault.V[k], 1e-9 * setup.NominalVoltage, what + " healthy V");
                            ExpectNear(f.I[k], 0.0, 1e-9 * largest, what + " healthy I");
                        }
                    }
                }
}

TEST(FaultIdentities, SourceImpedanceModelMatchesTheSequenceNetworks) {
    // A-N at Z behind Zs, homogeneous: I_A = 3E / (Z1 + Z2 + Z0), the totals seen from the fault.
    FaultSetup setup;
    setup.Type = FaultType::AN;
    setup.Impedance = Polar(3, 80);
    setup.K0 = Polar(0.7, -10);
    setup.Source = SourceModel::SourceImpedance;
    setup.SourceZ = Polar(1.5, 85);
    // SourceK0 is dereferenced below, so it is an optional value that the source-impedance model
    // reads when set.
    setup.SourceK0 = PhasorValue{0.5, 0.0};
    setup.NominalVoltage = 63.5;
    FaultResult result;
    ASSERT_EQ(CalculateFault(setup, result), "");
    const PhasorValue total1 = setup.SourceZ + setup.Impedance;
    // From k0 = (Z0 - Z1)/(3 Z1), each part's zero-sequence impedance is Z1(1 + 3k0), and source
    // and line add in series.
    const PhasorValue total0 = setup.SourceZ * (1.0 + 3.0 * *setup.SourceK0) + setup.Impedance * (1.0 + 3.0 * setup.K0);
    // The negative-sequence network equals the positive one, hence 2 × total1 + total0.
    const PhasorValue ia = 3.0 * 63.5 / (2.0 * total1 + total0);
    ExpectNear(result.Fault.I[0], ia, 1e-9, "I_A");
    // The relay's phase A: E minus the source's drops in each sequence.
    const PhasorValue i0 = ia / 3.0;
    // I1 = I2 = I0 = ia/3. The positive and negative drops together are Zs × 2 i0, and the zero
    // drop uses the source's own k0.
    ExpectNear(result.Fault.V[0], 63.5 - setup.SourceZ * (2.0 * i0) - setup.SourceZ * (1.0 + 3.0 * *setup.SourceK0) * i0, 1e-9,
               "V_A");
    // Three-phase: I = E / (Zs + Z) in each phase, balanced.
    setup.Type = FaultType::ABC;
    ASSERT_EQ(CalculateFault(setup, result), "");
    // Phase B leads with E × a², lagging A by 120 degrees, through the same positive-sequence
    // total.
    ExpectNear(result.Fault.I[1], 63.5 * a * a / total1, 1e-9, "I_B");
}

TEST(FaultIdentities, ConstantCurrentPhaseEarthIsTheLoopImpedanceTimesTheCurrent) {
    // 5 A into A-N at 2.5@75 with k0 0.8@-5: V_A = |Z (1 + k0)| x 5 at 0 degrees, I_A lags by the loop's angle.
    FaultSetup setup;
    // Other fields keep their defaults. The expectations show these to be an A-N fault under a 5 A
    // constant current.
    setup.Impedance = Polar(2.5, 75);
    setup.K0 = Polar(0.8, -5);
    FaultResult result;
    ASSERT_EQ(CalculateFault(setup, result), "");
    const PhasorValue loop = setup.Impedance * (1.0 + setup.K0);
    ExpectNear(result.Fault.V[0], std::abs(loop) * 5.0, 1e-9, "V_A");
    // V_A is taken as the zero-degree reference, so I_A sits at minus the loop's angle.
    ExpectNear(result.Fault.I[0], Polar(5.0, -DegreesOf(loop)), 1e-9, "I_A");
}

TEST(FaultIdentities, PrefaultCarriesTheLoadAndNominalVoltages) {
    FaultSetup setup;
    setup.NominalVoltage = 67.0;
    // The load is phase A's current. Phase C's current is then 1 at -30 + 120 = 90 degrees.
    setup.Load = Polar(1.0, -30);
    FaultResult result;
    ASSERT_EQ(CalculateFault(setup, result), "");
    ExpectNear(result.Prefault.V[1], Polar(67, -120), 1e-9, "V_B");
    ExpectNear(result.Prefault.I[2], Polar(1, 90), 1e-9, "I_C");
    // Balanced load currents sum to zero.
    ExpectNear(result.Prefault.Residual(), 0.0, 1e-9, "3I0");
}

// Each row changes one default into something unsound. CalculateFault must return a non-empty
// reason for it instead of a result.
TEST(FaultIdentities, UnsoundFaultsAreRefusedWithAReason) {
    const struct {
        const char* what;
        FaultSetup setup;
    } rows[] = {
        {"no test current", [] { FaultSetup s; s.TestCurrent = 0; return s; }()},
        {"negative nominal", [] { FaultSetup s; s.NominalVoltage = -1; return s; }()},
        {"frequency", [] { FaultSetup s; s.Frequency = 5; return s; }()},
        {"voltage into zero ohm", [] { FaultSetup s; s.Source = SourceModel::ConstantVoltage; s.Impedance = 0; return s; }()},
        {"unbounded", [] { FaultSetup s; s.Source = SourceModel::SourceImpedance; s.Impedance = PhasorValue{0, 1}; s.SourceZ = PhasorValue{0, -1}; return s; }()},
        {"not a number", [] { FaultSetup s; s.Impedance = PhasorValue{NAN, 1}; return s; }()},
    };
    for (const auto& row : rows) {
        FaultResult result;
        EXPECT_NE(CalculateFault(row.setup, result), "") << row.what;
    }
}

TEST(FaultIdentities, ResidualCompensationFromSeparateRatios) {
    // Z1 = 1 + j4, Z0 = 4 + j10: RE/RL = (4 - 1) / 3 = 1, XE/XL = (10 - 4) / 12 = 0.5.
    const PhasorValue line{1, 4}, zero{4, 10};
    ExpectNear(K0FromRatios(1.0, 0.5, line), (zero - line) / (3.0 * line), 1e-12, "k0");
    // When both ratios are equal, k0 is that real number whatever the line angle.
    ExpectNear(K0FromRatios(0.6, 0.6, Polar(5, 80)), 0.6, 1e-12, "equal ratios");
    // The source impedance is the ratio times the line impedance: 2 × 3@80 = 6@80.
    ExpectNear(SourceFromSir(2.0, Polar(3, 80)), Polar(6, 80), 1e-12, "SIR");
}

// ---- Texts ----
TEST(FaultTexts, ImpedancesAndTypesAreReadAsTyped) {
    // Accepts polar m@degrees, rectangular with a trailing j, a bare ±j, exponents, and padding
    // with spaces. A j before the number, a comma decimal, a dangling @ and empty text are
    // refused.
    const struct {
        const char* text;
        std::optional<PhasorValue> value;
    } phasors[] = {
        {"2.5@75", Polar(2.5, 75)}, {" 0.65+2.41j ", PhasorValue{0.65, 2.41}}, {"0.65-2.41j", PhasorValue{0.65, -2.41}},
        {"2.41j", PhasorValue{0, 2.41}}, {"-j", PhasorValue{0, -1}}, {"3", PhasorValue{3, 0}}, {"1e-1+2E+1j", PhasorValue{0.1, 20}},
        {"1@-30", Polar(1, -30)}, {"", std::nullopt}, {"abc", std::nullopt}, {"2.5@", std::nullopt},
        {"1+j2", std::nullopt}, {"0,65+2j", std::nullopt},
    };
    for (const auto& row : phasors) {
        const auto value = ReadPhasorText(row.text);
        // Presence must match before values are compared, so a wrong refusal fails here rather
        // than dereferencing an empty value.
        ASSERT_EQ(value.has_value(), row.value.has_value()) << row.text;
        if (value) ExpectNear(*value, *row.value, 1e-12, row.text);
    }
    const struct {
        const char* text;
        std::optional<FaultType> type;
    } types[] = {{"A-N", FaultType::AN}, {"an", FaultType::AN}, {"b-c-n", FaultType::BCN}, {"BA", FaultType::AB},
                 {"A-B-C", FaultType::ABC}, {"3P", FaultType::ABC}, {"C-A", FaultType::CA}, {"AC", FaultType::CA},
                 {"A-X", std::nullopt}, {"", std::nullopt}, {"ABNN", std::nullopt}};
    for (const auto& row : types) EXPECT_EQ(ReadFaultType(row.text), row.type) << row.text;
    // Every name FaultTypeName produces must read back as the same type.
    for (FaultType type : AllFaultTypes()) EXPECT_EQ(ReadFaultType(FaultTypeName(type)), type);
}

// ---- The relay's channels ----
RelayConfiguration DistanceRelay() {
    RelayConfiguration configuration;
    configuration.RelayName = "KOV-D21 DISTANCE";
    const char* labels[] = {"IA", "IB", "IC", "IN", "VA", "VB", "VC", "VS"};
    // Channels 1 to 4 are currents scaled by 20, and 5 to 8 are voltages scaled by 30.
    for (int k = 0; k < 8; ++k) {
        auto& channel = configuration.Channels[static_cast<std::size_t>(k)];
        channel.Label = labels[k];
        channel.ScaleFactor = k < 4 ? 20.0 : 30.0;
        channel.Unit = k < 4 ? "A" : "V";
    }
    return configuration;
}

TEST(FaultChannels, FoundByLabelAndUnit) {
    const FaultChannels channels = FindFaultChannels(DistanceRelay());
    // Results are channel numbers counted from 1, so IA in slot 0 is reported as 1. A zero means
    // no channel was found.
    EXPECT_EQ(channels.Current, (std::array<int, 3>{1, 2, 3}));
    EXPECT_EQ(channels.Voltage, (std::array<int, 3>{5, 6, 7}));
    EXPECT_EQ(channels.Residual, 4);
    RelayConfiguration overcurrent;
    overcurrent.Channels[0] = {"IA1", 20.0, "A"};
    overcurrent.Channels[1] = {"Ib1", 20.0, "A"};
    overcurrent.Channels[2] = {"VA", 20.0, "A"};  // a label that does not fit its unit is not a voltage
    const FaultChannels some = FindFaultChannels(overcurrent);
    // IA1 and Ib1 are taken as phases A and B despite the suffix and lower case. Phase C is not
    // found.
    EXPECT_EQ(some.Current, (std::array<int, 3>{1, 2, 0}));
    EXPECT_EQ(some.Voltage, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(some.Residual, 0);
}

TEST(FaultChannels, ValuesBeyondAChannelsRangeNameTheChannelAndTheExcess) {
    const RelayConfiguration relay = DistanceRelay();
    FaultSetup setup;
    setup.Impedance = Polar(30, 80);
    // The current reaches the range check below as 5 A × 30 ohms = 150 V, against a 106.066 V
    // range, an excess of 43.934 V.
    setup.TestCurrent = 5.0;  // V_A = 150 V: 43.934 V above 30 x 5 / sqrt 2
    FaultResult result;
    ASSERT_EQ(CalculateFault(setup, result), "");
    const auto values = ChannelPhasors(result.Fault, FindFaultChannels(relay), relay);
    // Three currents, the residual and three voltages. VS is not a fault channel.
    ASSERT_EQ(values.size(), 7u);
    const auto problems = RangeProblems(values, relay);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "VA (channel 5): 150.000 V is 43.934 V above the channel's range of 106.066 V.");
    // At 2 ohms the voltage drops to 10 V, and no channel is out of range.
    setup.Impedance = Polar(2, 80);
    ASSERT_EQ(CalculateFault(setup, result), "");
    EXPECT_TRUE(RangeProblems(ChannelPhasors(result.Fault, FindFaultChannels(relay), relay), relay).empty());
}

TEST(FaultChannels, WritingKeepsTheOtherChannels) {
    const RelayConfiguration relay = DistanceRelay();
    RTA_State state(relay);
    // Gives channel 8 a value of its own before the fault is written. A return of 0 means it was
    // accepted.
    ASSERT_EQ(state.ParseChannel("8", "12.5", "0", "33", relay), 0);
    FaultSetup setup;
    setup.Type = FaultType::BC;
    setup.Impedance = Polar(2, 75);
    setup.Frequency = 50.0;
    FaultResult result;
    ASSERT_EQ(CalculateFault(setup, result), "");
    ASSERT_EQ(ApplyChannelPhasors(ChannelPhasors(result.Fault, FindFaultChannels(relay), relay), setup.Frequency, state,
                                  relay),
              0);
    // Channel 8 is not a fault channel, so writing the fault leaves its magnitude and phase as
    // they were.
    EXPECT_DOUBLE_EQ(state.Channel(8)->Magnitude, 12.5);
    EXPECT_DOUBLE_EQ(state.Channel(8)->Phase, 33.0);
    EXPECT_DOUBLE_EQ(state.InitialFrequency(), 50.0);
    // A B-C fault under the default 5 A test current leaves phase B at 5 A and healthy phase A
    // with no current.
    EXPECT_NEAR(state.Channel(2)->Magnitude, 5.0, 1e-4);
    EXPECT_NEAR(state.Channel(1)->Magnitude, 0.0, 1e-9);
    EXPECT_NEAR(state.Channel(4)->Magnitude, 0.0, 1e-4);  // no earth, no residual current
    // Healthy phase A keeps the 67 V nominal voltage.
    EXPECT_NEAR(state.Channel(5)->Magnitude, 67.0, 1e-4);
}

}  // namespace
