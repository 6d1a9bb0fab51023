// Start-up: the colour test, the single instance and the executable's path.
#include "app/Startup.h"
#include "Hotkey/Hotkey.h"
#include "actions/TableFile.h"
#include "tests/support/TestSupport.h"
#include "platform/ProgramNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Waits for a "Warning" message box of the process, reads it and answers OK.
std::string AnswerWarningBox(DWORD processId)
{
    HWND box = nullptr;
    std::string text;
    // Waits for the text and not just for the box, since the window can exist before it is visible
    // and filled. #32770 is the system's class for dialogs, message boxes included.
    WaitUntil(
        [&] {
            box = FindProcessWindow(processId, "#32770", "Warning");
            text = box && IsWindowVisible(box) ? LongestStaticText(box) : "";
            return !text.empty();
        },
        20000);
    // With no box in time, a text that matches no real message comes back, so the caller's
    // comparison fails and shows why.
    if (!box)
        return "(no message box)";
    // Has the effect of pressing OK. The box belongs to another thread or process, and posting
    // does not wait for it.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return text;
}

// HotkeyMain runs inside the test process here and writes its table beside the test program;
// removing it keeps one test's table from the next.
class StartupTest : public ::testing::Test {
protected:
    void TearDown() override { DeleteFileA((TestProgramFolder() + "Hotkey.tbl").c_str()); }
};

TEST_F(StartupTest, BelowEightBitsPerPixelRefusesWithTheColourMessage)
{
    ReadScreenBitsPerPixel.Replace([] { return 4; });
    std::string shown;
    // HotkeyMain does not return while its message box is open, so a second thread has to answer
    // it.
    std::thread watcher([&] { shown = AnswerWarningBox(GetCurrentProcessId()); });
    EXPECT_EQ(HotkeyMain(GetModuleHandleA(nullptr)), 0);
    // The join must come before shown is read, because the other thread writes it.
    watcher.join();
    EXPECT_EQ(shown, ColourDepthMessage);
    EXPECT_EQ(HotkeyForm, nullptr);
    EXPECT_EQ(FindProcessWindow(GetCurrentProcessId(), MainWindowClassName), nullptr);
}

