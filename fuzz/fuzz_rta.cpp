// Fuzzes the test file reader through the file, as the program opens it, then checks that a test
// that loads can be written in both layouts and opened again, and that writing it is stable.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/RTA_Test.h"
#include "uut/RTA_UUT.h"

namespace {

// The relays the seeds name; the reader asks the database only whether a relay exists.
constexpr const char* kDatabase =
    "UUT\r\nKOV-R10 ,1\r\nKOV-F51 FEEDER OC ,1\r\nOTHER ,0\r\nTYPE\r\n1\r\n"
    "IA,10.00,A\r\nIB,10.00,A\r\nIC,10.00,A\r\nIP,10.00,A\r\nVA,30.00,V\r\nVB,30.00,V\r\nVC,30.00,V\r\n"
    ",0.00,X\r\n,0.00,X\r\n,0.00,X\r\n,0.00,X\r\n,0.00,X\r\nEND\r\n";

std::string TemporaryPath() {
    return (std::filesystem::temp_directory_path() / ("fuzz_rta-" + std::to_string(::getpid()) + ".rta")).string();
}

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_rta: %s\n", what);
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = TemporaryPath();
    if (!kov::CurrentUut) kov::CurrentUut = kov::RTA_UUT::FromText(kDatabase, path + ".uut");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    kov::RTA_Test test;
    if (test.LoadFromFile(path) != 0) return 0;

    const std::string current = test.CurrentLayoutText();
    kov::RTA_Test again;
    Check(again.LoadFromText(current) == 0, "a loaded test written in the current layout does not load");
    // A label whose cut ends in a blank loses that blank once when it is read back; from then on
    // the file must stay the same.
    const std::string second = again.CurrentLayoutText();
    kov::RTA_Test third;
    Check(third.LoadFromText(second) == 0, "a rewritten test does not load");
    Check(third.CurrentLayoutText() == second, "writing a reloaded test changes the file");
    kov::RTA_Test old;
    Check(old.LoadFromText(test.OldLayoutText()) == 0, "a loaded test written in the older layout does not load");

    int state = 0, entry = 0;
    test.CheckNextStates(state, entry);
    // The editor's list commands on whatever was loaded, driven by the first bytes.
    if (size >= 3 && test.StateCount() > 0) {
        const int operation = data[0] % 5, from = data[1] % 260, to = data[2] % 260;
        test.EditStateList(operation, from, to);
        Check(test.StateCount() <= kov::kMaxStates, "more than 255 states");
    }
    return 0;
}
