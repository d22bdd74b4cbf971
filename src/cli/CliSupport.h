#pragma once
// What the subcommands share: the program folder, the relay database, loading and saving a test and
// reporting a failure with the text the program itself would show.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "model/Expectation.h"
#include "model/Messages.h"
#include "model/RTA_Test.h"

namespace kov::cli {

// The folder of the running executable, with a trailing separator.
std::string ProgramDirectory();

// The relay database the window would load: the database file the user's settings name (src/settings
// checks that it is a plain file name), the user's own copy first, then the delivered one; built
// without the settings store, program folder + the delivered 5 A database.
std::string DefaultUutPath();

// Prints the text to stderr, one line, and returns kExitFailure.
int Report(std::string_view text);
// Prints RTA_Exception(status, detail).Show() ("message : detail.") for a failure about a file, or the
// plain catalogue text when there is no detail; returns kExitFailure.
int ReportStatus(Status status, const std::string& detail = {});

// Loads the relay database (the --uut value, or DefaultUutPath()) into CurrentUut; false after
// reporting the failure.
bool LoadRelayDatabase(const std::optional<std::string>& path);

// Loads the test at path; false after reporting "message : path.". What is wrong in the file of
// expected operations beside the test is printed to stderr as warnings; the test loads without it.
bool LoadTest(const std::string& path, RTA_Test& test);

// Saves in the current layout (or the older one); false after reporting the failure.
bool SaveTest(RTA_Test& test, const std::string& path, bool oldLayout);

// The verdicts of the test's last run (results in its states) against the expected operations, one
// line per assessed input, under "Verdicts:"; nothing when no executed state holds an expectation.
// Returns the run's overall verdict.
VerdictKind PrintVerdicts(const RTA_Test& test, std::ostream& out);

// Usage of one subcommand on stderr; returns kExitUsage.
int Usage(std::string_view synopsis, std::string_view problem = {});

}  // namespace kov::cli
