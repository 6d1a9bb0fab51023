// Where the program runs and on what: process-wide values that start-up sets
// and every layer may read.
#pragma once

#include <cstddef>
#include <string>

// The executable's path as UTF-8, cut to its folder at start-up. The system
// gives at most 254 UTF-16 units (size 255), and none of them takes more than
// 3 bytes in UTF-8.
constexpr size_t ModulePathSize = 254 * 3 + 1;
extern char ModulePath[ModulePathSize];
extern std::string ProgramFolder;   // with its trailing backslash
extern int IsNtPlatform;
