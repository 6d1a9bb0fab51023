// Hotkey.exe and the key source HotkeyKeys.exe as their own processes, fed
// real key input with SendInput: armed keys become slot events and are kept
// from the windows, everything else reaches the foreground window unchanged.
#include "actions/KeySourceBlock.h"
#include "tests/e2e/ProgramRun.h"
#include "tests/support/MainFormHarness.h"
#include "platform/ProgramNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <commctrl.h>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

constexpr int Step = 4;
constexpr UINT WtsSessionLock = 7;  // WTS_SESSION_LOCK

RECT Bounds(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

bool IsExtendedKey(WORD virtualKey)
{
    return virtualKey == VK_LEFT || virtualKey == VK_RIGHT || virtualKey == VK_UP || virtualKey == VK_DOWN ||
           virtualKey == VK_APPS || virtualKey == VK_RCONTROL || virtualKey == VK_RMENU;
}

void SendKey(WORD virtualKey, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = WORD(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (IsExtendedKey(virtualKey) ? KEYEVENTF_EXTENDEDKEY : 0);
    SendInput(1, &input, sizeof input);
}

void HoldKeys(std::initializer_list<WORD> keys)
{
    for (WORD key : keys)
        SendKey(key, false);
}

void ReleaseKeys(std::initializer_list<WORD> keys)
{
    std::vector<WORD> reversed(keys);
    std::reverse(reversed.begin(), reversed.end());
    for (WORD key : reversed)
        SendKey(key, true);
}

void PressKeys(std::initializer_list<WORD> keys)
{
    HoldKeys(keys);
    ReleaseKeys(keys);
}

// Waits (for at most a few seconds) until a moving window has stood still
// for a while; then one of its edges.
LONG SettledEdge(HWND window, LONG RECT::*edge)
{
    LONG value = Bounds(window).*edge;
    int calm = 0;
    WaitUntil(
        [&] {
            Sleep(150);
            const LONG now = Bounds(window).*edge;
            calm = now == value ? calm + 1 : 0;
            value = now;
            return calm >= 3;
        },
        5000);
    return value;
}

LONG SettledLeft(HWND window)
{
    return SettledEdge(window, &RECT::left);
}

// A held Ctrl+Alt+Left slides the window; `interrupt` runs once it has gone
// three steps, with the keys still down. Where it settled after that, and
// where it was 300 ms later.
struct InterruptedSlide {
    bool Moving;
    LONG Stopped;
    LONG Later;
    LONG AtInterrupt;  // where it was when the interrupt began
};
InterruptedSlide SlideLeftAndInterrupt(HWND window, const std::function<void()>& interrupt)
{
    const LONG start = SettledLeft(window);
    HoldKeys({VK_LCONTROL, VK_LMENU, VK_LEFT});
    const bool moving = WaitUntil([&] { return (start - Bounds(window).left) / Step >= 3; });
    const LONG atInterrupt = Bounds(window).left;
    interrupt();
    const LONG stopped = SettledLeft(window);
    Sleep(300);
    const LONG later = Bounds(window).left;
    ReleaseKeys({VK_LCONTROL, VK_LMENU, VK_LEFT});
    return {moving, stopped, later, atInterrupt};
}

// A window of the test's own thread, of a class of its own.
HWND MakeOwnWindow(const char* className, WNDPROC procedure, const char* title, DWORD style, RECT place,
                   DWORD exStyle = 0)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);
    return CreateWindowExA(exStyle, className, title, style, place.left, place.top, place.right - place.left,
                           place.bottom - place.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// A window of the test's own in front: records the keys that reach it.
class KeyRecorder {
public:
    struct Key {
        UINT Message;
        WPARAM VirtualKey;
        unsigned ScanCode;
    };

    KeyRecorder()
    {
        window_ = MakeOwnWindow("KeyRecorderWindow", Procedure, "key recorder", WS_POPUP | WS_VISIBLE,
                                RECT{600, 400, 800, 550});
        SetWindowLongPtrA(window_, GWLP_USERDATA, LONG_PTR(this));
        BringToFront(window_);
        SetFocus(window_);
    }
    ~KeyRecorder() { DestroyWindow(window_); }
    KeyRecorder(const KeyRecorder&) = delete;
    KeyRecorder& operator=(const KeyRecorder&) = delete;

    HWND Window() const { return window_; }
    bool Saw(UINT virtualKey) const
    {
        return std::any_of(keys_.begin(), keys_.end(), [&](const Key& k) { return k.VirtualKey == virtualKey; });
    }
    const std::vector<Key>& Keys() const { return keys_; }
    const Key* FirstDown(UINT virtualKey) const
    {
        for (const Key& k : keys_)
            if (k.VirtualKey == virtualKey && (k.Message == WM_KEYDOWN || k.Message == WM_SYSKEYDOWN))
                return &k;
        return nullptr;
    }
    // Handles what reached the window until the last key of a press is in.
    void Collect(UINT lastVirtualKey)
    {
        PumpUntil([&] { return Saw(lastVirtualKey) && HasKeyUp(lastVirtualKey); }, 3000);
        PumpUntil([] { return false; }, 200);
    }

private:
    bool HasKeyUp(UINT virtualKey) const
    {
        return std::any_of(keys_.begin(), keys_.end(), [&](const Key& k) {
            return k.VirtualKey == virtualKey && (k.Message == WM_KEYUP || k.Message == WM_SYSKEYUP);
        });
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<KeyRecorder*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        switch (message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            if (self)
                self->keys_.push_back(Key{message, wParam, unsigned((lParam >> 16) & 0xFF)});
            return 0;  // no menu mode on a lone Alt
        default:
            return DefWindowProcA(window, message, wParam, lParam);
        }
    }

    HWND window_ = nullptr;
    std::vector<Key> keys_;
};


// Other runs in the same session may hold the program's single instance for
// a while; a start that loses the race ends at once and is tried again.
std::unique_ptr<ProgramRun> StartProgram(const std::vector<uint8_t>& table, const RunSetup& setup = {})
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        WaitUntil([] { return !MutexExists(SingleInstanceMutexName); }, 300000);
        auto run = std::make_unique<ProgramRun>(table, setup);
        if (run->Start())
            return run;
    }
    return nullptr;
}

