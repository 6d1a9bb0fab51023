// The real files behind the HotkeyTable commands: one implementation for
// Windows (wide paths, the program's own table save, the system's code
// page), one for the native Linux build.
#pragma once

#include "tabletool/TableTextCommand.h"

#include <string>
#include <vector>

TableTextFiles RealTableTextFiles();

// The command's arguments, without the program's name, as UTF-8.
std::vector<std::string> ToolArguments(int argc, char** argv);

// Writes UTF-8 text to standard output (err false) or standard error; a
// Windows console gets it as wide text, so that any name shows as it is.
void WriteToolOutput(const std::string& text, bool err);
