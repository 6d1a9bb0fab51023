#include "Hotkey/Hotkey.h"
#include "app/CommandLine.h"
#include "app/Startup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    NormalKindOffered = HasNormalSwitch(commandLine) ? 1 : 0;
    FnStandInSwitch = FnKeySwitch(commandLine);
    return HotkeyMain(instance);
}
