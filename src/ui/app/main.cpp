/*
 * Handles --help and --version by printing to standard output and returning 0. It does this before
 * anything else runs. Every other command line goes unchanged to kov::RunProgram, and its result
 * becomes the exit code.
 */
#include <cstdio>
#include <cstring>

#include "ui/app/StartUp.h"

#ifndef KOV_VERSION_TEXT
// Used only when the build defines no KOV_VERSION_TEXT; the --version line joins it by
// string-literal concatenation.
#define KOV_VERSION_TEXT "1.0.0"
#endif

namespace {

constexpr const char* kUsage =
    "Usage: kov8130 [FILE]\n"
    "Writes relay tests as sequences of states, downloads them into the KTU test-signal source, runs\n"
    "them against a protective relay and shows, saves and prints what the relay did.\n"
    "\n"
    "FILE     a test (.rta) or result (.rtr) file to open in place of the last test, or a relay\n"
    "         database (.uut) to use for this run. When the program runs already, that copy comes\n"
    "         to the front and opens FILE.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "The options of Qt (for example -platform NAME) are accepted as well.\n"
    "\n"
    "The settings are kept in ~/.config/KOV/KOV-8130.ini ($XDG_CONFIG_HOME/KOV when set); the\n"
    "user's tests, results and compiled scripts in ~/.local/share/KOV/KOV-8130.\n";

}  // namespace

int main(int argc, char** argv)
{
    // Answered before the window system is touched: these need no display.
    for (int i = 1; i < argc; ++i) {
        // Whichever of --help or --version comes first wins, wherever it stands on the line, even
        // after FILE.
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("kov8130 " KOV_VERSION_TEXT "\n", stdout);
            return 0;
        }
    }
    return kov::RunProgram(argc, argv);
}
