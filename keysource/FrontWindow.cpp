/*
 * Picks who gets the keys from the facts passed in, keeping no state: the first check that applies
 * decides.
 */
#include "keysource/FrontWindow.h"

#include <algorithm>

namespace {

bool Covers(const ScreenArea& window, const ScreenArea& monitor)
{
    // Without the width test, a monitor left at all zeros would count as covered by an all-zero
    // window.
    return monitor.Right > monitor.Left && window.Left <= monitor.Left && window.Top <= monitor.Top &&
           window.Right >= monitor.Right && window.Bottom >= monitor.Bottom;
}

bool SystemSaysFullScreen(int notificationState)
{
    return notificationState >= 2 && notificationState <= 4;
}

}  // namespace

KeysGo WhereKeysGo(const FrontWindowFacts& front, bool keysToFullScreen, const std::vector<uint32_t>& namedPrograms)
{
    if (!front.Exists || front.Minimized)
        return KeysGo::ToHotkeys;
    // Tested before keysToFullScreen, so a named program gets its keys even in a small window.
    if (front.ProgramHash != 0 &&
        std::find(namedPrograms.begin(), namedPrograms.end(), front.ProgramHash) != namedPrograms.end())
        return KeysGo::ToNamedProgram;
    if (!keysToFullScreen || front.IsShell)
        return KeysGo::ToHotkeys;
    // A captioned window counts only on the system's word, however large it is.
    const bool fullScreen =
        SystemSaysFullScreen(front.NotificationState) || (!front.HasCaption && Covers(front.Window, front.Monitor));
    return fullScreen ? KeysGo::ToFullScreenProgram : KeysGo::ToHotkeys;
}
