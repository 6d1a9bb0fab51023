// When the hotkeys step aside for the window in front.
#include "keysource/FrontWindow.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t Mstsc = 0x1234, Game = 0x5678;
const ScreenArea Monitor{0, 0, 1280, 1024};

// Facts for an existing window on Monitor; the shell, minimized and notification fields keep their
// defaults until a test sets them.
FrontWindowFacts Window(ScreenArea area, bool caption = false, uint32_t program = Game)
{
    FrontWindowFacts facts;
    facts.Exists = true;
    facts.HasCaption = caption;
    facts.Window = area;
    facts.Monitor = Monitor;
    facts.ProgramHash = program;
    return facts;
}

TEST(FrontWindowTest, FullScreenAndNamedProgramsGetTheirKeys)
{
    // Covers the monitor just as the first case does, so the shell flag alone decides.
    FrontWindowFacts shell = Window(Monitor);
    shell.IsShell = true;
    // Both named and as large as the monitor: either rule would give it the keys if being
    // minimized did not come first.
    FrontWindowFacts minimized = Window(Monitor, false, Mstsc);
    minimized.Minimized = true;
    // Framed and smaller than the monitor. The unreadable case has the same area and frame and
    // leaves the keys to the hotkeys, so here the notification state decides.
    FrontWindowFacts presenting = Window({100, 100, 600, 500}, true);
    presenting.NotificationState = 4;
    FrontWindowFacts unreadable = Window({100, 100, 600, 500}, true, 0);
    const struct {
        const char* name;
        FrontWindowFacts front;
        bool keysToFullScreen;
        KeysGo expected;
    } cases[] = {
        {"a borderless window covering its monitor", Window(Monitor), true, KeysGo::ToFullScreenProgram},
        {"larger than its monitor, as exclusive modes make it", Window({-8, -8, 1288, 1032}), true,
         KeysGo::ToFullScreenProgram},
        {"turned off in the menu", Window(Monitor), false, KeysGo::ToHotkeys},
        {"a framed window maximized is an ordinary window", Window({-8, -8, 1288, 1032}, true), true,
         KeysGo::ToHotkeys},
        {"a window short of one edge", Window({0, 0, 1280, 1000}), true, KeysGo::ToHotkeys},
        {"the desktop or the taskbar", shell, true, KeysGo::ToHotkeys},
        {"the system says presentation mode", presenting, true, KeysGo::ToFullScreenProgram},
        {"a named program, framed and small", Window({10, 10, 300, 200}, true, Mstsc), false,
         KeysGo::ToNamedProgram},
        {"a named program full screen is named", Window(Monitor, false, Mstsc), true, KeysGo::ToNamedProgram},
        {"minimized, it is not in front", minimized, true, KeysGo::ToHotkeys},
        {"its name unreadable (an administrator's): matched by its place", unreadable, true, KeysGo::ToHotkeys},
        {"no window in front", FrontWindowFacts{}, true, KeysGo::ToHotkeys},
    };
    // Mstsc is the one named program in each call, so a Game window is judged by its place and
    // state. The small Mstsc window runs with the full-screen switch off, which shows that the
    // switch does not hold back named programs.
    for (const auto& c : cases)
        EXPECT_EQ(WhereKeysGo(c.front, c.keysToFullScreen, {Mstsc}), c.expected) << c.name;
}

}  // namespace
