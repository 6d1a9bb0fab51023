// HotkeyKeys.exe, the key source: turns the keys of the armed slots into
// slot events for the main window of Hotkey.exe. Normal hotkeys are
// registered with the system, which sees them before any window (also one
// of a program running as administrator) and keeps the key state true, so
// a held key's key-up is read from it. A low-level keyboard hook serves only
// what the system cannot: the stand-in Fn key with its slot keys, and a
// normal slot whose keys another program registered first; with neither,
// no hook runs. It learns the armed slots and the window from the block the
// main window publishes, and runs with or without the program: while no
// program runs it polls for the block about once a second; once attached it
// waits on the program's process and uses no time until a key comes. Started
// by the program (--with-program), it ends with it.
//
// Windows removes a low-level hook that was slow once, without notice, and
// hides the keys typed on the secure desktop from it. So the hook is put in
// again when raw keyboard input shows keys that it no longer sees, and after
// a resume or an unlock; held keys are let go on a desktop switch, and when
// the last key pressed stops repeating.
#include "actions/KeySourceBlock.h"
#include "keysource/KeyMatcher.h"
#include "keysource/FrontWindow.h"
#include "keysource/KeySourceOptions.h"
#include "keysource/RegisteredHotkeys.h"
#include "platform/HookTimes.h"

#include <windows.h>
#include <shellapi.h>
#include <wtsapi32.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr UINT_PTR PollTimerId = 1;
constexpr UINT_PTR SilenceTimerId = 2;
constexpr UINT_PTR KeepAwakeTimerId = 3;
constexpr UINT_PTR HeldHotkeyTimerId = 4;
// While a registered hotkey is held: its key-up is read this often, so a
// repeat ends within one of the program's 10 ms steps. Idle, nothing runs.
constexpr UINT HeldHotkeyCheckMs = 10;
constexpr UINT WaitingPollMs = 1000;   // no program: look for its block now and then
// Wine passes a low-level hook no key while the hooking thread has not
// fetched a message for five seconds, even when it waits in GetMessage (it
// counts as hung); Windows has no such rule. Under Wine alone, the attached
// key source fetches one empty timer message this often (--hook-as-windows
// lets a test see the key source as Windows runs it).
constexpr UINT WineKeepAwakeMs = 4500;
// Wine raises no front-window or location events for another process's
// windows; under Wine alone, while the front window matters, the key source
// looks at it this often instead (on Windows the events tell it).
constexpr UINT_PTR WineFrontLookTimerId = 5;
constexpr UINT WineFrontLookMs = 200;
constexpr UINT SilenceCheckMs = 200;   // while a key is held on the keyboard
// Raw key-downs that arrive with no hook call between them: the hook is gone.
constexpr int UnseenKeyDownsForHookLoss = 2;
// Marks the key events we send (the mask, a stand-in's tap given back), so
// the hook lets them pass.
constexpr ULONG_PTR OwnKeyMark = 0x484B4D4B;  // "HKMK"
// An unassigned virtual key: between Alt (Win) and its key-up, it keeps the
// system from taking the release for a bare tap that opens a menu.
constexpr WORD MaskVirtualKey = 0xE8;

class UniqueHandle {
public:
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    ~UniqueHandle()
    {
        if (handle_)
            CloseHandle(handle_);
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

private:
    HANDLE handle_;
};

// Posts KeySourceProgramEndedMessage to the window once the program's process ends:
// a wait in the thread pool, so the message loop stays as it is and nothing
// runs until then.
class ProgramEndWatch {
public:
    ProgramEndWatch() = default;
    ~ProgramEndWatch() { Stop(); }
    ProgramEndWatch(const ProgramEndWatch&) = delete;
    ProgramEndWatch& operator=(const ProgramEndWatch&) = delete;

    bool Start(HWND notified, HWND programWindow)
    {
        DWORD processId = 0;
        GetWindowThreadProcessId(programWindow, &processId);
        return StartForProcess(notified, processId);
    }
    bool StartForProcess(HWND notified, DWORD processId)
    {
        Stop();
        process_ = processId ? OpenProcess(SYNCHRONIZE, FALSE, processId) : nullptr;
        notified_ = notified;
        if (process_ && RegisterWaitForSingleObject(&wait_, process_, Ended, this, INFINITE, WT_EXECUTEONLYONCE))
            return true;
        Stop();
        return false;
    }
    void Stop()
    {
        if (wait_)
            UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);  // a callback under way finishes first
        wait_ = nullptr;
        if (process_)
            CloseHandle(process_);
        process_ = nullptr;
    }

private:
    static void CALLBACK Ended(void* context, BOOLEAN)
    {
        PostMessageA(static_cast<ProgramEndWatch*>(context)->notified_, KeySourceProgramEndedMessage, 0, 0);
    }

    HWND notified_ = nullptr;
    HANDLE process_ = nullptr;
    HANDLE wait_ = nullptr;
};

// The process that started this one: with --with-program, the program.
DWORD ParentProcessId()
{
    struct BasicInformation {
        LONG_PTR ExitStatus;
        void* PebBaseAddress;
        ULONG_PTR AffinityMask;
        LONG_PTR BasePriority;
        ULONG_PTR UniqueProcessId;
        ULONG_PTR InheritedFromUniqueProcessId;
    } information{};
    using Query = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
    ULONG length = 0;
    if (!query || query(GetCurrentProcess(), 0 /* ProcessBasicInformation */, &information, sizeof information,
                        &length) != 0)
        return 0;
    return DWORD(information.InheritedFromUniqueProcessId);
}

