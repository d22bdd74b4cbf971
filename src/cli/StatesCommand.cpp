// kov8130-cli states TEST.rta -o OUT.rta (--append | --delete N | --insert N | --move N:M | --copy N:M)
// [--uut DB.uut]: one edit of the state list with the arguments the state editor passes, saved in the
// current layout.

#include <optional>

#include "cli/Arguments.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "model/Text.h"

namespace kov::cli {
namespace {

constexpr std::string_view kSynopsis =
    "kov8130-cli states TEST.rta -o OUT.rta (--append | --delete N | --insert N | --move N:M | --copy N:M) "
    "[--uut DB.uut]";

struct Edit {
    int operation = 0, from = 0, to = 0;
};

std::optional<int> Number(std::string_view text) {
    const auto value = ReadInteger(text);
    if (!value || Trim(text).find_first_not_of("+-0123456789") != std::string::npos) return std::nullopt;
    return *value;
}

std::optional<std::pair<int, int>> NumberPair(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto first = Number(text.substr(0, colon));
    const auto second = Number(text.substr(colon + 1));
    if (!first || !second) return std::nullopt;
    return std::make_pair(*first, *second);
}

// The editor's commands are refused at 255 states with their own information texts.
constexpr std::string_view kTooManyStates = "Total state number can not exceed 255.";

}  // namespace

int StatesCommand(const std::vector<std::string>& arguments) {
    Arguments parsed;
    std::string problem;
    if (!parsed.Parse(arguments, {"-o", "--uut", "--delete", "--insert", "--move", "--copy"}, {"--append"}, problem))
        return Usage(kSynopsis, problem);
    if (parsed.Positional().size() != 1) return Usage(kSynopsis, "one test file expected");
    if (!parsed.Has("-o")) return Usage(kSynopsis, "-o OUT.rta missing");
    if (parsed.CountOf({"--append", "--delete", "--insert", "--move", "--copy"}) != 1)
        return Usage(kSynopsis, "exactly one state-list edit expected");

    // Read the edit before touching any file, so a mistyped number is a usage error.
    Edit edit;
    std::optional<int> single;
    std::optional<std::pair<int, int>> pair;
    if (parsed.Has("--delete") && !(single = Number(*parsed.Value("--delete"))))
        return Usage(kSynopsis, "--delete needs a state number");
    if (parsed.Has("--insert") && !(single = Number(*parsed.Value("--insert"))))
        return Usage(kSynopsis, "--insert needs a state number");
    if (parsed.Has("--move") && !(pair = NumberPair(*parsed.Value("--move"))))
        return Usage(kSynopsis, "--move needs N:M");
    if (parsed.Has("--copy") && !(pair = NumberPair(*parsed.Value("--copy"))))
        return Usage(kSynopsis, "--copy needs N:M");

    if (!LoadRelayDatabase(parsed.Value("--uut"))) return kExitFailure;
    RTA_Test test;
    const std::string& path = parsed.Positional()[0];
    if (!LoadTest(path, test)) return kExitFailure;
    const int count = test.StateCount();

    if (parsed.Has("--append")) {
        if (count >= kMaxStates) return Report(std::string(kTooManyStates) + "\nAppend operation failed. ");
        edit = {StateListAppend, 1, count + 1};
    } else if (parsed.Has("--delete")) {
        edit = {StateListDelete, *single, 0};
    } else if (parsed.Has("--insert")) {
        edit = {StateListInsert, 1, *single};
    } else if (parsed.Has("--move")) {
        edit = {StateListMove, pair->first, pair->second};
    } else {
        if (count >= kMaxStates) return Report(std::string(kTooManyStates) + "\nThis state can not be copied.");
        edit = {StateListCopy, pair->first, pair->second};
    }
    // The editor offers Delete and Move only while the test has more than one state.
    if ((edit.operation == StateListDelete || edit.operation == StateListMove) && count <= 1)
        return ReportStatus(msg::Err56);

    if (const Status status = test.EditStateList(edit.operation, edit.from, edit.to)) return ReportStatus(status);
    return SaveTest(test, *parsed.Value("-o"), false) ? kExitSuccess : kExitFailure;
}

}  // namespace kov::cli
