// HotkeyTable: the table file as text and back, for scripts and backups.
#include "tools/HotkeyTable/TableFileAccess.h"
#include "tools/HotkeyTable/TableTextCommand.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::string out;
    std::string err;
    const int result = RunTableTextCommand(ToolArguments(argc, argv), RealTableTextFiles(), out, err);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    std::fwrite(err.data(), 1, err.size(), stderr);
    return result;
}
