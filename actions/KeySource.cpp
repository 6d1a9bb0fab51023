/*
 * Connects the program to its separate key source process. Arming and disarming a slot goes
 * through ArmKeySourceSlot and DisarmKeySourceSlot, while KeySourceProcessEnded checks whether the
 * published process is still there. In the other direction, KeySourceListener runs on its own
 * thread, waits for KeySourceEvent, reads records from KeySourceHandle and posts them to
 * KeySourceTargetWindow. The handle and the target must therefore be in place before the event is
 * first signalled.
 */
#include "actions/KeySource.h"

#include "actions/KeySourceBlock.h"
#include "actions/WindowActions.h"

CallSeam<void(const std::string& hook, int index)> KeySourceHookSpy{nullptr};
CallSeam<bool(const HotkeySlot& slot, int slotIndex)> RegisterFnHotkeyRefusal{nullptr};

HANDLE KeySourceEvent = nullptr;
HANDLE KeySourceHandle = nullptr;
volatile LONG KeySourceStop = 0;
DWORD KeySourceListenerThreadId = 0;
// Atomic because the listener thread reads it while another thread may set it.
std::atomic<HWND> KeySourceTargetWindow{nullptr};

namespace {
void Report(const char* hook, int index)
{
    if (KeySourceHookSpy.Get())
        KeySourceHookSpy(hook, index);
}

// The process id last found ended, 0 until that happens.
DWORD FoundEnded = 0;

// The key source process being watched, opened once per process id.
HANDLE WatchedKeySource = nullptr;
DWORD WatchedKeySourceId = 0;

void StopWatchingKeySource()
{
    if (WatchedKeySource)
        CloseHandle(WatchedKeySource);
    WatchedKeySource = nullptr;
    WatchedKeySourceId = 0;
}
}  // namespace

namespace {
HANDLE OpenProcessToWatch(DWORD processId)
{
    // SYNCHRONIZE is needed for the waits, the limited query right for reading the image path.
    return OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
}

bool EndsWithKeySourceName(const std::wstring& path)
{
    // The leading backslash demands the whole file name: a path ending in \MyHotkeyKeys.exe does
    // not match. The length test keeps the subtraction below from wrapping, and TRUE ignores case.
    const std::wstring name = L"\\HotkeyKeys.exe";
    return path.size() >= name.size() &&
           CompareStringOrdinal(path.c_str() + path.size() - name.size(), int(name.size()), name.c_str(),
                                int(name.size()), TRUE) == CSTR_EQUAL;
}

bool IsKeySourceImage(HANDLE process)
{
    wchar_t path[MAX_PATH * 2] = {};
    // In characters, not bytes; the call replaces it with the length of the path.
    DWORD size = DWORD(sizeof path / sizeof path[0]);
    // Unreadable is not proof of another program: keep it.
    return !QueryFullProcessImageNameW(process, 0, path, &size) || EndsWithKeySourceName(std::wstring(path, size));
}
}  // namespace

CallSeam<HANDLE(DWORD processId)> OpenKeySourceProcess{OpenProcessToWatch};

// A refused open shows that some process has this id, hence Unknown; other open failures mean
// Gone. A zero wait that times out means still running, and the image name guards against an id
// that Windows has given to another program. The caller owns the handle only when the result is
// Running and `opened` was given; otherwise it is closed here.
ProcessLook LookAtKeySourceProcess(DWORD processId, HANDLE* opened)
{
    HANDLE process = OpenKeySourceProcess(processId);
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED ? ProcessLook::Unknown : ProcessLook::Gone;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT && IsKeySourceImage(process);
    if (running && opened)
        *opened = process;
    else
        CloseHandle(process);
    return running ? ProcessLook::Running : ProcessLook::Gone;
}

DWORD KeySourceFoundEnded()
{
    return FoundEnded;
}

bool KeySourceProcessEnded()
{
    const DWORD id = PublishedKeySourceProcess();
    if (id == 0)
        return false;
    if (id != WatchedKeySourceId) {
        // Closes the handle of the previous process before the new one takes its place.
        StopWatchingKeySource();
        WatchedKeySourceId = id;
        if (LookAtKeySourceProcess(id, &WatchedKeySource) == ProcessLook::Unknown)
            return false;  // looked at again next time
    }
    // A process handle is signalled once the process has ended. While this handle is open, Windows
    // does not reuse the id.
    if (WatchedKeySource && WaitForSingleObject(WatchedKeySource, 0) != WAIT_OBJECT_0)
        return false;
    if (!WatchedKeySource && LookAtKeySourceProcess(id) == ProcessLook::Unknown)
        return false;
    FoundEnded = id;
    ForgetKeySourceProcess(id);
    StopWatchingKeySource();
    return true;
}