// The key source of the session (of the test's desktop), whoever started it.
HWND KeySourceWindow()
{
    return FindWindowA(KeySourceWindowClassName, nullptr);
}

DWORD KeySourceProcessId()
{
    DWORD id = 0;
    HWND window = KeySourceWindow();
    if (window)
        GetWindowThreadProcessId(window, &id);
    return id;
}

// Ends a process at once, as a crash or kill -9 would.
void KillProcess(DWORD id)
{
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (!process)
        return;
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
}

std::unique_ptr<KeySourceProcess> StartKeySource(const std::string& arguments)
{
    WaitUntil([] { return !MutexExists(KeySourceInstanceMutexName); }, 60000);
    auto source = std::make_unique<KeySourceProcess>(arguments);
    WaitUntil([&] { return source->Window() != nullptr || !source->Running(); });
    return source;
}

// Slot 0 Ctrl+Alt+Left moves left, 1 Ctrl+Alt+R runs the recorder, 2
// Ctrl+Alt+D is a disabled move, 3 Alt+M moves a pixel; Fn slot 95 Fn+Up
// moves up.
std::vector<uint8_t> KeyTable(const std::string& recorder)
{
    return TableFileBytes([&](HotkeyTable& t) {
        PutSlot(t, 0, ModCtrlAlt, 75, ActMoveLeft, Step, 1);
        PutSlot(t, 1, ModCtrlAlt, 19, ActRunProgram, 0, 1);
        PutPath(t, 0, recorder.c_str());
        PutSlot(t, 2, ModCtrlAlt, 32, ActMoveLeft, Step, 0);
        PutSlot(t, 3, ModAlt, 50, ActMoveLeft, 1, 1);  // Alt+M
        t.Header.NormalCount = 4;
        PutSlot(t, 95, FnModifier, 72, ActMoveUp, Step, 1);
    });
}

// The recorder program copied into a scratch folder; started.txt appears beside it.
std::string CopyRecorder()
{
    const std::string recorder = MakeScratchFolder("keys-recorder") + "record_args.exe";
    CopyFileA((TestProgramFolder() + "record_args.exe").c_str(), recorder.c_str(), FALSE);
    return recorder;
}

std::string StartedFile(const std::string& recorder)
{
    return recorder.substr(0, recorder.rfind('\\') + 1) + "started.txt";
}

long StartCount(const std::string& recorder)
{
    const auto started = ReadWholeFile(StartedFile(recorder));
    return long(std::count(started.begin(), started.end(), '\n'));
}

// The top edge of a window once it has stood still for a while.
LONG SettledTop(HWND window)
{
    return SettledEdge(window, &RECT::top);
}

// The stand-in's keys: a held Fn+Up moves the window up.
bool FnKeysReachTheProgram(HWND main)
{
    return WaitUntil(
        [&] {
            BringToFront(main);
            const LONG before = SettledTop(main);
            HoldKeys({VK_APPS, VK_UP});
            const bool moved = WaitUntil([&] { return Bounds(main).top != before; }, 500);
            ReleaseKeys({VK_APPS, VK_UP});
            return moved;
        },
        20000);
}

// The key source polls for the program's block: wait until a held move key
// moves the main window.
bool KeysReachTheProgram(HWND main)
{
    return WaitUntil(
        [&] {
            BringToFront(main);
            const LONG before = SettledLeft(main);
            HoldKeys({VK_LCONTROL, VK_LMENU, VK_LEFT});
            const bool moved = WaitUntil([&] { return Bounds(main).left != before; }, 500);
            ReleaseKeys({VK_LCONTROL, VK_LMENU, VK_LEFT});
            return moved;
        },
        20000);
}

class KeySourceE2ETest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnterPrivateDesktop("HotkeyKeysE2E");
        recorder_ = new std::string(CopyRecorder());
        // Started alone, as a user starts it: it starts its key source.
        run_ = StartProgram(KeyTable(*recorder_), RunSetup{"--fn-key apps"}).release();
    }

    static void TearDownTestSuite()
    {
        delete run_;
        delete recorder_;
        run_ = nullptr;
        recorder_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(run_, nullptr) << "Hotkey.exe did not start";
        ASSERT_TRUE(WaitUntil([] { return KeySourceWindow() != nullptr; })) << "Hotkey.exe started no key source";
        main_ = run_->MainWindow();
        // Each test starts with the window in the middle of the screen: the
        // moves of the tests before never bring it to an edge, where a move stops.
        SetWindowPos(main_, nullptr, 390, 337, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_TRUE(KeysReachTheProgram(main_));
    }

    static std::string* recorder_;
    static ProgramRun* run_;
    HWND main_ = nullptr;
};

