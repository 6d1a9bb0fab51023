/*
 * Stores both switches in RunSwitches before HotkeyMain starts; its result becomes the exit code.
 */
#include "Hotkey/Hotkey.h"
#include "app/CommandLine.h"
#include "app/Startup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    RunSwitches.Normal = HasNormalSwitch(commandLine);
    RunSwitches.FnKey = FnKeySwitch(commandLine);
    return HotkeyMain(instance);
}
