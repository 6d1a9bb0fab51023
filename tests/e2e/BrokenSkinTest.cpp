// A skin module that lacks one of its pictures: the start-up shows the error
// and the program ends.
#include "tests/e2e/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::string ThisFolder()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.rfind('\\') + 1);
}

std::string LongestStaticText(HWND dialog)
{
    std::string longest;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[32] = {};
        GetClassNameA(child, className, sizeof className);
        char text[512] = {};
        GetWindowTextA(child, text, sizeof text);
        if (lstrcmpiA(className, "Static") == 0 && std::strlen(text) > longest.size())
            longest = text;
    }
    return longest;
}

TEST(BrokenSkinTest, AModuleWithoutAllThreePicturesEndsTheStartUpWithTheError)
{
    const std::string folder = MakeScratchFolder("brokenskin");
    ASSERT_TRUE(CopyFileA((ReleaseFolder() + "Hotkey.exe").c_str(), (folder + "Hotkey.exe").c_str(), FALSE));
    const std::string brokenSkin = ThisFolder() + "..\\broken-skin\\HotkeyRC.dll";
    ASSERT_TRUE(CopyFileA(brokenSkin.c_str(), (folder + "HotkeyRC.dll").c_str(), FALSE)) << brokenSkin;
    ChildProcess program(folder + "Hotkey.exe", folder);
    ASSERT_TRUE(program.Started());
    HWND box = nullptr;
    std::string text;
    WaitUntil(
        [&] {
            box = FindProcessWindow(program.Id(), "#32770", "Hotkey");
            text = box && IsWindowVisible(box) ? LongestStaticText(box) : "";
            return !text.empty();
        },
        30000);
    EXPECT_NE(text.find("Resource 2 not found"), std::string::npos) << text;
    HWND main = FindProcessWindow(program.Id(), "THotkeyForm");
    EXPECT_TRUE(main == nullptr || !IsWindowVisible(main)) << "no main window opens";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    DWORD exitCode = 99;
    ASSERT_TRUE(program.WaitForExit(20000, exitCode));
    EXPECT_EQ(exitCode, 0u);
}

}  // namespace
