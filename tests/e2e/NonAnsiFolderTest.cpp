// The release program in a folder whose name the ANSI code page cannot
// write, started from another folder: its skin, table and task code file are
// found in its own folder, and the table is written back there and nowhere
// else.
#include "platform/FilePaths.h"
#include "tests/e2e/ProgramRun.h"
#include "tests/support/MainFormHarness.h"
#include "platform/ProgramNames.h"

#include <gtest/gtest.h>

namespace {

bool CopyInto(const std::string& from, const std::string& folder, const char* name)
{
    return CopyFileW(WidePath(from + name).c_str(), WidePath(folder + name).c_str(), FALSE) != 0;
}

// A point of the title band shows the skin's dark blue-green (52, 94, 110);
// a window without its skin is plain there.
bool ShowsSkin(HWND main)
{
    POINT point{150, 20};
    ClientToScreen(main, &point);
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    const auto within = [](int value, int expected) { return value >= expected - 16 && value <= expected + 16; };
    return within(GetRValue(colour), 52) && within(GetGValue(colour), 94) && within(GetBValue(colour), 110);
}

uint32_t MainWindowField(const std::vector<uint8_t>& table)
{
    return uint32_t(table[4]) | uint32_t(table[5]) << 8 | uint32_t(table[6]) << 16 | uint32_t(table[7]) << 24;
}

// The hotkey's program lies in the same folder: the table keeps it by the
// ANSI text that Browse would store, its short name.
TEST(NonAnsiFolderTest, TheProgramFindsAndKeepsItsFilesInItsOwnFolder)
{
    const std::string scratch = MakeScratchFolder("nonansi");
    const std::string folder = scratch + NonAnsiFolderName + "\\";
    const std::string elsewhere = scratch + "elsewhere\\";
    for (const std::string& made : {folder, elsewhere})
        ASSERT_TRUE(CreateDirectoryW(WidePath(made).c_str(), nullptr)) << made;
    ASSERT_TRUE(CopyInto(ReleaseFolder(), folder, "Hotkey.exe"));
    ASSERT_TRUE(CopyInto(ReleaseFolder(), folder, "HotkeyRC.dll"));
    ASSERT_TRUE(CopyInto(TestProgramFolder(), folder, "record_args.exe"));
    const AnsiPathText recorder = StoredPathText(folder + "record_args.exe");
    ASSERT_TRUE(recorder.Stored) << "this volume gives no short names";
    const std::vector<uint8_t> table = TableFileBytes([&](HotkeyTable& t) {
        PutSlot(t, 0, ModCtrlAlt, 19, ActRunProgram, 0, 1);  // Ctrl+Alt+R
        PutPath(t, 0, recorder.Text.c_str());
        t.Header.NormalCount = 1;
    });
    WriteWholeFile(folder + "Hotkey.tbl", table);
    WriteWholeFile(folder + "Taskcode.bin", {0x01});

    ChildProcess program(folder + "Hotkey.exe", elsewhere);
    ASSERT_TRUE(program.Started());
    HWND main = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            main = FindProcessWindow(program.Id(), MainWindowClassName, MainWindowCaption);
            return main && IsWindowVisible(main);
        },
        30000));
    EXPECT_TRUE(WaitUntil([&] { return ShowsSkin(main); })) << "the skin module is found";

    // The hotkey of the loaded table starts its program.
    PostMessageA(main, WM_USER, 0, 0);
    PostMessageA(main, WM_USER, 1, 0);
    EXPECT_TRUE(WaitUntil([&] { return FileExists(folder + "started.txt"); })) << "the table is loaded";

    PostMessageA(main, WM_CLOSE, 0, 0);
    DWORD exitCode = 99;
    ASSERT_TRUE(program.WaitForExit(20000, exitCode));
    const std::vector<uint8_t> saved = ReadWholeFile(folder + "Hotkey.tbl");
    ASSERT_EQ(saved.size(), table.size());
    EXPECT_EQ(MainWindowField(saved), uint32_t(reinterpret_cast<uintptr_t>(main))) << "written by this run";
    EXPECT_TRUE(std::equal(saved.begin() + 16, saved.end(), table.begin() + 16)) << "the table comes back as it was";
    EXPECT_EQ(FilesIn(elsewhere), std::vector<std::string>{}) << "nothing in the folder it was started from";
}

}  // namespace
