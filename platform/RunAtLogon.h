// Starting a program when the user logs on: a value under the current
// user's Run key, named after the program, holding its command line.
// Texts are UTF-8, as the program keeps paths.
#pragma once

#include "platform/Seam.h"

#include <string>
#include <vector>

extern const char* const RunKeyPath;  // under HKEY_CURRENT_USER

// The Run value's text under a name; false when there is none.
extern CallSeam<bool(const std::string& name, std::string& command)> ReadRunValue;
// Writes or removes the value: ERROR_SUCCESS, else the system's reason.
// Removing a value that is not there succeeds.
extern CallSeam<long(const std::string& name, const std::string& command)> WriteRunValue;
extern CallSeam<long(const std::string& name)> DeleteRunValue;

// The program a command line starts, its switches aside: the quoted text at
// its start, else every way the system may read an unquoted one (up to each
// blank, then the whole), in the order it tries them.
std::vector<std::string> ProgramsOfCommand(const std::string& command);

// Whether two paths name the same file as Windows sees it: in any case,
// with "/" or "\", "." and "..", short (8.3) or long names.
extern CallSeam<bool(const std::string& a, const std::string& b)> SamePath;

// Whether a Run command starts this program file.
bool CommandStartsProgram(const std::string& command, const std::string& programPath);

// What follows the program's own name on a command line, as it was given
// (quotes kept), without the blanks in between.
std::string SwitchesOfCommandLine(const std::string& commandLine);
// The program's full path in quotes, then its switches.
std::string RunCommand(const std::string& programPath, const std::string& switches);
// This process: its full path and the switches it was started with.
std::string ThisProgramPath();
std::string ThisProgramSwitches();
