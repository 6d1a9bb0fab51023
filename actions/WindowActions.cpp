#include "actions/WindowActions.h"

#include "actions/KeySource.h"
#include "actions/SessionActions.h"
#include "actions/TableFile.h"
#include "actions/UserMessages.h"
#include "platform/WindowPlace.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <set>

WindowWriteCalls WindowWrites{CallSeam<BOOL(HWND, HWND, int, int, int, int, UINT)>(SetWindowPos),
                              CallSeam<BOOL(HWND, const WINDOWPLACEMENT*)>(SetWindowPlacement)};
const char* const WindowRefusedMessage =
    "The window in front belongs to a program that runs as administrator, so Hotkey may not move or change it. "
    "Start Hotkey as administrator to use the hotkeys on such windows.";

HotkeySlot* RepeatSlot = nullptr;
uint8_t RepeatAction = 0;
void (*RepeatSwitch)(bool running) = nullptr;

namespace {

WINDOWPLACEMENT PlacementWork;  // shared by the move and change routines

bool IsMoveAction(unsigned action)
{
    return action >= ActMoveLeft && action <= ActMoveDown;
}

bool IsResizeAction(unsigned action)
{
    return action >= ActExtendLeft && action <= ActShrinkDown;
}

bool IsSameRepeatKind(unsigned a, unsigned b)
{
    return (IsMoveAction(a) && IsMoveAction(b)) || (IsResizeAction(a) && IsResizeAction(b));
}

bool IsLaunchAction(unsigned action)
{
    return action == ActRunExplorer || action == ActRunBrowser || action == ActRunProgram;
}

void SetRepeatTimer(bool enabled)
{
    if (RepeatSwitch)
        RepeatSwitch(enabled);
}

HWND ReadForegroundPlacement()
{
    PlacementWork.length = sizeof(WINDOWPLACEMENT);
    HWND window = GetForegroundWindow();
    GetWindowPlacement(window, &PlacementWork);
    return window;
}

SIZE SmallestTrackSize()
{
    return SIZE{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
}

// The system refused to write a window: the repeat ends (every tick would be
// refused too), and the user learns why, once per window.
bool Refused(HWND window, BOOL written)
{
    if (written || GetLastError() != ERROR_ACCESS_DENIED)
        return false;
    static std::set<HWND> told;
    StopRepeat();
    if (told.insert(window).second)
        WarnUser(WindowRefusedMessage);
    return true;
}

bool IsShrinkAction(unsigned action)
{
    return action == ActShrinkLeft || action == ActShrinkUp || action == ActShrinkRight || action == ActShrinkDown;
}

RECT VirtualScreen()
{
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// Read once until the monitors change, not per key or step: the system's
// metrics are a slow call under Wine (a fifth of a millisecond each).
RECT StepDesktop{};
bool StepDesktopRead = false;

const RECT& DesktopForSteps()
{
    if (!StepDesktopRead) {
        StepDesktop = ReadDesktopBounds();
        StepDesktopRead = true;
    }
    return StepDesktop;
}

// Where the placement's rectangle lies on the screen: a normal window's
// from its frame; a minimized or maximized one's restored rectangle is in
// workspace coordinates, which start at the primary work area's corner.
POINT PlacementOffset(const WINDOWPLACEMENT& placement, const RECT& screen)
{
    if (placement.showCmd != SW_SHOWMINIMIZED && placement.showCmd != SW_SHOWMAXIMIZED)
        return POINT{screen.left - placement.rcNormalPosition.left, screen.top - placement.rcNormalPosition.top};
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return POINT{work.left, work.top};
}

// One step, cut where the title band would leave the desktop; the repeat
// ends at that bound. The smallest size bounds a shrink alone, so a move
// asks the system for no metrics.
void MoveEdges(WINDOWPLACEMENT& placement, const RECT& screen, unsigned action, int step)
{
    RECT& rect = placement.rcNormalPosition;
    const RECT stepped = SteppedRect(rect, action, step, IsShrinkAction(action) ? SmallestTrackSize() : SIZE{0, 0});
    const POINT offset = PlacementOffset(placement, screen);
    RECT desktop = DesktopForSteps();
    OffsetRect(&desktop, -offset.x, -offset.y);
    bool cut = false;
    rect = BoundedStep(rect, stepped, action, desktop, cut);
    if (cut)
        StopRepeat();
}

// Writing the result of a step. Windows of other processes take no
// placement under Wine, but they do take SetWindowPos: a window in its normal
// state gets its new rectangle that way. The placement's rectangle is in
// work-area coordinates and SetWindowPos's in screen coordinates; a normal
// window's two rectangles differ by the same offset before and after the step,
// so `before` (the normal rectangle as read) and the screen rectangle give it.
// The show state read with the placement tells a minimized or maximized one.
void WriteWindowRectangle(HWND window, const WINDOWPLACEMENT& placement, const RECT& before, const RECT* screenRect)
{
    SetLastError(ERROR_SUCCESS);  // a failure that sets no error is not a refusal
    if (placement.showCmd == SW_SHOWMINIMIZED || placement.showCmd == SW_SHOWMAXIMIZED) {
        Refused(window, WindowWrites.SetPlacement(window, &placement));
        return;
    }
    if (!screenRect)
        return;
    const RECT& screen = *screenRect;
    const RECT& target = placement.rcNormalPosition;
    const int dx = screen.left - before.left;
    const int dy = screen.top - before.top;
    Refused(window, WindowWrites.SetPosition(window, nullptr, target.left + dx, target.top + dy,
                                             target.right - target.left, target.bottom - target.top,
                                             SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER));
}

// Minimize, maximize, normal size and restore keep to the placement; where
// it is refused (another process's window under Wine), the same show command
// goes through ShowWindow.
void WriteWindowShowState(HWND window, const WINDOWPLACEMENT& placement)
{
    SetLastError(ERROR_SUCCESS);
    const BOOL placed = WindowWrites.SetPlacement(window, &placement);
    if (placed || Refused(window, placed))
        return;
    WINDOWPLACEMENT current{};
    current.length = sizeof current;
    if (GetWindowPlacement(window, &current) && current.showCmd != placement.showCmd)
        ShowWindow(window, int(placement.showCmd));
}

void StartRepeat(HotkeySlot& slot, unsigned action)
{
    RepeatSlot = &slot;
    if (IsMoveAction(action)) {
        MoveForegroundWindow(slot);
        if (!RepeatSlot)
            return;  // the first step already met the desktop's edge
        RepeatAction = uint8_t(action);
        SetRepeatTimer(true);
    } else {
        RepeatAction = uint8_t(action);
        SetRepeatTimer(true);
        ChangeForegroundWindow(slot);
    }
}

}  // namespace

CallSeam<RECT()> ReadDesktopBounds{VirtualScreen};

void DesktopBoundsChanged()
{
    StepDesktopRead = false;
}

RECT BoundedStep(const RECT& before, const RECT& stepped, unsigned action, const RECT& desktop, bool& cut)
{
    // A bound the window is already past holds it where it is, no further.
    const LONG mostLeft = std::max(before.left, desktop.right - TitleBandGrip);
    const LONG leastRight = std::min(before.right, desktop.left + TitleBandGrip);
    const LONG leastTop = std::min(before.top, desktop.top);
    const LONG mostTop = std::max(before.top, desktop.bottom - TitleBandGrip);
    RECT r = stepped;
    if (IsMoveAction(action)) {
        LONG dx = stepped.left - before.left;
        LONG dy = stepped.top - before.top;
        dx = std::min(dx, mostLeft - before.left);
        dx = std::max(dx, leastRight - before.right);
        dy = std::min(dy, mostTop - before.top);
        dy = std::max(dy, leastTop - before.top);
        r = RECT{before.left + dx, before.top + dy, before.right + dx, before.bottom + dy};
    } else {
        r.left = std::min(r.left, mostLeft);
        r.right = std::max(r.right, leastRight);
        r.top = std::min(std::max(r.top, leastTop), mostTop);
    }
    cut = !EqualRect(&r, &stepped);
    return r;
}

RECT SteppedRect(const RECT& rect, unsigned action, int step, SIZE smallest)
{
    RECT r = rect;
    // A shrink stops at the smallest size, and never widens a window that is
    // already smaller than that.
    const LONG leftLimit = std::max(rect.left, rect.right - smallest.cx);
    const LONG topLimit = std::max(rect.top, rect.bottom - smallest.cy);
    const LONG rightLimit = std::min(rect.right, rect.left + smallest.cx);
    const LONG bottomLimit = std::min(rect.bottom, rect.top + smallest.cy);
    switch (action) {
    case ActMoveLeft: r.left -= step; r.right -= step; break;
    case ActMoveUp: r.top -= step; r.bottom -= step; break;
    case ActMoveRight: r.left += step; r.right += step; break;
    case ActMoveDown: r.top += step; r.bottom += step; break;
    case ActExtendLeft: r.left -= step; break;
    case ActExtendUp: r.top -= step; break;
    case ActExtendRight: r.right += step; break;
    case ActExtendDown: r.bottom += step; break;
    case ActShrinkLeft: r.left = std::min(rect.left + step, leftLimit); break;
    case ActShrinkUp: r.top = std::min(rect.top + step, topLimit); break;
    case ActShrinkRight: r.right = std::max(rect.right - step, rightLimit); break;
    case ActShrinkDown: r.bottom = std::max(rect.bottom - step, bottomLimit); break;
    default: break;
    }
    return r;
}

uint32_t StoredWindowHandle(HWND window)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
}

HWND WindowFromStored(uint32_t stored)
{
    return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(stored)));
}

