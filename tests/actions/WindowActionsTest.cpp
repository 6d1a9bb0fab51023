// The window actions on real windows of the test's own thread.
#include "actions/TableFile.h"
#include "actions/UserMessages.h"
#include "actions/WindowActions.h"
#include "platform/WindowPlace.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// WS_OVERLAPPEDWINDOW brings the sizing frame and both boxes, so the two styles differ in exactly
// the three bits WS_THICKFRAME, WS_MINIMIZEBOX and WS_MAXIMIZEBOX.
constexpr DWORD ResizableStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD FixedStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;  // no frame, no boxes
// 300 wide and 200 high. The expected rectangles below are offsets from it, so a change here also
// shifts the numbers in the held-move and shrink tests.
const RECT StartRect{100, 100, 400, 300};

LRESULT CALLBACK PlainWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, msg, wParam, lParam);
}

WINDOWPLACEMENT PlacementOf(HWND window)
{
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement requires the length to be filled in beforehand and fails without it,
    // which would leave the rectangle all zero.
    placement.length = sizeof placement;
    GetWindowPlacement(window, &placement);
    return placement;
}

HWND MakeTestWindow(DWORD style, const char* title = "action target")
{
    // The class belongs to the process and outlives each test, so it is registered on the first
    // call only; a second RegisterClassA under the same name would fail.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = PlainWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "ActionTestWindow";
        RegisterClassA(&windowClass);
        registered = true;
    }
    HWND window = CreateWindowExA(0, "ActionTestWindow", title, style, StartRect.left, StartRect.top,
                                  StartRect.right - StartRect.left, StartRect.bottom - StartRect.top, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    // The rectangle is written a second time as a placement because rcNormalPosition is in
    // workspace coordinates while CreateWindowExA takes screen coordinates. With a taskbar at the
    // top or left the two differ, and the tests compare rcNormalPosition with StartRect exactly.
    // SW_SHOWNORMAL also makes the window visible.
    WINDOWPLACEMENT placement = PlacementOf(window);
    placement.rcNormalPosition = StartRect;
    placement.showCmd = SW_SHOWNORMAL;
    SetWindowPlacement(window, &placement);
    return window;
}

// The actions work on whatever window is in front, so a test must not go on before the switch has
// happened. The wait ends without an error when it never does; a test that depends on it has to
// check for itself.
void MakeForeground(HWND window)
{
    SetForegroundWindow(window);
    PumpUntil([&] { return GetForegroundWindow() == window; }, 5000);
}

// Gives each test an empty table that the action code sees through its global references, and
// keeps the windows made by Foreground for destruction at the end.
class WindowActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        table_ = std::make_unique<HotkeyTable>();
        // Zero bytes mean that each slot is disabled and no window is remembered for restoring; a
        // test fills in just the slots it uses.
        std::memset(table_.get(), 0, sizeof(HotkeyTable));
        SetTableReferences(table_.get());
    }
    void TearDown() override
    {
        // Windows that a test destroyed itself are still in the list; DestroyWindow merely fails
        // on such a handle.
        for (HWND window : windows_)
            DestroyWindow(window);
        // The table is freed with the fixture after this, so the global references and the repeat
        // state must let go of it first.
        SetTableReferences(nullptr);
        RepeatSlot = nullptr;
        RepeatAction = 0;
        DesktopBoundsChanged();  // the next test's desktop is read anew
    }

    HWND Foreground(DWORD style, int showCmd = SW_SHOWNORMAL, const char* title = "action target")
    {
        // The window is listed before it is shown, so TearDown reaches it however the test ends.
        // Showing comes before the switch to the front, so a maximized window is already in that
        // state when the action runs.
        HWND window = MakeTestWindow(style, title);
        windows_.push_back(window);
        ShowWindow(window, showCmd);
        MakeForeground(window);
        return window;
    }

    // Fills a slot in place and returns a reference into the table. Calling it again with the same
    // index overwrites the slot, which is how one test sends many actions through slot 0.
    HotkeySlot& Slot(int index, uint8_t action, int32_t parameter = 0, uint32_t enabled = 1)
    {
        HotkeySlot& slot = table_->Slots[index];
        slot.Modifier = ModCtrlAlt;
        // Each index gets its own scan code, 30 for slot 0 and 31 for slot 1, so two slots of one
        // test do not share a key.
        slot.ScanCode = uint8_t(30 + index);
        slot.Action = action;
        slot.Parameter = parameter;
        slot.Enabled = enabled;
        return slot;
    }

    std::unique_ptr<HotkeyTable> table_;
    std::vector<HWND> windows_;
};