bool RunsUnderWine()
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Put in only while something needs it; counted, so a test can see it was
// put in again.
class KeyboardHook {
public:
    explicit KeyboardHook(HOOKPROC procedure) : procedure_(procedure) {}
    ~KeyboardHook() { Remove(); }
    KeyboardHook(const KeyboardHook&) = delete;
    KeyboardHook& operator=(const KeyboardHook&) = delete;
    bool Installed() const { return hook_ != nullptr; }

    // A fresh hook in place of one the system may have dropped; the new one
    // goes in first, so no key finds neither.
    bool Install()
    {
        HHOOK fresh = SetWindowsHookExA(WH_KEYBOARD_LL, procedure_, GetModuleHandleA(nullptr), 0);
        if (!fresh)
            return false;
        Remove();
        hook_ = fresh;
        ++installs_;
        return true;
    }
    LRESULT Installs() const { return installs_; }
    void Remove()
    {
        if (hook_)
            UnhookWindowsHookEx(hook_);
        hook_ = nullptr;
    }

private:
    HOOKPROC procedure_;
    HHOOK hook_ = nullptr;
    LRESULT installs_ = 0;
};

KeyStroke StrokeOf(const KBDLLHOOKSTRUCT& info)
{
    // Input injected with a virtual key alone carries no scan code.
    const unsigned scanCode = info.scanCode ? info.scanCode : MapVirtualKeyA(info.vkCode, MAPVK_VK_TO_VSC);
    return KeyStroke{info.vkCode,          scanCode, (info.flags & LLKHF_EXTENDED) != 0, (info.flags & LLKHF_UP) != 0,
                     unsigned(info.time), (info.flags & LLKHF_INJECTED) != 0};
}

// The keyboard's repeat as the system's settings say now (the user may
// change them at any time, FilterKeys included).
KeyboardRepeat SystemKeyboardRepeat()
{
    KeyboardRepeat repeat;
    DWORD speed = repeat.SpeedIndex;
    SystemParametersInfoA(SPI_GETKEYBOARDDELAY, 0, &repeat.DelayIndex, 0);
    SystemParametersInfoA(SPI_GETKEYBOARDSPEED, 0, &speed, 0);
    repeat.SpeedIndex = unsigned(speed);
    FILTERKEYS filter{};
    filter.cbSize = sizeof filter;
    if (SystemParametersInfoA(SPI_GETFILTERKEYS, sizeof filter, &filter, 0) && (filter.dwFlags & FKF_FILTERKEYSON)) {
        repeat.FilterKeysOn = true;
        repeat.FilterDelayMs = filter.iDelayMSec;
        repeat.FilterRepeatMs = filter.iRepeatMSec;
    }
    return repeat;
}

void SendKeyTap(WORD virtualKey, bool extended)
{
    INPUT inputs[2]{};
    for (INPUT& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = virtualKey;
        input.ki.wScan = WORD(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = extended ? KEYEVENTF_EXTENDEDKEY : 0;
        input.ki.dwExtraInfo = OwnKeyMark;
    }
    inputs[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
}

void SendMaskKey()
{
    SendKeyTap(MaskVirtualKey, false);
}

// The keys a stand-in may be that sit in the keyboard's extended set.
bool IsExtendedKey(unsigned virtualKey)
{
    return virtualKey == VK_APPS || virtualKey == VK_RCONTROL || virtualKey == VK_RMENU || virtualKey == VK_LWIN ||
           virtualKey == VK_RWIN;
}

// Raw keyboard input reaches the window whatever becomes of the hook.
bool WatchRawKeys(HWND window, bool watch)
{
    RAWINPUTDEVICE keyboard{};
    keyboard.usUsagePage = 0x01;  // generic desktop
    keyboard.usUsage = 0x06;      // keyboard
    keyboard.dwFlags = watch ? RIDEV_INPUTSINK : RIDEV_REMOVE;
    keyboard.hwndTarget = watch ? window : nullptr;
    return RegisterRawInputDevices(&keyboard, 1, sizeof keyboard) != FALSE;
}

bool IsRawKeyDown(LPARAM rawInput)
{
    RAWINPUT input{};
    UINT size = sizeof input;
    if (GetRawInputData(reinterpret_cast<HRAWINPUT>(rawInput), RID_INPUT, &input, &size, sizeof(RAWINPUTHEADER)) ==
        UINT(-1))
        return false;
    return input.header.dwType == RIM_TYPEKEYBOARD && !(input.data.keyboard.Flags & RI_KEY_BREAK) &&
           input.data.keyboard.VKey != MaskVirtualKey;
}

std::vector<ArmedSlot> ArmedSlotsIn(const KeySourceBlock& block)
{
    std::vector<ArmedSlot> armed;
    for (int i = 0; i < SlotCount; ++i) {
        const SlotRecord record = block.Record(i);
        if (record.Armed && record.SlotIndex == i)
            armed.push_back(ArmedSlot{i, record.Modifier, record.ScanCode});
    }
    return armed;
}

bool SystemHoldsKey(unsigned virtualKey)
{
    return (GetAsyncKeyState(int(virtualKey)) & 0x8000) != 0;
}

// The integrity level of a process's token (its relative id); 0 when the
// system will not say.
DWORD IntegrityLevelOf(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return 0;
    unsigned char buffer[64] = {};
    DWORD size = 0;
    DWORD level = 0;
    if (GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof buffer, &size)) {
        PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
        level = *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1);
    }
    CloseHandle(token);
    return level;
}

