#pragma once
// The folder of the running program, where the delivered databases, the samples and the "data"
// folder of compiled scripts are found. Every part of the program asks here.

#include <string>

namespace kov {

// The folder of the running executable with a trailing '/'; the current folder when the executable
// cannot be found (empty only when neither can).
std::string ProgramFolder();

}  // namespace kov
