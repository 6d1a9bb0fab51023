// The message dialog's call pattern, its keys and its button faces.
#include "MessageUnit/ButtonBar.h"
#include "MessageUnit/MessageUnit.h"
#include "platform/TApplication.h"
#include "platform/TImage.h"
#include "platform/PointerInput.h"
#include "platform/TLabel.h"
#include "platform/WindowPlace.h"
#include "tests/platform/PictureChecks.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace {

// Gives each test its own application and a fresh dialog in the global MessageForm. Ask shows the
// dialog on the test's thread while a second thread acts as the user.
class MessageFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_.Initialize();
        MessageForm = new TMessageForm(&app_);
        // A showing otherwise clicks the dialog's corner with the real pointer, which would
        // disturb the mouse steps of the tests. The two tests about that click switch it on again.
        WindowCornerClicksEnabled.Replace(false);
    }
    // Runs before the fixture's members are destroyed, so the dialog goes while the application it
    // was made with still exists.
    void TearDown() override { MessageForm->Free(); }

    // Shows the dialog modally the way every caller does, while another
    // thread plays the user once the dialog is on screen.
    int Ask(const char* text, int showCancel, const std::function<void(HWND)>& user)
    {
        MessageForm->SetMessage(WarningTitle, text);
        MessageForm->ShowCancel = showCancel;
        // Taken on this thread, before the player starts; the player only waits on it and posts to
        // it.
        HWND dialog = MessageForm->Handle();
        // ShowModal keeps this thread until the dialog is answered. The steps in `user` therefore
        // have to end with something that closes it, or the test never gets past the showing.
        std::thread player([&] {
            WaitUntil([&] { return IsWindowVisible(dialog) != 0; });
            user(dialog);
        });
        MessageForm->ShowModal();
        // The player uses `dialog` and `user` by reference, so it has to be finished before this
        // call returns; the join also makes what it wrote readable by the test.
        player.join();
        return MessageForm->ModalResult;
    }

    TApplication app_;
};

// Posts key presses without releases, straight to the dialog, so they arrive in the given order
// and do not depend on which window has the keyboard focus.
void Keys(HWND dialog, std::initializer_list<WORD> keys)
{
    for (WORD key : keys)
        PostMessageA(dialog, WM_KEYDOWN, key, 0);
}

