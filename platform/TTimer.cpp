#include "platform/TTimer.h"

#include "platform/Exception.h"

namespace {
const char* const TimerWindowClass = "TTimerWindow";
}

TTimerInterval& TTimerInterval::operator=(unsigned milliseconds)
{
    timer_.SetInterval(milliseconds);
    return *this;
}

TTimerInterval::operator unsigned() const
{
    return timer_.interval_;
}

TTimer::TTimer(TComponent* owner) : TComponent(owner)
{
    RegisterPlatformWindowClass(TimerWindowClass, 0);
    CreateWindowExA(0, TimerWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr),
                    static_cast<TMessageTarget*>(this));
    if (!window_)
        throw Exception("Not enough timers available");
    try {
        Start();
    } catch (...) {
        DestroyTimerWindow();  // no destructor runs for a constructor that throws
        throw;
    }
}

TTimer::~TTimer()
{
    DestroyTimerWindow();
}

void TTimer::DestroyTimerWindow()
{
    if (!window_)
        return;
    HWND window = window_;
    window_ = nullptr;
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    DestroyWindow(window);  // its timers go with it
}

void TTimer::SetInterval(unsigned milliseconds)
{
    if (milliseconds == interval_)
        return;
    interval_ = milliseconds;
    Stop();
    Start();
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Stop();
    Start();
}

void TTimer::Start()
{
    if (!enabled_ || interval_ == 0 || !window_)
        return;
    runningId_ = ++lastId_;
    if (!SetTimer(window_, runningId_, interval_, nullptr)) {
        runningId_ = 0;
        throw Exception("Not enough timers available");
    }
}

void TTimer::Stop()
{
    if (runningId_ && window_)
        KillTimer(window_, runningId_);
    runningId_ = 0;
}

void TTimer::Dispatch(TMessage& message)
{
    if (message.Msg != WM_TIMER) {
        message.Result = DefWindowProcA(window_, message.Msg, message.WParam, message.LParam);
        return;
    }
    if (runningId_ != 0 && message.WParam == runningId_ && OnTimer)
        OnTimer(this);
}
