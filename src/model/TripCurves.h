#pragma once
// Operate times of overcurrent relays from their characteristic: definite time, and the inverse-time
// curves of IEC 60255-151 (standard, very, extremely and long-time inverse) and IEEE C37.112
// (moderately, very and extremely inverse). Used to fill an expected operate time.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kov {

enum class CurveKind {
    DefiniteTime,
    IecStandardInverse,
    IecVeryInverse,
    IecExtremelyInverse,
    IecLongTimeInverse,
    IeeeModeratelyInverse,
    IeeeVeryInverse,
    IeeeExtremelyInverse,
};

// The constants of t = TMS * (A / (M^p - 1) + B), M = I / Is.
struct CurveConstants {
    double A = 0.0;
    double p = 0.0;
    double B = 0.0;
};

struct CurveSetting {
    CurveKind Kind = CurveKind::IecStandardInverse;
    double PickupCurrent = 1.0;   // Is, in the channel's unit
    double TimeMultiplier = 1.0;  // TMS (IEC) or time dial TD (IEEE); unused for definite time
    double DefiniteSeconds = 0.0; // the operate time of a definite-time element
    // Inverse curves become definite above this multiple of the pick-up (the relay's GD); 0: never.
    double DefiniteAboveMultiple = 20.0;
    double MinimumSeconds = 0.0;  // the relay's definite-time floor; 0: none
};

// Every curve with the name shown to the user, in menu order.
struct CurveName {
    CurveKind Kind;
    const char* Name;
};
const std::vector<CurveName>& CurveNames();
std::string CurveDisplayName(CurveKind kind);

CurveConstants ConstantsOf(CurveKind kind);  // zeros for definite time

// The operate time in seconds for the current, or nullopt when the element does not operate (the
// current is not above the pick-up) or the setting is not sound (see CurveSettingProblem).
std::optional<double> OperateTimeSeconds(const CurveSetting& setting, double current);
// Empty when the setting is sound; else what is wrong, in a sentence.
std::string CurveSettingProblem(const CurveSetting& setting);

}  // namespace kov
