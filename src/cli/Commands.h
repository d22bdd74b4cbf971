#pragma once
// The subcommands of kov8130-cli. Each lives in its own file and returns the process exit code:
// 0 success, 1 failure (the program's own message on stderr), 2 usage error (usage on stderr).

#include <string>
#include <vector>

namespace kov::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
// run: every run completed, but some assessed sense input of some run failed its expectation.
inline constexpr int kExitVerdictFail = 3;

// Each receives the arguments after its own name.
int CheckCommand(const std::vector<std::string>& arguments);
int ConvertCommand(const std::vector<std::string>& arguments);
int StatesCommand(const std::vector<std::string>& arguments);
int CompileCommand(const std::vector<std::string>& arguments);
int ResultsCommand(const std::vector<std::string>& arguments);
int ShowCommand(const std::vector<std::string>& arguments);
int ComtradeImportCommand(const std::vector<std::string>& arguments);
// The fault calculator into a state's channels; a shot test of a relay characteristic.
int FaultCommand(const std::vector<std::string>& arguments);
int ShotsCommand(const std::vector<std::string>& arguments);
// With the link (KOV_GUI builds): download a primitive file, run a test on the KTU.
int DownloadCommand(const std::vector<std::string>& arguments);
int RunCommand(const std::vector<std::string>& arguments);
// A library of tests with verdicts (exit 0 all pass, 3 a verdict failed, 1 a test could not run).
int SuiteCommand(const std::vector<std::string>& arguments);
// With the printouts (KOV_GUI builds): the test and result printouts as a PDF file.
int ReportCommand(const std::vector<std::string>& arguments);
// With the records database (KOV_GUI builds): records list|show|export.
int RecordsCommand(const std::vector<std::string>& arguments);
int RecordsListCommand(const std::vector<std::string>& arguments);
int RecordsShowCommand(const std::vector<std::string>& arguments);
int RecordsExportCommand(const std::vector<std::string>& arguments);

}  // namespace kov::cli
