// The commands of HotkeyTable: the table file as text and back. The file
// system is reached only through TableTextFiles, so the commands build and
// are tested natively and under Windows alike.
#pragma once

#include "table/HotkeyTable.h"
#include "table/TableTextCodePage.h"

#include <functional>
#include <string>
#include <vector>

struct TableTextFiles {
    // The whole content of a file; "" or why it cannot be read.
    std::function<std::string(const std::string& path, std::string& bytes)> Read;
    // Writes an exported text through a temporary file that then replaces
    // the target in one step; "" or why it cannot.
    std::function<std::string(const std::string& path, const std::string& text)> Write;
    // True while a Hotkey.exe runs that would write its own table over this one.
    std::function<bool(const std::string& tablePath)> ProgramRuns;
    // Writes the table the way the program does (through a temporary file
    // that replaces the old one in one step); "" or why it failed.
    std::function<std::string(const std::string& tablePath, const HotkeyTable& table)> SaveTable;
    // The code page the table's texts are kept in.
    TextCodePage CodePage;
};

constexpr int CommandDone = 0;
constexpr int CommandRefused = 1;
constexpr int CommandUsage = 2;

extern const char* const TableTextUsage;

// Runs "export TABLE [FILE]" or "import FILE TABLE" (arguments without the
// program's name). Text for standard output goes to out, messages to err.
int RunTableTextCommand(const std::vector<std::string>& args, const TableTextFiles& files, std::string& out,
                        std::string& err);
