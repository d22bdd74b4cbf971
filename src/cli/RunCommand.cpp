// kov8130-cli run TEST.rta --port DEV|--virtual [--baud N] [--protocol xmodem|ascii] [-o OUT.rtr]
// [--times N] [--no-download] [--uut DB.uut]: "Download Test and Run it" from the command line,
// through the same run series as the main window. Compiles the test into the user's data folder's
// data/temp.rtp, downloads it, runs it (N times), parses each run's result lines into the test and
// saves the results (default: the test's name with ".rtr"), then prints what each state did.
// --virtual starts a virtual KTU (ktu-sim beside this program) instead of opening a port; --relay gives
// it a relay model file. Ctrl-C,
// SIGTERM and SIGHUP stop the run with the KTU's abort sequence; the exit status is then 128 + the
// signal's number.
// Every run the KTU makes, also a stopped or failed one, is kept in the test records.

#include "cli/Arguments.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/LinkSession.h"
#ifdef KOV_CLI_RECORDS
#include "cli/RecordsOptions.h"
#endif
#include "model/Text.h"
#include "settings/Folders.h"
#include "settings/QtText.h"

#include <QFile>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace kov::cli {

namespace {

// The states the last run visited, in the order it visited them, from the results' links.
void PrintSummary(const RTA_Test& test, std::ostream& out) {
    const std::vector<int> order = test.VisitOrder();

    char text[160];
    for (int n : order) {
        const RTA_State& state = *test.State(n);
        const RTA_Result& result = *state.Result();
        std::snprintf(text, sizeof text, "State %d %s: %.3f %s, %.3f Hz, from %d to %d", n, state.Name().c_str(),
                      result.Time, state.MaxTime().Unit.c_str(), result.FinalFrequency, int(result.PreviousState),
                      int(result.NextState));
        out << text << '\n';
        for (int i = 1; i <= kInputCount; ++i) {
            const ResultInput* input = result.Input(i);
            if (!input) continue;
            out << "  Input " << i << " " << test.InputLabel(i) << ": " << Trim(input->TimeText);
            if (input->Time > 0.0) out << ' ' << input->Unit;
            out << (input->FinalOpen ? ", open" : ", closed") << " at the end\n";
        }
    }
}

// Whether the results file can be written: a file made and removed in its folder (the results are
// saved through a new file there), and the name itself no folder. The reason otherwise.
bool CanWriteResults(const std::string& output, std::string& reason) {
    const std::filesystem::path path(output);
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        reason = "it is a folder";
        return false;
    }
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string probe = (folder / ".kov8130-write-check-XXXXXX").string();
    const int descriptor = mkstemp(probe.data());
    if (descriptor < 0) {
        reason = std::strerror(errno);
        return false;
    }
    close(descriptor);
    unlink(probe.c_str());
    return true;
}

std::string ReplaceExtension(const std::string& path, const char* extension) {
    return std::filesystem::path(path).replace_extension(extension).string();
}

}  // namespace