// Each edge has its own offset: equal offsets on opposite edges move the rectangle, an offset on
// one edge alone resizes it. Shifted(StartRect, -7, 0, -7, 0) gives {93, 100, 393, 300}.
RECT Shifted(RECT rect, int dl, int dt, int dr, int db)
{
    return RECT{rect.left + dl, rect.top + dt, rect.right + dr, rect.bottom + db};
}

// What the repeat switch last said (the dispatcher reports through a plain
// function pointer).
bool* RepeatRunning()
{
    // A static is reachable from a lambda without captures, the only kind of lambda that converts
    // to a plain function pointer.
    static bool running = false;
    return &running;
}

// Runs twelve actions on three kinds of window. The maximized window shows that the restored
// rectangle changes underneath while the window stays maximized; the fixed one shows that moving
// needs no sizing frame but resizing does.
TEST_F(WindowActionsTest, EachEdgeActionMovesTheRestoredRectangleOnly)
{
    const int s = 7;
    const struct {
        uint8_t action;
        RECT moved;  // for a window with a sizing frame
        bool needsFrame;
    } cases[] = {
        {ActMoveLeft, Shifted(StartRect, -s, 0, -s, 0), false},  {ActMoveUp, Shifted(StartRect, 0, -s, 0, -s), false},
        {ActMoveRight, Shifted(StartRect, s, 0, s, 0), false},   {ActMoveDown, Shifted(StartRect, 0, s, 0, s), false},
        {ActExtendLeft, Shifted(StartRect, -s, 0, 0, 0), true},  {ActExtendUp, Shifted(StartRect, 0, -s, 0, 0), true},
        {ActExtendRight, Shifted(StartRect, 0, 0, s, 0), true},  {ActExtendDown, Shifted(StartRect, 0, 0, 0, s), true},
        {ActShrinkLeft, Shifted(StartRect, s, 0, 0, 0), true},   {ActShrinkUp, Shifted(StartRect, 0, s, 0, 0), true},
        {ActShrinkRight, Shifted(StartRect, 0, 0, -s, 0), true}, {ActShrinkDown, Shifted(StartRect, 0, 0, 0, -s), true},
    };
    const struct {
        const char* name;
        DWORD style;
        int showCmd;
    } windows[] = {{"normal", ResizableStyle, SW_SHOWNORMAL},
                   {"maximized", ResizableStyle, SW_SHOWMAXIMIZED},
                   {"fixed", FixedStyle, SW_SHOWNORMAL}};
    for (const auto& w : windows) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(w.name) + " window, action " + std::to_string(c.action));
            HWND window = Foreground(w.style, w.showCmd);
            const HotkeySlot& slot = Slot(0, c.action, s);
            // Relies on the four move actions having the lowest numbers of the twelve, with
            // ActMoveDown the last of them; a renumbering would send actions to the wrong
            // function.
            if (c.action <= ActMoveDown)
                MoveForegroundWindow(slot);
            else
                ChangeForegroundWindow(slot);
            const WINDOWPLACEMENT after = PlacementOf(window);
            // For the fixed window the eight resizing actions must leave StartRect as it was,
            // while its four moves still count.
            const bool changes = !c.needsFrame || (w.style & WS_THICKFRAME);
            const RECT expected = changes ? c.moved : StartRect;
            EXPECT_TRUE(EqualRect(&after.rcNormalPosition, &expected))
                << after.rcNormalPosition.left << "," << after.rcNormalPosition.top << ","
                << after.rcNormalPosition.right << "," << after.rcNormalPosition.bottom;
            EXPECT_EQ(after.showCmd, UINT(w.showCmd)) << "the show state is written back unchanged";
            DestroyWindow(window);
        }
    }
}

