#include "app/Startup.h"

#include "Hotkey/Hotkey.h"
#include "actions/KeySourceKeeper.h"
#include "platform/FilePaths.h"
#include "platform/TApplication.h"
#include "table/StandInKeys.h"

#include <cstring>

const char* const ColourDepthMessage =
    "This Hotkey Program can only be executed at or above 256 color mode. \n Program terminated.";
const char* const PathTooLongMessage =
    "The path of this Hotkey Program is longer than 254 characters. \n Program terminated.";

namespace {

int ScreenBitsPerPixel()
{
    HDC screen = GetDC(nullptr);
    const int bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    return bits;
}

bool AnotherInstanceRuns()
{
    HANDLE existing = OpenMutexA(0, FALSE, SingleInstanceMutexName);
    if (!existing)
        return false;
    CloseHandle(existing);
    return true;
}

void ReleaseInstanceMutex(HANDLE mutex)
{
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

// The whole path or nothing: a cut path would name the wrong folder, and
// the table would be read from and written to the wrong place. The wide
// call keeps a folder name that the ANSI code page cannot write.
bool StoreModulePath(HINSTANCE instance)
{
    const DWORD size = 255;
    wchar_t path[size] = {};
    const DWORD length = GetModuleFileNameW(instance, path, size);
    if (length == 0 || length >= size)
        return false;
    const std::string utf8 = Utf8Path(std::wstring(path, length));
    if (utf8.size() >= sizeof ModulePath)
        return false;
    std::memcpy(ModulePath, utf8.c_str(), utf8.size() + 1);
    return true;
}

// Any exception that reaches here goes to the application's error box.
void RunApplication(HINSTANCE instance, TApplication& application)
{
    RunGuarded([&] {
        if (!StoreModulePath(instance)) {
            MessageBoxA(nullptr, PathTooLongMessage, "Warning", MB_OK);
            return;
        }
        application.Initialize();
        application.CreateForm(HotkeyForm);
        if (HotkeyForm)
            StartKeySourceKeeping(HotkeyForm->Handle(), HotkeyForm->FnStandIn());
        application.Run();
    });
}

}  // namespace

CallSeam<int()> ReadScreenBitsPerPixel{ScreenBitsPerPixel};

namespace {
// A key the key source would refuse is not passed on: told instead, and the
// key source runs for the normal hotkeys.
void ShowKeySourceRunning(bool running)
{
    if (HotkeyForm)
        HotkeyForm->SetKeySourceRunning(running);
}

void KeepTheKeySource(HWND mainWindow, const std::string& fnStandIn)
{
    const bool known = fnStandIn.empty() || StandInKeyFromText(fnStandIn) != 0;
    KeySourceRunningChanged = ShowKeySourceRunning;
    if (HotkeyForm && known && !fnStandIn.empty())
        HotkeyForm->SetFnStandInName(fnStandIn);
    if (known)
        KeepKeySource(mainWindow, fnStandIn);
    else
        KeepKeySource(mainWindow, "",
                      "The Fn stand-in key \"" + fnStandIn +
                          "\" is not known, so no key plays the Fn key. Known keys: apps, lwin, rwin, rctrl, ralt, "
                          "scroll, pause, capslock, a virtual-key number, or none.");
}
}  // namespace

CallSeam<void(HWND mainWindow, const std::string& fnStandIn)> StartKeySourceKeeping{KeepTheKeySource};

int HotkeyMain(HINSTANCE instance)
{
    if (AnotherInstanceRuns()) {
        ShowRunningInstance();
        return 0;
    }
    HANDLE mutex = CreateMutexA(nullptr, TRUE, SingleInstanceMutexName);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (mutex)
            CloseHandle(mutex);
        ShowRunningInstance();
        return 0;
    }
    if (ReadScreenBitsPerPixel() < 8) {
        MessageBoxA(nullptr, ColourDepthMessage, "Warning", MB_OK);
        ReleaseInstanceMutex(mutex);
        return 0;
    }
    {
        TApplication application;
        RunApplication(instance, application);
    }
    ReleaseInstanceMutex(mutex);
    return 0;
}
