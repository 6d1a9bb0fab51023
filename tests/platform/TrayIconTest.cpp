// The tray icon talks to the shell through its own window and answers the
// mouse on the icon; the popup menu runs the chosen item. The shell and the
// menu loop are replaced by stand-ins that record what they were given.
#include "platform/TPopupMenu.h"
#include "platform/TTrayIcon.h"
#include "tests/platform/WindowedTestForm.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct ShellCall {
    DWORD message;
    NOTIFYICONDATAA data;
};
std::vector<ShellCall> ShellCalls;

BOOL WINAPI RecordShellCall(DWORD message, PNOTIFYICONDATAA data)
{
    ShellCall call{message, {}};
    // The caller's structure may be an older, shorter one, so cbSize decides how much is read, up
    // to the size of the copy. The rest of the copy stays zero.
    std::memcpy(&call.data, data, std::min<size_t>(data->cbSize, sizeof call.data));
    ShellCalls.push_back(call);
    return TRUE;
}

int CountShellCalls(DWORD message)
{
    int count = 0;
    for (const ShellCall& call : ShellCalls)
        count += call.message == message ? 1 : 0;
    return count;
}

struct ShownMenu {
    std::vector<std::string> captions;
    UINT flags;
    HWND window;
};
std::vector<ShownMenu> ShownMenus;
std::string CaptionToChoose;

// Stands in for TrackPopupMenu with TPM_RETURNCMD, where the result is the id of the chosen item
// and 0 means the menu was dismissed. It notes the captions in order and picks the item whose
// caption matches CaptionToChoose.
BOOL WINAPI ChooseFromMenu(HMENU menu, UINT flags, int, int, int, HWND window, const RECT*)
{
    ShownMenu shown{{}, flags, window};
    UINT chosen = 0;
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        char caption[64] = "";
        GetMenuStringA(menu, UINT(position), caption, sizeof caption, MF_BYPOSITION);
        shown.captions.push_back(caption);
        // A separator reads back with an empty caption, so without the first check it would match
        // when nothing is to be chosen.
        if (!CaptionToChoose.empty() && CaptionToChoose == caption)
            chosen = GetMenuItemID(menu, position);
    }
    ShownMenus.push_back(shown);
    return BOOL(chosen);
}

class ShellStandInTest : public WindowedFormTest {
protected:
    void SetUp() override
    {
        WindowedFormTest::SetUp();
        ShellCalls.clear();
        ShownMenus.clear();
        CaptionToChoose.clear();
        TTrayIcon::NotifyIconFunction.Replace(RecordShellCall);
        TPopupMenu::TrackPopupMenuFunction.Replace(ChooseFromMenu);
    }

    // The handlers refer to the caller's vector, so it must live as long as the menu can run an
    // item. The captions they hold point to string literals, which last for the whole program.
    TPopupMenu* MakeMenu(std::vector<std::string>& clicked)
    {
        auto* menu = new TPopupMenu(form_);
        for (const char* caption : {"Show Hotkey", "-", "Exit Hotkey"})
            menu->Items.Add(caption, [&clicked, caption](TObject*) { clicked.push_back(caption); });
        return menu;
    }
};

// ---------------------------------------------------------------- popup menu

using PopupMenuTest = ShellStandInTest;

