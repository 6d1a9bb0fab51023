# The platform layer's windowed controls: list view, combo box, edit box,
# hot key box, popup menu, tray icon and the file-open dialog, and the paths
# it hands back, and the seams every test may replace.
hotkey_test_suite(platform_windowed_tests
    platform/ListViewTest.cpp
    platform/InputControlsTest.cpp
    platform/TrayIconTest.cpp
    platform/OpenDialogTest.cpp
    platform/FilePathsTest.cpp
    platform/SeamTest.cpp
    platform/IniTextTest.cpp
)
