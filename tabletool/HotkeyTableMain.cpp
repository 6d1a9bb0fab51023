// HotkeyTable: the table file as text and back, for scripts and backups.
#include "tabletool/TableFileAccess.h"
#include "tabletool/TableTextCommand.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::string out;
    std::string err;
    const int result = RunTableTextCommand(ToolArguments(argc, argv), RealTableTextFiles(), out, err);
    WriteToolOutput(out, false);
    WriteToolOutput(err, true);
    return result;
}
