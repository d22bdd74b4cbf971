// kov8130-cli: the program's test-file operations from the command line. Each subcommand is one
// entry of the table below and lives in its own file (declared in Commands.h).

#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Commands.h"

namespace {

// One row of the dispatch table: run receives the arguments that follow the command name, and its
// return value becomes the process's exit status. synopsis is the usage line printed for this
// command.
struct Subcommand {
    std::string_view name;
    int (*run)(const std::vector<std::string>& arguments);
    std::string_view synopsis;
};

// Rows are printed in this order by PrintUsage and searched in this order by main. Rows inside the
// KOV_CLI_LINK, KOV_CLI_PRINT and KOV_CLI_RECORDS blocks exist only when those macros are defined
// at build time. A build without them reports those names as unknown commands.
constexpr Subcommand kSubcommands[] = {
    {"check", kov::cli::CheckCommand, "check TEST.rta [--uut DB.uut]"},
    {"convert", kov::cli::ConvertCommand, "convert TEST.rta -o OUT.rta [--old] [--uut DB.uut]"},
    {"states", kov::cli::StatesCommand,
     "states TEST.rta -o OUT.rta (--append | --delete N | --insert N | --move N:M | --copy N:M) [--uut DB.uut]"},
    {"compile", kov::cli::CompileCommand, "compile TEST.rta -o OUT.rtp [--uut DB.uut]"},
    {"results", kov::cli::ResultsCommand, "results TEST.rta LINES.txt -o OUT.rtr [--uut DB.uut]"},
    {"show", kov::cli::ShowCommand, "show TEST.rta [--results R.rtr] [--uut DB.uut]"},
    {"comtrade-import", kov::cli::ComtradeImportCommand,
     "comtrade-import IN.cfg|IN.cff -o OUT.cfg [--rate N] [--channels 1,2,5]"},
    {"fault", kov::cli::FaultCommand,
     "fault TEST.rta (-o OUT.rta | --print) --state N --type A-N (--z Z | --percent P --line Z) [--k0 K | --re-rl R "
     "--xe-xl X] (--current I | --voltage V | --source Z | --sir S) [--vn V] [--load I@deg] [--frequency HZ]"},
    {"shots", kov::cli::ShotsCommand,
     "shots -o OUT.rta --relay NAME (--mho REACH | --quad R,X | --curve KIND --pickup IS) --shots LIST|FILE [--time S] "
     "[fault options as for fault, without --type and --z]"},
#ifdef KOV_CLI_LINK
    {"download", kov::cli::DownloadCommand, "download FILE.rtp --port DEV [--baud N] [--protocol xmodem|ascii]"},
    {"run", kov::cli::RunCommand,
     "run TEST.rta --port DEV|--virtual [--relay MODEL.txt] [--baud N] [--protocol xmodem|ascii] [-o OUT.rtr] "
     "[--times N] [--no-download] [--uut DB.uut]"},
    {"suite", kov::cli::SuiteCommand,
     "suite PATH... --virtual|--port DEV [--jobs N] [--junit OUT.xml] [--records] [--filter GLOB] [--times N] "
     "[--require-expectations] [--waits fixed|answer]"},
#endif
#ifdef KOV_CLI_PRINT
    {"report", kov::cli::ReportCommand,
     "report TEST.rta -o OUT.pdf [--results R.rtr] [--states 2,5] [--no-description] [--timeline] [--shots] "
     "[--uut DB.uut]; report TEST.rta --shots -o OUT.png|OUT.svg"},
#endif
#ifdef KOV_CLI_RECORDS
    {"records", kov::cli::RecordsCommand,
     "records list|show RECORD|export -o OUT.csv [--force] [--db FILE|postgresql://...] [--relay R] [--test T] [--from DATE] "
     "[--to DATE] [--verdict PASS|FAIL|NONE] [--limit N]"},
#endif
};

#ifndef KOV_VERSION_TEXT
// Used only when the build does not define the macro. main joins it to its neighbouring literals
// by string-literal concatenation, so it must stay a plain string literal.
#define KOV_VERSION_TEXT "1.0.0"
#endif

// The synopsis lines come from the table, so a command added there shows up here without further
// change.
void PrintUsage(std::ostream& out) {
    out << "Usage: kov8130-cli COMMAND [ARGUMENTS]\n"
           "The test-file operations of KOV-8130 from the command line.\n"
           "\n"
           "Commands:\n";
    for (const Subcommand& command : kSubcommands) out << "  kov8130-cli " << command.synopsis << '\n';
    out << "\n"
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "Exit status: 0 success, 1 failure, 2 usage error, 3 a run's verdict is FAIL.\n";
}

// Shared by the no-command and unknown-command paths. Usage goes to stderr with the usage status,
// unlike --help, which prints to stdout and succeeds.
int Usage() {
    PrintUsage(std::cerr);
    return kov::cli::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string_view name = argv[1];
    // The help and version words are recognised only as the first argument. In "check --help" the
    // "--help" is handed to the check command as one of its arguments.
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage(std::cout);
        return kov::cli::kExitSuccess;
    }
    if (name == "--version") {
        std::cout << "kov8130-cli " KOV_VERSION_TEXT "\n";
        return kov::cli::kExitSuccess;
    }
    // Everything after the command name, in order. For "kov8130-cli check a.rta --uut d.uut" this
    // gives {"a.rta", "--uut", "d.uut"}.
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    for (const Subcommand& command : kSubcommands) {
        if (command.name != name) continue;
        // Any std::exception escaping a command becomes its what() text on stderr and the failure
        // status. Exceptions of other types are not caught here.
        try {
            return command.run(arguments);
        } catch (const std::exception& failure) {
            std::cerr << failure.what() << '\n';
            return kov::cli::kExitFailure;
        }
    }
    // Reached only when no row's name equals the first argument exactly.
    std::cerr << "kov8130-cli: unknown command \"" << name << "\"\n";
    return Usage();
}
