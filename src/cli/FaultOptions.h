#pragma once
// The fault options shared by `fault` and `shots`: the loop impedance, residual compensation, source
// model, nominal voltage and prefault load, read into a FaultSetup.

#include <string>
#include <string_view>
#include <vector>

#include "cli/Arguments.h"
#include "model/FaultCalculator.h"

namespace kov::cli {

inline constexpr std::string_view kFaultOptionsSynopsis =
    "--type A-N (--z 2.5@75 | --z 0.65+2.41j | --percent 80 --line 3@80) [--k0 0.8@-5 | --re-rl R --xe-xl X] "
    "(--current 5 | --voltage 30 | --source 1@85 | --sir 2) [--source-k0 K] [--vn 67] [--load 1@-30] [--frequency 60]";

// Fills setup from the options; false with the problem in words (a usage error). requireImpedance:
// --type, --z/--percent and a source model must be given (the shots command takes the type and
// point from its list and keeps a constant test current when no source model is named).
bool ReadFaultOptions(const Arguments& parsed, FaultSetup& setup, bool requireImpedance, std::string& problem);

// "VA (channel 5)   prefault 67.000 V at 0.00 deg   fault 20.012 V at 0.00 deg" lines, one per channel.
std::string PhasorTable(const std::vector<ChannelPhasor>& prefault, const std::vector<ChannelPhasor>& fault);

}  // namespace kov::cli
