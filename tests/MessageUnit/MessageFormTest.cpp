// The message dialog's call pattern, its keys and its button faces.
#include "MessageUnit/ButtonBar.h"
#include "MessageUnit/MessageUnit.h"
#include "platform/TApplication.h"
#include "platform/TImage.h"
#include "platform/TLabel.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

class MessageFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_.Initialize();
        MessageForm = new TMessageForm(&app_);
        WindowCornerClicksEnabled = false;
    }
    void TearDown() override
    {
        MessageForm->Free();
        WindowCornerClicksEnabled = true;
    }

    // Shows the dialog modally the way every caller does, while another
    // thread plays the user once the dialog is on screen.
    int Ask(const char* text, int showCancel, const std::function<void(HWND)>& user)
    {
        MessageForm->SetMessage(WarningTitle, text);
        MessageForm->ShowCancel = showCancel;
        HWND dialog = MessageForm->Handle();
        std::thread player([&] {
            WaitUntil([&] { return IsWindowVisible(dialog) != 0; });
            user(dialog);
        });
        MessageForm->ShowModal();
        player.join();
        return MessageForm->ModalResult;
    }

    TApplication app_;
};

void Keys(HWND dialog, std::initializer_list<WORD> keys)
{
    for (WORD key : keys)
        PostMessageA(dialog, WM_KEYDOWN, key, 0);
}

void ClickAt(HWND dialog, int x, int y)
{
    PostMessageA(dialog, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    PostMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageA(dialog, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

TEST_F(MessageFormTest, KeysAndClicksAnswerAsTheFocusedButtonSays)
{
    const struct {
        const char* name;
        int showCancel;
        std::function<void(HWND)> user;
        int expected;
    } cases[] = {
        {"question, Enter", 1, [](HWND d) { Keys(d, {VK_RETURN}); }, mrOk},
        {"question, Right then Enter", 1, [](HWND d) { Keys(d, {VK_RIGHT, VK_RETURN}); }, mrCancel},
        {"question, Right, Left, Enter", 1, [](HWND d) { Keys(d, {VK_RIGHT, VK_LEFT, VK_RETURN}); }, mrOk},
        {"warning, Right cannot leave OK", 0, [](HWND d) { Keys(d, {VK_RIGHT, VK_RETURN}); }, mrOk},
        {"question, Escape Tab Up Down do nothing", 1,
         [](HWND d) { Keys(d, {VK_ESCAPE, VK_TAB, VK_UP, VK_DOWN, VK_RIGHT, VK_RETURN}); }, mrCancel},
        {"question, click on OK", 1, [](HWND d) { ClickAt(d, 180, 92); }, mrOk},
        {"question, click on Cancel", 1, [](HWND d) { ClickAt(d, 256, 92); }, mrCancel},
        {"warning, close request", 0, [](HWND d) { PostMessageA(d, WM_CLOSE, 0, 0); }, mrCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ask("Are you sure you want to delete this hotkey setting?", c.showCancel, c.user), c.expected);
        EXPECT_FALSE(MessageForm->Visible);
        EXPECT_FALSE(IsWindowVisible(MessageForm->Handle()));
    }
}

TEST_F(MessageFormTest, EachShowingTakesItsOwnTitleAndText)
{
    Ask("You must choose a hotkey before your can delete it!", 0, [](HWND d) { Keys(d, {VK_RETURN}); });
    EXPECT_EQ(MessageForm->TitleLabel->Caption, "Warning");
    EXPECT_EQ(MessageForm->MessageLabel->Caption, "You must choose a hotkey before your can delete it!");
    EXPECT_FALSE(MessageForm->CancelLabel->Visible);
    EXPECT_FALSE(MessageForm->CancelImage->Visible);

    Ask("You cannot delete S1 & S2 hotkeys.", 1, [](HWND d) { Keys(d, {VK_RETURN}); });
    EXPECT_EQ(MessageForm->MessageLabel->Caption, "You cannot delete S1 & S2 hotkeys.");
    EXPECT_TRUE(MessageForm->CancelLabel->Visible);
    EXPECT_TRUE(MessageForm->CancelImage->Visible);
}

TEST_F(MessageFormTest, PointerOverCancelFocusesItAndLeavingKeepsTheFocus)
{
    const int result = Ask("Are you sure you want to delete all hotkey settings?", 1, [](HWND d) {
        PostMessageA(d, WM_MOUSEMOVE, 0, MAKELPARAM(250, 90));  // onto the Cancel face
        PostMessageA(d, WM_MOUSEMOVE, 0, MAKELPARAM(250, 50));  // away, above it
        Keys(d, {VK_RETURN});
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(MessageCaptureActive, 0);
    EXPECT_EQ(OkFocused, 0);
}

TEST_F(MessageFormTest, TheTopBandDragsTheDialog)
{
    HWND dialog = MessageForm->Handle();
    SetWindowPos(dialog, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const struct {
        int x, y;
        bool inBand;
    } cases[] = {{300, 200, true}, {598, 221, true}, {300, 222, false}, {599, 210, false}, {299, 210, false}};
    for (const auto& c : cases)
        EXPECT_EQ(InCaptionBand(dialog, MAKELPARAM(c.x, c.y), 299), c.inBand) << c.x << "," << c.y;
    // Screen positions left of and above the primary screen are signed.
    SetWindowPos(dialog, nullptr, -500, -300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(InCaptionBand(dialog, MAKELPARAM(-490, -290), 299));
    EXPECT_FALSE(InCaptionBand(dialog, MAKELPARAM(-490, -270), 299));
}

TEST_F(MessageFormTest, EachShowingClicksItsOwnCornerAndPutsThePointerBack)
{
    WindowCornerClicksEnabled = true;
    SetCursorPos(700, 600);
    const int before = WindowCornerClicks;
    POINT during{};
    Ask("You've run out of all available hotkey slot!", 0, [&](HWND d) {
        WaitUntil([&] { return WindowCornerClicks == before + 1; });
        // The click starts a drag of the band; once the system is done with
        // it the dialog takes keys again.
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        WaitUntil([&] {
            GetGUIThreadInfo(GetWindowThreadProcessId(d, nullptr), &gui);
            return (gui.flags & GUI_INMOVESIZE) == 0;
        });
        Sleep(300);
        GetCursorPos(&during);
        Keys(d, {VK_RETURN});
        WaitUntil([&] { return !IsWindowVisible(d); }, 2000);
        if (IsWindowVisible(d))
            Keys(d, {VK_RETURN});  // a late drag took the first one
    });
    EXPECT_EQ(WindowCornerClicks, before + 1);
    EXPECT_EQ(during.x, 700);
    EXPECT_EQ(during.y, 600);
}

TEST(AbsoluteInput, ScalesToTheSixtyFourKRange)
{
    EXPECT_EQ(ToAbsoluteInput(0, 1280), 0);
    EXPECT_EQ(ToAbsoluteInput(640, 1280), 32768);
    EXPECT_EQ(ToAbsoluteInput(-10, 1280), -512);
}

}  // namespace