void RunHotkeyAction(unsigned slotIndex, unsigned released)
{
    if (!Slots || slotIndex >= unsigned(SlotCount))
        return;
    HotkeySlot& slot = Slots[slotIndex];
    // The key that started a repeat ends it, also after its slot was disabled.
    if (released != 0 && &slot == RepeatSlot)
        StopRepeat();
    if (slot.Enabled == 0)
        return;
    const unsigned action = slot.Action;
    if (IsMoveAction(action) || IsResizeAction(action)) {
        if (released == 0)
            StartRepeat(slot, action);
        else
            StopRepeat();
    } else if (action == ActMinimize) {
        // One press minimizes one window: by the key-up another window may
        // have come to the front.
        if (released == 0)
            ChangeForegroundWindow(slot);
    } else if (action >= ActMaximize && action <= ActShowNormal) {
        ChangeForegroundWindow(slot);
    } else if (action == ActRestore) {
        RestoreMinimizedWindow();
    } else if (action >= ActLogOff && action <= ActReboot) {
        // One press asks once: a key-up after the answer asks nothing more.
        if (released == 0)
            RunSessionAction(slot);
    } else if (IsLaunchAction(action) && released == 0) {
        // One press starts one program: the key-up starts nothing more.
        RunLaunchAction(slot);
    }
}

