// A non-visual component that raises OnTimer every Interval milliseconds
// while Enabled, from a timer of the thread: no window of its own to make at
// start-up; the message loop hands the ticks on.
#pragma once

#include "platform/Messages.h"
#include "platform/TComponent.h"

#include <functional>

class TTimer;

// Reads and assigns like a plain number; assigning goes through
// TTimer::SetInterval, so a running timer takes the new rhythm at once.
class TTimerInterval {
public:
    explicit TTimerInterval(TTimer& timer) : timer_(timer) {}
    TTimerInterval(const TTimerInterval&) = delete;
    TTimerInterval& operator=(const TTimerInterval& other) { return *this = unsigned(other); }
    TTimerInterval& operator=(unsigned milliseconds);
    operator unsigned() const;

private:
    TTimer& timer_;
};

class TTimer : public TComponent, public TMessageTarget {
public:
    // Enabled, 1000 ms: it ticks as soon as OnTimer is set.
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    // Milliseconds between ticks: `Timer->Interval = 10;`. While enabled, a
    // change starts the rhythm afresh; 0 stops the ticks.
    TTimerInterval Interval{*this};
    void SetInterval(unsigned milliseconds);
    bool Enabled() const { return enabled_; }
    // Enabling an enabled timer changes nothing; disabling stops at once.
    void SetEnabled(bool enabled);

    // An exception from here goes to the application's error box.
    std::function<void(TObject* sender)> OnTimer;

    // A WM_TIMER tick of the running timer raises OnTimer.
    void Dispatch(TMessage& message) override;
    void AttachWindow(HWND) override {}
    void DetachWindow() override {}

private:
    friend class TTimerInterval;
    void Start();
    void Stop();

    unsigned interval_ = 1000;
    bool enabled_ = true;
    // Each start gets a new id from the system, so a tick already queued
    // by an earlier start is known and dropped.
    UINT_PTR runningId_ = 0;
};
