// A dependency on the system that a test can replace. The program calls
// through the seam; a test puts a stand-in in with Replace, and the test
// runner puts every seam back to its real value when each test ends
// (RestoreAllSeams), so no fixture restores one by hand.
//
// Seams are objects of static storage only: each one stays known to the
// list that RestoreAllSeams walks for as long as it lives.
#pragma once

#include <functional>
#include <utility>

class SeamBase {
public:
    SeamBase(const SeamBase&) = delete;
    SeamBase& operator=(const SeamBase&) = delete;
    virtual void Restore() = 0;

protected:
    SeamBase();
    virtual ~SeamBase();
};

template <typename T>
class Seam : public SeamBase {
public:
    explicit Seam(T real) : real_(real), current_(std::move(real)) {}

    const T& Get() const { return current_; }
    void Replace(T standIn) { current_ = std::move(standIn); }
    void Restore() override { current_ = real_; }

    // A seam of a function is called as the function.
    template <typename... Args>
    decltype(auto) operator()(Args&&... args) const
    {
        return current_(std::forward<Args>(args)...);
    }

private:
    const T real_;
    T current_;
};

// A seam of a call; its real value may be empty (a spy no one listens to).
template <typename Signature>
using CallSeam = Seam<std::function<Signature>>;

void RestoreAllSeams();
