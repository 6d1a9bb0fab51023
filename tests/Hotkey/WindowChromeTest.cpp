// The main window's frame replacements on the real form: the title band
// that drags it, the painted minimize and close buttons, the way back from
// the notification area, and the resume from suspend.
#include "MessageUnit/MessageUnit.h"
#include "tests/Hotkey/ChromeFixture.h"

#include <atomic>
#include <functional>
#include <thread>

namespace chrome {
namespace {

// Whether `upper` lies above `lower` in the z-order of top-level windows.
bool IsAbove(HWND upper, HWND lower)
{
    // GetWindow with GW_HWNDNEXT steps downwards, so the walk starts just below `upper` and
    // reaches `lower` only if that lies further down. A window is not above itself, and hidden
    // windows are walked over like shown ones.
    for (HWND window = GetWindow(upper, GW_HWNDNEXT); window; window = GetWindow(window, GW_HWNDNEXT))
        if (window == lower)
            return true;
    return false;
}

// Takes the quit out of the queue as it reports it: a second call answers false, and a quit found
// here no longer ends a message loop run later.
bool QuitPosted()
{
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

// ---------------------------------------------------------------- window buttons

class WindowButtonTest : public ChromeFixture {};

// One pointer event and what must hold right after it. The coordinates are relative to the
// picture, so -1 or 20 lies outside it while the event is still sent to that picture, as happens
// under mouse capture.
struct ButtonStep {
    // A pointer to member, not to an object: the table names the picture and the loop looks it up
    // on the current form_.
    TImage* THotkeyForm::*picture;
    Mouse action;
    int x, y;
    int entry;  // of MinimizeCloseImageList, shown afterwards
    // In the steps below 0 is normal, 1 hovered and 2 held down with the pointer on the picture.
    int state;
    // The picture's first entry in the list, 0 for minimize and 3 for close. While the mouse is
    // captured, entry is base plus state: close held down is 3 + 2 = 5. Once the capture ends,
    // base goes back to 0 although close still shows entry 3.
    int base;
    bool captured;
};

TEST_F(WindowButtonTest, LooksStateAndCaptureFollowThePointer)
{
    constexpr auto minimize = &THotkeyForm::MinimizeImage;
    constexpr auto close = &THotkeyForm::CloseButtonImage;
    // The steps of a case build on each other, so their order matters. The picture's edge is
    // probed too: 13,13 still hovers over minimize and 14,7 has left it. A hover gives the capture
    // up on leaving, while a held button keeps it until the release, so that dragging back shows
    // the pressed look again.
    const struct {
        const char* name;
        std::vector<ButtonStep> steps;
    } cases[] = {
        {"hover on minimize, stay, leave",
         {{minimize, Mouse::Move, 7, 7, 1, 1, 0, true},
          {minimize, Mouse::Move, 13, 13, 1, 1, 0, true},
          {minimize, Mouse::Move, 14, 7, 0, 0, 0, false}}},
        {"hover on close, leave",
         {{close, Mouse::Move, 0, 0, 4, 1, 3, true}, {close, Mouse::Move, -1, 7, 3, 0, 0, false}}},
        {"press close, drag off and back and off, release off it",
         {{close, Mouse::Move, 7, 7, 4, 1, 3, true},
          {close, Mouse::LeftDown, 7, 7, 5, 2, 3, true},
          {close, Mouse::Move, 20, 7, 3, 0, 3, true},
          {close, Mouse::Move, 7, 7, 5, 2, 3, true},
          {close, Mouse::Move, 7, 30, 3, 0, 3, true},
          {close, Mouse::LeftUp, 7, 30, 3, 0, 0, false}}},
        {"from minimize straight to close, whose press comes with no move of its own",
         {{minimize, Mouse::Move, 7, 7, 1, 1, 0, true},
          {minimize, Mouse::Move, 23, 7, 0, 0, 0, false},
          {close, Mouse::LeftDown, 7, 7, 5, 2, 3, true},
          {close, Mouse::Move, 7, 30, 3, 0, 3, true},
          {close, Mouse::LeftUp, 7, 30, 3, 0, 0, false}}},
        {"right-button press on minimize released off it",
         {{minimize, Mouse::Move, 7, 7, 1, 1, 0, true},
          {minimize, Mouse::RightDown, 7, 7, 2, 2, 0, true},
          {minimize, Mouse::Move, -5, 7, 0, 0, 0, true},
          {minimize, Mouse::RightUp, -5, 7, 0, 0, 0, false}}},
    };
    // All cases run on the same form without a restart, so each has to end with the capture
    // released and the pictures normal, or the next one starts from a wrong state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const ButtonStep& step = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            TImage* picture = form_->*step.picture;
            Send(picture, step.action, step.x, step.y);
            EXPECT_EQ(ShownEntry(picture, form_->MinimizeCloseImageList), step.entry);
            EXPECT_EQ(WindowButtonState, step.state);
            EXPECT_EQ(WindowButtonBase, step.base);
            // The control that really holds the capture and the flag that the handlers keep are
            // checked apart, since the two could drift from each other.
            EXPECT_EQ(GetCaptureControl() == picture, step.captured);
            EXPECT_EQ(WindowButtonCaptureActive, step.captured ? 1 : 0);
        }
        // No case releases a button on the picture it was pressed on, so none may act: the press
        // is forgotten, the window stays shown and no quit is waiting.
        EXPECT_EQ(WindowButtonPressed, 0);
        EXPECT_TRUE(IsWindowVisible(form_->Handle()));
        EXPECT_FALSE(QuitPosted());
    }
}

TEST_F(WindowButtonTest, MinimizeHidesTheWindowAndTheTaskbarWindow)
{
    HWND taskbarWindow = harness_->App.Handle;
    // Construction hid it already; shown first in the z-order, it is the
    // window that the search by title finds.
    SetWindowPos(taskbarWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Makes sure that the taskbar window is shown and found first by its title; without that,
    // finding it hidden after the click would prove nothing.
    ASSERT_EQ(FindWindowA(nullptr, "Hotkey"), taskbarWindow);
    Click(form_->MinimizeImage, 7, 7);
    EXPECT_FALSE(IsWindowVisible(form_->Handle()));
    EXPECT_FALSE(IsWindowVisible(taskbarWindow));
    EXPECT_EQ(ShownEntry(form_->MinimizeImage, form_->MinimizeCloseImageList), 0);
    EXPECT_EQ(WindowButtonBase, 0);
    EXPECT_FALSE(QuitPosted());
}

// A press whose release the window never hears (a dialog took the mouse,
// as a Log Off question from a hotkey does) arms nothing: a later click acts
// only on the picture it was pressed and released on.
TEST_F(WindowButtonTest, LosingTheMouseToADialogReturnsEveryPictureToNormal)
{
    std::vector<int> commandsRun;
    CommandOfTagStandIn.Replace([&](int tag) { commandsRun.push_back(tag); });
    // Disabling a window makes the system send it WM_CANCELMODE, which is how it learns that the
    // mouse is gone. It is enabled again at once so that the later clicks find a usable window.
    const auto dialogTakesTheMouse = [this] {
        EnableWindow(form_->Handle(), FALSE);  // as a modal dialog disables its owner
        EnableWindow(form_->Handle(), TRUE);
    };
    Send(form_->CloseButtonImage, Mouse::Move, 7, 7);
    Send(form_->CloseButtonImage, Mouse::LeftDown, 7, 7);
    dialogTakesTheMouse();
    // Checked before any further event: the loss of the mouse itself has to clear the press, not
    // the next move or release.
    EXPECT_EQ(WindowButtonBase, 0);
    EXPECT_EQ(WindowButtonPressed, 0);
    EXPECT_EQ(ShownEntry(form_->CloseButtonImage, form_->MinimizeCloseImageList), 3);
    // The press on close was never released. If it were still remembered, this click on the other
    // picture could be taken for its end and post the quit.
    Click(form_->MinimizeImage, 7, 7);
    EXPECT_FALSE(QuitPosted()) << "a click on minimize must not end the program";
    EXPECT_FALSE(IsWindowVisible(form_->Handle())) << "it minimizes";
    // The click has just hidden the window; the second half needs it shown again.
    form_->Show();

    // The same loss for a picture of the other kind, which keeps its press in ImageButtonPressed
    // and takes its looks from ImageList.
    Send(form_->AddHotkeyImage, Mouse::Move, 14, 14);
    Send(form_->AddHotkeyImage, Mouse::LeftDown, 14, 14);
    dialogTakesTheMouse();
    EXPECT_EQ(ImageButtonPressed, 0);
    EXPECT_EQ(ShownEntry(form_->AddHotkeyImage, form_->ImageList), 0);
    // A release without a press of its own, as when the user lets go of the button after the
    // dialog has closed.
    Send(form_->AddHotkeyImage, Mouse::LeftUp, 14, 14);
    EXPECT_TRUE(commandsRun.empty()) << "the release of a press the window lost runs nothing";
}

TEST_F(WindowButtonTest, AnotherProgramsWindowTitledHotkeyStaysShownAtStartAndAtMinimize)
{
    // Another program's window with the application window's title, first
    // in the z-order, so that a search by title would find it.
    HWND other = CreateWindowExA(0, "STATIC", "Hotkey", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Starts the window once more, now with the foreign window in place, so that the hiding done
    // at the start is put to the test as well.
    StartWindow();
    EXPECT_TRUE(IsWindowVisible(other));
    HWND taskbarWindow = harness_->App.Handle;
    EXPECT_FALSE(IsWindowVisible(taskbarWindow));

    // Shown again so that the minimize has something to hide; it was hidden at the start, and the
    // last check would hold even if the click did nothing to it.
    ShowWindow(taskbarWindow, SW_SHOWNOACTIVATE);
    // Puts the foreign window back in front, since showing the taskbar window may have changed the
    // order. The check that follows confirms that a search by title would now pick the wrong
    // window.
    SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_EQ(FindWindowA(nullptr, "Hotkey"), other);
    Click(form_->MinimizeImage, 7, 7);
    EXPECT_TRUE(IsWindowVisible(other));
    EXPECT_FALSE(IsWindowVisible(taskbarWindow));
    DestroyWindow(other);
}

// Runs the application's message loop as the program does, until the quit
// comes or a watchdog gives up; true when the quit came.
bool RunUntilQuit(TApplication& app)
{
    // Read here and not in the watchdog, where the call would give the watchdog's own id and the
    // quit would go to the wrong queue.
    const DWORD thread = GetCurrentThreadId();
    std::atomic<bool> ended{false};
    std::atomic<bool> gaveUp{false};
    std::thread watchdog([&] {
        if (!WaitUntil([&] { return ended.load(); }, 10000)) {
            // Set before the quit is posted, so that by the time Run returns because of it the
            // result is already known to be a failure.
            gaveUp = true;
            PostThreadMessageA(thread, WM_QUIT, 0, 0);
        }
    });
    app.Run();
    // Has to come before the join: the watchdog waits for this flag, and without it the join would
    // last until the time limit and report a quit that did come as missing.
    ended = true;
    watchdog.join();
    return !gaveUp;
}

TEST_F(WindowButtonTest, CloseAndTheExitItemEndTheRunAndTheTableIsWritten)
{
    const struct {
        const char* name;
        std::function<void()> end;
    } cases[] = {
        {"press and release on the close picture", [this] { Click(form_->CloseButtonImage, 7, 7); }},
        {"the exit menu item", [this] { form_->ExitHotkeyProgram1->Click(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case finds the window of the fixture; a later one finds form_ cleared by the
        // case before it and starts a new window.
        if (!form_)
            StartWindow();
        const std::string tablePath = folder_ + "Hotkey.tbl";
        // Removes a table left from earlier, so that a file found after the run can only have been
        // written by it.
        DeleteFileA(tablePath.c_str());
        std::vector<uint8_t> expected = SampleTable();
        // Bytes 4 to 7 hold the main window's value, which differs from run to run. They are
        // copied from memory before the end is asked for; the rest must match the sample byte for
        // byte.
        std::memcpy(&expected[4], &Header->MainWindow, 4);  // the header as in memory
        c.end();
        // The click or the menu item only asks for the end. The writing happens while the loop
        // winds down, inside RunUntilQuit.
        EXPECT_FALSE(FileExists(tablePath)) << "nothing is written before the end";
        EXPECT_TRUE(RunUntilQuit(harness_->App));
        EXPECT_TRUE(harness_->App.Terminated);
        EXPECT_EQ(HotkeyForm, nullptr);
        EXPECT_EQ(ReadWholeFile(tablePath), expected);
        // The run has ended the form, as the null HotkeyForm shows, so the fixture's pointer must
        // not be used again.
        form_ = nullptr;
    }
}

// ---------------------------------------------------------------- title band

class TitleBandTest : public ChromeFixture {};

TEST_F(TitleBandTest, TheBandDragsTheWindowButNotOverTheWindowButtons)
{
    // HTCAPTION lets the system drag the window, HTCLIENT leaves the mouse to the controls. The
    // band is deeper on the left: 290,55 is still in it, 400,40 is not. Around the buttons the
    // edges count: 489,21 belongs to a button, while 490,15 and 483,22 beside it drag.
    const struct {
        int x, y;
        LRESULT hit;
    } points[] = {
        {10, 10, HTCAPTION},  {290, 55, HTCAPTION}, {400, 20, HTCAPTION},  {400, 40, HTCLIENT},
        {200, 200, HTCLIENT}, {460, 8, HTCLIENT},   {467, 15, HTCLIENT},   {474, 15, HTCAPTION},
        {483, 15, HTCLIENT},  {489, 21, HTCLIENT},  {490, 15, HTCAPTION},  {483, 22, HTCAPTION},
    };
    HWND window = form_->Handle();
    // Centred on the screen, then on a monitor left of and above the primary one.
    for (bool moved : {false, true}) {
        if (moved)
            SetWindowPos(window, nullptr, -450, -30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        for (const auto& p : points) {
            // WM_NCHITTEST carries screen positions, so each point is converted anew for the place
            // where the window now stands.
            POINT screen{p.x, p.y};
            ClientToScreen(window, &screen);
            SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y) + " at screen " +
                         std::to_string(screen.x) + "," + std::to_string(screen.y));
            // The casts keep the low 16 bits: a screen x of -50 travels as 65486, and the window
            // has to read it back as signed to find the point in its band.
            EXPECT_EQ(SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(WORD(screen.x), WORD(screen.y))), p.hit);
        }
    }
    // Confirms that the second pass did test negative positions in both directions; on a window
    // that had not moved there it would only have repeated the first.
    POINT farCorner{400, 20};
    ClientToScreen(window, &farCorner);
    EXPECT_LT(farCorner.x, 0);
    EXPECT_LT(farCorner.y, 0);
}

// ---------------------------------------------------------------- resume from suspend

// A small topmost window on the screen's bottom-right corner that counts
// the left clicks it gets; made of the given class, or as the child of a
// window of that class.
class CornerProbe {
public:
    // ChildOf puts a plain child over the whole window, so the window directly under the pointer
    // is not of the given class and only its parent is.
    enum class Kind { TopLevel, ChildOf };

    CornerProbe(const char* className, Kind kind)
    {
        // Both names are registered each time. Registering a name again fails and leaves the class
        // that exists in use, so the result is not looked at.
        Register(className);
        Register(ProbeClass);
        const int width = GetSystemMetrics(SM_CXSCREEN);
        const int height = GetSystemMetrics(SM_CYSCREEN);
        // Covers the last six pixels in both directions, topmost so that no ordinary window takes
        // the click.
        window_ = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, className, "", WS_POPUP | WS_VISIBLE,
                                  width - 6, height - 6, 6, 6, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        if (kind == Kind::ChildOf)
            CreateWindowExA(0, ProbeClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 6, 6, window_, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
        // The counters belong to the class, because the window procedure has no object to reach;
        // each new probe therefore starts them from 0, and only one probe can be counted at a
        // time.
        Clicks = 0;
        Releases = 0;
    }
    ~CornerProbe() { DestroyWindow(window_); }
    // A copy would destroy the same window a second time.
    CornerProbe(const CornerProbe&) = delete;
    CornerProbe& operator=(const CornerProbe&) = delete;

    static inline int Clicks = 0;
    static inline int Releases = 0;
    static constexpr const char* ProbeClass = "ChromeCornerProbe";

private:
    static void Register(const char* className)
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = className;
        RegisterClassA(&windowClass);
    }

    // Serves the parent and the child alike, so a click counts whichever of the two it lands on.
    static LRESULT CALLBACK Procedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_LBUTTONDOWN)
            ++Clicks;
        if (msg == WM_LBUTTONUP)
            ++Releases;
        // Lets the click through but keeps the probe from becoming the active window in place of
        // the form under test.
        if (msg == WM_MOUSEACTIVATE)
            return MA_NOACTIVATE;
        return DefWindowProcA(window, msg, wParam, lParam);
    }

    HWND window_;
};

class ResumeFromSuspendTest : public ChromeFixture {};

TEST_F(ResumeFromSuspendTest, OnlyTheResumeForgetsTheRestoreWindowAndClicksTheCornerOnce)
{
    CornerProbe probe(CornerProbe::ProbeClass, CornerProbe::Kind::TopLevel);
    // 125 * 65536 / 1280 is 6400 and 300 * 65536 / 1024 is 19200, both whole, so putting the
    // pointer back loses nothing to rounding.
    const POINT pointer{125, 300};  // exact in the 0..65535 scale of a 1280 x 1024 screen
    SetCursorPos(pointer.x, pointer.y);
    // Any value other than 0 will do: the suspend must leave it and the resume must clear it.
    Header->RestoreWindow = 0x1234;
    HWND window = form_->Handle();

    EXPECT_EQ(SendMessageA(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0), 0);
    EXPECT_EQ(Header->RestoreWindow, 0x1234u);

    EXPECT_EQ(SendMessageA(window, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0), 0);
    EXPECT_EQ(Header->RestoreWindow, 0u);
    // Input is handled in order: once the resume's click has come, a click
    // of the suspend would have come before it.
    POINT now{};
    // Waits for both effects, since the click arrives through the message loop and the pointer has
    // to be back at its old place as well.
    EXPECT_TRUE(PumpUntil([&] {
        GetCursorPos(&now);
        return CornerProbe::Clicks > 0 && now.x == pointer.x && now.y == pointer.y;
    }));
    EXPECT_EQ(CornerProbe::Clicks, 1);
    EXPECT_EQ(now.x, pointer.x);
    EXPECT_EQ(now.y, pointer.y);
}

TEST_F(ResumeFromSuspendTest, TheTaskbarAtTheCornerGetsNoClick)
{
    const struct {
        const char* className;
        CornerProbe::Kind kind;
    } taskbars[] = {
        {"Shell_TrayWnd", CornerProbe::Kind::TopLevel},
        {"Shell_SecondaryTrayWnd", CornerProbe::Kind::ChildOf},
    };
    for (const auto& taskbar : taskbars) {
        SCOPED_TRACE(taskbar.className);
        CornerProbe probe(taskbar.className, taskbar.kind);
        const POINT pointer{125, 300};
        SetCursorPos(pointer.x, pointer.y);
        POINT now{};
        // The pointer must have settled before the resume is sent, so that every pass starts from
        // the same place.
        ASSERT_TRUE(PumpUntil([&] {
            GetCursorPos(&now);
            return now.x == pointer.x && now.y == pointer.y;
        }));
        Header->RestoreWindow = 0x1234;

        // Only the click is withheld for a taskbar; the restore window is forgotten all the same.
        EXPECT_EQ(SendMessageA(form_->Handle(), WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0), 0);
        EXPECT_EQ(Header->RestoreWindow, 0u);
        // A click of our own on the probe after the resume: input is handled in
        // order, so a click of the resume would have reached it first.
        const int width = GetSystemMetrics(SM_CXSCREEN);
        const int height = GetSystemMetrics(SM_CYSCREEN);
        SetCursorPos(width - 3, height - 3);
        mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
        mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
        // Waits for the release, the later of the two events, so that nothing of this click is
        // still on its way when the probe is destroyed. A click from the resume would make the
        // count 2.
        EXPECT_TRUE(PumpUntil([] { return CornerProbe::Releases > 0; }));
        EXPECT_EQ(CornerProbe::Clicks, 1);
    }
}

// ---------------------------------------------------------------- tray icon

class MainTrayIconTest : public ChromeFixture {};

TEST_F(MainTrayIconTest, TheProgramIconStaysInTheTrayUntilTheEndAndComesBackOnANewTaskbar)
{
    ASSERT_EQ(TrayCalls.size(), 1u);
    EXPECT_EQ(TrayCalls[0].message, DWORD(NIM_ADD));
    // LoadIcon hands out one shared handle for a resource, so comparing handles is enough to tell
    // that it is the program's icon.
    EXPECT_EQ(TrayCalls[0].icon, LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1)));
    EXPECT_NE(TrayCalls[0].icon, nullptr);
    EXPECT_EQ(TrayCalls[0].tip, "Hotkey: 2 hotkeys on");

