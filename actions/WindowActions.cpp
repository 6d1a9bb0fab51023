#include "actions/WindowActions.h"

#include "Hotkey/Hotkey.h"
#include "actions/KeySource.h"
#include "actions/SessionActions.h"
#include "platform/TTimer.h"
#include "table/TableFile.h"

#include <cstring>

HotkeySlot* RepeatSlot = nullptr;
uint8_t RepeatAction = 0;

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
    if (HotkeyForm && HotkeyForm->WindowTimer)
        HotkeyForm->WindowTimer->SetEnabled(enabled);
}

HWND ReadForegroundPlacement()
{
    PlacementWork.length = sizeof(WINDOWPLACEMENT);
    HWND window = GetForegroundWindow();
    GetWindowPlacement(window, &PlacementWork);
    return window;
}

void MoveEdges(RECT& rect, unsigned action, int step)
{
    switch (action) {
    case ActMoveLeft: rect.left -= step; rect.right -= step; break;
    case ActMoveUp: rect.top -= step; rect.bottom -= step; break;
    case ActMoveRight: rect.left += step; rect.right += step; break;
    case ActMoveDown: rect.top += step; rect.bottom += step; break;
    case ActExtendLeft: rect.left -= step; break;
    case ActExtendUp: rect.top -= step; break;
    case ActExtendRight: rect.right += step; break;
    case ActExtendDown: rect.bottom += step; break;
    case ActShrinkLeft: rect.left += step; break;
    case ActShrinkUp: rect.top += step; break;
    case ActShrinkRight: rect.right -= step; break;
    case ActShrinkDown: rect.bottom -= step; break;
    default: break;
    }
}

void StartRepeat(HotkeySlot& slot, unsigned action)
{
    RepeatSlot = &slot;
    if (IsMoveAction(action)) {
        MoveForegroundWindow(slot);
        RepeatAction = uint8_t(action);
        SetRepeatTimer(true);
    } else {
        RepeatAction = uint8_t(action);
        SetRepeatTimer(true);
        ChangeForegroundWindow(slot);
    }
}

}  // namespace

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
    } else if (action >= ActMinimize && action <= ActShowNormal) {
        ChangeForegroundWindow(slot);
    } else if (action == ActRestore) {
        RestoreMinimizedWindow();
    } else if (action >= ActLogOff && action <= ActReboot) {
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
    if (RepeatSlot && Slots && slotIndex >= 0 && slotIndex < SlotCount && RepeatSlot == &Slots[slotIndex])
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
    if (IsMoveAction(slot.Action))
        MoveEdges(PlacementWork.rcNormalPosition, slot.Action, slot.Parameter);
    SetWindowPlacement(window, &PlacementWork);
}

void ChangeForegroundWindow(const HotkeySlot& slot)
{
    PlacementWork.length = sizeof(WINDOWPLACEMENT);
    HWND window = GetForegroundWindow();
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    GetWindowPlacement(window, &PlacementWork);
    const unsigned action = slot.Action;
    if (IsResizeAction(action)) {
        if (style & WS_THICKFRAME)
            MoveEdges(PlacementWork.rcNormalPosition, action, slot.Parameter);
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
    SetWindowPlacement(window, &PlacementWork);
}

bool IsDesktopWindow(HWND window)
{
    char title[20] = {};
    GetWindowTextA(window, title, 19);
    if (std::strcmp(title, "Program Manager") == 0)
        return true;
    return window == GetDesktopWindow();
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
    SetWindowPlacement(window, &placement);
    Header->RestoreWindow = 0;
}
