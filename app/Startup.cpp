#include "app/Startup.h"

#include "Hotkey/Hotkey.h"
#include "platform/Exception.h"
#include "platform/TApplication.h"

const char* const SingleInstanceMutexName = "VexaHotkeyMutex";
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
// the table would be read from and written to the wrong place.
bool StoreModulePath(HINSTANCE instance)
{
    const DWORD size = 255;
    const DWORD length = GetModuleFileNameA(instance, ModulePath, size);
    ModulePath[sizeof ModulePath - 1] = '\0';
    return length != 0 && length < size;
}

void RunApplication(HINSTANCE instance, TApplication& application)
{
    try {
        if (!StoreModulePath(instance)) {
            MessageBoxA(nullptr, PathTooLongMessage, "Warning", MB_OK);
            return;
        }
        application.Initialize();
        application.CreateForm(HotkeyForm);
        application.Run();
    } catch (const Exception& error) {
        application.ShowException(error);
    }
}

}  // namespace

int (*ReadScreenBitsPerPixel)() = ScreenBitsPerPixel;

int HotkeyMain(HINSTANCE instance)
{
    if (AnotherInstanceRuns())
        return 0;
    HANDLE mutex = CreateMutexA(nullptr, TRUE, SingleInstanceMutexName);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (mutex)
            CloseHandle(mutex);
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
