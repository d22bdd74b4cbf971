// kov8130-cli shots -o OUT.rta --relay NAME (--mho REACH | --quad R,X | --curve KIND --pickup IS) --shots LIST
// [...]: builds a shot test of a relay characteristic: for each shot a prefault, a fault and a post-fault
// state, the fault state's expected operation in the expectations beside the test (OUT.rtv) and the
// characteristic with the shots in OUT.rtc. A list of more shots than one test holds is written as
// OUT-1.rta, OUT-2.rta, ...

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/Arguments.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/FaultOptions.h"
#include "model/ShotTest.h"
#include "model/Text.h"
#include "model/TextFile.h"
#include "model/ValueRules.h"
#include "uut/RTA_UUT.h"

namespace kov::cli {
namespace {

// Every argument error is shown with this synopsis through Usage.
constexpr std::string_view kSynopsis =
    "kov8130-cli shots -o OUT.rta --relay NAME (--mho REACH [--offset OHM] | --quad R,X | --curve KIND --pickup IS "
    "[--tms T] [--definite S]) [--angle 75] --shots \"A-N 80%;A-N 120%\"|FILE [--time S] [--tolerance PERCENT] "
    "[--tolerance-time S] [--input N] [--k0 K | --re-rl R --xe-xl X] [--current I | --voltage V | --source Z | --sir S] "
    "[--vn V] [--load I@deg] [--frequency HZ] [--prefault S] [--postfault S] [--fault-time S] [--uut DB.uut]";

// An absent option leaves value at whatever the caller set and still succeeds. A given option must
// parse as a finite number, so "inf" or "nan" is refused even if ReadFloat reads it. For example,
// with no --tms, element.Curve.TimeMultiplier keeps its default.
bool ReadNumber(const Arguments& parsed, std::string_view option, double& value, std::string& problem) {
    const auto text = parsed.Value(option);
    if (!text) return true;
    const auto number = ReadFloat(*text);
    if (!number || !std::isfinite(*number)) {
        problem = std::string(option) + " needs a number, not " + *text;
        return false;
    }
    value = *number;
    return true;
}

// The shot texts: the lines of a file (blank lines and # comments skipped), or the option's text cut at ';'.
std::vector<std::string> ShotTexts(const std::string& value) {
    std::vector<std::string> texts;
    std::error_code error;
    // A value that names an existing regular file is read as a file, so a shot list that matches a
    // file name is taken as that file. Otherwise the text itself is split at ';', and empty pieces
    // from ";;" or a trailing ';' are dropped.
    if (std::filesystem::is_regular_file(value, error)) {
        std::ifstream in(value, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        // Lines are trimmed before the '#' test, so an indented comment line is skipped too.
        for (const std::string& line : SplitLines(content.str())) {
            const std::string trimmed = Trim(line);
            if (!trimmed.empty() && trimmed[0] != '#') texts.push_back(trimmed);
        }
        return texts;
    }
    std::vector<std::string> fields;
    SplitFields(value, ';', fields);
    for (const std::string& field : fields)
        if (!field.empty()) texts.push_back(field);
    return texts;
}

// A single part keeps the given name. Otherwise a 1-based number goes before the extension:
// "OUT.rta" as part 0 of 3 becomes "OUT-1.rta", and "OUT" with no extension becomes "OUT-1".
std::string PartName(const std::string& output, std::size_t part, std::size_t parts) {
    if (parts == 1) return output;
    std::filesystem::path path(output);
    const std::string extension = path.extension().string();
    path.replace_extension();
    return path.string() + "-" + std::to_string(part + 1) + extension;
}

}  // namespace

// Every option and shot is checked before the relay database is loaded. No file is written until
// all of them have passed.
int ShotsCommand(const std::vector<std::string>& arguments) {
    Arguments parsed;
    std::string problem;
    if (!parsed.Parse(arguments,
                      {"-o", "--uut", "--relay", "--mho", "--offset", "--quad", "--curve", "--pickup", "--tms", "--definite",
                       "--angle", "--shots", "--time", "--tolerance", "--tolerance-time", "--input", "--k0", "--re-rl",
                       "--xe-xl", "--current", "--voltage", "--source", "--sir", "--source-k0", "--vn", "--load", "--frequency",
                       "--prefault", "--postfault", "--fault-time", "--line"},
                      {}, problem))
        return Usage(kSynopsis, problem);
    if (!parsed.Positional().empty()) return Usage(kSynopsis, "unexpected argument " + parsed.Positional()[0]);
    if (!parsed.Has("-o")) return Usage(kSynopsis, "-o OUT.rta missing");
    if (!parsed.Has("--relay")) return Usage(kSynopsis, "--relay NAME missing");
    if (!parsed.Has("--shots")) return Usage(kSynopsis, "--shots missing");
    // Exactly one of the three characteristic options must be present: none, or both --mho and
    // --quad, is refused.
    if (parsed.CountOf({"--mho", "--quad", "--curve"}) != 1)
        return Usage(kSynopsis, "exactly one characteristic expected: --mho, --quad or --curve");

    ShotPlan plan;
    Characteristic& element = plan.Element;
    if (parsed.Has("--mho")) {
        element.Kind = CharacteristicKind::Mho;
        // --offset is read only in this branch, so with --quad or --curve it is accepted by the
        // parser but not used.
        if (!ReadNumber(parsed, "--mho", element.Reach, problem) || !ReadNumber(parsed, "--offset", element.Offset, problem))
            return Usage(kSynopsis, problem);
    } else if (parsed.Has("--quad")) {
        element.Kind = CharacteristicKind::Quadrilateral;
        std::vector<std::string> reaches;
        // The value must split into exactly two numbers. "5,10" gives R 5 and X 10, while "5" or
        // "5,10,2" is refused.
        SplitFields(*parsed.Value("--quad"), ',', reaches);
        const auto r = reaches.size() == 2 ? ReadFloat(reaches[0]) : std::nullopt;
        const auto x = reaches.size() == 2 ? ReadFloat(reaches[1]) : std::nullopt;
        if (!r || !x) return Usage(kSynopsis, "--quad needs the R and X reach as R,X");
        element.ResistiveReach = *r;
        element.ReactiveReach = *x;
    } else {
        element.Kind = CharacteristicKind::Curve;
        const auto kind = ReadCurveKey(*parsed.Value("--curve"));
        if (!kind)
            return Usage(kSynopsis, "--curve must be definite, iec-si, iec-vi, iec-ei, iec-lti, ieee-mi, ieee-vi or ieee-ei");
        element.Curve.Kind = *kind;
        // The pickup is required for a curve, while --tms and --definite keep their defaults when
        // absent.
        if (!parsed.Has("--pickup")) return Usage(kSynopsis, "--curve needs --pickup");
        if (!ReadNumber(parsed, "--pickup", element.Curve.PickupCurrent, problem) ||
            !ReadNumber(parsed, "--tms", element.Curve.TimeMultiplier, problem) ||
            !ReadNumber(parsed, "--definite", element.Curve.DefiniteSeconds, problem))
            return Usage(kSynopsis, problem);
    }
    // The input is read as a double with a default of 1 so that ReadNumber can be reused. The next
    // check then requires a whole number in range, so "2.5" fails because trunc gives 2.
    double input = 1.0;
    if (!ReadNumber(parsed, "--angle", element.Angle, problem) || !ReadNumber(parsed, "--time", element.OperateSeconds, problem) ||
        !ReadNumber(parsed, "--tolerance", element.TolerancePercent, problem) ||
        !ReadNumber(parsed, "--tolerance-time", element.ToleranceSeconds, problem) ||
        !ReadNumber(parsed, "--input", input, problem) || !ReadNumber(parsed, "--prefault", plan.PrefaultSeconds, problem) ||
        !ReadNumber(parsed, "--postfault", plan.PostfaultSeconds, problem) ||
        !ReadNumber(parsed, "--fault-time", plan.FaultSeconds, problem))
        return Usage(kSynopsis, problem);
    if (!(input >= 1 && input <= kInputCount) || input != std::trunc(input)) return Usage(kSynopsis, "--input must be 1 to 6");
    element.Input = static_cast<int>(input);
    // An empty string from CharacteristicProblem means the characteristic's values are acceptable.
    // Anything else is the message shown.
    if (std::string check = CharacteristicProblem(element); !check.empty()) return Usage(kSynopsis, check);
    if (!ReadFaultOptions(parsed, plan.Fault, false, problem)) return Usage(kSynopsis, problem);
    // Only distance characteristics need one of the source model options. A curve element passes
    // without any of them.
    if (element.IsDistance() && parsed.CountOf({"--current", "--voltage", "--source", "--sir"}) == 0)
        return Usage(kSynopsis, "a distance shot test needs a source model: --current, --voltage, --source or --sir");
    if (std::string check = CheckFaultSetup(plan.Fault); !check.empty()) return Usage(kSynopsis, check);

    // Each text is parsed against the characteristic just built. The first shot that fails stops
    // the command with its own problem text.
    for (const std::string& text : ShotTexts(*parsed.Value("--shots"))) {
        const auto shot = ReadShot(text, element, problem);
        if (!shot) return Usage(kSynopsis, problem);
        plan.Shots.push_back(*shot);
    }
    if (plan.Shots.empty()) return Usage(kSynopsis, "the shot list is empty");

    if (!LoadRelayDatabase(parsed.Value("--uut"))) return kExitFailure;
    const std::string relay = *parsed.Value("--relay");
    // Err01 is reported with the relay name when no relay database is loaded or the relay is not
    // in it.
    if (!CurrentUut || !CurrentUut->HasRelay(relay)) return ReportStatus(msg::Err01, relay);

    const std::string output = *parsed.Value("-o");
    // Ceiling division: if the limit were 10, then 25 shots would give (25 + 9) / 10 = 3 parts of
    // 10, 10 and 5.
    const std::size_t parts = (plan.Shots.size() + kMaxShotsPerTest - 1) / kMaxShotsPerTest;
    for (std::size_t part = 0; part < parts; ++part) {
        // Each part copies the whole plan, including characteristic, fault and timings, and then
        // keeps only its slice of shots. min caps the last slice at the list's end.
        ShotPlan piece = plan;
        const auto begin = plan.Shots.begin() + static_cast<std::ptrdiff_t>(part * kMaxShotsPerTest);
        const auto end = plan.Shots.begin() +
                         static_cast<std::ptrdiff_t>(std::min(plan.Shots.size(), (part + 1) * kMaxShotsPerTest));
        piece.Shots.assign(begin, end);
        RTA_Test test(relay);
        // A failure in a later part leaves the files of earlier parts already written.
        if (std::string failure = BuildShotTest(piece, test); !failure.empty()) return Report(failure);
        const std::string path = PartName(output, part, parts);
        // A failed save ends the command with kExitFailure and no message of its own here.
        if (!SaveTest(test, path, false)) return kExitFailure;
        // The side file is named from the part's own path, so every part gets its own
        // characteristic file with only its shots.
        const std::string sideFile = ShotFileName(path);
        if (!WriteFileReplacing(sideFile, ShotFileText(piece))) return ReportStatus(msg::Err28, sideFile);
        std::cout << path << ":\n";
        for (std::size_t k = 0; k < piece.Shots.size(); ++k) {
            const Shot& shot = piece.Shots[k];
            // Distance shots are shown by their impedance, and curve shots by their multiple of
            // the pickup with three decimals.
            const std::string point = element.IsDistance() ? PhasorText(shot.Impedance) + " ohm"
                                                           : FixedText(shot.Multiple, 3) + " x pick-up";
            // Shot numbers continue across parts: part * kMaxShotsPerTest + k + 1. The first shot
            // of the second part is therefore numbered one past the limit.
            std::cout << "  Shot " << (part * kMaxShotsPerTest + k + 1) << " " << FaultTypeName(shot.Type) << " " << point
                      << ": state " << shot.FaultState << ", "
                      << ExpectedOperation(element, shot).Text() << '\n';
        }
    }
    return kExitSuccess;
}

}  // namespace kov::cli