// The position is in client coordinates. The move comes first, as with a real mouse, so that the
// button under the pointer can take the focus before the press.
void ClickAt(HWND dialog, int x, int y)
{
    PostMessageA(dialog, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    PostMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageA(dialog, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

TEST_F(MessageFormTest, KeysAndClicksAnswerAsTheFocusedButtonSays)
{
    // The keys that move the focus are seen only through the Enter after them: Right then Enter
    // gives Cancel in a question but OK in a warning, where there is no second button to go to.
    // Escape and a close request answer Cancel in both.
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
        {"question, Tab Up Down do nothing", 1, [](HWND d) { Keys(d, {VK_TAB, VK_UP, VK_DOWN, VK_RETURN}); }, mrOk},
        {"question, Escape answers Cancel", 1, [](HWND d) { Keys(d, {VK_ESCAPE}); }, mrCancel},
        {"warning, Escape closes it", 0, [](HWND d) { Keys(d, {VK_ESCAPE}); }, mrCancel},
        {"question, click on OK", 1, [](HWND d) { ClickAt(d, 180, 92); }, mrOk},
        {"question, click on Cancel", 1, [](HWND d) { ClickAt(d, 256, 92); }, mrCancel},
        {"warning, close request", 0, [](HWND d) { PostMessageA(d, WM_CLOSE, 0, 0); }, mrCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ask("Are you sure you want to delete this hotkey setting?", c.showCancel, c.user), c.expected);
        // Closing only hides the dialog; the same form and window serve the next case.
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

    // Runs on the form that the warning has just used, so the Cancel button hidden there has to
    // come back. The text has an ampersand, which must stay in it.
    Ask("You cannot delete S1 & S2 hotkeys.", 1, [](HWND d) { Keys(d, {VK_RETURN}); });
    EXPECT_EQ(MessageForm->MessageLabel->Caption, "You cannot delete S1 & S2 hotkeys.");
    EXPECT_TRUE(MessageForm->CancelLabel->Visible);
    EXPECT_TRUE(MessageForm->CancelImage->Visible);
}

// The width of what a label paints on white.
int InkWidth(TLabel& label)
{
    auto canvas = SolidBitmap(label.Width, label.Height, clWhite);
    label.Paint(canvas->Canvas()->Handle());
    // Start values that any painted pixel replaces; a label that paints nothing gives a negative
    // width.
    int left = label.Width, right = 0;
    for (int y = 0; y < label.Height; ++y)
        for (int x = 0; x < label.Width; ++x)
            if (canvas->Canvas()->Pixels(x, y) != clWhite) {
                // `right` is one past the last painted column: ink in columns 3 to 9 gives 3 and
                // 10, a width of 7.
                left = std::min(left, x);
                right = std::max(right, x + 1);
            }
    return right - left;
}

// Messages name files by their UTF-8 paths: "José" shows as the code page
// draws its own "José", not as the two bytes of its "é".
TEST_F(MessageFormTest, ANameOfAnyLanguageShowsAsItIs)
{
    Ask("C:\\Users\\Jos\xc3\xa9\\Hotkey", 0, [](HWND d) { Keys(d, {VK_RETURN}); });
    TLabel& label = *MessageForm->MessageLabel;
    // Moves the label to the origin at its old size, so that its place on the form cannot shift
    // the painting off a canvas just as large as the label.
    label.SetBounds(0, 0, label.Width, label.Height);
    const int shown = InkWidth(label);
    // From here on the caption's bytes are taken by the code page: \xe9 alone is the one letter,
    // while \xc3\xa9 becomes two characters and must come out wider. That second comparison shows
    // that the measure can tell the two apart.
    label.Utf8 = false;
    label.SetCaption("C:\\Users\\Jos\xe9\\Hotkey");
    EXPECT_EQ(shown, InkWidth(label));
    label.SetCaption("C:\\Users\\Jos\xc3\xa9\\Hotkey");
    EXPECT_GT(InkWidth(label), shown) << "the bytes of the code page are wider";
}

// A message of more lines than the room above the buttons makes the dialog
// taller instead of running into them; the next short one fits the layout.
TEST_F(MessageFormTest, NoLineOfALongMessageTouchesTheButtons)
{
    const std::string longText = "The hotkeys could not be saved to C:\\Users\\somebody\\Downloads\\"
                                 "Hotkey-1.0.0-win64\\a folder with a long name\\Hotkey.tbl. Access is denied. "
                                 "The next change tries again.";
    struct Shown {
        int textBottom, frameTop, frameBottom, clientHeight;
    };
    // Measures on the player's thread while the dialog is open, because the layout belongs to that
    // one showing, and then closes it with Return.
    auto showing = [&](const std::string& text) {
        Shown shown{};
        Ask(text.c_str(), 0, [&](HWND d) {
            RECT client{};
            GetClientRect(d, &client);
            // The bottom of the text itself, from its top and its measured height, and not the
            // bottom of the label's box.
            shown = Shown{MessageForm->MessageLabel->Top + MessageForm->MessageLabel->TextHeight(),
                          MessageForm->SureImage->Top, MessageForm->SureImage->Top + MessageForm->SureImage->Height,
                          int(client.bottom)};
            Keys(d, {VK_RETURN});
        });
        return shown;
    };
    const Shown tall = showing(longText);
    EXPECT_LE(tall.textBottom + 4, tall.frameTop) << "the last line keeps clear of the OK frame";
    EXPECT_LE(tall.frameBottom, tall.clientHeight) << "the buttons stay inside the dialog";
    EXPECT_GT(tall.clientHeight, 109);
    // Comes after the tall showing on purpose: the height and the place of the buttons must return
    // to the plain layout, 109 and 80, and not stay stretched.
    const Shown plain = showing("No Hotkey has been assigned!!");
    EXPECT_EQ(plain.clientHeight, 109);
    EXPECT_EQ(plain.frameTop, 80);
}

TEST_F(MessageFormTest, PointerOverCancelFocusesItAndLeavingKeepsTheFocus)
{
    // The Return tells where the focus is. Leaving the Cancel face gives the mouse capture back
    // but does not return the focus to OK, so the answer is Cancel.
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
    // With the dialog's corner at 300,200 and a width of 299 the band takes x from 300 to 598 and
    // y from 200 to 221. The points are its first and last pixel and the ones just past the
    // bottom, right and left edges.
    const struct {
        int x, y;
        bool inBand;
    } cases[] = {{300, 200, true}, {598, 221, true}, {300, 222, false}, {599, 210, false}, {299, 210, false}};
    for (const auto& c : cases)
        EXPECT_EQ(InCaptionBand(dialog, MAKELPARAM(c.x, c.y), 299), c.inBand) << c.x << "," << c.y;
    // Screen positions left of and above the primary screen are signed.
    SetWindowPos(dialog, nullptr, -500, -300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // With the corner at -500,-300 these points lie 10,10 and 10,30 inside the dialog; the second
    // is below the 22 rows of the band. Coordinates read as unsigned would miss both the corner
    // and the band.
    EXPECT_TRUE(InCaptionBand(dialog, MAKELPARAM(-490, -290), 299));
    EXPECT_FALSE(InCaptionBand(dialog, MAKELPARAM(-490, -270), 299));
}

TEST_F(MessageFormTest, EachShowingClicksItsOwnCornerWithoutMovingItOrThePointer)
{
    WindowCornerClicksEnabled.Restore();
    SetCursorPos(700, 600);
    // The counters run on from one showing to the next, so the test compares with their values
    // from before.
    const int sent = WindowCornerClicks;
    const int arrived = WindowCornerClicksArrived;
    POINT during{};
    RECT shown{};
    RECT after{};
    Ask("You've run out of all available hotkey slot!", 0, [&](HWND d) {
        // Sent and arrived are counted apart: a click can be sent and still land on another
        // window, so the steps go on only once the dialog has received it.
        WaitUntil([&] { return WindowCornerClicksArrived == arrived + 1; });
        GetWindowRect(d, &shown);
        WaitUntil([&] {
            GetCursorPos(&during);
            return during.x == 700 && during.y == 600;
        });
        Sleep(100);  // a drag or a late move would show by now
        // Read again after the pause, so the checks judge the settled pointer and not the moment
        // it first came back.
        GetCursorPos(&during);
        GetWindowRect(d, &after);
        Keys(d, {VK_RETURN});
    });
    EXPECT_EQ(WindowCornerClicks, sent + 1);
    EXPECT_EQ(WindowCornerClicksArrived, arrived + 1) << "the click reached the dialog";
    EXPECT_EQ(during.x, 700);
    EXPECT_EQ(during.y, 600);
    EXPECT_TRUE(EqualRect(&shown, &after)) << "the dialog did not move";
}

// A window of another thread over the dialog's corner: the click would
// reach it, so none is sent.
TEST_F(MessageFormTest, NoSelfClickWhenAnotherWindowCoversTheCorner)
{
    WindowCornerClicksEnabled.Restore();
    HWND dialog = MessageForm->Handle();
    RECT frame{};
    GetWindowRect(dialog, &frame);
    // Set by the thread that owns the window and awaited by the test; `done` goes the other way
    // and ends that thread.
    std::atomic<HWND> cover{nullptr};
    std::atomic<bool> done{false};
    std::thread owner([&] {
        WNDCLASSA coverClass{};
        coverClass.lpfnWndProc = DefWindowProcA;
        coverClass.hInstance = GetModuleHandleA(nullptr);
        coverClass.lpszClassName = "CornerCover";
        RegisterClassA(&coverClass);
        // Starts 5 pixels left of and above the dialog and is 30 wide and high, so it covers the
        // corner pixel and some 25 pixels inwards. Being topmost, it stays over the dialog when
        // that is shown.
        HWND window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "CornerCover", "cover", WS_POPUP | WS_VISIBLE,
                                      frame.left - 5, frame.top - 5, 30, 30, nullptr, nullptr, nullptr, nullptr);
        cover = window;
        // The window needs a running message loop on its own thread as long as it exists. The
        // limit ends the thread even if `done` is never set. The window is destroyed here too, as
        // only the thread that made it can do that.
        PumpUntil([&] { return done.load(); }, 30000);
        DestroyWindow(window);
    });
    ASSERT_TRUE(WaitUntil([&] { return cover.load() != nullptr; }));
    const int sent = WindowCornerClicks;
    Ask("You cannot delete S1 & S2 hotkeys.", 0, [&](HWND d) {
        WaitUntil([&] { return IsWindowVisible(d) != 0; });
        Sleep(200);  // the posted self-click message is handled by now
        Keys(d, {VK_RETURN});
    });
    done = true;
    owner.join();
    EXPECT_EQ(WindowCornerClicks, sent);
}

TEST_F(MessageFormTest, ADialogLeftOffTheScreenOpensFullyOnIt)
{
    HWND dialog = MessageForm->Handle();
    SetWindowPos(dialog, nullptr, -3000, 5000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT shown{};
    Ask("You must choose a hotkey before your can delete it!", 0, [&](HWND d) {
        GetWindowRect(d, &shown);
        Keys(d, {VK_RETURN});
    });
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // The part shared with the work area equals the whole frame only if no edge sticks out.
    RECT inside{};
    IntersectRect(&inside, &shown, &work);
    EXPECT_TRUE(EqualRect(&inside, &shown)) << shown.left << "," << shown.top;
}

// Brought forward, a window whose title band lies on no monitor comes back
// onto the nearest one; one the user can still take by its band stays.
TEST(WorkArea, AWindowOutOfReachComesBackAndOneInReachStays)
{
    // The work area ends 40 rows above the monitor's bottom, as with a taskbar there, so the cases
    // can tell which of the two limits is used.
    const RECT monitor{0, 0, 1280, 1024};
    const RECT work{0, 0, 1280, 984};
    // Each frame is 500 by 358 and keeps its size. With 40 columns left on the monitor it stays;
    // with 30 it moves fully in, to 1280 - 500 = 780. A top at 1000 is still on the monitor but
    // below the work area, so it goes up to 984 - 358 = 626.
    const struct {
        const char* name;
        RECT frame;
        RECT expected;
    } cases[] = {
        {"fully on it", {100, 100, 600, 458}, {100, 100, 600, 458}},
        {"a grip on the right", {1240, 100, 1740, 458}, {1240, 100, 1740, 458}},
        {"less than a grip on the right", {1250, 100, 1750, 458}, {780, 100, 1280, 458}},
        {"pushed off to the right", {1630, 300, 2130, 658}, {780, 300, 1280, 658}},
        {"above the top", {100, -30, 600, 328}, {100, 0, 600, 358}},
        {"its top below the bottom", {100, 1000, 600, 1358}, {100, 626, 600, 984}},
        {"a grip on the left", {-460, 100, 40, 458}, {-460, 100, 40, 458}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RECT got = ReachableFrame(c.frame, monitor, work);
        EXPECT_TRUE(EqualRect(&got, &c.expected)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    }
}

// Checks each pixel of each layout by mapping the value back. Rounding down would fail: for pixel
// 1 of 1366 the exact value is about 47.98; 47 comes back as pixel 0, 48 as pixel 1.
TEST(AbsoluteInput, LandsOnThePixelOfEveryScreenLayout)
{
    // Negative origins stand for monitors left of or above the primary one, and 1366 is a size
    // that does not divide 65536.
    const struct {
        int origin, size;
    } screens[] = {{0, 1280}, {0, 1024}, {-1920, 3200}, {-1024, 2304}, {0, 1366}};
    for (const auto& screen : screens) {
        for (int position = screen.origin; position < screen.origin + screen.size; ++position) {
            const int value = ToAbsoluteInput(position, screen.origin, screen.size);
            // The range that absolute mouse input takes. ASSERT stops at the first wrong pixel
            // instead of reporting thousands.
            ASSERT_GE(value, 0);
            ASSERT_LE(value, 65535);
            // As the system maps it back.
            ASSERT_EQ(screen.origin + int((long long)value * screen.size >> 16), position)
                << "origin " << screen.origin << " size " << screen.size;
        }
    }
}

TEST(WorkArea, ADialogIsMovedTheLeastToLieFullyInside)
{
    const RECT work{0, 0, 1280, 1000};
    // Each direction is corrected by itself and only as far as needed: a 300 by 109 frame at
    // 1100,950 goes to 1280 - 300 = 980 and 1000 - 109 = 891. When a frame cannot fit, the left
    // and top limits win over the right and bottom ones.
    const struct {
        RECT frame;
        RECT expected;
    } cases[] = {
        {{100, 100, 400, 209}, {100, 100, 400, 209}},       {{-50, 20, 250, 129}, {0, 20, 300, 129}},
        {{1100, 950, 1400, 1059}, {980, 891, 1280, 1000}},  {{-3000, 5000, -2700, 5109}, {0, 891, 300, 1000}},
        {{-10, -10, 1300, 1020}, {0, 0, 1310, 1030}},  // larger than the area: its top-left shows
    };
    for (const auto& c : cases) {
        const RECT got = FittedIntoWorkArea(c.frame, work);
        EXPECT_TRUE(EqualRect(&got, &c.expected)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    }
}

}  // namespace
