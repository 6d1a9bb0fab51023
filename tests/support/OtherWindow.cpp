// A window of another process for the window actions: resizable, with
// minimize and maximize boxes, in front when it starts. Ends when closed.
#include "bench/OneWindowProgram.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    return RunOneWindow(instance, OneWindow{"OtherWindow", "Other Window", WS_OVERLAPPEDWINDOW, RECT{200, 150, 400, 300},
                                            OneWindowDefaultProc, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)});
}
