// What ./hotkey.sh run and stop ask of a running Hotkey.exe, from outside:
//   runcontrol front [SECONDS]   waits for the main window, then brings it
//                                 to the front as a click on the tray icon does
//   runcontrol close [SECONDS]   closes the main window as the user would (the
//                                 program writes its table) and waits for the end
// Exit code 0 when done, 1 when no program runs, 2 when it did not end in time.
#include "platform/ProgramNames.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {


HWND WaitForMainWindow(DWORD seconds)
{
    for (DWORD waited = 0;; waited += 100) {
        HWND window = FindWindowA(MainWindowClassName, nullptr);
        if (window || waited >= seconds * 1000)
            return window;
        Sleep(100);
    }
}

// A program still starting is left to show its window itself: shown from
// outside during its construction, the window comes up without its
// disabled kind selector painted.
void WaitUntilStarted(HWND window, DWORD seconds)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, processId);
    if (!process)
        return;
    WaitForInputIdle(process, seconds * 1000);
    CloseHandle(process);
}

BOOL CALLBACK NoteShownDialog(HWND candidate, LPARAM found)
{
    if (!IsWindowVisible(candidate) || !IsWindowEnabled(candidate))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = candidate;
    return FALSE;
}

// While one of the program's dialogs is open the main window is disabled;
// the dialog is the window the user has to answer, so it must stay on top.
HWND OpenDialogOf(HWND window)
{
    if (IsWindowEnabled(window))
        return nullptr;
    HWND dialog = nullptr;
    EnumThreadWindows(GetWindowThreadProcessId(window, nullptr), NoteShownDialog, reinterpret_cast<LPARAM>(&dialog));
    return dialog;
}

// Above the other windows without staying topmost.
void RaiseWithoutTopmost(HWND window)
{
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

int BringToFront(DWORD seconds)
{
    HWND window = WaitForMainWindow(seconds);
    if (!window)
        return 1;
    WaitUntilStarted(window, seconds);
    RaiseWithoutTopmost(window);
    ShowWindow(window, SW_SHOW);
    HWND dialog = OpenDialogOf(window);
    if (dialog)
        RaiseWithoutTopmost(dialog);
    SetForegroundWindow(dialog ? dialog : window);
    return 0;
}

int CloseAndWait(DWORD seconds)
{
    HWND window = FindWindowA(MainWindowClassName, nullptr);
    if (!window)
        return 1;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    PostMessageA(window, WM_CLOSE, 0, 0);
    bool ended = false;
    if (process) {
        ended = WaitForSingleObject(process, seconds * 1000) == WAIT_OBJECT_0;
        CloseHandle(process);
    } else {
        for (DWORD waited = 0; !ended && waited < seconds * 1000; waited += 100, Sleep(100))
            ended = !IsWindow(window);
    }
    return ended ? 0 : 2;
}

int Usage()
{
    std::fprintf(stderr, "usage: runcontrol front|close [SECONDS]\n");
    return 3;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
        return Usage();
    long seconds = 30;
    if (argc == 3) {
        char* end = nullptr;
        seconds = std::strtol(argv[2], &end, 10);
        if (*end != '\0' || seconds < 0)
            return Usage();
    }
    if (std::strcmp(argv[1], "front") == 0)
        return BringToFront(DWORD(seconds));
    if (std::strcmp(argv[1], "close") == 0)
        return CloseAndWait(DWORD(seconds));
    return Usage();
}
