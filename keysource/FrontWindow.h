// Whether the hotkeys step aside for the window in front: a full-screen
// program (a game, a video, a presentation) or a program the user named
// gets every key while it is in front. Free of Windows (the facts come in
// as plain data), so it is tested natively.
#pragma once

#include <cstdint>
#include <vector>

struct ScreenArea {
    long Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// What can be read of the front window; a program running as administrator
// or as another user may keep its name from us, never its place.
struct FrontWindowFacts {
    bool Exists = false;
    bool IsShell = false;     // the desktop or the taskbar: never a full-screen program
    bool HasCaption = false;  // framed, maximized or not: an ordinary window
    bool Minimized = false;
    ScreenArea Window, Monitor;
    // The system's own answer where it gives one: 2 busy (a full-screen
    // program), 3 full-screen Direct3D, 4 presentation mode; 0 for none.
    int NotificationState = 0;
    uint32_t ProgramHash = 0;  // of its program's file name; 0 when unreadable
};

enum class KeysGo { ToHotkeys, ToFullScreenProgram, ToNamedProgram };

KeysGo WhereKeysGo(const FrontWindowFacts& front, bool keysToFullScreen, const std::vector<uint32_t>& namedPrograms);