// Eight is the lowest depth accepted, the other side of the limit from the test above.
TEST_F(StartupTest, AtEightBitsPerPixelTheMainWindowRuns)
{
    ReadScreenBitsPerPixel.Replace([] { return 8; });
    // No key source lies beside the test: its warning is not this test's matter.
    StartKeySourceKeeping.Replace([](HWND, const std::string&) {});
    std::atomic<bool> sawVisibleMainWindow{false};
    // HotkeyMain keeps this thread until the main window closes, so the closing has to come from
    // another one.
    std::thread closer([&] {
        HWND main = nullptr;
        WaitUntil([&] {
            main = FindProcessWindow(GetCurrentProcessId(), MainWindowClassName, MainWindowCaption);
            return main && IsWindowVisible(main);
        });
        sawVisibleMainWindow = main && IsWindowVisible(main);
        PostMessageA(main, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(HotkeyMain(GetModuleHandleA(nullptr)), 0);
    closer.join();
    EXPECT_TRUE(sawVisibleMainWindow);
    EXPECT_EQ(ReadWholeFile(TestProgramFolder() + "Hotkey.tbl").size(), 96u) << "the end of the run writes the table";
    // The mutex went with the run: a new one can be created afresh.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, SingleInstanceMutexName);
    // CreateMutexA succeeds even when the name exists and reports that only through the last
    // error, so this must be read before any other call.
    EXPECT_NE(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    CloseHandle(mutex);
}

// Returns the last handle found, or null when no main window turned up in time.
HWND WaitForMainWindow(const ChildProcess& process)
{
    HWND main = nullptr;
    WaitUntil(
        [&] {
            main = FindProcessWindow(process.Id(), MainWindowClassName, MainWindowCaption);
            return main && IsWindowVisible(main);
        },
        30000);
    return main;
}

// The user's second start is answered by the running window: back from the
// tray and in front, instead of nothing visible.
TEST(SingleInstanceTest, SecondStartEndsAtOnceAndBringsTheRunningWindowForward)
{
    // A folder of its own keeps the table this program writes apart from other tests.
    const std::string folder = MakeScratchFolder("instance");
    ASSERT_TRUE(CopyFileA(ReleaseHotkeyExe().c_str(), (folder + "Hotkey.exe").c_str(), FALSE));
    ChildProcess first(folder + "Hotkey.exe", folder);
    ASSERT_TRUE(first.Started());
    HWND main = WaitForMainWindow(first);
    ASSERT_NE(main, nullptr);
    ShowWindow(main, SW_HIDE);  // as the minimize picture leaves it, in the tray
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(main); }));

    // A message box is looked for while the second start still runs.
    ChildProcess second(folder + "Hotkey.exe", folder);
    HWND box = nullptr;
    // Ends on either outcome, a box or the end of the process, so a correct second start does not
    // use up the whole time limit.
    WaitUntil(
        [&] {
            box = FindProcessWindow(second.Id(), "#32770");
            return box != nullptr || !second.Running();
        },
        20000);
    EXPECT_EQ(box, nullptr) << "the second start showed a message box";
    // Answers the unwanted box so that the second process can still end and the test can go on.
    if (box)
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    // 99 is a value the program is not expected to return, so a 0 afterwards really came from the
    // process.
    DWORD exitCode = 99;
    ASSERT_TRUE(second.WaitForExit(20000, exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main) && GetForegroundWindow() == main; }))
        << "the running window stayed hidden";

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(first.WaitForExit(20000, exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(ReadWholeFile(folder + "Hotkey.tbl").size(), 96u);
}

// A folder whose Hotkey.exe has a path of exactly the given length.
std::string FolderForExePathLength(size_t length)
{
    const std::string base = MakeScratchFolder("path");
    // The scratch folder's path ends in a backslash, and the separator plus file name take 11
    // characters. With a base of 40 and a length of 254 the fill is 203, and 40 + 203 + 11 = 254.
    // The base must be short enough to leave room, as the subtraction is unsigned.
    const size_t fill = length - base.size() - std::strlen("\\Hotkey.exe");
    const std::string folder = base + std::string(fill, 'p') + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// 254 is the longest path accepted; a cut-off path would put the table somewhere else or nowhere.
TEST(ExecutablePathTest, PathOf254CharactersIsHeldWhole)
{
    const std::string folder = FolderForExePathLength(254);
    ASSERT_EQ((folder + "Hotkey.exe").size(), 254u);
    ASSERT_TRUE(CopyFileA(ReleaseHotkeyExe().c_str(), (folder + "Hotkey.exe").c_str(), FALSE));
    ChildProcess program(folder + "Hotkey.exe", folder);
    HWND main = WaitForMainWindow(program);
    ASSERT_NE(main, nullptr);
    PostMessageA(main, WM_CLOSE, 0, 0);
    DWORD exitCode = 99;
    ASSERT_TRUE(program.WaitForExit(20000, exitCode));
    EXPECT_EQ(ReadWholeFile(folder + "Hotkey.tbl").size(), 96u) << "the table lands in the program's own folder";
}

// One character more is refused before a table is written, and the program still ends with exit
// code 0.
TEST(ExecutablePathTest, LongerPathRefusesToStartWithAMessage)
{
    const std::string folder = FolderForExePathLength(255);
    ASSERT_TRUE(CopyFileA(ReleaseHotkeyExe().c_str(), (folder + "Hotkey.exe").c_str(), FALSE));
    ChildProcess program(folder + "Hotkey.exe", folder);
    ASSERT_TRUE(program.Started());
    // The box holds the process open, so it must be answered before the wait for its exit.
    EXPECT_EQ(AnswerWarningBox(program.Id()), PathTooLongMessage);
    DWORD exitCode = 99;
    ASSERT_TRUE(program.WaitForExit(20000, exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_FALSE(FileExists(folder + "Hotkey.tbl"));
}

}  // namespace
