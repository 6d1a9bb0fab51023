/*
 * Carries window messages to C++ objects and keeps exceptions out of the system's code.
 * CreateHiddenWindow passes its target as the creation parameter, which PlatformWindowProc stores
 * with the window and looks up again for later messages. Each message for a target then goes
 * through DispatchSafely to RunGuarded, which reports what a handler throws through Application.
 */
#include "platform/Messages.h"

#include "platform/Exception.h"
#include "platform/TApplication.h"

#include <set>
#include <string>

namespace {

void ShowError(const std::exception& error)
{
    // Without an application object no box is shown, and RunGuarded's false is the only sign of
    // the error.
    if (Application)
        Application->ShowException(error);
}

}  // namespace

bool RunGuarded(const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (const std::exception& error) {
        ShowError(error);
    } catch (...) {
        ShowError(Exception("An unexpected error occurred"));
    }
    return false;
}

void DispatchSafely(TMessageTarget& target, TMessage& message)
{
    RunGuarded([&] { target.Dispatch(message); });
}

LRESULT CALLBACK PlatformWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* target = reinterpret_cast<TMessageTarget*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Some messages, such as WM_GETMINMAXINFO, can arrive before WM_NCCREATE, and a window may be
    // created without a target.
    if (!target)
        return DefWindowProcA(window, msg, wParam, lParam);
    // Attached before the dispatch, because a handler may already need the handle: TApplication
    // passes its own to DefWindowProcA.
    if (msg == WM_NCCREATE)
        target->AttachWindow(window);
    // The result stays 0 when Dispatch throws before setting it; for WM_NCCREATE that makes the
    // creation fail.
    TMessage message{msg, wParam, lParam, 0};
    DispatchSafely(*target, message);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        target->DetachWindow();
    }
    return message.Result;
}

void RegisterPlatformWindowClass(const char* className, UINT style)
{
    // A name already in the set returns at once, so the style of its first registration stays in
    // force.
    static std::set<std::string> registered;
    if (!registered.insert(className).second)
        return;
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = style;
    windowClass.lpfnWndProc = PlatformWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1));
    if (!windowClass.hIcon)
        windowClass.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = className;
    RegisterClassExA(&windowClass);
}

HWND CreateHiddenWindow(const char* className, TMessageTarget* target, const HiddenWindowLook& look)
{
    RegisterPlatformWindowClass(className, 0);
    return CreateWindowExA(look.ExStyle, className, look.Title, look.Style, look.Place.x, look.Place.y, 0, 0, nullptr,
                           nullptr, GetModuleHandleA(nullptr), target);
}
