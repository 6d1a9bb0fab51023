// When a dialog or a warning closes, the window it belongs to is active
// again, not another program's window behind it, and a warning shown right
// after a dialog closed takes the keys.
#include "MessageUnit/MessageUnit.h"
#include "tests/EditHotkeyUnit/MainWindowFixture.h"

#include <atomic>
#include <thread>

namespace {

void OneFnRow(HotkeyTable& t)
{
    PutSlot(t, 95, FnModifier, 2, ActMaximize, 0, 1);
}

// A window of another thread stands for another program: the modal loop
// does not disable it, so the system may hand the activation to it.
class OtherProgramWindow {
public:
    OtherProgramWindow()
    {
        thread_ = std::thread([this] {
            HWND window = CreateWindowExA(0, "STATIC", "other program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                          600, 400, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
            threadId_ = GetCurrentThreadId();
            window_ = window;
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0) > 0)
                DispatchMessageA(&msg);
            DestroyWindow(window);
        });
        WaitUntil([this] { return window_.load() != nullptr; });
    }
    ~OtherProgramWindow()
    {
        PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND Window() const { return window_; }

private:
    std::thread thread_;
    std::atomic<HWND> window_{nullptr};
    std::atomic<DWORD> threadId_{0};
};

class WindowAfterDialog : public MainWindowFixture {
protected:
    void SetUp() override
    {
        Start(OneFnRow);
        SetForegroundWindow(Main()->Handle());
        ASSERT_TRUE(PumpUntil([this] { return GetForegroundWindow() == Main()->Handle(); }));
    }

    // The main window stays the active one for a while: the system settles
    // activation after the dialog's window has gone.
    bool MainStaysActive()
    {
        PumpUntil([] { return false; }, 300);
        return GetForegroundWindow() == Main()->Handle() && GetActiveWindow() == Main()->Handle();
    }

    OtherProgramWindow other_;
};

TEST_F(WindowAfterDialog, ClosingADialogOrAWarningLeavesTheMainWindowActive)
{
    const struct {
        const char* name;
        std::function<void()> open;
    } cases[] = {
        {"add dialog, Cancel", [this] { Main()->AddHotkeyButtonClick(nullptr); }},
        {"edit dialog, Enter on Cancel",
         [this] {
             SelectRow(FnList(), 0);
             Player().OnEditDialog([](TEditHotkeyForm& d) {
                 WORD right = KeyRight;
                 d.FormKeyDown(nullptr, right, 0);
                 WORD enter = KeyEnter;
                 d.FormKeyDown(nullptr, enter, 0);
             });
             Main()->EditHotkeyButtonClick(nullptr);
         }},
        {"warning, OK", [] { Warn("A warning for the test."); }},
        {"question, Cancel",
         [this] {
             Player().Answer({mrCancel});
             Confirmed("A question for the test?");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        EXPECT_TRUE(MainStaysActive()) << "foreground " << GetForegroundWindow() << ", other program "
                                       << other_.Window();
        SetForegroundWindow(Main()->Handle());
        PumpUntil([this] { return GetForegroundWindow() == Main()->Handle(); });
    }
}

// The Return is a real key: it goes where the system's keyboard focus is.
TEST_F(WindowAfterDialog, AWarningAfterTheDialogClosedTakesARealReturn)
{
    Main()->AddHotkeyButtonClick(nullptr);  // cancelled by the player
    player_.reset();                         // the warning is answered by the key alone
    HWND warning = MessageForm->Handle();
    std::atomic<bool> gaveUp{false};
    std::thread user([&] {
        WaitUntil([&] { return IsWindowVisible(warning) != 0; });
        WaitUntil([&] { return GetForegroundWindow() == warning; }, 2000);
        keybd_event(VK_RETURN, 0, 0, 0);
        keybd_event(VK_RETURN, 0, KEYEVENTF_KEYUP, 0);
        if (!WaitUntil([&] { return IsWindowVisible(warning) == 0; }, 5000)) {
            gaveUp = true;
            PostMessageA(warning, WM_CLOSE, 0, 0);
        }
    });
    Warn("Shown after the dialog closed.");
    user.join();
    EXPECT_FALSE(gaveUp) << "the Return did not reach the warning";
    EXPECT_EQ(MessageForm->ModalResult, mrOk);
    EXPECT_TRUE(MainStaysActive());
}

}  // namespace
