// A key source by hand: posts slot events to the running Hotkey.exe.
//   keysource down 97
//   keysource up 97
//   keysource press 97 [--hold 500ms]
//   keysource raw MESSAGE WPARAM LPARAM [CLASS]   (any message, for tests;
//                                                  to the main window or to
//                                                  the window of CLASS)
//   keysource wait-shown CLASS [SECONDS]          (waits until a window of CLASS
//                                                  is shown and done with its
//                                                  own self-click)
#include "platform/ProgramNames.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: keysource down|up|press SLOT [--hold MILLISECONDSms]\n");
    return 2;
}

bool ParseNumber(const char* text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && (*end == '\0' || std::strcmp(end, "ms") == 0);
}

bool Post(HWND window, long slot, int released)
{
    return PostMessageA(window, WM_USER, WPARAM(released), LPARAM(slot)) != 0;
}

}  // namespace

// Posts one message exactly as given, to check how the window reads it.
int PostRaw(HWND window, char** argv)
{
    const UINT message = UINT(std::strtoul(argv[2], nullptr, 0));
    const WPARAM wParam = WPARAM(std::strtoull(argv[3], nullptr, 0));
    const LPARAM lParam = LPARAM(std::strtoll(argv[4], nullptr, 0));
    return PostMessageA(window, message, wParam, lParam) ? 0 : 1;
}

// A dialog's self-click starts a drag of its band that takes input posted
// meanwhile, so a script must wait for it to end before it sends keys.
int WaitUntilShown(const char* className, long seconds)
{
    for (long waited = 0; waited < seconds * 10; ++waited, Sleep(100)) {
        HWND window = FindWindowA(className, nullptr);
        if (!window || !IsWindowVisible(window))
            continue;
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui)
            || (gui.flags & GUI_INMOVESIZE) != 0)
            continue;
        Sleep(500);  // the self-click's button-up is handled too
        return 0;
    }
    std::fprintf(stderr, "keysource: no window of class %s shown within %ld s\n", className, seconds);
    return 1;
}

int main(int argc, char** argv)
{
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "wait-shown") == 0) {
        long seconds = 30;
        if (argc == 4 && (!ParseNumber(argv[3], seconds) || seconds <= 0))
            return Usage();
        return WaitUntilShown(argv[2], seconds);
    }
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "raw") == 0) {
        HWND window = FindWindowA(argc == 6 ? argv[5] : MainWindowClassName, nullptr);
        return window ? PostRaw(window, argv) : 1;
    }
    if (argc < 3)
        return Usage();
    const std::string verb = argv[1];
    long slot = 0;
    long holdMs = 100;
    if (!ParseNumber(argv[2], slot) || slot < 0 || slot > 255)
        return Usage();
    if (argc == 5 && std::strcmp(argv[3], "--hold") == 0) {
        if (!ParseNumber(argv[4], holdMs) || holdMs < 0)
            return Usage();
    } else if (argc != 3) {
        return Usage();
    }
    HWND window = FindWindowA(MainWindowClassName, nullptr);
    if (!window) {
        std::fprintf(stderr, "keysource: no running Hotkey program (window class THotkeyForm)\n");
        return 1;
    }
    bool ok = false;
    if (verb == "down") {
        ok = Post(window, slot, 0);
    } else if (verb == "up") {
        ok = Post(window, slot, 1);
    } else if (verb == "press") {
        ok = Post(window, slot, 0);
        Sleep(DWORD(holdMs));
        ok = Post(window, slot, 1) && ok;
    } else {
        return Usage();
    }
    return ok ? 0 : 1;
}
