#include "cli/CliSupport.h"

#include <filesystem>
#include <iostream>

#include "cli/Commands.h"
#include "model/ProgramFolder.h"
#include "uut/RTA_UUT.h"

#ifdef KOV_CLI_SETTINGS
#include <QFile>

#include "settings/Folders.h"
#include "settings/QtText.h"
#include "settings/SettingsStore.h"
#endif

namespace kov::cli {

std::string ProgramDirectory() { return ProgramFolder(); }

std::string DefaultUutPath() {
#ifdef KOV_CLI_SETTINGS
    // The database start-up loads: the user's own copy of the one the settings name first, then the
    // delivered one.
    return PathFromQt(DataFileReadPath(settings::UutDatabaseFileName(SettingsStore())));
#else
    return ProgramDirectory() + "zaviriz5.uut";
#endif
}

int Report(std::string_view text) {
    std::cerr << text << '\n';
    return kExitFailure;
}

int ReportStatus(Status status, const std::string& detail) {
    // A failure about a file is shown as the error box shows it; any other as the plain message text
    // that the editors show.
    if (detail.empty()) return Report(LoadMessage(static_cast<MessageId>(status)));
    return Report(RTA_Exception(static_cast<MessageId>(status), detail).Show());
}

bool LoadRelayDatabase(const std::optional<std::string>& path) {
    try {
        CurrentUut = std::make_unique<RTA_UUT>(path.value_or(DefaultUutPath()));
        return true;
    } catch (const RTA_Exception& failure) {
        Report(failure.Show());
        return false;
    }
}

bool LoadTest(const std::string& path, RTA_Test& test) {
    const Status status = test.LoadFromFile(path);
    if (status != 0) {
        ReportStatus(status, path);
        return false;
    }
    for (const std::string& problem : test.ExpectationProblems()) std::cerr << "Warning: " << problem << '\n';
    test.ClearModified();
    return true;
}

VerdictKind PrintVerdicts(const RTA_Test& test, std::ostream& out) {
    const RunVerdict run = JudgeRun(test);
    if (run.Overall() == VerdictKind::NotAssessed) return VerdictKind::NotAssessed;
    out << "\nVerdicts:\n";
    for (const StateVerdict& state : run.States)
        for (int i = 1; i <= kInputCount; ++i) {
            const InputVerdict& verdict = state.Inputs[static_cast<std::size_t>(i - 1)];
            if (verdict.Kind == VerdictKind::NotAssessed) continue;
            out << "  State " << state.State << " input " << i << " " << test.InputLabel(i) << ": "
                << verdict.Text() << '\n';
        }
    out << "Verdict: " << (run.Overall() == VerdictKind::Pass ? "PASS" : "FAIL") << " (" << run.Passed
        << " passed, " << run.Failed << " failed)\n";
    return run.Overall();
}

bool SaveTest(RTA_Test& test, const std::string& path, bool oldLayout) {
    const bool saved = oldLayout ? test.SaveOldFormat(path) : test.SaveToFile(path);
    // The window shows no message of its own for a failed save; the file could not be written.
    if (!saved) ReportStatus(msg::Err28, path);
    return saved;
}

int Usage(std::string_view synopsis, std::string_view problem) {
    if (!problem.empty()) std::cerr << "kov8130-cli: " << problem << '\n';
    std::cerr << "usage: " << synopsis << '\n';
    return kExitUsage;
}

}  // namespace kov::cli
