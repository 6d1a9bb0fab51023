#pragma once
// The time a low-level keyboard hook spends on each key, kept only while the
// benchmark asks: the key source and the bench's bare key source answer its
// HookTimesMessage with the same record, so their figures compare.
#include <windows.h>

#include <vector>

class HookTimes {
public:
    bool On() const { return on_; }
    static LONGLONG Now()
    {
        LARGE_INTEGER counter;
        QueryPerformanceCounter(&counter);
        return counter.QuadPart;
    }
    void Add(LONGLONG begin)
    {
        if (nanoseconds_.size() < nanoseconds_.capacity())
            nanoseconds_.push_back(LRESULT((Now() - begin) * 1000000000 / frequency_.QuadPart));
    }
    // 0: start keeping (again); 1: how many are kept; 2: the one at index.
    LRESULT Answer(WPARAM question, LPARAM index)
    {
        if (question == 0)
            Start();
        if (question == 1)
            return LRESULT(nanoseconds_.size());
        if (question == 2 && index >= 0 && size_t(index) < nanoseconds_.size())
            return nanoseconds_[size_t(index)];
        return 0;
    }

private:
    void Start()
    {
        QueryPerformanceFrequency(&frequency_);
        nanoseconds_.clear();
        nanoseconds_.reserve(1 << 15);
        on_ = true;
    }

    bool on_ = false;
    LARGE_INTEGER frequency_{};
    std::vector<LRESULT> nanoseconds_;
};
