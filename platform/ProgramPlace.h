// Where the program runs and on what: process-wide values that start-up sets
// and every layer may read.
#pragma once

#include <string>

extern char ModulePath[256];        // the executable's path, cut to its folder at start-up
extern std::string ProgramFolder;   // with its trailing backslash
extern int IsNtPlatform;
