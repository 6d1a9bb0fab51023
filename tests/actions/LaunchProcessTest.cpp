// Launch actions starting real processes: one press, one start.
#include "MessageUnit/MessageUnit.h"
#include "actions/TableFile.h"
#include "actions/WindowActions.h"
#include "tests/support/MainFormHarness.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <thread>

namespace {

// Presses launch hotkeys that start real processes and counts the starts by the lines in
// started.txt. The recorder program lies beside the test binary and is copied into a scratch
// folder, where StartedLines reads its record. The second test runs the main form on a table file
// whose program is missing, and a helper thread answers the warning.
std::string RecorderSource()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.rfind('\\') + 1) + "record_args.exe";
}

// Reads the file afresh at each call, so WaitUntil can poll it while the recorder is still
// running.
std::vector<std::string> StartedLines(const std::string& folder)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(folder + "started.txt");
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(LaunchProcessTest, RunProgramStartsOncePerPressThroughTheShellOrAsACommandLine)
{
    const std::string folder = MakeScratchFolder("launch");
    const std::string program = folder + "record_args.exe";
    ASSERT_TRUE(CopyFileA(RecorderSource().c_str(), program.c_str(), FALSE));
    auto table = std::make_unique<HotkeyTable>();
    std::memset(table.get(), 0, sizeof(HotkeyTable));
    PutSlot(*table, 0, ModCtrl, 30, ActRunProgram, 0, 1);
    PutPath(*table, 0, program.c_str());  // a file the shell opens
    // The stored text holds quotes and an argument, so it names no file as a whole and has to run
    // as a command line.
    PutSlot(*table, 1, ModCtrl, 31, ActRunProgram, 1, 1);
    PutPath(*table, 1, ("\"" + program + "\" --fast").c_str());  // no such file: a command line
    SetTableReferences(table.get());

    // These two calls make up one press and may add only one line between them.
    RunHotkeyAction(0, 0);
    RunHotkeyAction(0, 1);
    // The first line must be there before the second press, or the two processes could write in
    // either order and lines[0] would prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return StartedLines(folder).size() >= 1; }));
    RunHotkeyAction(1, 0);
    RunHotkeyAction(1, 1);
    ASSERT_TRUE(WaitUntil([&] { return StartedLines(folder).size() >= 2; }));
    Sleep(500);  // a second start per press would have landed by now
    const std::vector<std::string> lines = StartedLines(folder);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("record_args.exe"), std::string::npos);
    EXPECT_EQ(lines[0].find("--fast"), std::string::npos);
    EXPECT_NE(lines[1].find("--fast"), std::string::npos);
    // The globals let go of the table before its unique_ptr frees it.
    SetTableReferences(nullptr);
}

TEST(LaunchProcessTest, ARunProgramThatCannotStartIsToldByName)
{
    const std::string folder = MakeScratchFolder("launch missing");
    const std::string missing = folder + "no such tool.exe";
    // The table is on disk before the harness is built on the same folder. NormalCount is 1 to
    // cover the one normal slot, slot 0.
    WriteWholeFile(folder + "Hotkey.tbl", TableFileBytes([&](HotkeyTable& t) {
                       PutSlot(t, 0, ModCtrl, 30, ActRunProgram, 0, 1);
                       PutPath(t, 0, missing.c_str());
                       t.Header.NormalCount = 1;
                   }));
    MainFormHarness harness(folder);
    HWND dialog = MessageForm->Handle();
    // The answer needs its own thread, because the test thread is inside RunHotkeyAction while the
    // warning is up. Return is posted only once the dialog shows.
    std::thread answer([&] {
        if (WaitUntil([&] { return IsWindowVisible(dialog) != 0; }))
            PostMessageA(dialog, WM_KEYDOWN, VK_RETURN, 0);
    });
    // Emptied first, so a text left from earlier cannot pass for this warning.
    MessageForm->MessageText.clear();
    RunHotkeyAction(0, 0);
    answer.join();
    EXPECT_EQ(MessageForm->TitleText, "Warning");
    EXPECT_EQ(MessageForm->MessageText, "The program \"" + missing + "\" was not found.");
}

}  // namespace
