#pragma once
// Shot tests of a relay characteristic: a list of shots (impedance points per fault type for a
// distance zone, or multiples of the pick-up current for an overcurrent element) becomes a test of
// three states per shot (prefault, fault, post-fault) with the expected operation of the fault state
// in the expectations beside the test. The characteristic and the shots are kept in a side file of
// their own ("TEST.rtc" beside "TEST.rta"), so the views can draw them and the test file stays as
// every other tool reads it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Expectation.h"
#include "model/FaultCalculator.h"
#include "model/TripCurves.h"

namespace kov {

class RTA_Test;

enum class CharacteristicKind { Mho, Quadrilateral, Curve };

// The relay element a shot test assesses.
struct Characteristic {
    CharacteristicKind Kind = CharacteristicKind::Mho;
    // Mho: forward reach along Angle, reverse reach Offset behind the origin (secondary ohms).
    double Reach = 1.0;
    double Offset = 0.0;
    double Angle = 75.0;  // mho: the diameter's angle; quadrilateral: the line angle of the resistive sides
    // Quadrilateral: X reach, and R reach measured parallel to the line angle, between the
    // directional lines at -15 and 115 degrees.
    double ResistiveReach = 1.0;
    double ReactiveReach = 1.0;
    // Distance zones: the zone's operate time; curves take theirs from the curve.
    double OperateSeconds = 0.0;
    CurveSetting Curve;  // Curve: an inverse-time curve or definite time, with its pick-up
    // The deviation allowed on an operate time (the looser of the two).
    double TolerancePercent = 5.0;
    double ToleranceSeconds = 0.01;
    int Input = 1;  // the sense input the element's trip contact drives

    bool IsDistance() const { return Kind != CharacteristicKind::Curve; }
};

inline constexpr double kQuadDirectionLow = -15.0;   // degrees
inline constexpr double kQuadDirectionHigh = 115.0;  // degrees

// True when the impedance lies inside a distance characteristic (on the boundary counts as inside).
bool InsideCharacteristic(const Characteristic& characteristic, PhasorValue z);
// Empty when the characteristic is sound; else what is wrong, in a sentence.
std::string CharacteristicProblem(const Characteristic& characteristic);

// Curves by a short name for files and the command line: definite, iec-si, iec-vi, iec-ei, iec-lti,
// ieee-mi, ieee-vi, ieee-ei.
std::optional<CurveKind> ReadCurveKey(std::string_view text);
std::string CurveKey(CurveKind kind);

struct Shot {
    FaultType Type = FaultType::AN;
    PhasorValue Impedance{};  // distance shots
    double Multiple = 0.0;    // curve shots: the fault current as a multiple of the pick-up
    int FaultState = 0;       // the state of the test that applies the fault (set when the test is built)
};

// "A-N 2.4@75", "B-C 1.5+2j", "A-N 80%" (per cent of the reach along the characteristic's angle; of the
// X reach for a quadrilateral), "2.5" or "A-N 2.5x" for a curve (multiple of the pick-up, A-B-C when
// no type is given). nullopt with the problem in words.
std::optional<Shot> ReadShot(std::string_view text, const Characteristic& characteristic, std::string& problem);

// What a shot must do: operate within the zone's or curve's time and tolerance, or not operate.
InputExpectation ExpectedOperation(const Characteristic& characteristic, const Shot& shot);

struct ShotPlan {
    Characteristic Element;
    FaultSetup Fault;  // source model, k0, nominal voltage, load, frequency; type and impedance per shot
    std::vector<Shot> Shots;
    double PrefaultSeconds = 0.5;
    double PostfaultSeconds = 0.5;
    // How long a fault state lasts when the relay must not operate (and at least when it must).
    double FaultSeconds = 1.0;
};

inline constexpr int kStatesPerShot = 3;
inline constexpr int kMaxShotsPerTest = kMaxStates / kStatesPerShot;  // 85

// Replaces the test's states by the shots' states (the test keeps its relay configuration): for each
// shot a prefault state (nominal voltages, the load), the fault state (the calculator's phasors; ends
// when the trip input closes) and a post-fault state (nominal voltages, no current), the last leading
// to the next shot's prefault. The fault states' expectations are set; Shot::FaultState filled in.
// Empty on success, else the problem (a shot the calculator or the KTU's ranges refuse, more shots
// than one test holds) and the test is left as it was.
std::string BuildShotTest(ShotPlan& plan, RTA_Test& test);

// ---- The side file ----
std::string ShotFileName(std::string_view testFileName);  // "oc.rta" -> "oc.rtc"
std::string ShotFileText(const ShotPlan& plan);           // CR LF line ends
// Reads a side file's text; false with the problems (line number and reason) when a line cannot be
// read. Shots keep their fault states.
bool ReadShotFileText(std::string_view text, ShotPlan& plan, std::vector<std::string>& problems);

}  // namespace kov