std::string* KeySourceE2ETest::recorder_ = nullptr;
ProgramRun* KeySourceE2ETest::run_ = nullptr;

TEST_F(KeySourceE2ETest, RunProgramStartsOncePerPressAndTheKeyNeverReachesAWindow)
{
    const long before = StartCount(*recorder_);
    KeyRecorder front;
    ASSERT_TRUE(BringToFront(front.Window()));
    PressKeys({VK_LCONTROL, VK_LMENU, 'R'});
    PressKeys({VK_RCONTROL, VK_LMENU, 'R'});  // the right Ctrl counts alike
    ASSERT_TRUE(WaitUntil([&] { return StartCount(*recorder_) >= before + 2; }));
    front.Collect(VK_CONTROL);
    Sleep(500);
    EXPECT_EQ(StartCount(*recorder_), before + 2) << "once per press, not on the key-up as well";
    // The system turns a registered hotkey's key-down into the hotkey's
    // message; its key-up goes on to the window in front, and types nothing.
    EXPECT_EQ(front.FirstDown('R'), nullptr) << "the armed key was kept from the window in front";
    EXPECT_TRUE(front.Saw(VK_MENU)) << "the modifiers themselves go through";
}

TEST_F(KeySourceE2ETest, AHeldMoveKeyMovesTheMainWindowStepByStepUntilItComesUp)
{
    ASSERT_TRUE(BringToFront(main_));
    const LONG start = SettledLeft(main_);
    HoldKeys({VK_LCONTROL, VK_LMENU, VK_LEFT});
    const bool moving = WaitUntil([&] { return (start - Bounds(main_).left) / Step >= 10; });
    SendKey(VK_LEFT, true);
    const LONG stopped = SettledLeft(main_);
    ReleaseKeys({VK_LCONTROL, VK_LMENU});
    ASSERT_TRUE(moving) << "held for long enough, it moves on every tick";
    Sleep(300);
    EXPECT_EQ(Bounds(main_).left, stopped) << "the key-up stopped it";
    EXPECT_EQ((start - stopped) % Step, 0) << "whole steps only";
}

TEST_F(KeySourceE2ETest, TheFnStandInWithAKeyIsTheFnSlot)
{
    ASSERT_TRUE(BringToFront(main_));
    const LONG startTop = Bounds(main_).top;
    HoldKeys({VK_APPS, VK_UP});
    const bool moving = WaitUntil([&] { return (startTop - Bounds(main_).top) / Step >= 5; });
    SendKey(VK_UP, true);
    Sleep(300);
    const LONG stoppedTop = Bounds(main_).top;
    SendKey(VK_APPS, true);
    ASSERT_TRUE(moving);
    Sleep(300);
    EXPECT_EQ(Bounds(main_).top, stoppedTop);
    EXPECT_EQ((startTop - stoppedTop) % Step, 0);
}

TEST_F(KeySourceE2ETest, ADisarmedSlotDoesNothingAndEveryOtherKeyReachesTheWindowUnchanged)
{
    SettledLeft(main_);  // the set-up's own move is over
    const RECT mainBefore = Bounds(main_);
    KeyRecorder front;
    ASSERT_TRUE(BringToFront(front.Window()));
    const RECT frontBefore = Bounds(front.Window());
    PressKeys({VK_LCONTROL, VK_LMENU, 'D'});  // slot 2, Enabled 0
    PressKeys({VK_UP});                       // an Fn slot's key without the stand-in
    PressKeys({VK_APPS});                     // the stand-in alone
    PressKeys({'X'});
    front.Collect('X');
    const KeyRecorder::Key* d = front.FirstDown('D');
    ASSERT_NE(d, nullptr) << "the disarmed key reached the window in front";
    EXPECT_EQ(d->ScanCode, 32u);
    const KeyRecorder::Key* up = front.FirstDown(VK_UP);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->ScanCode, 72u);
    EXPECT_TRUE(front.Saw(VK_APPS)) << "tapped alone, the stand-in reaches the window as it comes up";
    const RECT frontAfter = Bounds(front.Window());
    const RECT mainAfter = Bounds(main_);
    EXPECT_TRUE(EqualRect(&frontBefore, &frontAfter)) << "no move of the window in front";
    EXPECT_TRUE(EqualRect(&mainBefore, &mainAfter));
}

TEST_F(KeySourceE2ETest, ALockedSessionEndsAHeldMoveAlthoughTheKeyNeverCameUp)
{
    ASSERT_TRUE(BringToFront(main_));
    const InterruptedSlide slide = SlideLeftAndInterrupt(
        main_, [] { PostMessageA(KeySourceWindow(), WM_WTSSESSION_CHANGE, WtsSessionLock, 0); });
    ASSERT_TRUE(slide.Moving);
    EXPECT_EQ(slide.Later, slide.Stopped) << "the owed key-up stopped the move while the key was still down";
    EXPECT_LE((slide.AtInterrupt - slide.Stopped) / Step, 50) << "it stopped at once, not by a later rule";
}

