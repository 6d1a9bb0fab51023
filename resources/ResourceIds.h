// Resource ids of Hotkey.exe, matching the numbers in Hotkey.rc (which stays
// free of this header so windres never sees C++).
#pragma once

constexpr int ApplicationIconId = 1;
// The tray icon while the hotkeys are paused or not working.
constexpr int HotkeysOffIconId = 2;
constexpr int CommandButtonsBitmapId = 100;
constexpr int WindowButtonsBitmapId = 101;