bool RegisterNormalHotkey(const HotkeySlot& slot, int slotIndex)
{
    Report("RegisterNormalHotkey", slotIndex);
    if (IsNormalSlot(slotIndex))
        ArmKeySourceSlot(slotIndex, slot);
    return true;
}

bool RegisterFnHotkey(const HotkeySlot& slot, int slotIndex)
{
    Report("RegisterFnHotkey", slotIndex);
    // A refusal leaves the slot unarmed and is the only way this returns false.
    if (RegisterFnHotkeyRefusal.Get() && RegisterFnHotkeyRefusal(slot, slotIndex))
        return false;
    if (IsFnSlot(slotIndex))
        ArmKeySourceSlot(slotIndex, slot);
    return true;
}

bool UnregisterNormalHotkey(int slotIndex)
{
    Report("UnregisterNormalHotkey", slotIndex);
    if (IsNormalSlot(slotIndex)) {
        DisarmKeySourceSlot(slotIndex);
        StopRepeatOfSlot(slotIndex);  // its key-up will not come any more
    }
    return true;
}

// Takes the position among the Fn slots, not the slot index: position 2 is slot FirstFnSlot + 2.
// DisarmSlot makes the opposite conversion.
bool UnregisterFnHotkey(int fnPosition)
{
    Report("UnregisterFnHotkey", fnPosition);
    if (fnPosition >= 0 && fnPosition < FnSlotCount) {
        DisarmKeySourceSlot(FirstFnSlot + fnPosition);
        StopRepeatOfSlot(FirstFnSlot + fnPosition);
    }
    return true;
}

bool ArmSlot(const HotkeySlot& slot, int slotIndex)
{
    return IsFnSlot(slotIndex) ? RegisterFnHotkey(slot, slotIndex) : RegisterNormalHotkey(slot, slotIndex);
}

bool DisarmSlot(int slotIndex)
{
    return IsFnSlot(slotIndex) ? UnregisterFnHotkey(slotIndex - FirstFnSlot) : UnregisterNormalHotkey(slotIndex);
}

bool RunsElevated()
{
    HANDLE token = nullptr;
    // If the token cannot be opened or queried, the program counts as not elevated.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                          elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return elevated;
}

void LetSlotEventsThrough(HWND mainWindow)
{
    if (!RunsElevated())
        return;
    // Windows drops such messages when a process with fewer rights sends them to an elevated
    // window, so these two are let through for this window alone.
    ChangeWindowMessageFilterEx(mainWindow, WM_USER, MSGFLT_ALLOW, nullptr);
    ChangeWindowMessageFilterEx(mainWindow, WM_USER + 1, MSGFLT_ALLOW, nullptr);
}

void PostKeySourceRecords(HWND window, const unsigned char* records, DWORD byteCount)
{
    // Each record is two bytes, the first going out as lParam and the second as wParam: 5, 1, 7, 0
    // posts (1, 5) and then (0, 7). A trailing odd byte is ignored, and a count of 0 posts
    // nothing.
    for (DWORD i = 0; i + 1 < byteCount; i += 2)
        PostMessageA(window, WM_USER, records[i + 1], records[i]);
}

DWORD WINAPI KeySourceListener(LPVOID event)
{
    unsigned char buffer[KeySourceBufferSize];
    for (;;) {
        const DWORD waited = WaitForSingleObject(static_cast<HANDLE>(event), 1000);
        if (waited == WAIT_TIMEOUT) {
            // The stop flag is looked at only when a second passes without a signal, so the thread
            // ends after the first quiet second and not at once.
            if (KeySourceStop != 0)
                return 0;
            continue;
        }
        // An event that cannot be waited on would make this loop spin a core.
        if (waited == WAIT_FAILED)
            return 1;
        if (waited != WAIT_OBJECT_0)
            continue;
        DWORD bytesRead = 0;
        // A failed read skips this round but keeps the thread alive for the next signal.
        if (!ReadFile(KeySourceHandle, buffer, sizeof buffer, &bytesRead, nullptr))
            continue;
        PostKeySourceRecords(KeySourceTargetWindow.load(), buffer, bytesRead);
    }
}
