// A skin module that lacks one of its pictures: the start-up shows the error
// and the program ends.
#include "tests/e2e/ProgramRun.h"
#include "platform/ProgramNames.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Puts the release Hotkey.exe and the broken HotkeyRC.dll side by side in a scratch folder, runs
// the program there, waits for its message box, answers it with OK and expects exit code 0.
TEST(BrokenSkinTest, AModuleWithoutAllThreePicturesEndsTheStartUpWithTheError)
{
    const std::string folder = MakeScratchFolder("brokenskin");
    ASSERT_TRUE(CopyFileA((ReleaseFolder() + "Hotkey.exe").c_str(), (folder + "Hotkey.exe").c_str(), FALSE));
    const std::string brokenSkin = TestProgramFolder() + "..\\broken-skin\\HotkeyRC.dll";
    ASSERT_TRUE(CopyFileA(brokenSkin.c_str(), (folder + "HotkeyRC.dll").c_str(), FALSE)) << brokenSkin;
    ChildProcess program(folder + "Hotkey.exe", folder);
    ASSERT_TRUE(program.Started());
    HWND box = nullptr;
    std::string text;
    WaitUntil(
        [&] {
            box = FindProcessWindow(program.Id(), "#32770", "Hotkey");
            // Stays empty until the box is both visible and filled, so a box caught half built
            // keeps the wait going.
            text = box && IsWindowVisible(box) ? LongestStaticText(box) : "";
            return !text.empty();
        },
        30000);
    EXPECT_NE(text.find("Resource 2 not found"), std::string::npos) << text;
    // A main window that exists but stays hidden passes too.
    HWND main = FindProcessWindow(program.Id(), MainWindowClassName);
    EXPECT_TRUE(main == nullptr || !IsWindowVisible(main)) << "no main window opens";
    // Posted, not sent: the test goes on to its timed wait without blocking on the box.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    // Differs from the expected 0, so a value never filled in can't pass.
    DWORD exitCode = 99;
    ASSERT_TRUE(program.WaitForExit(20000, exitCode));
    EXPECT_EQ(exitCode, 0u);
}

}  // namespace
