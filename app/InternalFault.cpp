// What an uncaught C++ fault does in Hotkey.exe. The library's own handler
// writes the exception's demangled type to standard error, which a windowed
// program does not have, and brings the whole name demangler (about 45 KB)
// into the file for it. Here the user is told in plain words instead.
#include <windows.h>

#include <cstdlib>

namespace __gnu_cxx {

void __verbose_terminate_handler()
{
    MessageBoxA(nullptr,
        "Hotkey met an internal fault and has to end. Your saved hotkeys are kept; start Hotkey again.",
        "Hotkey", MB_OK | MB_ICONERROR | MB_TOPMOST);
    std::abort();
}

}  // namespace __gnu_cxx
