// The action dispatcher and the window actions on the foreground window:
// moves and edge resizes repeated while the key is held, minimize,
// maximize, normal size, and restore of the window last minimized.
#pragma once

#include "platform/Seam.h"
#include "table/HotkeyTable.h"

#include <windows.h>

// The slot whose move or resize repeats: a reference into the table, so
// every tick reads the slot's current action and step.
extern HotkeySlot* RepeatSlot;
extern uint8_t RepeatAction;
// The dispatcher reports here when a repeat starts and ends, at that step;
// the main window switches its repeat timer on it.
extern void (*RepeatSwitch)(bool running);

// The calls that write another window's place and state. A seam: Windows
// refuses them (access denied) for a window of a program that runs as
// administrator when this one does not, which Wine never does.
struct WindowWriteCalls {
    CallSeam<BOOL(HWND window, HWND after, int x, int y, int width, int height, UINT flags)> SetPosition;
    CallSeam<BOOL(HWND window, const WINDOWPLACEMENT* placement)> SetPlacement;
};
extern WindowWriteCalls WindowWrites;
extern const char* const WindowRefusedMessage;

// Carries out the action of a slot event. An index outside the table does
// nothing.
void RunHotkeyAction(unsigned slotIndex, unsigned released);

// One tick of the repeat timer. A tick whose slot no longer holds an
// enabled action of the repeat's kind, or whose key source has ended, stops
// the repeat instead.
void RepeatTick();

// Ends a running repeat: timer off, RepeatSlot and RepeatAction cleared.
void StopRepeat();
// Ends the repeat when this slot drives it (the slot was disarmed).
void StopRepeatOfSlot(int slotIndex);

// The restored rectangle after one step of a move or an edge action (any
// other action leaves it as it is). A shrink stops where the rectangle would
// get narrower or lower than `smallest`, the least size a user can drag a
// window to, so an edge never passes the opposite one.
RECT SteppedRect(const RECT& rect, unsigned action, int step, SIZE smallest);

// Where a step of a move or an edge action must stop so that the window's
// title band stays within the user's reach on `desktop` (all monitors
// together, in the rectangle's own coordinates): its top on the desktop
// and a grip of it there sideways. A step away from a bound the window is
// already past goes on; one toward it does not. `cut` tells whether the
// step was shortened.
RECT BoundedStep(const RECT& before, const RECT& stepped, unsigned action, const RECT& desktop, bool& cut);

// The desktop the steps stay on: every monitor together (the virtual
// screen), in screen coordinates.
extern CallSeam<RECT()> ReadDesktopBounds;
// The monitors changed (WM_DISPLAYCHANGE): the next step reads the desktop anew.
void DesktopBoundsChanged();

// Moves and edge actions leave the desktop's own window alone.
void MoveForegroundWindow(const HotkeySlot& slot);
void ChangeForegroundWindow(const HotkeySlot& slot);
bool IsDesktopWindow(HWND window);
void RestoreMinimizedWindow();

// Window handles are kept as 32 bits in the table; a stored handle comes
// back sign-extended, as the system hands them out.
uint32_t StoredWindowHandle(HWND window);
HWND WindowFromStored(uint32_t stored);