void StopRepeat()
{
    SetRepeatTimer(false);
    RepeatSlot = nullptr;
    RepeatAction = 0;
}

void StopRepeatOfSlot(int slotIndex)
{
    if (RepeatSlot && Slots && IsSlotIndex(slotIndex) && RepeatSlot == &Slots[slotIndex])
        StopRepeat();
}

void RepeatTick()
{
    if (!RepeatSlot) {
        SetRepeatTimer(false);
        return;
    }
    // Nobody may be left holding a key that nothing can let go of.
    if (RepeatSlot->Enabled == 0 || !IsSameRepeatKind(RepeatSlot->Action, RepeatAction) || KeySourceProcessEnded()) {
        StopRepeat();
        return;
    }
    if (IsMoveAction(RepeatAction))
        MoveForegroundWindow(*RepeatSlot);
    else if (IsResizeAction(RepeatAction))
        ChangeForegroundWindow(*RepeatSlot);
}

void MoveForegroundWindow(const HotkeySlot& slot)
{
    HWND window = ReadForegroundPlacement();
    const RECT before = PlacementWork.rcNormalPosition;
    RECT screen{};
    const bool onScreen = GetWindowRect(window, &screen) != 0;
    if (IsMoveAction(slot.Action) && !IsDesktopWindow(window))
        MoveEdges(PlacementWork, screen, slot.Action, slot.Parameter);
    WriteWindowRectangle(window, PlacementWork, before, onScreen ? &screen : nullptr);
}

void ChangeForegroundWindow(const HotkeySlot& slot)
{
    PlacementWork.length = sizeof(WINDOWPLACEMENT);
    HWND window = GetForegroundWindow();
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    GetWindowPlacement(window, &PlacementWork);
    const RECT before = PlacementWork.rcNormalPosition;
    const unsigned action = slot.Action;
    RECT screen{};
    const bool onScreen = IsResizeAction(action) && GetWindowRect(window, &screen) != 0;
    if (IsResizeAction(action)) {
        if ((style & WS_THICKFRAME) && !IsDesktopWindow(window))
            MoveEdges(PlacementWork, screen, action, slot.Parameter);
    } else if (action == ActMinimize) {
        if (!IsDesktopWindow(window) && (style & WS_MINIMIZEBOX) && PlacementWork.showCmd != SW_SHOWMINIMIZED) {
            Header->RestoreShowCmd = PlacementWork.showCmd;
            PlacementWork.showCmd = SW_SHOWMINIMIZED;
            Header->RestoreWindow = StoredWindowHandle(window);
        }
    } else if (action == ActMaximize) {
        if (!IsDesktopWindow(window) && (style & WS_MAXIMIZEBOX))
            PlacementWork.showCmd = SW_SHOWMAXIMIZED;
    } else if (action == ActShowNormal) {
        if (!IsDesktopWindow(window))
            PlacementWork.showCmd = SW_SHOWNORMAL;
    }
    if (IsResizeAction(action))
        WriteWindowRectangle(window, PlacementWork, before, onScreen ? &screen : nullptr);
    else
        WriteWindowShowState(window, PlacementWork);
}

// The title as the system keeps it: no WM_GETTEXT goes round the window's
// own handlers (ours, when the program's window is in front).
bool IsDesktopWindow(HWND window)
{
    if (window == GetDesktopWindow())
        return true;
    wchar_t title[20] = {};
    InternalGetWindowText(window, title, 19);
    return std::wcscmp(title, L"Program Manager") == 0;
}

void RestoreMinimizedWindow()
{
    if (Header->RestoreWindow == 0)
        return;
    HWND window = WindowFromStored(Header->RestoreWindow);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(window, &placement);
    placement.showCmd = Header->RestoreShowCmd;
    WriteWindowShowState(window, placement);
    Header->RestoreWindow = 0;
}