// The file name of a process's program, "" when it cannot be read.
std::string ProgramFileName(HANDLE process)
{
    char path[MAX_PATH * 2] = {};
    DWORD size = sizeof path;
    if (!QueryFullProcessImageNameA(process, 0, path, &size))
        return "";
    const std::string full(path, size);
    return full.substr(full.find_last_of("\\/") + 1);
}

// Windows tells a keyboard hook nothing of the keys typed into a program
// running with more rights (a higher integrity level) than the hook's.
// A program whose token cannot even be read is taken as such; one that
// cannot be opened at all is told apart by the system's refusal.
bool RunsWithMoreRights(HWND window, const std::string& testedAsSuch)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == 0 || processId == GetCurrentProcessId())
        return false;
    // The fuller right first: Wine wants it for the token, Windows gives it
    // to no program with more rights than ours.
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
    if (!process)
        process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    bool more = !testedAsSuch.empty() && lstrcmpiA(ProgramFileName(process).c_str(), testedAsSuch.c_str()) == 0;
    if (!more) {
        const DWORD theirs = IntegrityLevelOf(process);
        const bool refused = theirs == 0 && GetLastError() == ERROR_ACCESS_DENIED;
        more = refused || (theirs != 0 && theirs > IntegrityLevelOf(GetCurrentProcess()));
    }
    CloseHandle(process);
    return more;
}

// A system event followed out of context: its callback runs on this thread,
// from the message loop, and only posts what it saw.
class WinEventWatch {
public:
    WinEventWatch() = default;
    WinEventWatch(DWORD first, DWORD last, WINEVENTPROC callback) { Start(first, last, callback); }
    ~WinEventWatch() { Stop(); }
    WinEventWatch(const WinEventWatch&) = delete;
    WinEventWatch& operator=(const WinEventWatch&) = delete;

    void Start(DWORD first, DWORD last, WINEVENTPROC callback) { StartForProcess(first, last, callback, 0); }
    // Of one process's windows only (0: of every process).
    void StartForProcess(DWORD first, DWORD last, WINEVENTPROC callback, DWORD processId)
    {
        Stop();
        hook_ = SetWinEventHook(first, last, nullptr, callback, processId, 0, WINEVENT_OUTOFCONTEXT);
    }
    void Stop()
    {
        if (hook_)
            UnhookWinEvent(hook_);
        hook_ = nullptr;
    }
    bool On() const { return hook_ != nullptr; }

private:
    HWINEVENTHOOK hook_ = nullptr;
};

// The file name of a window's program as the block hashes it; 0 when it
// cannot be read (another user's program).
uint32_t ProgramHashOf(HWND window)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = processId ? OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId) : nullptr;
    if (!process)
        return 0;
    wchar_t path[MAX_PATH * 2] = {};
    DWORD size = DWORD(sizeof path / sizeof path[0]);
    const bool read = QueryFullProcessImageNameW(process, 0, path, &size) != FALSE;
    CloseHandle(process);
    if (!read)
        return 0;
    // The file name: after the last separator.
    DWORD name = size;
    while (name > 0 && path[name - 1] != L'\\' && path[name - 1] != L'/')
        --name;
    return ProgramNameHash(path + name, size - name);
}

bool IsShellWindow(HWND window)
{
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    for (const char* shell : {"Progman", "WorkerW", "Shell_TrayWnd", "Shell_SecondaryTrayWnd"})
        if (lstrcmpA(className, shell) == 0)
            return true;
    return window == GetShellWindow() || window == GetDesktopWindow();
}