// Minimizing needs the minimize box and maximizing the maximize box, so a fixed window stays
// normal under both. Going back to normal needs neither box, and the last lines show it on a
// maximized window.
TEST_F(WindowActionsTest, ShowStateActionsFollowTheWindowsBoxes)
{
    const struct {
        uint8_t action;
        DWORD style;
        UINT expected;
    } cases[] = {
        {ActMinimize, ResizableStyle, SW_SHOWMINIMIZED}, {ActMinimize, FixedStyle, SW_SHOWNORMAL},
        {ActMaximize, ResizableStyle, SW_SHOWMAXIMIZED}, {ActMaximize, FixedStyle, SW_SHOWNORMAL},
        {ActShowNormal, FixedStyle, SW_SHOWNORMAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("action " + std::to_string(c.action));
        HWND window = Foreground(c.style);
        ChangeForegroundWindow(Slot(0, c.action));
        EXPECT_EQ(PlacementOf(window).showCmd, c.expected);
        DestroyWindow(window);
    }
    HWND maximized = Foreground(ResizableStyle, SW_SHOWMAXIMIZED);
    ChangeForegroundWindow(Slot(0, ActShowNormal));
    EXPECT_EQ(PlacementOf(maximized).showCmd, UINT(SW_SHOWNORMAL));
}

// There is room for one remembered window. Minimizing b overwrites a, restoring brings back b in
// the state it had, and the memory is then empty.
TEST_F(WindowActionsTest, MinimizeRemembersOnlyTheLastWindowAndRestoreGivesItBack)
{
    HWND a = Foreground(ResizableStyle);
    Slot(0, ActMinimize);
    Slot(1, ActRestore);
    // The first argument is the slot index, the second 0 for the key going down and 1 for it
    // coming up.
    RunHotkeyAction(0, 0);
    EXPECT_EQ(WindowFromStored(Header->RestoreWindow), a);
    EXPECT_EQ(Header->RestoreShowCmd, UINT(SW_SHOWNORMAL));
    // If the key-up were to store the state again, it would record a minimized window, and a later
    // restore would have nothing useful to return to.
    RunHotkeyAction(0, 1);  // the key-up finds it minimized already
    EXPECT_EQ(WindowFromStored(Header->RestoreWindow), a);
    EXPECT_EQ(Header->RestoreShowCmd, UINT(SW_SHOWNORMAL));

    HWND b = Foreground(ResizableStyle, SW_SHOWMAXIMIZED);
    RunHotkeyAction(0, 0);
    EXPECT_EQ(WindowFromStored(Header->RestoreWindow), b);
    RunHotkeyAction(1, 0);
    // b was maximized when it went down and must come back maximized, not at its normal size; a
    // was forgotten at that moment and stays minimized.
    EXPECT_EQ(PlacementOf(b).showCmd, UINT(SW_SHOWMAXIMIZED));
    EXPECT_EQ(PlacementOf(a).showCmd, UINT(SW_SHOWMINIMIZED));
    EXPECT_EQ(Header->RestoreWindow, 0u);
    RunHotkeyAction(1, 1);  // nothing remembered: nothing happens
    EXPECT_EQ(PlacementOf(a).showCmd, UINT(SW_SHOWMINIMIZED));
}

// The desktop is known either by its handle or by a window title of exactly "Program Manager", so
// an ordinary test window with that title can stand for it here.
TEST_F(WindowActionsTest, TheDesktopIsNeverMinimizedMaximizedOrRestoredToNormal)
{
    HWND manager = Foreground(ResizableStyle, SW_SHOWNORMAL, "Program Manager");
    EXPECT_TRUE(IsDesktopWindow(manager));
    EXPECT_TRUE(IsDesktopWindow(GetDesktopWindow()));
    for (uint8_t action : {ActMinimize, ActMaximize}) {
        ChangeForegroundWindow(Slot(0, action));
        EXPECT_EQ(PlacementOf(manager).showCmd, UINT(SW_SHOWNORMAL));
    }
    // A refused minimize must not leave the desktop behind as the window to restore.
    EXPECT_EQ(Header->RestoreWindow, 0u);
    HWND other = Foreground(ResizableStyle, SW_SHOWNORMAL, "Program Managers");  // not exactly the name
    EXPECT_FALSE(IsDesktopWindow(other));
}

TEST_F(WindowActionsTest, TheDesktopIsNeverMovedOrResized)
{
    HWND manager = Foreground(ResizableStyle, SW_SHOWNORMAL, "Program Manager");
    // Walks the action numbers from the first move to the last shrink, which needs them to be
    // consecutive.
    for (uint8_t action = ActMoveLeft; action <= ActShrinkDown; ++action) {
        SCOPED_TRACE("action " + std::to_string(action));
        const HotkeySlot& slot = Slot(0, action, 9);
        if (action <= ActMoveDown)
            MoveForegroundWindow(slot);
        else
            ChangeForegroundWindow(slot);
        const RECT after = PlacementOf(manager).rcNormalPosition;
        EXPECT_TRUE(EqualRect(&after, &StartRect));
    }
}

// Checks the arithmetic without a window. A shrink that would pass the smallest size is shortened:
// 200 off the left of a 300 wide rectangle would leave 100, so the left edge stops at 400 - 120 =
// 280. In height, 180 off 200 would leave 20, so the top stops at 300 - 30 = 270.
TEST(SteppedRect, AShrinkStopsAtTheSmallestSize)
{
    const SIZE smallest{120, 30};
    const RECT r{100, 100, 400, 300};  // 300 x 200
    // 50 x 20. A shrink must leave it alone rather than grow it to the smallest size, yet an
    // extend still works from there, 150 to 160 on the right, although the result is still too
    // narrow.
    const RECT narrow{100, 100, 150, 120};  // already below the smallest size
    const struct {
        RECT from;
        uint8_t action;
        int step;
        RECT expected;
    } cases[] = {
        {r, ActShrinkLeft, 50, {150, 100, 400, 300}},   {r, ActShrinkLeft, 200, {280, 100, 400, 300}},
        {r, ActShrinkRight, 200, {100, 100, 220, 300}}, {r, ActShrinkUp, 180, {100, 270, 400, 300}},
        {r, ActShrinkDown, 180, {100, 100, 400, 130}},  {r, ActShrinkDown, 20, {100, 100, 400, 280}},
        {narrow, ActShrinkLeft, 10, narrow},            {narrow, ActShrinkRight, 10, narrow},
        {narrow, ActShrinkUp, 10, narrow},              {narrow, ActShrinkDown, 10, narrow},
        {narrow, ActExtendRight, 10, {100, 100, 160, 120}}, {r, ActMoveLeft, 500, {-400, 100, -100, 300}},
    };
    for (const auto& c : cases) {
        const RECT got = SteppedRect(c.from, c.action, c.step, smallest);
        EXPECT_TRUE(EqualRect(&got, &c.expected))
            << "action " << int(c.action) << " step " << c.step << ": " << got.left << "," << got.top << ","
            << got.right << "," << got.bottom;
    }
}

// The title band stays within reach: its top on the desktop, a 40-pixel
// grip of it on it sideways. Any number of monitors make one desktop here.
TEST(BoundedStep, AStepStopsWhereTheTitleBandWouldLeaveTheDesktop)
{
    // With the 40-pixel grip the left edge may go up to 1280 - 40 = 1240 and the right edge down
    // to -1280 + 40 = -1240. The top may lie between 0 and 1024 - 40 = 984.
    const RECT desk{-1280, 0, 1280, 1024};  // two monitors side by side
    const RECT r{100, 100, 400, 300};
    // A move of 10 ends exactly on the limit of 1240 and is not cut; a move of 30 would reach 1260
    // and is cut back to 1240.
    const RECT nearRight{1230, 100, 1530, 300};  // 50 pixels left on the desktop
    // A rectangle already outside is not pulled back in. Moving further out leaves it where it is
    // and counts as cut, while moving towards the desktop is allowed in full even if it still ends
    // above the top.
    const RECT pastTop{100, -20, 400, 180};      // already above it (dragged there)
    // A cut move shifts both edges and keeps the size, so the move above the top ends at {100, 0,
    // 400, 200}. A cut extend or shrink holds back only the edge being moved, so the extend above
    // the top keeps its bottom at 300.
    const struct {
        const char* name;
        RECT before;
        uint8_t action;
        RECT stepped;
        RECT expected;
        bool cut;
    } cases[] = {
        {"a move well inside", r, ActMoveRight, Shifted(r, 10, 0, 10, 0), Shifted(r, 10, 0, 10, 0), false},
        {"a move onto the grip", nearRight, ActMoveRight, Shifted(nearRight, 10, 0, 10, 0),
         Shifted(nearRight, 10, 0, 10, 0), false},
        {"a move past the right edge", nearRight, ActMoveRight, Shifted(nearRight, 30, 0, 30, 0),
         Shifted(nearRight, 10, 0, 10, 0), true},
        {"a move past the left edge", Shifted(r, -1460, 0, -1460, 0), ActMoveLeft, Shifted(r, -1660, 0, -1660, 0),
         {-1540, 100, -1240, 300}, true},
        {"a move above the top", r, ActMoveUp, Shifted(r, 0, -150, 0, -150), {100, 0, 400, 200}, true},
        {"a move below the bottom", r, ActMoveDown, Shifted(r, 0, 1000, 0, 1000), {100, 984, 400, 1184}, true},
        {"already past the top: up stays", pastTop, ActMoveUp, Shifted(pastTop, 0, -10, 0, -10), pastTop, true},
        {"already past the top: down goes", pastTop, ActMoveDown, Shifted(pastTop, 0, 10, 0, 10),
         Shifted(pastTop, 0, 10, 0, 10), false},
        {"an extend above the top", r, ActExtendUp, Shifted(r, 0, -150, 0, 0), {100, 0, 400, 300}, true},
        {"an extend to the right goes on", nearRight, ActExtendRight, Shifted(nearRight, 0, 0, 500, 0),
         Shifted(nearRight, 0, 0, 500, 0), false},
        {"a shrink from the left off the grip", nearRight, ActShrinkLeft, Shifted(nearRight, 40, 0, 0, 0),
         Shifted(nearRight, 10, 0, 0, 0), true},
        {"a shrink from the right off the grip", {-1380, 100, -1220, 300}, ActShrinkRight, {-1380, 100, -1250, 300},
         {-1380, 100, -1240, 300}, true},
        {"a shrink from the top below the bottom", {100, 900, 400, 1100}, ActShrinkUp, {100, 1000, 400, 1100},
         {100, 984, 400, 1100}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool cut = false;
        // The last argument is an output: it tells the caller that the step was shortened or
        // dropped, the sign on which a held key's repeat can end.
        const RECT got = BoundedStep(c.before, c.stepped, c.action, desk, cut);
        EXPECT_TRUE(EqualRect(&got, &c.expected)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
        EXPECT_EQ(cut, c.cut);
    }
}

// A held move ends at the bound: the window stays in reach, and the repeat
// stops there instead of pushing on.
TEST_F(WindowActionsTest, AHeldMoveStopsWithTheTitleBandOnTheDesktop)
{
    const RECT desk{0, 0, 640, 480};
    ReadDesktopBounds.Replace([desk] { return desk; });
    // Must follow the Replace: bounds read earlier are kept until this call, and the small desktop
    // would otherwise not be seen.
    DesktopBoundsChanged();
    bool repeating = false;
    RepeatSwitch = [](bool running) { *RepeatRunning() = running; };
    *RepeatRunning() = false;
    HWND window = Foreground(ResizableStyle);
    Slot(0, ActMoveRight, 50);
    RunHotkeyAction(0, 0);
    // Stands in for the repeat timer. The limit of 40 ticks is ample, since 100 to 600 is ten
    // steps of 50; a repeat that fails to stop ends in a failed check instead of an endless loop.
    for (int tick = 0; tick < 40 && *RepeatRunning(); ++tick)
        RepeatTick();
    repeating = *RepeatRunning();
    RECT frame{};
    GetWindowRect(window, &frame);
    EXPECT_FALSE(repeating) << "the repeat stopped at the bound";
    EXPECT_EQ(frame.left, desk.right - TitleBandGrip);

    // A monitor added on the right: the next press goes on to its edge.
    const RECT wider{0, 0, 1280, 480};
    ReadDesktopBounds.Replace([wider] { return wider; });
    DesktopBoundsChanged();
    // The key is released and pressed anew. From 600 to 1240 are 640 pixels, twelve full steps and
    // a last one cut to 40, so the window lands exactly on the new limit.
    RunHotkeyAction(0, 1);
    RunHotkeyAction(0, 0);
    for (int tick = 0; tick < 40 && *RepeatRunning(); ++tick)
        RepeatTick();
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.left, wider.right - TitleBandGrip);
    // TearDown does not reset this pointer, so the test does it.
    RepeatSwitch = nullptr;
}

// Twenty shrinks of 50 ask for 1000 pixels, far more than the 300 x 200 window has, so both
// directions run into the system's smallest tracking size.
TEST_F(WindowActionsTest, HeldShrinkKeysLeaveAWindowOfTheSmallestDraggableSize)
{
    const LONG minWidth = GetSystemMetrics(SM_CXMINTRACK);
    const LONG minHeight = GetSystemMetrics(SM_CYMINTRACK);
    HWND window = Foreground(ResizableStyle);
    for (int tick = 0; tick < 20; ++tick) {
        ChangeForegroundWindow(Slot(0, ActShrinkLeft, 50));
        ChangeForegroundWindow(Slot(1, ActShrinkUp, 50));
    }
    const RECT after = PlacementOf(window).rcNormalPosition;
    EXPECT_EQ(after.right, StartRect.right);
    EXPECT_EQ(after.bottom, StartRect.bottom);
    // Where the system's smallest width is above 300, the window was too small from the start and
    // keeps its width, hence the smaller of the two values. The height works the same way.
    EXPECT_EQ(after.right - after.left, std::min(minWidth, StartRect.right - StartRect.left));
    EXPECT_EQ(after.bottom - after.top, std::min(minHeight, StartRect.bottom - StartRect.top));
}

TEST_F(WindowActionsTest, MinimizeActsOnTheKeyDownOnly)
{
    Slot(0, ActMinimize);
    HWND first = Foreground(ResizableStyle);
    RunHotkeyAction(0, 0);
    // If the key-up acted too, it would minimize this window and replace the first one as the
    // window to restore.
    HWND second = Foreground(ResizableStyle);  // the front window changes before the key comes up
    RunHotkeyAction(0, 1);
    EXPECT_EQ(PlacementOf(first).showCmd, UINT(SW_SHOWMINIMIZED));
    EXPECT_EQ(PlacementOf(second).showCmd, UINT(SW_SHOWNORMAL));
    EXPECT_EQ(WindowFromStored(Header->RestoreWindow), first);
}

TEST_F(WindowActionsTest, DisabledSlotsAndIndexesOutsideTheTableDoNothing)
{
    HWND window = Foreground(ResizableStyle);
    // The last argument switches the slot off while leaving its action and step valid, so only the
    // enabled flag can keep the window still.
    Slot(0, ActMoveLeft, 10, 0);
    RunHotkeyAction(0, 0);
    RECT after = PlacementOf(window).rcNormalPosition;
    EXPECT_TRUE(EqualRect(&after, &StartRect));
    for (unsigned index : {100u, 150u, 255u})
        RunHotkeyAction(index, 0);
    after = PlacementOf(window).rcNormalPosition;
    EXPECT_TRUE(EqualRect(&after, &StartRect));
}

// The rectangle on the screen, unlike PlacementOf, also shows changes made by other means than a
// placement.
RECT Bounds(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// Under Wine another process's window takes no placement; the actions reach
// it all the same, with the result they have on a window of our own.
TEST_F(WindowActionsTest, AnotherProcesssWindowIsMovedResizedAndShownAsAsked)
{
    ChildProcess other(TestProgramFolder() + "other_window.exe", TestProgramFolder());
    ASSERT_TRUE(other.Started());
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindProcessWindow(other.Id(), "OtherWindow")) != nullptr; }));
    MakeForeground(window);
    ASSERT_EQ(GetForegroundWindow(), window);
    const RECT start = Bounds(window);
    // The other process handles a change in its own time, so the rectangle is polled until it
    // matches rather than read once.
    auto boundsAre = [&](const RECT& expected) {
        return WaitUntil([&] { const RECT now = Bounds(window); return EqualRect(&now, &expected) != 0; }, 5000);
    };

    // The steps add up, and each expectation is measured from the first rectangle: 7 to the right,
    // then 5 more at the bottom, then the left edge in by 3, which makes 7 + 3 = 10.
    MoveForegroundWindow(Slot(0, ActMoveRight, 7));
    EXPECT_TRUE(boundsAre(Shifted(start, 7, 0, 7, 0))) << "moved by one step";
    ChangeForegroundWindow(Slot(0, ActExtendDown, 5));
    EXPECT_TRUE(boundsAre(Shifted(start, 7, 0, 7, 5))) << "one edge moved by one step";
    ChangeForegroundWindow(Slot(0, ActShrinkLeft, 3));
    EXPECT_TRUE(boundsAre(Shifted(start, 10, 0, 7, 5)));

    ChangeForegroundWindow(Slot(0, ActMaximize));
    EXPECT_TRUE(WaitUntil([&] { return IsZoomed(window) != 0; }, 5000)) << "maximized";
    ChangeForegroundWindow(Slot(0, ActShowNormal));
    EXPECT_TRUE(WaitUntil([&] { return IsZoomed(window) == 0; }, 5000)) << "normal size again";
    // Maximizing and returning must not lose the rectangle reached by the earlier steps.
    EXPECT_TRUE(boundsAre(Shifted(start, 10, 0, 7, 5))) << "at the rectangle it had";

    Slot(0, ActMinimize);
    Slot(1, ActRestore);
    RunHotkeyAction(0, 0);
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(window) != 0; }, 5000)) << "minimized";
    EXPECT_EQ(WindowFromStored(Header->RestoreWindow), window);
    RunHotkeyAction(1, 0);
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(window) == 0; }, 5000)) << "restored";
    EXPECT_TRUE(boundsAre(Shifted(start, 10, 0, 7, 5)));
}