// Windows tells of the secure desktop (Ctrl+Alt+Del, a UAC prompt) taking
// the keyboard with a desktop-switch event; Wine raises none, so the test
// switch tells the key source what that event tells.
TEST_F(KeySourceE2ETest, ADesktopSwitchEndsAHeldMoveAlthoughTheKeyNeverCameUp)
{
    ASSERT_TRUE(BringToFront(main_));
    const InterruptedSlide slide = SlideLeftAndInterrupt(main_, [] {
        KeySourceProcess told("--desktop-switched");
        DWORD exitCode = 99;
        told.Ended(20000, exitCode);
    });
    ASSERT_TRUE(slide.Moving);
    EXPECT_EQ(slide.Later, slide.Stopped) << "the owed key-up stopped the move while the key was still down";
    EXPECT_LE((slide.AtInterrupt - slide.Stopped) / Step, 50) << "it stopped at once, not by a later rule";
}

// The program's list view that holds this many rows.
HWND ListWithRows(HWND main, int rows)
{
    for (HWND list = FindWindowExA(main, nullptr, WC_LISTVIEWA, nullptr); list;
         list = FindWindowExA(main, list, WC_LISTVIEWA, nullptr))
        if (SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == rows)
            return list;
    return nullptr;
}

// Ticks or clears a row's check box in the program's list, as a click on
// it does: the item record is placed in the program's own memory.
bool SetRowCheck(HWND list, int row, bool checked)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(list, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    if (!process)
        return false;
    LVITEMA item{};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    void* remote = VirtualAllocEx(process, nullptr, sizeof item, MEM_COMMIT, PAGE_READWRITE);
    const bool placed = remote && WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
    const bool set = placed && SendMessageA(list, LVM_SETITEMSTATE, WPARAM(row), LPARAM(remote)) != 0;
    if (remote)
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return set;
}

// The user unticks the row of the key held down: the window stops at once,
// although the key is still down.
TEST_F(KeySourceE2ETest, AHeldMoveStopsWhenItsRowIsUnticked)
{
    HWND fnList = ListWithRows(main_, 1);
    ASSERT_NE(fnList, nullptr);
    ASSERT_TRUE(BringToFront(main_));
    const LONG startTop = Bounds(main_).top;
    HoldKeys({VK_APPS, VK_UP});
    const bool moving = WaitUntil([&] { return (startTop - Bounds(main_).top) / Step >= 3; });
    const bool unticked = SetRowCheck(fnList, 0, false);
    const LONG stopped = SettledTop(main_);
    Sleep(300);
    const LONG later = Bounds(main_).top;
    ReleaseKeys({VK_APPS, VK_UP});
    SetRowCheck(fnList, 0, true);
    ASSERT_TRUE(moving);
    ASSERT_TRUE(unticked);
    EXPECT_EQ(later, stopped) << "the window went on moving after its row was unticked";
}

// A cancelled log-off leaves every hotkey armed: real keys still act.
TEST_F(KeySourceE2ETest, ACancelledSessionEndLeavesTheKeysWorking)
{
    SendMessageA(main_, WM_ENDSESSION, FALSE, 0);
    EXPECT_TRUE(KeysReachTheProgram(main_));
}

// Windows drops a hook that was slow once and tells no one; the test switch
// drops it the same way. Raw keyboard input shows the keys the hook misses,
// and the key source puts its hook in again. The hook serves the stand-in.
TEST_F(KeySourceE2ETest, AHookDroppedUnnoticedIsPutInAgainAndTheKeysWorkWithinSeconds)
{
    ASSERT_TRUE(FnKeysReachTheProgram(main_));
    KeySourceProcess drop("--drop-hook");
    DWORD exitCode = 99;
    ASSERT_TRUE(drop.Ended(20000, exitCode));
    ASSERT_EQ(exitCode, 0u);
    ASSERT_TRUE(BringToFront(main_));
    const LONG before = SettledTop(main_);
    PressKeys({VK_APPS, VK_UP});  // seen by raw input alone
    Sleep(300);
    EXPECT_EQ(SettledTop(main_), before) << "the hook was really gone";
    const DWORD start = GetTickCount();
    EXPECT_TRUE(FnKeysReachTheProgram(main_));
    EXPECT_LT(GetTickCount() - start, 5000u) << "the keys came back within a few seconds";
}

// How many times the key source put its hook in so far.
LRESULT HookInstalls()
{
    DWORD_PTR installs = 0;
    SendMessageTimeoutA(KeySourceWindow(), KeySourceHookInstallsMessage, 0, 0, SMTO_ABORTIFHUNG, 2000, &installs);
    return LRESULT(installs);
}

