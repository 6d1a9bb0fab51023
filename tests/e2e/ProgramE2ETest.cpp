// The release program as its own process, driven only from outside as a key
// source and a user would.
#include "actions/KeySourceBlock.h"
#include "tests/e2e/ProgramRun.h"
#include "tests/support/MainFormHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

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
    BringToFront(main);
    // Its key source, as it attaches, ends any repeat a key source before it
    // left behind: the test's own events come after that.
    ASSERT_TRUE(WaitUntil([] { return KeySourceBlock::Open(KeySourceBlockBaseName).KeySourceProcess() != 0; }));

    // A held move key: one step at once, one per tick, none after the key-up.
    const LONG start = Left(main);
    PostMessageA(main, WM_USER, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return (start - Left(main)) / Step >= 10; }))
        << "from " << start << " to " << Left(main) << (GetForegroundWindow() == main ? "" : ", not in front");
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

// The classes of a program's shown windows, to say what stood in the way.
std::string ShownWindowsOf(DWORD processId)
{
    struct Search {
        DWORD processId;
        std::string classes;
    } search{processId, {}};
    EnumWindows(
        [](HWND window, LPARAM context) {
            auto* s = reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            char name[64] = "";
            if (owner == s->processId && IsWindowVisible(window) && GetClassNameA(window, name, sizeof name))
                s->classes += std::string(s->classes.empty() ? "" : ", ") + name;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.classes;
}

// Answers a warning of the program with its default button.
bool AnswerWarning(const ProgramRun& run)
{
    HWND warning = WaitForShownDialog(run, "TMessageForm");
    if (!warning)
        return false;
    PostMessageA(warning, WM_KEYDOWN, VK_RETURN, 0);
    return WaitUntil([&] { return !IsWindowVisible(warning); });
}

// Closes the program, answering the warning its close shows.
bool CloseAnsweringWarning(ProgramRun& run)
{
    PostMessageA(run.MainWindow(), WM_CLOSE, 0, 0);
    const bool told = AnswerWarning(run);
    DWORD exitCode = 0;
    return run.Process()->WaitForExit(20000, exitCode) && told;
}

TEST(ProgramE2ETest, AHotkeyAddedThroughTheDialogIsKeptAndShownAtTheNextStart)
{
    ProgramRun run;
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(AnswerWarning(run)) << "the first start (no table yet) says which key plays Fn";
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
    // In the file at once, and still there when the program dies without its end.
    EXPECT_TRUE(WaitUntil([&] { return ReadWholeFile(run.Folder() + "Hotkey.tbl").size() == 96u + 128u; }))
        << "shown: " << ShownWindowsOf(run.Process()->Id());
    run.Process()->Kill();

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

namespace {

std::vector<uint8_t> OneFnHotkey()
{
    return TableFileBytes([](HotkeyTable& t) { PutSlot(t, 95, FnModifier, 2, ActMaximize, 0, 1); });
}

// Started alone from a folder without its key source: the user is told that
// no hotkey works, once, and the program runs on.
TEST(ProgramE2ETest, AMissingKeySourceIsToldOnce)
{
    ProgramRun run(OneFnHotkey(), RunSetup{"", false});
    ASSERT_TRUE(run.Start());
    EXPECT_TRUE(AnswerWarning(run)) << "the missing key source was not told";
    Sleep(2500);
    EXPECT_EQ(FindProcessWindow(run.Process()->Id(), "TMessageForm") != nullptr &&
                  IsWindowVisible(FindProcessWindow(run.Process()->Id(), "TMessageForm")),
              false)
        << "told once";
    EXPECT_TRUE(run.Running());
}


// A change that cannot be saved is told, both when it is made and when the
// program ends; the file stays as it was.
TEST(ProgramE2ETest, AChangeThatCannotBeSavedIsToldAndTheFileStaysAsItWas)
{
    const struct {
        const char* name;
        std::function<void(const std::string& folder)> prepare;
    } cases[] = {
        {"a read-only table",
         [](const std::string& folder) {
             SetFileAttributesA((folder + "Hotkey.tbl").c_str(), FILE_ATTRIBUTE_READONLY);
         }},
        // The tests run with rights that every folder grants; a folder in the
        // way of the temporary file makes the folder refuse the new file.
        {"a program folder that takes no new file",
         [](const std::string& folder) { CreateDirectoryA((folder + "Hotkey.tbl.tmp").c_str(), nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run(OneFnHotkey());
        c.prepare(run.Folder());
        ASSERT_TRUE(run.Start());
        ClickClient(run.MainWindow(), 24, 256);  // Disable all
        EXPECT_TRUE(AnswerWarning(run)) << "the failed save is told at once";
        EXPECT_TRUE(CloseAnsweringWarning(run)) << "and again when the program ends";
        EXPECT_EQ(ReadWholeFile(run.Folder() + "Hotkey.tbl"), OneFnHotkey());
        SetFileAttributesA((run.Folder() + "Hotkey.tbl").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST(ProgramE2ETest, ATableHeldOpenByAnotherProgramAtStartIsByteForByteTheSameAfterTheRun)
{
    ProgramRun run(OneFnHotkey());
    const std::string table = run.Folder() + "Hotkey.tbl";
    HANDLE holder =
        CreateFileA(table.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(run.Start());
    EXPECT_TRUE(AnswerWarning(run)) << "the user is told the file could not be read";
    CloseHandle(holder);  // free again, but this run read nothing from it
    ASSERT_TRUE(run.Close());
    EXPECT_EQ(ReadWholeFile(table), OneFnHotkey());
}

}  // namespace
