// Starting a program when the user logs on: a value under the current
// user's Run key, named after the program, holding its command line.
// Texts are UTF-8, as the program keeps paths.
#pragma once

#include "platform/Seam.h"

#include <string>

extern const char* const RunKeyPath;  // under HKEY_CURRENT_USER

// The Run value's text under a name; false when there is none.
extern CallSeam<bool(const std::string& name, std::string& command)> ReadRunValue;
// Writes (true) or removes (false) the value; true when the system did.
extern CallSeam<bool(const std::string& name, const std::string& command)> WriteRunValue;
extern CallSeam<bool(const std::string& name)> DeleteRunValue;

// What follows the program's own name on a command line, as it was given
// (quotes kept), without the blanks in between.
std::string SwitchesOfCommandLine(const std::string& commandLine);
// The program's full path in quotes, then its switches.
std::string RunCommand(const std::string& programPath, const std::string& switches);
// This process: its full path and the switches it was started with.
std::string ThisProgramPath();
std::string ThisProgramSwitches();
