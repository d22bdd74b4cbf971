// Shot files (the characteristic and shots beside a test) and the shots and impedances typed on the
// command line: any bytes read or fail with a reason; what reads writes a text that reads back the
// same, and every point that reads lies inside or outside its characteristic without a fault.

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/ShotTest.h"
#include "model/Text.h"

using namespace kov;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ShotPlan plan;
    std::vector<std::string> problems;
    if (ReadShotFileText(text, plan, problems)) {
        if (!problems.empty()) __builtin_trap();
        const std::string once = ShotFileText(plan);
        ShotPlan again;
        if (!ReadShotFileText(once, again, problems)) __builtin_trap();
        ShotPlan third;
        if (!ReadShotFileText(ShotFileText(again), third, problems) || ShotFileText(third) != ShotFileText(again))
            __builtin_trap();
        for (const Shot& shot : plan.Shots) {
            (void)InsideCharacteristic(plan.Element, shot.Impedance);
            (void)ExpectedOperation(plan.Element, shot);
        }
    } else if (problems.empty()) {
        __builtin_trap();
    }
    // Each line as a typed shot and as an impedance.
    Characteristic mho;
    for (const std::string& line : SplitLines(text.substr(0, std::min<std::size_t>(size, 4096)))) {
        std::string problem;
        if (!ReadShot(line, mho, problem) && problem.empty()) __builtin_trap();
        (void)ReadPhasorText(line);
        (void)ReadFaultType(line);
    }
    return 0;
}