int RunCommand(const std::vector<std::string>& arguments) {
    static constexpr std::string_view kSynopsis =
        "kov8130-cli run TEST.rta --port DEV|--virtual [--baud N] [--protocol xmodem|ascii] [-o OUT.rtr] "
        "[--times N] [--no-download] [--uut DB.uut] [--timeout-ticks N] [--relay MODEL.txt]";
    Arguments parsed;
    std::string problem;
    if (!parsed.Parse(arguments, {"--port", "--baud", "--protocol", "--timeout-ticks", "-o", "--times", "--uut", "--relay"},
                      {"--no-download", "--virtual"}, problem))
        return Usage(kSynopsis, problem);
    // The virtual KTU's relay model (ktu-sim --relay), checked before anything starts.
    std::string relayModel;
    if (const auto relay = parsed.Value("--relay")) {
        if (!parsed.Has("--virtual")) return Usage(kSynopsis, "--relay is the virtual KTU's relay model: it needs --virtual");
        std::error_code error;
        if (!std::filesystem::is_regular_file(*relay, error)) return Report(*relay + ": no such relay model file");
        relayModel = std::filesystem::absolute(*relay, error).string();
    }
    if (parsed.Positional().size() != 1) return Usage(kSynopsis, "one test file expected");
    CommSettings settings;
    if (!ReadLinkOptions(parsed, settings, problem)) return Usage(kSynopsis, problem);
    int times = 1;
    if (const auto value = parsed.Value("--times")) {
        const auto number = ReadInteger(*value);
        if (!number || *number < 1 || *number > 1000000) return Usage(kSynopsis, "--times must be 1 to 1000000");
        times = *number;
    }

    if (!LoadRelayDatabase(parsed.Value("--uut"))) return kExitFailure;
    RTA_Test test;
    const std::string testPath = parsed.Positional()[0];
    if (!LoadTest(testPath, test)) return kExitFailure;
    const std::string output = parsed.Value("-o").value_or(ReplaceExtension(testPath, ".rtr"));
    const std::string caption = std::filesystem::path(testPath).filename().string();
    // Known before the KTU starts, not after the run: where the results cannot be saved.
    if (std::string reason; !CanWriteResults(output, reason))
        return Report(LoadMessage(msg::Err28) + ": cannot write the results file " + output + " (" + reason +
                      "); name another with -o");

    const bool download = !parsed.Has("--no-download");
    if (download) {
        int stateNumber = 0, entry = 0;
        if (!test.CheckNextStates(stateNumber, entry))
            return Report(LoadMessage(msg::Err23NextStateMissing) + " (state " + std::to_string(stateNumber) + ", entry " +
                          std::to_string(entry) + ")");
    }
    LinkSession session(settings, parsed.Has("--virtual"), relayModel);
    RunSeriesOptions options;
    options.Times = times;
    options.DownloadFirst = download;
    options.DownloadEveryRun = false;
    options.ScriptPath = PathFromQt(TestScriptPath());
    options.Caption = caption;
    int failure = -1;
    bool anyRunFailed = false;
#ifdef KOV_CLI_RECORDS
    RunRecords records;
#endif
    session.Run(test, options, [&](const RunOutcome& outcome) {
        if (failure >= 0) {
        } else if (!outcome.Text.empty()) {
            failure = Report(outcome.Text);
        } else if (outcome.Code != 0) {
            failure = Report(LoadMessage(static_cast<MessageId>(outcome.Code)));
        } else if (!test.SaveResults(output)) {
            failure = ReportStatus(msg::Err28, output);
            session.StopSeries();
        } else {
            const VerdictKind verdict = JudgeRun(test).Overall();
            if (verdict == VerdictKind::Fail) anyRunFailed = true;
            if (times > 1 && verdict != VerdictKind::NotAssessed)
                std::cerr << "Run " << outcome.RunNumber << " verdict: " << (verdict == VerdictKind::Pass ? "PASS" : "FAIL")
                          << '\n';
        }
#ifdef KOV_CLI_RECORDS
        // Every run the KTU made goes into the test records, after its result file is written.
        if (outcome.Stage != RunStage::Compile && outcome.Stage != RunStage::Download) {
            const RunStatus status = outcome.Stopped     ? RunStatus::Stopped
                                     : outcome.Succeeded() ? RunStatus::Completed
                                                           : RunStatus::Failed;
            records.Record(test, outcome.ResultLines, outcome.RunNumber, status,
                           outcome.Code == 0 ? std::string() : LoadMessage(static_cast<MessageId>(outcome.Code)));
        }
#endif
    });
    // Stopped by a signal: the run was aborted and recorded as stopped; the exit status says which
    // signal, as a shell's does (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP).
    if (const int number = session.StopSignal()) return 128 + number;
    if (failure >= 0) return failure;
    std::cout << "Results: " << output << '\n';
    PrintSummary(test, std::cout);
    PrintVerdicts(test, std::cout);
    return anyRunFailed ? kExitVerdictFail : kExitSuccess;
}

}  // namespace kov::cli
