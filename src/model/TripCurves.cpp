/*
 * Computes an overcurrent element's operate time from its setting and a current with t = TMS × (A
 * / (M^p − 1) + B). ConstantsOf supplies A, p and B per curve kind, CurveSettingProblem vets the
 * setting, and OperateTimeSeconds refuses any setting it finds faulty before computing. CurveNames
 * holds menu order and display names in one static list.
 */
#include "model/TripCurves.h"

#include <algorithm>
#include <cmath>

namespace kov {

const std::vector<CurveName>& CurveNames() {
    static const std::vector<CurveName> names = {
        {CurveKind::DefiniteTime, "Definite time"},
        {CurveKind::IecStandardInverse, "IEC standard inverse"},
        {CurveKind::IecVeryInverse, "IEC very inverse"},
        {CurveKind::IecExtremelyInverse, "IEC extremely inverse"},
        {CurveKind::IecLongTimeInverse, "IEC long-time inverse"},
        {CurveKind::IeeeModeratelyInverse, "IEEE moderately inverse"},
        {CurveKind::IeeeVeryInverse, "IEEE very inverse"},
        {CurveKind::IeeeExtremelyInverse, "IEEE extremely inverse"},
    };
    return names;
}

std::string CurveDisplayName(CurveKind kind) {
    for (const CurveName& n : CurveNames())
        if (n.Kind == kind) return n.Name;
    // A kind absent from the list gives an empty name.
    return {};
}

CurveConstants ConstantsOf(CurveKind kind) {
    switch (kind) {
        case CurveKind::DefiniteTime:
            return {};
        case CurveKind::IecStandardInverse:
            return {0.14, 0.02, 0.0};
        case CurveKind::IecVeryInverse:
            return {13.5, 1.0, 0.0};
        case CurveKind::IecExtremelyInverse:
            return {80.0, 2.0, 0.0};
        case CurveKind::IecLongTimeInverse:
            return {120.0, 1.0, 0.0};
        case CurveKind::IeeeModeratelyInverse:
            return {0.0515, 0.02, 0.114};
        case CurveKind::IeeeVeryInverse:
            return {19.61, 2.0, 0.491};
        case CurveKind::IeeeExtremelyInverse:
            return {28.2, 2.0, 0.1217};
    }
    // Reached only for a value outside the enumerators; it gives zeros like definite time.
    return {};
}

std::string CurveSettingProblem(const CurveSetting& s) {
    if (!std::isfinite(s.PickupCurrent) || s.PickupCurrent <= 0.0) return "The pick-up current must be above zero.";
    if (s.Kind == CurveKind::DefiniteTime) {
        if (!std::isfinite(s.DefiniteSeconds) || s.DefiniteSeconds < 0.0)
            return "The definite time must be zero or more.";
    } else {
        if (!std::isfinite(s.TimeMultiplier) || s.TimeMultiplier <= 0.0) return "The time multiplier must be above zero.";
        // A limit in (0, 1] is refused: clamping the multiple to it would give M ≤ 1 and a
        // denominator of zero or less.
        if (!std::isfinite(s.DefiniteAboveMultiple) || (s.DefiniteAboveMultiple != 0.0 && s.DefiniteAboveMultiple <= 1.0))
            return "The multiple above which the curve becomes definite must be above 1 (or 0 for none).";
    }
    if (!std::isfinite(s.MinimumSeconds) || s.MinimumSeconds < 0.0) return "The minimum operate time must be zero or more.";
    return {};
}

std::optional<double> OperateTimeSeconds(const CurveSetting& s, double current) {
    if (!CurveSettingProblem(s).empty() || !std::isfinite(current)) return std::nullopt;
    double multiple = std::fabs(current) / s.PickupCurrent;
    // The sign is dropped, so a negative current acts like its magnitude; a current exactly at
    // pick-up does not operate.
    if (multiple <= 1.0) return std::nullopt;
    double seconds = 0.0;
    if (s.Kind == CurveKind::DefiniteTime) {
        seconds = s.DefiniteSeconds;
    } else {
        // Example: limit 20, current 50 × Is → M = 20, so the time stops falling above that.
        if (s.DefiniteAboveMultiple > 0.0) multiple = std::min(multiple, s.DefiniteAboveMultiple);
        const CurveConstants c = ConstantsOf(s.Kind);
        // expm1 keeps M^p - 1 exact for multiples just above 1, where the curves are steepest.
        const double denominator = std::expm1(c.p * std::log(multiple));
        if (!(denominator > 0.0)) return std::nullopt;
        // Example: IEC standard inverse, TMS 1, M = 10: 10^0.02 − 1 ≈ 0.0471 and 0.14 / 0.0471 ≈
        // 2.97 s. IEEE very inverse, TD 1, M = 2: 19.61 / 3 + 0.491 ≈ 7.03 s.
        seconds = s.TimeMultiplier * (c.A / denominator + c.B);
    }
    // The floor applies to definite-time and inverse curves alike.
    seconds = std::max(seconds, s.MinimumSeconds);
    if (!std::isfinite(seconds)) return std::nullopt;
    return seconds;
}

}  // namespace kov