TEST_F(PopupMenuTest, TheChosenItemRunsOnItsOwnWindow)
{
    std::vector<std::string> clicked;
    TPopupMenu* menu = MakeMenu(clicked);
    CaptionToChoose = "Exit Hotkey";
    menu->Popup(100, 100);

    ASSERT_EQ(ShownMenus.size(), 1u);
    EXPECT_EQ(ShownMenus[0].captions, (std::vector<std::string>{"Show Hotkey", "", "Exit Hotkey"}));
    EXPECT_EQ(ShownMenus[0].flags & (TPM_RETURNCMD | TPM_RIGHTBUTTON), UINT(TPM_RETURNCMD | TPM_RIGHTBUTTON));
    // The menu must be tracked for its own window and not for the form.
    EXPECT_EQ(ShownMenus[0].window, menu->WindowHandle());
    EXPECT_NE(ShownMenus[0].window, form_->Handle());
    EXPECT_EQ(clicked, std::vector<std::string>{"Exit Hotkey"});

    CaptionToChoose.clear();  // dismissed
    menu->Popup(100, 100);
    EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(PopupMenuTest, AnItemFreedByItsOwnerLeavesTheMenu)
{
    auto* menu = new TPopupMenu(form_);
    // The form owns this item while the menu lists it. Once freed, it must be gone from Items
    // before the next Popup goes through them.
    auto* formItem = new TMenuItem(form_);
    formItem->Caption = "Gone";
    menu->Items.Add(formItem);
    menu->Items.Add("Stays");
    formItem->Free();
    ASSERT_EQ(menu->Items.Count(), 1);
    EXPECT_EQ(menu->Items[0]->Caption, "Stays");
    menu->Popup(0, 0);
    ASSERT_EQ(ShownMenus.size(), 1u);
    EXPECT_EQ(ShownMenus[0].captions, std::vector<std::string>{"Stays"});
}

// ---------------------------------------------------------------- tray icon

class TrayIconTest : public ShellStandInTest {
protected:
    void SetUp() override
    {
        ShellStandInTest::SetUp();
        tray_ = new TTrayIcon(form_);
        tray_->OnClick = [this](TObject* sender) {
            EXPECT_EQ(sender, tray_);
            ++clicks_;
        };
    }

    // The icon's id goes in wParam and the mouse message in lParam. Posting returns at once; the
    // message is handled when the queue is pumped.
    void PostMouse(UINT mouseMessage)
    {
        PostMessageA(tray_->NotifyWindow(), TTrayIcon::CallbackMessage, tray_->IconId(), LPARAM(mouseMessage));
    }

    // Posted messages arrive in order: once a left click posted after them
    // has been handled, so have they (and the left clicks among them).
    void HandlePostedMouse(int clicksAmongThem = 0)
    {
        // The extra 1 is the marker click posted below. With no clicks so far and one among the
        // posted messages, the wait ends at 2.
        const int expected = clicks_ + clicksAmongThem + 1;
        PostMouse(WM_LBUTTONUP);
        ASSERT_TRUE(PumpUntil([&] { return clicks_ >= expected; }));
    }

    TTrayIcon* tray_ = nullptr;
    int clicks_ = 0;
};

TEST_F(TrayIconTest, TheIconIsAddedForItsOwnWindowAndRemovedWithTheComponent)
{
    tray_->SetVisible(true);
    ASSERT_EQ(ShellCalls.size(), 1u);
    const ShellCall& add = ShellCalls[0];
    EXPECT_EQ(add.message, DWORD(NIM_ADD));
    // The size tells the shell which layout it is given; this one has room for 128 characters in
    // szTip, the closing zero included.
    EXPECT_EQ(add.data.cbSize, DWORD(NOTIFYICONDATAA_V2_SIZE)) << "a tip of up to 127 letters";
    EXPECT_EQ(add.data.hWnd, tray_->NotifyWindow());
    EXPECT_NE(add.data.hWnd, form_->Handle());
    EXPECT_NE(add.data.hWnd, app_.Handle);
    EXPECT_EQ(add.data.uID, tray_->IconId());
    EXPECT_EQ(add.data.uCallbackMessage, UINT(WM_USER + 1));
    EXPECT_EQ(add.data.uFlags, UINT(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_NE(add.data.hIcon, nullptr);
    EXPECT_STREQ(add.data.szTip, "Hotkey");

    // Freeing the component while its icon is visible must take the icon away, or it would stay
    // behind in the taskbar.
    tray_->Free();
    ASSERT_EQ(ShellCalls.size(), 2u);
    EXPECT_EQ(ShellCalls[1].message, DWORD(NIM_DELETE));
    EXPECT_EQ(ShellCalls[1].data.uID, add.data.uID);
}

TEST_F(TrayIconTest, ALongTipIsShownWholeUpTo127LettersAndCutThere)
{
    tray_->SetVisible(true);
    const std::string tip =
        "Hotkey: 3 hotkeys on. Fn keys do not reach a-program-with-a-long-name.exe: it runs as administrator";
    tray_->SetHint(tip);
    EXPECT_EQ(std::string(ShellCalls.back().data.szTip), tip);
    // Of 200 letters 127 remain, as the last place in szTip is for the closing zero.
    tray_->SetHint(std::string(200, 'x'));
    EXPECT_EQ(std::string(ShellCalls.back().data.szTip), std::string(127, 'x'));
}

TEST_F(TrayIconTest, ANewTaskbarGetsTheIconAgainWhileVisible)
{
    // Explorer broadcasts this registered message when it has made a new taskbar, which knows none
    // of the earlier icons.
    const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    tray_->SetVisible(true);
    PostMessageA(tray_->NotifyWindow(), taskbarCreated, 0, 0);
    HandlePostedMouse();
    EXPECT_EQ(CountShellCalls(NIM_ADD), 2);

    tray_->SetVisible(false);
    EXPECT_EQ(CountShellCalls(NIM_DELETE), 1);
    PostMessageA(tray_->NotifyWindow(), taskbarCreated, 0, 0);
    // Waiting for the marker click proves that the message was handled, so the unchanged count
    // means it was ignored and not merely late.
    HandlePostedMouse();
    EXPECT_EQ(CountShellCalls(NIM_ADD), 2);

    tray_->SetVisible(true);
    // TRUE says that the session is really ending. With the removal by SetVisible(false) above,
    // this makes two.
    SendMessageA(tray_->NotifyWindow(), WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(CountShellCalls(NIM_DELETE), 2);
}

TEST_F(TrayIconTest, ADoubleClickWithAnyButtonRestoresTheApplication)
{
    tray_->RestoreOn = imDoubleClick;
    const struct {
        bool hide;
        UINT doubleClick;
    } cases[] = {{false, WM_LBUTTONDBLCLK}, {true, WM_RBUTTONDBLCLK}};
    for (const auto& c : cases) {
        tray_->Hide = c.hide;
        tray_->Minimize();
        ASSERT_TRUE(IsIconic(app_.Handle));
        // With Hide the application's window must be invisible as well as minimized; without it,
        // minimized but still visible.
        EXPECT_EQ(IsWindowVisible(app_.Handle) == FALSE, c.hide) << "Hide takes the taskbar button away";
        PostMouse(c.doubleClick);
        EXPECT_TRUE(PumpUntil([&] { return !IsIconic(app_.Handle) && IsWindowVisible(app_.Handle); }))
            << c.doubleClick;
    }

    tray_->RestoreOn = imNone;
    tray_->Minimize();
    PostMouse(WM_LBUTTONDBLCLK);
    // The marker click comes after the double click, so by now a restore would have happened.
    HandlePostedMouse();
    EXPECT_TRUE(IsIconic(app_.Handle));
}

TEST_F(TrayIconTest, TheMenuOpensOnlyOnTheChosenMouseAction)
{
    std::vector<std::string> clicked;
    tray_->PopupMenu = MakeMenu(clicked);
    tray_->RestoreOn = imNone;
    CaptionToChoose = "Show Hotkey";
    // The list holds one WM_LBUTTONUP, hence the 1 passed to HandlePostedMouse after it is posted.
    const UINT everyAction[] = {WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP,
                                WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONUP,     WM_MBUTTONDBLCLK};

    tray_->PopupMenuOn = imNone;
    for (UINT action : everyAction)
        PostMouse(action);
    HandlePostedMouse(1);
    EXPECT_TRUE(ShownMenus.empty());
    // One click comes from the list and one from the marker.
    EXPECT_EQ(clicks_, 2) << "OnClick on each left button up";

    // Of the nine actions just WM_RBUTTONUP fits, so the menu opens once and its chosen item runs
    // once.
    tray_->PopupMenuOn = imRightClickUp;
    for (UINT action : everyAction)
        PostMouse(action);
    HandlePostedMouse(1);
    EXPECT_EQ(ShownMenus.size(), 1u);
    EXPECT_EQ(clicked, std::vector<std::string>{"Show Hotkey"});
}

}  // namespace
