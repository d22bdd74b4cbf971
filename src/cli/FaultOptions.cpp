/*
 * Turns the fault options of a subcommand into a FaultSetup and prints the phasor table.
 * ReadFaultOptions reads the fault type, the impedance, the residual compensation and the source
 * model in that order, because the ratio and SIR forms scale a reference impedance chosen after
 * the impedance is read; fields whose option is absent keep what setup already held.
 */
#include "cli/FaultOptions.h"

#include <cmath>
#include <cstdio>

#include "model/Text.h"

namespace kov::cli {
namespace {

// An absent option leaves value untouched and counts as success; only text that is present and
// unreadable fails.
bool Phasor(const Arguments& parsed, std::string_view option, PhasorValue& value, std::string& problem) {
    const auto text = parsed.Value(option);
    if (!text) return true;
    const auto read = ReadPhasorText(*text);
    if (!read) {
        problem = std::string(option) + " needs an impedance or phasor as 2.5@75 or 0.65+2.41j, not " + *text;
        return false;
    }
    value = *read;
    return true;
}

bool Number(const Arguments& parsed, std::string_view option, double& value, std::string& problem) {
    const auto text = parsed.Value(option);
    if (!text) return true;
    const auto read = ReadFloat(*text);
    // A number that reads but is infinite or NaN is rejected as well.
    if (!read || !std::isfinite(*read)) {
        problem = std::string(option) + " needs a number, not " + *text;
        return false;
    }
    value = *read;
    return true;
}

}  // namespace

// With requireImpedance false, a missing type, impedance or source model is allowed, and a failed
// CheckFaultSetup is ignored.
bool ReadFaultOptions(const Arguments& parsed, FaultSetup& setup, bool requireImpedance, std::string& problem) {
    if (const auto type = parsed.Value("--type")) {
        const auto read = ReadFaultType(*type);
        if (!read) {
            problem = "--type must be A-N, B-N, C-N, A-B, B-C, C-A, A-B-N, B-C-N, C-A-N or A-B-C, not " + *type;
            return false;
        }
        setup.Type = *read;
    } else if (requireImpedance) {
        problem = "--type missing";
        return false;
    }

    // Stays 0 without --line, which the reference check further down rejects when the fault
    // impedance is also 0.
    PhasorValue line{};
    if (!Phasor(parsed, "--line", line, problem)) return false;
    const bool hasLine = parsed.Has("--line");
    if (parsed.Has("--z") && parsed.Has("--percent")) {
        problem = "give the fault impedance as --z or as --percent with --line, not both";
        return false;
    }
    if (parsed.Has("--percent")) {
        double percent = 0.0;
        // The percent is read before --line is checked, so a bad number is reported ahead of the
        // missing line.
        if (!Number(parsed, "--percent", percent, problem)) return false;
        if (!hasLine) {
            problem = "--percent needs --line, the impedance it is a per cent of";
            return false;
        }
        setup.Impedance = percent / 100.0 * line;
    } else if (parsed.Has("--z")) {
        if (!Phasor(parsed, "--z", setup.Impedance, problem)) return false;
    } else if (requireImpedance) {
        problem = "the fault impedance is missing: --z, or --percent with --line";
        return false;
    }
    // RE/RL and XE/XL scale the line's R and X: the line given, else the fault's own impedance.
    const PhasorValue reference = hasLine ? line : setup.Impedance;

    if (parsed.Has("--k0") && (parsed.Has("--re-rl") || parsed.Has("--xe-xl"))) {
        problem = "give the residual compensation as --k0 or as --re-rl with --xe-xl, not both";
        return false;
    }
    if (!Phasor(parsed, "--k0", setup.K0, problem)) return false;
    if (parsed.Has("--re-rl") != parsed.Has("--xe-xl")) {
        problem = "--re-rl and --xe-xl go together";
        return false;
    }
    if (parsed.Has("--re-rl")) {
        double reRl = 0.0, xeXl = 0.0;
        if (!Number(parsed, "--re-rl", reRl, problem) || !Number(parsed, "--xe-xl", xeXl, problem)) return false;
        // Zero here would give the ratio formula nothing to scale, so it is refused before
        // K0FromRatios runs.
        if (reference == PhasorValue{}) {
            problem = "--re-rl and --xe-xl need a line or fault impedance other than 0";
            return false;
        }
        setup.K0 = K0FromRatios(reRl, xeXl, reference);
    }

    // Counted from the parsed options, so two source options fail even when one of them would not
    // read.
    const int sources = parsed.CountOf({"--current", "--voltage", "--source", "--sir"});
    if (sources > 1 || (sources == 0 && requireImpedance)) {
        problem = "exactly one source model expected: --current, --voltage, --source or --sir";
        return false;
    }
    if (parsed.Has("--current")) {
        setup.Source = SourceModel::ConstantCurrent;
        if (!Number(parsed, "--current", setup.TestCurrent, problem)) return false;
    } else if (parsed.Has("--voltage")) {
        setup.Source = SourceModel::ConstantVoltage;
        if (!Number(parsed, "--voltage", setup.TestVoltage, problem)) return false;
    } else if (parsed.Has("--source")) {
        setup.Source = SourceModel::SourceImpedance;
        if (!Phasor(parsed, "--source", setup.SourceZ, problem)) return false;
    } else if (parsed.Has("--sir")) {
        double sir = 0.0;
        if (!Number(parsed, "--sir", sir, problem)) return false;
        if (sir < 0.0) {
            problem = "--sir must not be negative";
            return false;
        }
        setup.Source = SourceModel::SourceImpedance;
        // The SIR scales the same reference as the ratios: the line when given, else the fault
        // impedance.
        setup.SourceZ = SourceFromSir(sir, reference);
    }
    if (parsed.Has("--source-k0")) {
        // Source impedance is set both by --source and by --sir, so this accepts either and
        // rejects --current or --voltage.
        if (setup.Source != SourceModel::SourceImpedance) {
            problem = "--source-k0 goes with --source or --sir";
            return false;
        }
        PhasorValue sourceK0{};
        if (!Phasor(parsed, "--source-k0", sourceK0, problem)) return false;
        setup.SourceK0 = sourceK0;
    }
    if (!Number(parsed, "--vn", setup.NominalVoltage, problem)) return false;
    if (!Phasor(parsed, "--load", setup.Load, problem)) return false;
    if (!Number(parsed, "--frequency", setup.Frequency, problem)) return false;
    // Runs after every option is read, so checks that span several fields see their final values.
    if (std::string check = CheckFaultSetup(setup); !check.empty() && requireImpedance) {
        problem = check;
        return false;
    }
    return true;
}

std::string PhasorTable(const std::vector<ChannelPhasor>& prefault, const std::vector<ChannelPhasor>& fault) {
    std::string text;
    char line[200];
    // Rows stop at the shorter list; each row pairs the same index of the two lists, named by the
    // fault entry's label and channel.
    for (std::size_t k = 0; k < fault.size() && k < prefault.size(); ++k) {
        const std::string name = Trim(fault[k].Label) + " (channel " + std::to_string(fault[k].Channel) + ")";
        // snprintf cuts a row longer than the 200-character buffer instead of overrunning it.
        std::snprintf(line, sizeof line, "%-16s prefault %10.3f %-2s at %8.2f deg   fault %10.3f %-2s at %8.2f deg\n",
                      name.c_str(), prefault[k].Magnitude, prefault[k].Unit.c_str(), prefault[k].Phase,
                      fault[k].Magnitude, fault[k].Unit.c_str(), fault[k].Phase);
        text += line;
    }
    return text;
}

}  // namespace kov::cli