// What can be read of the front window now; its program's name is read
// once per window (programHash).
FrontWindowFacts ReadFrontWindow(HWND front, uint32_t programHash)
{
    FrontWindowFacts facts;
    facts.Exists = front && IsWindow(front);
    if (!facts.Exists)
        return facts;
    facts.IsShell = IsShellWindow(front);
    facts.HasCaption = (GetWindowLongA(front, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
    facts.Minimized = IsIconic(front) != FALSE;
    RECT window{};
    GetWindowRect(front, &window);
    facts.Window = ScreenArea{window.left, window.top, window.right, window.bottom};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoA(MonitorFromWindow(front, MONITOR_DEFAULTTONEAREST), &monitor))
        facts.Monitor = ScreenArea{monitor.rcMonitor.left, monitor.rcMonitor.top, monitor.rcMonitor.right,
                                   monitor.rcMonitor.bottom};
    QUERY_USER_NOTIFICATION_STATE state{};
    if (SHQueryUserNotificationState(&state) == S_OK)
        facts.NotificationState = int(state);
    facts.ProgramHash = programHash;
    return facts;
}

HWND KeySourceWindow = nullptr;
HWND FollowedFront = nullptr;  // the callbacks' one fact: which window's moves matter

void CALLBACK OnFrontChanged(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG, DWORD, DWORD)
{
    if (object == OBJID_WINDOW)
        PostMessageA(KeySourceWindow, KeySourceFrontChangedMessage, WPARAM(window), 0);
}

void CALLBACK OnFrontMoved(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG, DWORD, DWORD)
{
    if (object == OBJID_WINDOW && window == FollowedFront)
        PostMessageA(KeySourceWindow, KeySourceFrontChangedMessage, WPARAM(window), 0);
}

// The virtual key the system's registration takes for a table's scan code
// (an arrow's scan code gives the arrow); 0 for none.
unsigned VirtualKeyOfScanCode(uint8_t scanCode)
{
    return MapVirtualKeyA(scanCode, MAPVK_VSC_TO_VK);
}

KeyboardHook* Hook = nullptr;
// Raw key-downs since the hook was last called; the hook's own calls keep it
// at zero or one, as each key reaches both.
int KeyDownsUnseenByHook = 0;

class KeySource {
public:
    KeySource(HWND window, const KeySourceOptions& options, bool keepHookAwake)
        : window_(window),
          fnStandIn_(options.FnStandIn),
          matcher_(options.FnStandIn, SystemHoldsKey),
          withProgram_(options.WithProgram),
          keepHookAwake_(keepHookAwake),
          build_(options.AsOtherBuild ? options.OtherBuild : ThisBuildId),
          outOfReachProgram_(options.OutOfReachProgram),
          program_(options.WithProgram ? ParentProcessId() : 0),
          registrations_([this](const HotkeyCombination& c) { return RegisterCombination(c); },
                         [this](int slotIndex) { UnregisterHotKey(window_, HotkeyId(slotIndex)); })
    {
        ReadKeyboardRepeat();
        // Started by a program that may end before this one attaches: it
        // then ends too, and never serves the next program's window. A
        // program gone before the watch could start is ended as well: no
        // window of it will come to serve.
        if (withProgram_ && !programEnd_.StartForProcess(window_, program_))
            PostQuitMessage(0);
    }

    // True when the key is kept from every window.
    bool OnKey(const KBDLLHOOKSTRUCT& info)
    {
        if (block_.IsOpen() && block_.MainWindow() != target_) {
            PostMessageA(window_, KeySourceSlotsChangedMessage, 0, 0);  // the program published another window
            return false;
        }
        PostAll(matcher_.ExpireSilentKeys(info.time));
        const KeyVerdict verdict = matcher_.OnKey(StrokeOf(info));
        if (verdict.Post && !Post(verdict.Event)) {
            PostMessageA(window_, KeySourceSlotsChangedMessage, 0, 0);  // the window is gone
            return false;
        }
        // Keys go out after the hook returns, long before a hand can let go.
        if (verdict.MaskMenu)
            PostMessageA(window_, KeySourceSendMaskKeyMessage, 0, 0);
        if (verdict.ReplayStandIn)
            PostMessageA(window_, KeySourceReplayStandInMessage, 0, 0);
        WatchSilence();
        return verdict.Swallow;
    }

    // A registered hotkey went down, or the system repeats it while held
    // (it may, also with MOD_NOREPEAT under Wine): a repeat is no new press.
    void OnHotkey(int id)
    {
        const HotkeyCombination* combination = registrations_.Registered(SlotOfHotkeyId(id));
        if (!combination || !target_ || !held_.Press(combination->SlotIndex, combination->VirtualKey))
            return;
        Post(SlotEvent{combination->SlotIndex, 0});
        // The front program never saw the key between Alt's press and release.
        if (combination->Modifiers & SystemModAlt)
            SendMaskKey();
        // A tap quicker than one look may be over already: its key-up now.
        CheckHeldHotkeys();
    }

    // While a registered hotkey is held: its key-up, from the key state.
    void CheckHeldHotkeys()
    {
        for (int slot : held_.Released(SystemHoldsKey))
            Post(SlotEvent{slot, 1});
        if (held_.Any())
            SetTimer(window_, HeldHotkeyTimerId, HeldHotkeyCheckMs, nullptr);
        else
            KillTimer(window_, HeldHotkeyTimerId);
    }

    // The last key pressed on the keyboard stopped repeating: it came up unseen.
    void CheckSilence()
    {
        PostAll(matcher_.ExpireSilentKeys(GetTickCount()));
        WatchSilence();
    }

    void ReadKeyboardRepeat() { matcher_.SetRepeatSilenceLimit(RepeatSilenceLimitMs(SystemKeyboardRepeat())); }

    void Poll()
    {
        if (block_.IsOpen() && (!IsWindow(target_) || block_.MainWindow() != target_)) {
            Detach();
            if (withProgram_) {
                PostQuitMessage(0);  // its program has ended
                return;
            }
        }
        if (!block_.IsOpen())
            TryAttach();
    }

    // The program changed the armed slots, or its window.
    void OnSlotsChanged()
    {
        if (!block_.IsOpen())
            return;
        if (!IsWindow(target_) || block_.MainWindow() != target_) {
            Reattach();
            return;
        }
        if (block_.Generation() != generation_)
            Sync();
    }

    // The window went while its process runs on (a program that made its
    // window anew): the block may already name the next one.
    void Reattach()
    {
        Detach();
        if (withProgram_)
            PostQuitMessage(0);  // its program's window is gone
        else
            TryAttach();
    }

    void OnProgramEnded()
    {
        if (withProgram_) {
            Detach();
            PostQuitMessage(0);
        } else if (block_.IsOpen()) {
            Reattach();
        }
    }

    void OnProgramWindowGoes(HWND mainWindow)
    {
        if (block_.IsOpen() && mainWindow == target_)
            Reattach();
    }

    // The key-ups owed when the real ones will not come.
    void ReleaseHeldKeys()
    {
        PostAll(matcher_.ReleaseAll());
        for (int slot : held_.ReleaseAll())
            Post(SlotEvent{slot, 1});
        KillTimer(window_, HeldHotkeyTimerId);
    }

    // After a resume or an unlock: a hook the system dropped meanwhile goes
    // in again, and keys another program held may be free now.
    void Renew()
    {
        if (Hook && Hook->Installed())
            ReinstallHook();
        registrations_.RetryRefused();
        if (block_.IsOpen())
            Sync();
    }

    // Another window came to the front, or the front one moved or changed
    // its size: the hotkeys step aside for a full-screen or a named
    // program, a held move stops when its window loses the front, and the
    // program is told when the stand-in's keys cannot reach the front.
    void OnFrontChanged(HWND front)
    {
        if (!frontWatch_.On() || !block_.IsOpen())
            return;
        if (front != front_)
            TakeFront(front);
        const KeysGo keysGo = WhereKeysGo(ReadFrontWindow(front_, frontProgram_),
                                          (wishes_ & KeysToFullScreenPrograms) != 0, passThrough_);
        if (keysGo != keysGo_) {
            keysGo_ = keysGo;
            Arm(ArmedSlotsIn(block_));
        }
        const bool outOfReach = Hook && Hook->Installed() && frontMoreRights_;
        if (outOfReach != frontOutOfReach_) {
            frontOutOfReach_ = outOfReach;
            ReportState();
        }
    }

    // The program the user may let have its keys: the last in front that is
    // neither the desktop's, the taskbar's (the tray menu is opened there),
    // nor Hotkey's own.
    void ReportFrontProgram(HWND front)
    {
        DWORD processId = 0, program = 0;
        if (front && !IsShellWindow(front))
            GetWindowThreadProcessId(front, &processId);
        GetWindowThreadProcessId(target_, &program);
        if (processId && processId != program && processId != GetCurrentProcessId())
            block_.ReportFrontProcess(processId);
    }

    // Under Wine, in place of the events it never raises: a look at the
    // front window, told only when it or its place changed.
    void LookAtFront()
    {
        const HWND front = GetForegroundWindow();
        RECT place{};
        GetWindowRect(front, &place);
        const bool minimized = front && IsIconic(front);
        if (front == front_ && EqualRect(&place, &lookedPlace_) && minimized == lookedMinimized_)
            return;
        lookedPlace_ = place;
        lookedMinimized_ = minimized;
        OnFrontChanged(front);
    }

    // The stand-in was tapped alone: the front program gets its tap.
    void ReplayStandIn() { SendKeyTap(WORD(fnStandIn_), IsExtendedKey(fnStandIn_)); }

    void ReinstallHook()
    {
        // Key-ups may have gone by while it was out.
        PostAll(matcher_.ReleaseAll());
        KeyDownsUnseenByHook = 0;
        if (Hook)
            Hook->Install();
    }

    void Detach()
    {
        ReleaseHeldKeys();
        registrations_.Clear();
        matcher_.Arm({});
        UseHook(false);
        FollowFront(false);
        // Ended on purpose, not killed: the program then starts no other;
        // what it told of itself goes with it.
        if (block_.IsOpen()) {
            for (int slot = 0; slot < NormalSlotCount; ++slot)
                block_.ReportHookedSlot(slot, false);
            block_.ReportState(0);
            block_.ForgetKeySource(GetCurrentProcessId());
        }
        block_ = KeySourceBlock{};
        target_ = nullptr;
        programEnd_.Stop();
        SetTimer(window_, PollTimerId, WaitingPollMs, nullptr);
    }

private:
    static int HotkeyId(int slotIndex) { return slotIndex + 1; }
    static int SlotOfHotkeyId(int id) { return id - 1; }

    bool RegisterCombination(const HotkeyCombination& combination)
    {
        // Without MOD_NOREPEAT Windows repeats the message while the key is held.
        return RegisterHotKey(window_, HotkeyId(combination.SlotIndex), combination.Modifiers | MOD_NOREPEAT,
                              combination.VirtualKey) != FALSE;
    }

    bool ServesWindow(HWND mainWindow) const
    {
        if (!withProgram_)
            return true;
        DWORD owner = 0;
        GetWindowThreadProcessId(mainWindow, &owner);
        return owner == program_;
    }

    void TryAttach()
    {
        KeySourceBlock block = KeySourceBlock::Open(KeySourceBlockName.Get());
        if (!block.IsOpen() || !IsWindow(block.MainWindow()) || !ServesWindow(block.MainWindow()))
            return;
        block_ = std::move(block);
        target_ = block_.MainWindow();
        // Before it names itself: whoever waits for its name finds these done.
        EndRepeatsLeftBehind();
        // The program watches this process: should it end while a key is
        // held, the program stops the repeat itself.
        block_.NameKeySource(GetCurrentProcessId(), build_, window_);
        Sync();
        // Attached, nothing needs a look until the program's process ends;
        // should that wait fail, the look goes on every second.
        if (programEnd_.Start(window_, target_))
            KillTimer(window_, PollTimerId);
    }

    // A key source that ended with a move key held never posted its key-up.
    void EndRepeatsLeftBehind()
    {
        for (int i = 0; i < SlotCount; ++i) {
            const SlotRecord record = block_.Record(i);
            if (record.Armed && record.Repeats && record.SlotIndex == i)
                Post(SlotEvent{i, 1});
        }
    }

    void Sync()
    {
        generation_ = block_.Generation();  // read first: a later change is seen next time
        wishes_ = block_.Wishes();
        passThrough_ = block_.PassThroughPrograms();
        const std::vector<ArmedSlot> armed = ArmedSlotsIn(block_);
        // Attached, the front window always matters: for stepping aside, for
        // the stand-in's reach, and for the program the tray menu offers.
        FollowFront(true);
        keysGo_ = frontWatch_.On() ? WhereKeysGo(ReadFrontWindow(front_, frontProgram_),
                                                 (wishes_ & KeysToFullScreenPrograms) != 0, passThrough_)
                                   : KeysGo::ToHotkeys;
        Arm(armed);
        OnFrontChanged(front_);  // the out-of-reach check, now that the hook is as it should be
    }

    // Registers the armed normal slots with the system and gives the hook
    // what the system cannot serve: the stand-in's slots and the refused.
    // Stepped aside, nothing is registered and no hook runs.
    void Arm(std::vector<ArmedSlot> armed)
    {
        if (keysGo_ != KeysGo::ToHotkeys) {
            for (int slot : held_.Interrupt())
                Post(SlotEvent{slot, 1});
            PostAll(matcher_.InterruptHeld());
            armed.clear();
        }
        std::vector<HotkeyCombination> wanted;
        std::vector<ArmedSlot> hooked;
        for (const ArmedSlot& slot : armed) {
            if (IsNormalSlot(slot.SlotIndex))
                wanted.push_back(HotkeyCombination{slot.SlotIndex, SystemHotkeyModifiers(slot.Modifier),
                                                   VirtualKeyOfScanCode(slot.ScanCode)});
            else if (fnStandIn_ != 0)
                hooked.push_back(slot);
        }
        registrations_.Update(wanted);
        for (const HotkeyCombination& combination : wanted) {
            const bool refused = !registrations_.IsRegistered(combination.SlotIndex);
            if (refused) {
                const SlotRecord record = block_.Record(combination.SlotIndex);
                hooked.push_back(ArmedSlot{combination.SlotIndex, record.Modifier, record.ScanCode});
            }
        }
        // A held hotkey that is no longer registered gets its key-up now.
        for (int slot = 0; slot < NormalSlotCount; ++slot)
            if (!registrations_.IsRegistered(slot) && held_.Drop(slot))
                Post(SlotEvent{slot, 1});
        matcher_.Arm(hooked);
        UseHook(!hooked.empty());
        Report(hooked);
    }

    // Follows the front window while anything depends on it; idle otherwise.
    void FollowFront(bool follow)
    {
        if (follow == frontWatch_.On())
            return;
        if (follow) {
            frontWatch_.Start(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, ::OnFrontChanged);
            TakeFront(GetForegroundWindow());
            if (keepHookAwake_)
                SetTimer(window_, WineFrontLookTimerId, WineFrontLookMs, nullptr);
        } else {
            KillTimer(window_, WineFrontLookTimerId);
            frontWatch_.Stop();
            frontMinimizeWatch_.Stop();
            frontMoveWatch_.Stop();
            front_ = FollowedFront = nullptr;
            frontProgram_ = 0;
            frontMoreRights_ = false;
            keysGo_ = KeysGo::ToHotkeys;
            frontOutOfReach_ = false;
        }
    }

    // A new front window: a move that repeats on the one before stops, and
    // the new one's moves, sizes and minimizing are followed (its process's
    // alone, so that no other window's moves wake the key source).
    void TakeFront(HWND front)
    {
        // The news of a front window may come after a key went down on it.
        if (front != holdFront_) {
            for (int slot : held_.Interrupt())
                Post(SlotEvent{slot, 1});
            PostAll(matcher_.InterruptHeld());
        }
        front_ = FollowedFront = front;
        frontProgram_ = front ? ProgramHashOf(front) : 0;
        ReportFrontProgram(front);
        frontMoreRights_ = front && RunsWithMoreRights(front, outOfReachProgram_);
        DWORD processId = 0;
        if (front)
            GetWindowThreadProcessId(front, &processId);
        frontMinimizeWatch_.Stop();
        frontMoveWatch_.Stop();
        if (processId) {
            frontMinimizeWatch_.StartForProcess(EVENT_SYSTEM_MINIMIZESTART, EVENT_SYSTEM_MINIMIZEEND, ::OnFrontMoved,
                                                processId);
            frontMoveWatch_.StartForProcess(EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_LOCATIONCHANGE, ::OnFrontMoved,
                                            processId);
        }
    }

    void UseHook(bool use)
    {
        if (!Hook || use == Hook->Installed())
            return;
        if (use) {
            Hook->Install();
            WatchRawKeys(window_, true);
            if (keepHookAwake_)
                SetTimer(window_, KeepAwakeTimerId, WineKeepAwakeMs, nullptr);
        } else {
            Hook->Remove();
            WatchRawKeys(window_, false);
            KillTimer(window_, KeepAwakeTimerId);
            KillTimer(window_, SilenceTimerId);
            silenceWatched_ = false;
        }
    }

    // What the program shows: the slots the hook serves, and the hook itself.
    void Report(const std::vector<ArmedSlot>& hooked)
    {
        for (int slot = 0; slot < NormalSlotCount; ++slot)
            block_.ReportHookedSlot(slot, std::any_of(hooked.begin(), hooked.end(),
                                                      [slot](const ArmedSlot& a) { return a.SlotIndex == slot; }));
        ReportState();
    }

    void ReportState()
    {
        uint32_t state = 0;
        if (Hook && Hook->Installed())
            state |= KeySourceHookInstalled;
        if (frontOutOfReach_)
            state |= FrontWindowOutOfReach;
        if (keysGo_ == KeysGo::ToFullScreenProgram)
            state |= KeysToFullScreenProgram;
        if (keysGo_ == KeysGo::ToNamedProgram)
            state |= KeysToNamedProgram;
        if (state == block_.KeySourceState())
            return;
        block_.ReportState(state);
        if (target_)
            PostMessageA(target_, MainWindowKeySourceStateMessage, 0, 0);
    }

    void WatchSilence()
    {
        const bool watch = matcher_.HoldsKeyboardKeys();
        if (watch == silenceWatched_)
            return;
        silenceWatched_ = watch;
        if (watch)
            SetTimer(window_, SilenceTimerId, SilenceCheckMs, nullptr);
        else
            KillTimer(window_, SilenceTimerId);
    }

    bool Post(const SlotEvent& event)
    {
        if (event.Released == 0)
            holdFront_ = GetForegroundWindow();  // the window the action works on
        return target_ && PostMessageA(target_, WM_USER, WPARAM(event.Released), LPARAM(event.SlotIndex));
    }

    void PostAll(const std::vector<SlotEvent>& events)
    {
        for (const SlotEvent& event : events)
            Post(event);
    }

    HWND window_;
    unsigned fnStandIn_;
    KeyMatcher matcher_;
    bool withProgram_;
    // Under Wine: the system passes no key to a hook whose thread fetched no
    // message for a while, and raises no front-window events of others.
    bool keepHookAwake_;
    uint32_t build_;      // named in the block
    std::string outOfReachProgram_;  // tests only
    DWORD program_;       // the program that started it, with --with-program
    bool silenceWatched_ = false;  // the silence timer runs
    KeySourceBlock block_;
    HWND target_ = nullptr;
    uint32_t generation_ = 0;
    ProgramEndWatch programEnd_;
    HotkeyRegistrations registrations_;
    HeldHotkeys held_;
    uint32_t wishes_ = 0;            // the program's, from the block
    std::vector<uint32_t> passThrough_;
    WinEventWatch frontWatch_;       // while anything depends on the front window
    WinEventWatch frontMinimizeWatch_;  // the front window's minimizing and restoring
    WinEventWatch frontMoveWatch_;      // its moves and sizes
    HWND front_ = nullptr;
    uint32_t frontProgram_ = 0;
    bool frontMoreRights_ = false;      // runs as administrator: the hook sees no key for it
    HWND holdFront_ = nullptr;          // in front when the last key went down
    RECT lookedPlace_{};                // under Wine: the front window's place at the last look
    bool lookedMinimized_ = false;
    KeysGo keysGo_ = KeysGo::ToHotkeys;
    bool frontOutOfReach_ = false;
};

KeySource* Running = nullptr;
DWORD LastHookCall = 0;
// A burst of keys may bring two raw key-downs between hook calls; a hook that
// is gone has not been called for a while.
constexpr DWORD HookQuietForLossMs = 250;

HookTimes TimesOfHook;
// Timer messages fetched only to keep the hook alive, for a test to read.
LRESULT IdleWakes = 0;

LRESULT HandleKey(int code, WPARAM wParam, LPARAM lParam)
{
    KeyDownsUnseenByHook = 0;
    LastHookCall = GetTickCount();
    const auto& info = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    if (code == HC_ACTION && Running && info.dwExtraInfo != OwnKeyMark && Running->OnKey(info))
        return 1;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK LowLevelKeyboardProc(int code, WPARAM wParam, LPARAM lParam)
{
    // Our own masking keys are not timed: a floor without them has no such calls.
    if (!TimesOfHook.On() || reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam)->dwExtraInfo == OwnKeyMark)
        return HandleKey(code, wParam, lParam);
    const LONGLONG begin = HookTimes::Now();
    const LRESULT result = HandleKey(code, wParam, lParam);
    TimesOfHook.Add(begin);
    return result;
}

void OnRawInput(LPARAM rawInput)
{
    if (Running && IsRawKeyDown(rawInput) && ++KeyDownsUnseenByHook >= UnseenKeyDownsForHookLoss &&
        GetTickCount() - LastHookCall > HookQuietForLossMs)
        Running->ReinstallHook();
}

// The secure desktop took the keyboard: key-ups typed there never come.
void ReleaseOnDesktopSwitch()
{
    if (Running)
        Running->ReleaseHeldKeys();
}

void CALLBACK OnDesktopSwitch(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD)
{
    ReleaseOnDesktopSwitch();
}

// Takes the copies of a message still queued. The system hands out a pending
// WM_QUIT whatever the filter: one found here is put back and false returned,
// else the key source would outlive the program that asked it to end.
bool DropLaterCopies(HWND window, UINT message)
{
    MSG later;
    while (PeekMessageA(&later, window, message, message, PM_REMOVE)) {
        if (later.message == WM_QUIT) {
            PostQuitMessage(int(later.wParam));
            return false;
        }
    }
    return true;
}

LRESULT CALLBACK KeySourceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_HOTKEY:
        if (Running)
            Running->OnHotkey(int(wParam));
        return 0;
    case KeySourceSlotsChangedMessage:
        // A burst of changes is taken in one look.
        if (DropLaterCopies(window, KeySourceSlotsChangedMessage) && Running)
            Running->OnSlotsChanged();
        return 0;
    case KeySourceProgramEndedMessage:
        if (Running)
            Running->OnProgramEnded();
        return 0;
    case KeySourceProgramEndsMessage:
        if (Running)
            Running->OnProgramWindowGoes(reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_TIMER:
        if (Running && wParam == PollTimerId)
            Running->Poll();
        if (Running && wParam == SilenceTimerId)
            Running->CheckSilence();
        if (Running && wParam == HeldHotkeyTimerId)
            Running->CheckHeldHotkeys();
        if (wParam == KeepAwakeTimerId)
            ++IdleWakes;
        if (Running && wParam == WineFrontLookTimerId)
            Running->LookAtFront();
        return 0;
    case WM_INPUT:
        OnRawInput(lParam);
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_SETTINGCHANGE:
        // The keyboard's delay, speed or FilterKeys may have changed.
        if (Running)
            Running->ReadKeyboardRepeat();
        return 0;
    case KeySourceDropHookMessage:
        if (Hook)
            Hook->Remove();  // as the system does: nothing else is told
        return 0;
    case KeySourceDesktopSwitchedMessage:
        ReleaseOnDesktopSwitch();
        return 0;
    case KeySourceSendMaskKeyMessage:
        SendMaskKey();
        return 0;
    case KeySourceFrontChangedMessage:
        if (Running)
            Running->OnFrontChanged(reinterpret_cast<HWND>(wParam));
        return 0;
    case KeySourceReplayStandInMessage:
        if (Running)
            Running->ReplayStandIn();
        return 0;
    case HookTimesMessage:
        return TimesOfHook.Answer(wParam, lParam);
    case KeySourceIdleWakesMessage:
        return IdleWakes;
    case KeySourceHookInstallsMessage:
        return Hook ? Hook->Installs() : 0;
    case WM_POWERBROADCAST:
        if ((wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND) && Running)
            Running->Renew();
        return TRUE;
    case WM_WTSSESSION_CHANGE:
        // Locked, switched or back: keys that went down before will not be
        // seen coming up, so no move may keep running on them.
        if (Running)
            Running->ReleaseHeldKeys();
        if ((wParam == WTS_SESSION_UNLOCK || wParam == WTS_CONSOLE_CONNECT || wParam == WTS_REMOTE_CONNECT) && Running)
            Running->Renew();
        return 0;
    case WM_ENDSESSION:
        if (wParam && Running)
            Running->ReleaseHeldKeys();
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        WTSUnRegisterSessionNotification(window);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

HWND CreateKeySourceWindow(HINSTANCE instance)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = KeySourceWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = KeySourceWindowClassName;
    RegisterClassA(&windowClass);
    // Top-level though never shown: session and end-of-session messages
    // reach top-level windows only.
    return CreateWindowExA(WS_EX_TOOLWINDOW, KeySourceWindowClassName, "HotkeyKeys", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           instance, nullptr);
}

int TellRunningKeySource(UINT message)
{
    HWND running = FindWindowA(KeySourceWindowClassName, nullptr);
    return running && PostMessageA(running, message, 0, 0) ? 0 : 1;
}

int RunKeySource(HINSTANCE instance, const KeySourceOptions& options)
{
    UniqueHandle mutex(CreateMutexA(nullptr, FALSE, KeySourceInstanceMutexName));
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        return 0;  // one key source per session
    HWND window = CreateKeySourceWindow(instance);
    if (!window)
        return 1;
    KeySourceWindow = window;
    // The hook goes in only while something needs it.
    KeyboardHook hook(LowLevelKeyboardProc);
    Hook = &hook;
    KeySource source(window, options, !options.HookAsWindows && RunsUnderWine());
    Running = &source;
    WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION);
    WinEventWatch desktopSwitch(EVENT_SYSTEM_DESKTOPSWITCH, EVENT_SYSTEM_DESKTOPSWITCH, OnDesktopSwitch);
    SetTimer(window, PollTimerId, WaitingPollMs, nullptr);
    source.Poll();
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    source.Detach();
    Hook = nullptr;
    Running = nullptr;
    return 0;
}

std::vector<std::string> Arguments()
{
    std::vector<std::string> args;
    for (int i = 1; i < __argc; ++i)
        args.emplace_back(__argv[i]);
    return args;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    KeySourceOptions options;
    std::string error;
    if (!ParseKeySourceOptions(Arguments(), options, error)) {
        MessageBoxA(nullptr, (error + "\n\n" + KeySourceUsage).c_str(), "HotkeyKeys", MB_OK | MB_ICONWARNING);
        return 2;
    }
    if (options.Stop)
        return TellRunningKeySource(WM_CLOSE);
    if (options.DropHook)
        return TellRunningKeySource(KeySourceDropHookMessage);
    if (options.DesktopSwitched)
        return TellRunningKeySource(KeySourceDesktopSwitchedMessage);
    return RunKeySource(instance, options);
}