    // The shell broadcasts this message when it has made a new taskbar, which starts without
    // icons. Here it is posted, so the loop has to run before the second add can be seen.
    PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    EXPECT_TRUE(PumpUntil([] { return CountTrayCalls(NIM_ADD) == 2; }));
    EXPECT_EQ(TrayCalls.back().icon, TrayCalls[0].icon);

    harness_->Finish();
    EXPECT_EQ(CountTrayCalls(NIM_DELETE), 1);
    EXPECT_EQ(TrayCalls.back().message, DWORD(NIM_DELETE));
}

TEST_F(MainTrayIconTest, ALeftClickBringsTheWindowBackAboveOtherWindows)
{
    HWND window = form_->Handle();
    RECT frame{};
    GetWindowRect(window, &frame);
    TTrayIcon* tray = form_->MainFormTrayIcon;
    // The minimized pass comes first; its click on the tray icon shows the window again, which the
    // covered pass relies on.
    for (bool minimized : {true, false}) {
        SCOPED_TRACE(minimized ? "hidden by the minimize picture" : "shown but covered");
        HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, frame.left, frame.top,
                                     frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(IsAbove(other, window));
        if (minimized) {
            Click(form_->MinimizeImage, 7, 7);
            ASSERT_FALSE(IsWindowVisible(window));
        }
        // Posts what the shell sends for a click: the icon's id in wParam and the mouse message in
        // lParam.
        PostMessageA(tray->NotifyWindow(), TTrayIcon::CallbackMessage, tray->IconId(), WM_LBUTTONUP);
        EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(window) && IsAbove(window, other); }));
        // The window may come up but must not stay topmost, or it would cover every ordinary
        // window from then on.
        EXPECT_EQ(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
        DestroyWindow(other);
    }
}

