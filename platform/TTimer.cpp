/*
 * Runs thread timers that have no window, so a map from system id to object leads each tick back
 * to its TTimer. TimerTick looks the id up and Dispatch checks it again before raising OnTimer. A
 * changed setting goes through Stop, then Start, which keeps at most one id per object in the map.
 * The map has no lock: timers belong on one thread, whose message loop delivers the ticks.
 */
#include "platform/TTimer.h"

#include "platform/Exception.h"

#include <unordered_map>

namespace {

// The running timers by the id the system gave them.
std::unordered_map<UINT_PTR, TTimer*>& RunningTimers()
{
    static std::unordered_map<UINT_PTR, TTimer*> timers;
    return timers;
}

void CALLBACK TimerTick(HWND, UINT, UINT_PTR id, DWORD)
{
    const auto found = RunningTimers().find(id);
    if (found == RunningTimers().end())
        return;  // stopped since
    TMessage message{WM_TIMER, id, 0, 0};
    DispatchSafely(*found->second, message);
}

}  // namespace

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
    Start();
}

TTimer::~TTimer()
{
    Stop();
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
    if (!enabled_ || interval_ == 0)
        return;
    // Without a window SetTimer ignores the id passed in and returns a new one, hence the 0.
    runningId_ = SetTimer(nullptr, 0, interval_, TimerTick);
    if (!runningId_)
        throw Exception("Not enough timers available");
    RunningTimers()[runningId_] = this;
}

void TTimer::Stop()
{
    if (runningId_) {
        KillTimer(nullptr, runningId_);
        RunningTimers().erase(runningId_);
    }
    runningId_ = 0;
}

void TTimer::Dispatch(TMessage& message)
{
    if (message.Msg == WM_TIMER && runningId_ != 0 && message.WParam == runningId_ && OnTimer)
        OnTimer(this);
}
