// The release program as its own process, driven only from outside as a key
// source and a user would.
#include "tests/e2e/ProgramRun.h"
#include "tests/support/MainFormHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <commctrl.h>

namespace {

constexpr int Step = 4;

LONG Left(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect.left;
}

// A dialog of the program once it is up and done with its own self-click (a
// drag of its band that would take input posted meanwhile).
HWND WaitForShownDialog(const ProgramRun& run, const char* className)
{
    HWND dialog = nullptr;
    WaitUntil([&] {
        dialog = FindProcessWindow(run.Process()->Id(), className);
        return dialog && IsWindowVisible(dialog);
    });
    if (!dialog || !IsWindowVisible(dialog))
        return nullptr;
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    WaitUntil([&] {
        GetGUIThreadInfo(thread, &gui);
        return (gui.flags & GUI_INMOVESIZE) == 0;
    });
    Sleep(500);  // the dialog's own self-click is done with
    return dialog;
}

std::vector<uint8_t> Table(const std::string& recorder)
{
    return TableFileBytes([&](HotkeyTable& t) {
        PutSlot(t, 0, ModCtrlAlt, 75, ActMoveLeft, Step, 1);   // Ctrl+Alt+Left
        PutSlot(t, 1, ModCtrlAlt, 19, ActRunProgram, 0, 1);    // Ctrl+Alt+R
        PutPath(t, 0, recorder.c_str());
        PutSlot(t, 2, ModCtrlAlt, 38, ActLogOff, 0, 1);        // Ctrl+Alt+L
        t.Header.NormalCount = 3;
    });
}

TEST(ProgramE2ETest, KeySourceEventsMoveStartAndAskAsTheTableSays)
{
    ProgramRun probe;  // only for its folder
    const std::string recorder = probe.Folder() + "record_args.exe";
    ASSERT_TRUE(CopyFileA((TestProgramFolder() + "record_args.exe").c_str(), recorder.c_str(), FALSE));
    ProgramRun run(Table(recorder));
    ASSERT_TRUE(run.Start());
    HWND main = run.MainWindow();
    SetForegroundWindow(main);
    WaitUntil([&] { return GetForegroundWindow() == main; });

    // A held move key: one step at once, one per tick, none after the key-up.
    const LONG start = Left(main);
    PostMessageA(main, WM_USER, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return (start - Left(main)) / Step >= 10; }));
    PostMessageA(main, WM_USER, 1, 0);
    Sleep(200);
    const LONG stopped = Left(main);
    Sleep(300);
    EXPECT_EQ(Left(main), stopped);
    EXPECT_EQ((start - stopped) % Step, 0);

    // One press of "Run Program" starts it once.
    PostMessageA(main, WM_USER, 0, 1);
    PostMessageA(main, WM_USER, 1, 1);
    ASSERT_TRUE(WaitUntil([&] { return !ReadWholeFile(probe.Folder() + "started.txt").empty(); }));
    Sleep(500);
    const auto started = ReadWholeFile(probe.Folder() + "started.txt");
    EXPECT_EQ(std::count(started.begin(), started.end(), '\n'), 1);

    // "Log Off" asks; Cancel leaves the session and the program running.
    PostMessageA(main, WM_USER, 0, 2);
    PostMessageA(main, WM_USER, 1, 2);
    HWND question = WaitForShownDialog(run, "TMessageForm");
    ASSERT_NE(question, nullptr);
    PostMessageA(question, WM_KEYDOWN, VK_RIGHT, 0);
    PostMessageA(question, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(question); }));
    EXPECT_TRUE(run.Running());

    // A second start ends at once; the first goes on.
    ChildProcess second(run.Folder() + "Hotkey.exe", run.Folder());
    DWORD exitCode = 99;
    ASSERT_TRUE(second.WaitForExit(20000, exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_TRUE(run.Running());

    ASSERT_TRUE(run.Close());
    const std::vector<uint8_t> saved = ReadWholeFile(run.Folder() + "Hotkey.tbl");
    const std::vector<uint8_t> expected = Table(recorder);
    ASSERT_EQ(saved.size(), expected.size());
    EXPECT_TRUE(std::equal(saved.begin() + 16, saved.end(), expected.begin() + 16)) << "the table comes back as it was";
}

}  // namespace

namespace {

// Clicks a point of a window's client area the way the mouse does.
void ClickClient(HWND window, int x, int y)
{
    PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}


HWND ChildOfClass(HWND parent, const char* className)
{
    return FindWindowExA(parent, nullptr, className, nullptr);
}

TEST(ProgramE2ETest, AHotkeyAddedThroughTheDialogIsKeptAndShownAtTheNextStart)
{
    ProgramRun run;
    ASSERT_TRUE(run.Start());
    ClickClient(run.MainWindow(), 24, 96);  // the Add picture: an Fn hotkey, key "1"
    HWND dialog = WaitForShownDialog(run, "TEditHotkeyForm");
    ASSERT_NE(dialog, nullptr);
    HWND pathEdit = nullptr;
    for (HWND edit = ChildOfClass(dialog, "Edit"); edit; edit = FindWindowExA(dialog, edit, "Edit", nullptr))
        if (IsWindowEnabled(edit))
            pathEdit = edit;  // the path field; the key display is disabled
    ASSERT_NE(pathEdit, nullptr);
    const char* path = "C:\\Tools\\notes.exe";
    SendMessageA(pathEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path));
    ClickClient(dialog, 156, 144);  // Apply
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog); }));
    ASSERT_TRUE(run.Close());

    const std::vector<uint8_t> saved = ReadWholeFile(run.Folder() + "Hotkey.tbl");
    ASSERT_EQ(saved.size(), 96u + 128u);
    const uint8_t* slot95 = &saved[16];  // no normal hotkeys: the Fn slots follow the header
    EXPECT_EQ(slot95[0], FnModifier);
    EXPECT_EQ(slot95[1], 2);  // the key "1"
    EXPECT_EQ(slot95[2], ActRunProgram);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&saved[96])), path);

    ProgramRun again(saved);
    ASSERT_TRUE(again.Start());
    HWND fnList = nullptr;
    for (HWND list = ChildOfClass(again.MainWindow(), WC_LISTVIEWA); list;
         list = FindWindowExA(again.MainWindow(), list, WC_LISTVIEWA, nullptr))
        if (SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) > 0)
            fnList = list;
    ASSERT_NE(fnList, nullptr) << "a list with the row";
    EXPECT_EQ(SendMessageA(fnList, LVM_GETITEMCOUNT, 0, 0), 1);
    ASSERT_TRUE(again.Close());
}

}  // namespace