// A warning open while the window is covered: the click brings the window
// up, and the warning it waits for comes with it, above it (the dialogs are
// owned by the main window).
TEST_F(MainTrayIconTest, AClickKeepsAnOpenWarningAboveTheWindow)
{
    HWND window = form_->Handle();
    HWND warning = MessageForm->Handle();
    TTrayIcon* tray = form_->MainFormTrayIcon;
    RECT frame{};
    GetWindowRect(window, &frame);
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, frame.left, frame.top,
                                 frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    std::atomic<bool> windowUp{false};
    std::atomic<bool> warningAbove{false};
    // Warn does not return until the warning is answered, so the clicks and the checks have to
    // come from a second thread; the results are kept in atomics and judged after the join.
    std::thread user([&] {
        WaitUntil([&] { return IsWindowVisible(warning) != 0; });
        // Only once the warning is on screen, because showing it may reorder the windows and undo
        // an earlier covering.
        SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        PostMessageA(tray->NotifyWindow(), TTrayIcon::CallbackMessage, tray->IconId(), WM_LBUTTONUP);
        windowUp = WaitUntil([&] { return IsAbove(window, other); });
        warningAbove = WaitUntil([&] { return IsAbove(warning, window); }, 2000);
        // Sent whatever the two waits found; without an answer Warn would never return and the
        // test would hang instead of failing.
        PostMessageA(warning, WM_KEYDOWN, VK_RETURN, 0);
    });
    Warn("A warning the user has not answered yet.");
    user.join();
    DestroyWindow(other);
    EXPECT_TRUE(windowUp);
    EXPECT_TRUE(warningAbove) << "the warning is not hidden behind the window it keeps disabled";
}

}  // namespace
}  // namespace chrome