// Windows refuses to write a window of a program running as administrator
// when this one does not (access denied); Wine refuses none, so the refusal
// comes from the seam of the window calls.
std::vector<std::string> ToldTexts;

TEST_F(WindowActionsTest, AWindowTheSystemRefusesIsToldOncePerWindowAndEndsTheRepeat)
{
    // Behaves as the system does on a refusal: the call returns FALSE and the reason is left in
    // the last error.
    const auto refuse = [] {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    };
    // Both ways of writing a window are refused, so the test holds whichever one an action takes.
    // MakeTestWindow calls the system directly and can still place its windows.
    WindowWrites.SetPosition.Replace([refuse](HWND, HWND, int, int, int, int, UINT) { return refuse(); });
    WindowWrites.SetPlacement.Replace([refuse](HWND, const WINDOWPLACEMENT*) { return refuse(); });
    // ActionMessages is global, so the old value is kept and put back at the end. The replacement
    // records each text instead of showing it.
    const UserMessages before = ActionMessages;
    ToldTexts.clear();
    ActionMessages = UserMessages{[] { return true; }, [](const std::string& text) { ToldTexts.push_back(text); },
                                  nullptr};

    Slot(0, ActMoveLeft, 5);
    Slot(1, ActMaximize);
    HWND first = Foreground(ResizableStyle);
    RunHotkeyAction(0, 0);
    EXPECT_EQ(RepeatSlot, nullptr) << "a refused move does not repeat";
    RunHotkeyAction(0, 1);
    RunHotkeyAction(1, 0);
    // By now a move and a maximize have both been refused on the first window, yet a single text
    // was told.
    EXPECT_EQ(ToldTexts, std::vector<std::string>{WindowRefusedMessage}) << "once for this window";
    HWND second = Foreground(ResizableStyle);
    // Messages are counted per window, so the second part proves something only if the handle is a
    // different one.
    ASSERT_NE(second, first);
    RunHotkeyAction(1, 0);
    EXPECT_EQ(ToldTexts.size(), 2u) << "and once for the next";
    EXPECT_EQ(PlacementOf(first).rcNormalPosition.left, StartRect.left);
    ActionMessages = before;
}

// The table keeps a window handle in 32 bits. Windows handles have 32 significant bits and are
// sign-extended to 64, so 0xFFFF0010 must come back as -65520 and not as a large positive number.
TEST(StoredWindowHandle, ComesBackSignExtended)
{
    EXPECT_EQ(WindowFromStored(0xFFFF0010u), reinterpret_cast<HWND>(intptr_t(-65520)));
    EXPECT_EQ(WindowFromStored(0x00010010u), reinterpret_cast<HWND>(intptr_t(0x10010)));
    HWND window = reinterpret_cast<HWND>(intptr_t(0x20044));
    EXPECT_EQ(WindowFromStored(StoredWindowHandle(window)), window);
}

}  // namespace