// The system tells of a resume and an unlock; keys may have gone by a hook
// that the system dropped meanwhile, so it goes in again each time.
TEST_F(KeySourceE2ETest, AResumeAndAnUnlockPutTheHookInAgain)
{
    const LRESULT before = HookInstalls();
    ASSERT_GE(before, 1) << "the stand-in's keys need the hook";
    PostMessageA(KeySourceWindow(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    EXPECT_TRUE(WaitUntil([&] { return HookInstalls() == before + 1; }, 5000)) << "after a resume";
    PostMessageA(KeySourceWindow(), WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0);
    EXPECT_TRUE(WaitUntil([&] { return HookInstalls() == before + 2; }, 5000)) << "after an unlock";
    EXPECT_TRUE(FnKeysReachTheProgram(main_));
}

// A window of the test's own that counts the menu openings a bare Alt tap
// asks it for.
class MenuKeyCounter {
public:
    MenuKeyCounter()
    {
        window_ = MakeOwnWindow("MenuKeyCounterWindow", Procedure, "menu counter", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                RECT{500, 300, 800, 500});
        Count = 0;
    }
    ~MenuKeyCounter() { DestroyWindow(window_); }
    MenuKeyCounter(const MenuKeyCounter&) = delete;
    MenuKeyCounter& operator=(const MenuKeyCounter&) = delete;
    HWND Window() const { return window_; }
    static int Count;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) {
            ++Count;
            return 0;  // counted, not opened: the test goes on
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
    HWND window_;
};
int MenuKeyCounter::Count = 0;

TEST_F(KeySourceE2ETest, ASwallowedAltKeyOpensNoMenuAndABareAltTapStillDoes)
{
    MenuKeyCounter front;
    ASSERT_TRUE(BringToFront(front.Window()));
    const LONG before = Bounds(front.Window()).left;
    PressKeys({VK_LMENU, 'M'});
    ASSERT_TRUE(PumpUntil([&] { return Bounds(front.Window()).left != before; }, 5000)) << "Alt+M was the hotkey";
    PumpUntil([] { return false; }, 500);
    EXPECT_EQ(MenuKeyCounter::Count, 0) << "the release of Alt after a swallowed key opened the menu";
    PressKeys({VK_LMENU});
    EXPECT_TRUE(PumpUntil([] { return MenuKeyCounter::Count == 1; }, 5000)) << "a bare Alt tap asks for the menu";
}

// Held as a hand holds it, Alt+M gets its mask while Alt is still down: a
// key of no meaning between Alt's press and release, which keeps the menu shut.
TEST_F(KeySourceE2ETest, AHeldRegisteredAltHotkeyGetsItsMaskBeforeAltComesUp)
{
    KeyRecorder front;
    HoldKeys({VK_LMENU, 'M'});
    PumpUntil([] { return false; }, 300);
    ReleaseKeys({VK_LMENU, 'M'});
    front.Collect(VK_MENU);
    const auto& keys = front.Keys();
    const auto altUp = std::find_if(keys.begin(), keys.end(), [](const KeyRecorder::Key& k) {
        return k.VirtualKey == VK_MENU && (k.Message == WM_KEYUP || k.Message == WM_SYSKEYUP);
    });
    ASSERT_NE(altUp, keys.end());
    EXPECT_TRUE(std::any_of(keys.begin(), altUp, [](const KeyRecorder::Key& k) {
        return k.VirtualKey != VK_MENU && k.VirtualKey != 'M';
    })) << "no key came between Alt's press and its release";
}

// The key source on its own: before the program, after it, once per session.
// Its own hotkey, Ctrl+Alt+Shift+K, so that no other program's table in the
// session names the same key.
std::vector<uint8_t> LifetimeTable(const std::string& recorder)
{
    return TableFileBytes([&](HotkeyTable& t) {
        PutSlot(t, 0, ModCtrlAlt, 75, ActMoveLeft, Step, 1);
        PutSlot(t, 1, ModCtrlAltShift, 37, ActRunProgram, 0, 1);
        PutPath(t, 0, recorder.c_str());
        t.Header.NormalCount = 2;
    });
}

TEST(KeySourceLifetimeE2ETest, RunsBeforeAndAfterTheProgramAsTheOneKeySourceOfTheSession)
{
    EnterPrivateDesktop("HotkeyKeysE2E");
    const std::string recorder = CopyRecorder();
    auto source = StartKeySource("");
    ASSERT_TRUE(source->Running());
    Sleep(1500);
    EXPECT_TRUE(source->Running()) << "it waits for a program";

    auto run = StartProgram(LifetimeTable(recorder));
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(KeysReachTheProgram(run->MainWindow())) << "it found the program that started after it";
    PressKeys({VK_LCONTROL, VK_LMENU, VK_LSHIFT, 'K'});
    EXPECT_TRUE(WaitUntil([&] { return StartCount(recorder) == 1; }));

    KeySourceProcess second("");
    DWORD exitCode = 99;
    ASSERT_TRUE(second.Ended(20000, exitCode)) << "a second key source ends at once";
    EXPECT_EQ(exitCode, 0u);
    EXPECT_TRUE(source->Running());

    ASSERT_TRUE(run->Close());
    Sleep(1500);
    ASSERT_TRUE(source->Running()) << "it outlives the program";
    KeyRecorder front;
    ASSERT_TRUE(BringToFront(front.Window()));
    PressKeys({VK_LCONTROL, VK_LMENU, VK_LSHIFT, 'K'});
    front.Collect('K');
    EXPECT_TRUE(front.Saw('K')) << "no program: nothing is armed, the key goes through";
    EXPECT_EQ(StartCount(recorder), 1);

    KeySourceProcess stop("--stop");
    ASSERT_TRUE(stop.Ended(20000, exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_TRUE(source->Ended(20000, exitCode)) << "--stop ends the running key source";
}

// Started for a program that was gone before the key source could watch it
// (the program was ended while its key source was still starting).
TEST(KeySourceLifetimeE2ETest, AKeySourceWhoseProgramEndedBeforeItStartedEndsToo)
{
    EnterPrivateDesktop("HotkeyKeysE2E");
    WaitUntil([] { return !MutexExists(KeySourceInstanceMutexName); }, 60000);
    // The program that starts it: a process that waits, ended below.
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION program{};
    std::string waiter = "cmd.exe /k";
    ASSERT_TRUE(CreateProcessA(nullptr, waiter.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &program));
    CloseHandle(program.hThread);

    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributes(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    ASSERT_TRUE(InitializeProcThreadAttributeList(list, 1, 0, &size));
    ASSERT_TRUE(UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PARENT_PROCESS, &program.hProcess,
                                          sizeof program.hProcess, nullptr, nullptr));
    const std::string release = ReleaseHotkeyExe();
    const std::string keySource = release.substr(0, release.rfind('\\') + 1) + "HotkeyKeys.exe";
    std::string commandLine = "\"" + keySource + "\" --with-program";
    STARTUPINFOEXA extended{};
    extended.StartupInfo.cb = sizeof extended;
    extended.lpAttributeList = list;
    PROCESS_INFORMATION source{};
    const BOOL started = CreateProcessA(keySource.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                        CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                        &extended.StartupInfo, &source);
    DeleteProcThreadAttributeList(list);
    TerminateProcess(program.hProcess, 0);
    WaitForSingleObject(program.hProcess, 10000);
    CloseHandle(program.hProcess);  // the program is gone: no handle keeps it
    ASSERT_TRUE(started);
    ResumeThread(source.hThread);
    CloseHandle(source.hThread);

    EXPECT_EQ(WaitForSingleObject(source.hProcess, 10000), WAIT_OBJECT_0)
        << "no window of its program will come: it ends";
    DWORD exitCode = 99;
    GetExitCodeProcess(source.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    TerminateProcess(source.hProcess, 1);
    CloseHandle(source.hProcess);
}

// A closing program tells its key source that its window goes, and its
// last change of the slots is news still queued behind that: the key
// source asked to end must end, not wait for ever for a program that is gone
// (the next start would find the session's key source taken). The key
// source is held still while both are posted, so they wait in its queue
// together as they do when the program closes.
TEST(KeySourceLifetimeE2ETest, AKeySourceEndsWithItsProgramThoughNewsOfTheSlotsIsStillQueued)
{
    EnterPrivateDesktop("HotkeyKeysE2E");
    WaitUntil([] { return !MutexExists(KeySourceInstanceMutexName); }, 60000);
    auto run = StartProgram(LifetimeTable(CopyRecorder()));
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(WaitUntil([] { return KeySourceWindow() != nullptr; })) << "Hotkey.exe started no key source";
    ASSERT_TRUE(KeysReachTheProgram(run->MainWindow())) << "the key source did not attach";

    DWORD processId = 0;
    const DWORD threadId = GetWindowThreadProcessId(KeySourceWindow(), &processId);
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId);
    ASSERT_NE(thread, nullptr);
    ASSERT_NE(process, nullptr);
    ASSERT_NE(SuspendThread(thread), DWORD(-1));
    PostMessageA(KeySourceWindow(), KeySourceProgramEndsMessage, WPARAM(run->MainWindow()), 0);
    PostMessageA(KeySourceWindow(), KeySourceSlotsChangedMessage, 0, 0);
    ResumeThread(thread);
    CloseHandle(thread);

    EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0) << "the key source stayed after it was told to end";
    TerminateProcess(process, 1);
    CloseHandle(process);
    EXPECT_TRUE(run->Close());
}

// How many times the key source woke only to keep its hook alive.
LRESULT IdleWakes()
{
    DWORD_PTR wakes = 0;
    SendMessageTimeoutA(KeySourceWindow(), KeySourceIdleWakesMessage, 0, 0, SMTO_ABORTIFHUNG, 2000, &wakes);
    return LRESULT(wakes);
}

// Windows passes keys to a low-level hook for as long as its thread waits in
// GetMessage; Wine passes none once the thread has fetched no message for
// five seconds. With --hook-as-windows the key source runs as on Windows:
// attached, it wakes for nothing (its keys would then go by under Wine, so
// only that is checked). As shipped under Wine it wakes now and then, and a
// combination typed after a longer quiet works at its first press: its first
// modifier would otherwise go by the hook.
// The lifetime table and an Fn hotkey, Fn+K, that runs the recorder too:
// the stand-in's keys need the hook.
std::vector<uint8_t> StandInTable(const std::string& recorder)
{
    return TableFileBytes([&](HotkeyTable& t) {
        PutSlot(t, 0, ModCtrlAlt, 75, ActMoveLeft, Step, 1);
        PutSlot(t, 1, ModCtrlAltShift, 37, ActRunProgram, 0, 1);
        PutPath(t, 0, recorder.c_str());
        t.Header.NormalCount = 2;
        PutSlot(t, 95, FnModifier, 37, ActRunProgram, 1, 1);
        PutPath(t, 1, recorder.c_str());
    });
}

TEST(KeySourceIdleE2ETest, AttachedItWakesOnlyWhereTheSystemPassesAnIdleHookBy)
{
    EnterPrivateDesktop("HotkeyKeysE2E");
    const std::string recorder = CopyRecorder();
    for (const bool asWindows : {true, false}) {
        SCOPED_TRACE(asWindows ? "kept as on Windows" : "as shipped, under Wine");
        auto source = StartKeySource(asWindows ? "--fn-key apps --hook-as-windows" : "--fn-key apps");
        ASSERT_TRUE(source->Running());
        auto run = StartProgram(StandInTable(recorder));
        ASSERT_NE(run, nullptr);
        ASSERT_TRUE(KeysReachTheProgram(run->MainWindow()));
        const LRESULT before = IdleWakes();
        const long started = StartCount(recorder);
        Sleep(6500);
        if (!asWindows) {
            PressKeys({VK_APPS, 'K'});
            EXPECT_TRUE(WaitUntil([&] { return StartCount(recorder) == started + 1; }, 3000));
        }
        const LRESULT wakes = IdleWakes() - before;
        if (asWindows)
            EXPECT_EQ(wakes, 0);
        else
            EXPECT_GE(wakes, 1);
        ASSERT_TRUE(run->Close());
        KeySourceProcess stop("--stop");
        DWORD exitCode = 99;
        ASSERT_TRUE(stop.Ended(20000, exitCode));
        ASSERT_TRUE(source->Ended(20000, exitCode));
    }
}

// The block as the key source reports in it.
KeySourceBlock PublishedBlock()
{
    return KeySourceBlock::Open(KeySourceBlockBaseName);
}

// With no stand-in and no key another program holds, every hotkey is the
// system's own: no keyboard hook runs at all, and the keys act.
TEST(KeySourceHookE2ETest, NoHookRunsWhereTheSystemServesEveryHotkey)
{
    EnterPrivateDesktop("HotkeyKeysE2E");
    const std::string recorder = CopyRecorder();
    auto source = StartKeySource("");
    ASSERT_TRUE(source->Running());
    auto run = StartProgram(StandInTable(recorder));
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(KeysReachTheProgram(run->MainWindow()));
    PressKeys({VK_LCONTROL, VK_LMENU, VK_LSHIFT, 'K'});
    EXPECT_TRUE(WaitUntil([&] { return StartCount(recorder) == 1; }));
    EXPECT_EQ(HookInstalls(), 0) << "the Fn hotkey has no stand-in to serve";
    EXPECT_EQ(PublishedBlock().KeySourceState() & KeySourceHookInstalled, 0u);
    ASSERT_TRUE(run->Close());
    KeySourceProcess stop("--stop");
    DWORD exitCode = 99;
    ASSERT_TRUE(stop.Ended(20000, exitCode));
    ASSERT_TRUE(source->Ended(20000, exitCode));
}

// RegisterHotKey refuses a combination another program registered first:
// the hook serves that hotkey, and once the other program has let go, an
// unlock (or a resume) asks the system again and the hook goes.
TEST(KeySourceHookE2ETest, AKeyAnotherProgramHeldIsServedByTheHookUntilAnUnlockFindsItFree)
{
    EnterPrivateDesktop("HotkeyKeysE2E");
    const std::string recorder = CopyRecorder();
    ChildProcess holder(TestProgramFolder() + "hold_hotkey.exe", TestProgramFolder());  // Ctrl+Alt+R
    ASSERT_TRUE(WaitUntil([] {
        if (!RegisterHotKey(nullptr, 9, MOD_CONTROL | MOD_ALT, 'R'))
            return true;
        UnregisterHotKey(nullptr, 9);
        return false;
    })) << "the other program holds Ctrl+Alt+R";
    auto source = StartKeySource("");
    auto run = StartProgram(TableFileBytes([&](HotkeyTable& t) {
        PutSlot(t, 0, ModCtrlAlt, 19, ActMoveLeft, Step, 1);  // Ctrl+Alt+R
        t.Header.NormalCount = 1;
    }));
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(WaitUntil([] { return PublishedBlock().SlotHooked(0); })) << "refused, so the hook's";
    EXPECT_NE(PublishedBlock().KeySourceState() & KeySourceHookInstalled, 0u);
    HWND main = run->MainWindow();
    const auto held = [&] {
        return WaitUntil(
            [&] {
                BringToFront(main);
                const LONG before = SettledLeft(main);
                HoldKeys({VK_LCONTROL, VK_LMENU, 'R'});
                const bool moved = WaitUntil([&] { return Bounds(main).left != before; }, 500);
                ReleaseKeys({VK_LCONTROL, VK_LMENU, 'R'});
                return moved;
            },
            20000);
    };
    EXPECT_TRUE(held()) << "the hook takes the key from the other program";

    holder.Kill();
    PostMessageA(KeySourceWindow(), WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0);
    EXPECT_TRUE(WaitUntil([] { return !PublishedBlock().SlotHooked(0); })) << "registered now";
    EXPECT_EQ(PublishedBlock().KeySourceState() & KeySourceHookInstalled, 0u) << "nothing left for a hook";
    EXPECT_TRUE(held());
    ASSERT_TRUE(run->Close());
    KeySourceProcess stop("--stop");
    DWORD exitCode = 99;
    ASSERT_TRUE(stop.Ended(20000, exitCode));
    ASSERT_TRUE(source->Ended(20000, exitCode));
}

// Windows tells a hook of a program without an administrator's rights
// nothing of the keys typed into one with them; while such a program is in
// front and the stand-in has keys to serve, the key source tells the program
// (whose tip then says so). Wine runs every program with the same rights:
// the test switch names one that Windows would see as having more.
TEST(KeySourceHookE2ETest, AProgramWithMoreRightsInFrontIsReportedToTheProgram)
{
    EnterPrivateDesktop("HotkeyKeysE2E");
    const std::string recorder = CopyRecorder();
    auto source = StartKeySource("--fn-key apps --out-of-reach other_window.exe");
    auto run = StartProgram(StandInTable(recorder));
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(KeysReachTheProgram(run->MainWindow()));
    const auto reported = [] { return (PublishedBlock().KeySourceState() & FrontWindowOutOfReach) != 0; };
    EXPECT_FALSE(reported());
    {
        ChildProcess other(TestProgramFolder() + "other_window.exe", TestProgramFolder());
        EXPECT_TRUE(WaitUntil(reported)) << "in front: out of the hook's reach";
        ASSERT_TRUE(BringToFront(run->MainWindow()));
        EXPECT_TRUE(WaitUntil([&] { return !reported(); })) << "our own window in front again";
    }
    ASSERT_TRUE(run->Close());
    KeySourceProcess stop("--stop");
    DWORD exitCode = 99;
    ASSERT_TRUE(stop.Ended(20000, exitCode));
    ASSERT_TRUE(source->Ended(20000, exitCode));
}

// A key source killed while a move key is held: the program notices its
// end, stops the window where it was, and starts a key source again; that
// one ends a repeat left behind by the one before.
TEST(KeySourceRecoveryE2ETest, AKilledKeySourceLeavesNoWindowSlidingAndIsStartedAgain)
{
    EnterPrivateDesktop("HotkeyKeysE2E");
    const std::string recorder = CopyRecorder();
    auto run = StartProgram(LifetimeTable(recorder));
    ASSERT_NE(run, nullptr);
    HWND main = run->MainWindow();
    ASSERT_TRUE(KeysReachTheProgram(main));
    const DWORD first = KeySourceProcessId();
    ASSERT_NE(first, 0u);

    ASSERT_TRUE(BringToFront(main));
    LONG atKill = 0;
    const InterruptedSlide slide = SlideLeftAndInterrupt(main, [&] {
        atKill = Bounds(main).left;
        KillProcess(first);
    });
    ASSERT_TRUE(slide.Moving);
    EXPECT_LE((atKill - slide.Stopped) / Step, 5) << "the window slid on after the key source died";
    EXPECT_EQ(slide.Later, slide.Stopped);

    ASSERT_TRUE(WaitUntil([&] { return KeySourceProcessId() != 0 && KeySourceProcessId() != first; }, 10000))
        << "the program started its key source again";
    EXPECT_TRUE(KeysReachTheProgram(main));

    // A key-down whose key-up never comes, then the key source dies again.
    const LONG before = SettledLeft(main);
    PostMessageA(main, WM_USER, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return (before - Bounds(main).left) / Step >= 3; }));
    const DWORD second = KeySourceProcessId();
    KillProcess(second);
    const LONG ended = SettledLeft(main);
    Sleep(300);
    EXPECT_EQ(Bounds(main).left, ended) << "the repeat left behind was ended";
    ASSERT_TRUE(WaitUntil([&] { return KeySourceProcessId() != 0 && KeySourceProcessId() != second; }, 10000));
    ASSERT_TRUE(KeysReachTheProgram(main));

    // A cancelled session end, then a change: the change is in the file
    // after the next close.
    SendMessageA(main, WM_ENDSESSION, FALSE, 0);
    ASSERT_TRUE(KeysReachTheProgram(main));
    HWND normalList = ListWithRows(main, 2);
    ASSERT_NE(normalList, nullptr);
    ASSERT_TRUE(SetRowCheck(normalList, 0, false));
    ASSERT_TRUE(run->Close());
    const auto saved = ReadWholeFile(run->Folder() + "Hotkey.tbl");
    ASSERT_EQ(saved.size(), LifetimeTable(recorder).size());
    EXPECT_EQ(saved[16 + 8], 0) << "slot 0 is written disabled";
}

// A key source of another build holds the session's key source name but
// never attaches to the program's block: it is asked to stop and replaced.
bool StrangerClosed = false;

LRESULT CALLBACK StrangerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        StrangerClosed = true;
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(KeySourceStrangerE2ETest, AKeySourceThatNeverAttachesIsAskedToStopAndReplaced)
{
    EnterPrivateDesktop("HotkeyKeysE2E");
    const std::string recorder = CopyRecorder();
    WaitUntil([] { return !MutexExists(KeySourceInstanceMutexName); }, 60000);
    HANDLE name = CreateMutexA(nullptr, FALSE, KeySourceInstanceMutexName);
    HWND stranger = MakeOwnWindow(KeySourceWindowClassName, StrangerProcedure, "HotkeyKeys", WS_POPUP, RECT{}, WS_EX_TOOLWINDOW);
    ASSERT_NE(stranger, nullptr);

    auto run = StartProgram(LifetimeTable(recorder));
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(PumpUntil([] { return StrangerClosed; }, 20000)) << "the stranger was asked to stop";
    CloseHandle(name);  // it ends
    EXPECT_TRUE(KeysReachTheProgram(run->MainWindow())) << "and the program's own key source took its place";
}

}  // namespace
