// The tray icon's menu (start with Windows, pause every hotkey) and the tip
// and picture that say whether the hotkeys work. The menu is read from the
// one the icon really builds; the shell's tray and the Run key are stand-ins.
#include "actions/KeySourceBlock.h"
#include "actions/WindowActions.h"
#include "platform/RunAtLogon.h"
#include "platform/TListView.h"
#include "platform/TPopupMenu.h"
#include "platform/TTimer.h"
#include "resources/ResourceIds.h"
#include "tests/Hotkey/ChromeFixture.h"

#include <map>

namespace chrome {
namespace {

struct MenuLine {
    std::string caption;  // "-" for a separator
    bool checked;
    bool operator==(const MenuLine& other) const { return caption == other.caption && checked == other.checked; }
};

std::ostream& operator<<(std::ostream& out, const MenuLine& line)
{
    return out << '"' << line.caption << '"' << (line.checked ? " checked" : "");
}

// What the last menu showed, and the caption the user chooses in the next.
std::vector<MenuLine> LastMenu;
int MenusShown = 0;
std::string Choice;

BOOL RecordMenuAndChoose(HMENU menu, UINT, int, int, int, HWND, const RECT*)
{
    LastMenu.clear();
    UINT chosen = 0;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char caption[128] = "";
        GetMenuStringA(menu, UINT(i), caption, sizeof caption, MF_BYPOSITION);
        const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
        const bool separator = (state & MF_SEPARATOR) != 0;
        LastMenu.push_back({separator ? "-" : caption, (state & MF_CHECKED) != 0});
        if (!separator && Choice == caption)
            chosen = GetMenuItemID(menu, i);
    }
    ++MenusShown;
    return BOOL(chosen);
}

std::map<std::string, std::string> RunKey;

class TrayMenuTest : public ChromeFixture {
protected:
    void SetUp() override
    {
        RunKey.clear();
        ReadRunValue.Replace([](const std::string& name, std::string& command) {
            const auto found = RunKey.find(name);
            if (found == RunKey.end())
                return false;
            command = found->second;
            return true;
        });
        WriteRunValue.Replace([](const std::string& name, const std::string& command) {
            RunKey[name] = command;
            return true;
        });
        DeleteRunValue.Replace([](const std::string& name) { return RunKey.erase(name) == 1; });
        TPopupMenu::TrackPopupMenuFunction.Replace(RecordMenuAndChoose);
        MenusShown = 0;
        ChromeFixture::SetUp();
    }

    // The user's mouse or key on the icon, then a choice in the menu it opens.
    void OpenMenuAndChoose(const std::string& caption, LPARAM mouseMessage = WM_RBUTTONUP)
    {
        Choice = caption;
        const int before = MenusShown;
        TTrayIcon* tray = form_->MainFormTrayIcon;
        PostMessageA(tray->NotifyWindow(), TTrayIcon::CallbackMessage, tray->IconId(), mouseMessage);
        ASSERT_TRUE(PumpUntil([&] { return MenusShown == before + 1; }));
    }

    static bool ArmedInBlock(int slotIndex)
    {
        const KeySourceBlock block = KeySourceBlock::Open(KeySourceBlockName.Get());
        return block.IsOpen() && block.Record(slotIndex).Armed;
    }

    std::string Tip() const { return form_->MainFormTrayIcon->Hint(); }
    HICON ShownIcon() const { return form_->MainFormTrayIcon->Icon(); }
    static HICON OffIcon() { return LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(HotkeysOffIconId)); }
};

TEST_F(TrayMenuTest, TheRightButtonOrTheMenuKeyOpensTheMenuAndTheLeftButtonDoesNot)
{
    for (LPARAM opening : {LPARAM(WM_RBUTTONUP), LPARAM(WM_CONTEXTMENU)}) {
        SCOPED_TRACE(opening);
        OpenMenuAndChoose("", opening);
        const std::vector<MenuLine> expected = {{"Show Hotkey Program", false},
                                                {"Start with Windows", false},
                                                {"Pause hotkeys", false},
                                                {"-", false},
                                                {"Exit Hotkey Program", false}};
        EXPECT_EQ(LastMenu, expected);
    }
    TTrayIcon* tray = form_->MainFormTrayIcon;
    PostMessageA(tray->NotifyWindow(), TTrayIcon::CallbackMessage, tray->IconId(), WM_LBUTTONUP);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(MenusShown, 2);
}

TEST_F(TrayMenuTest, StartWithWindowsAddsAndRemovesTheRunValueWithPathAndSwitches)
{
    OpenMenuAndChoose("Start with Windows");
    ASSERT_EQ(RunKey.count("Hotkey"), 1u);
    EXPECT_EQ(RunKey["Hotkey"], RunCommand(ThisProgramPath(), ThisProgramSwitches()));
    EXPECT_EQ(RunKey["Hotkey"].rfind("\"" + ThisProgramPath() + "\"", 0), 0u) << RunKey["Hotkey"];

    OpenMenuAndChoose("Start with Windows");
    EXPECT_TRUE(LastMenu[1].checked) << "the value is there";
    EXPECT_EQ(RunKey.count("Hotkey"), 0u);

    OpenMenuAndChoose("");
    EXPECT_FALSE(LastMenu[1].checked);
}

// The block the key source reads is what lets keys through; the rows, the
// table and its file stay as they were.
TEST_F(TrayMenuTest, PauseDisarmsEverySlotInTheKeySourceAndASecondChoiceArmsTheEnabledOnes)
{
    ASSERT_TRUE(ArmedInBlock(0));
    ASSERT_TRUE(ArmedInBlock(95));
    ASSERT_FALSE(ArmedInBlock(97));
    const std::vector<uint8_t> tableBefore(reinterpret_cast<uint8_t*>(Table), reinterpret_cast<uint8_t*>(Table + 1));
    const std::vector<uint8_t> fileBefore = ReadWholeFile(folder_ + "Hotkey.tbl");
    EXPECT_EQ(Tip(), "Hotkey: 2 hotkeys on");

    OpenMenuAndChoose("Pause hotkeys");
    EXPECT_FALSE(ArmedInBlock(0));
    EXPECT_FALSE(ArmedInBlock(95));
    EXPECT_EQ(Tip(), "Hotkey: paused");
    EXPECT_EQ(ShownIcon(), OffIcon());
    EXPECT_EQ(TrayCalls.back().tip, "Hotkey: paused");
    EXPECT_TRUE(form_->HotkeyTableListView->Items[0]->Checked());
    EXPECT_TRUE(form_->FnHotkeyTableListView->Items[0]->Checked());
    OpenMenuAndChoose("");
    EXPECT_TRUE(LastMenu[2].checked) << "Pause hotkeys shows its check while paused";

    OpenMenuAndChoose("Pause hotkeys");
    EXPECT_TRUE(ArmedInBlock(0));
    EXPECT_TRUE(ArmedInBlock(95));
    EXPECT_FALSE(ArmedInBlock(97)) << "a slot that was off stays off";
    EXPECT_EQ(Tip(), "Hotkey: 2 hotkeys on");
    EXPECT_NE(TrayCalls.back().icon, OffIcon());
    EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<uint8_t*>(Table), reinterpret_cast<uint8_t*>(Table + 1)),
              tableBefore);
    EXPECT_EQ(ReadWholeFile(folder_ + "Hotkey.tbl"), fileBefore);
}

TEST_F(TrayMenuTest, WhilePausedARepeatStopsAtOnceAndNothingNewRunsOrGetsArmed)
{
    // Slot 0 moves the front window while held.
    SendMessageA(form_->Handle(), WM_USER, 0, 0);
    ASSERT_TRUE(form_->WindowTimer->Enabled());
    OpenMenuAndChoose("Pause hotkeys");
    EXPECT_FALSE(form_->WindowTimer->Enabled()) << "the repeat goes on without its key-up";
    EXPECT_EQ(RepeatSlot, nullptr);

    SendMessageA(form_->Handle(), WM_USER, 0, 0);  // sent before the pause reached the key source
    EXPECT_FALSE(form_->WindowTimer->Enabled());

    // Ticking a row while paused changes the table, not the pause.
    form_->FnHotkeyTableListView->Items[1]->SetChecked(true);
    EXPECT_EQ(Slots[97].Enabled, 1u);
    EXPECT_FALSE(ArmedInBlock(97));
    EXPECT_EQ(Tip(), "Hotkey: paused");

    OpenMenuAndChoose("Pause hotkeys");
    EXPECT_TRUE(ArmedInBlock(97));
    EXPECT_EQ(Tip(), "Hotkey: 3 hotkeys on");
}

TEST_F(TrayMenuTest, TheTipAndPictureSayWhatHolds)
{
    EXPECT_EQ(TrayCalls.front().tip, "Hotkey: 2 hotkeys on") << "from the first showing of the icon";
    EXPECT_NE(TrayCalls.front().icon, OffIcon());
    const struct {
        const char* name;
        std::function<void(THotkeyForm*)> change;
        const char* tip;
        bool off;
    } cases[] = {
        {"a row unticked", [](THotkeyForm* f) { f->FnHotkeyTableListView->Items[0]->SetChecked(false); },
         "Hotkey: 1 hotkey on", false},
        {"the key source gone", [](THotkeyForm* f) { f->SetKeySourceRunning(false); },
         "Hotkey: no hotkey works, no key source runs", true},
        {"with a stand-in Fn key", [](THotkeyForm* f) { f->SetFnStandInName("Apps"); },
         "Hotkey: no hotkey works, no key source runs (Fn key: Apps)", true},
        {"the key source back", [](THotkeyForm* f) { f->SetKeySourceRunning(true); }, "Hotkey: 1 hotkey on",
         false},
        {"paused", [](THotkeyForm* f) { f->PauseHotkeys1Click(nullptr); }, "Hotkey: paused", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(form_);
        EXPECT_EQ(Tip(), c.tip);
        EXPECT_EQ(TrayCalls.back().tip, c.tip) << "the shell is told";
        EXPECT_EQ(ShownIcon() == OffIcon(), c.off);
    }
}

// Windows tells the key source's hook no key typed into a program running
// as administrator; the key source reports such a program in front, as a
// test does here on its behalf. Registered hotkeys still work there.
TEST_F(TrayMenuTest, TheTipTellsWhileFnKeysCannotReachTheProgramInFront)
{
    KeySourceBlock keySource = KeySourceBlock::Open(KeySourceBlockName.Get());
    ASSERT_TRUE(keySource.IsOpen());
    keySource.ReportState(KeySourceHookInstalled | FrontWindowOutOfReach);
    SendMessageA(form_->Handle(), MainWindowKeySourceStateMessage, 0, 0);
    EXPECT_EQ(Tip().rfind("Hotkey: 2 hotkeys on. Fn keys do not reach ", 0), 0u) << Tip();
    EXPECT_NE(Tip().find(": it runs as administrator"), std::string::npos) << Tip();

    keySource.ReportState(KeySourceHookInstalled);
    SendMessageA(form_->Handle(), MainWindowKeySourceStateMessage, 0, 0);
    EXPECT_EQ(Tip(), "Hotkey: 2 hotkeys on");
}

// The key source steps aside for a full-screen or a named program in front
// and says so; the icon shows it as it shows the pause.
TEST_F(TrayMenuTest, TheTipAndTheIconShowWhileTheKeysGoToTheProgramInFront)
{
    KeySourceBlock keySource = KeySourceBlock::Open(KeySourceBlockName.Get());
    ASSERT_TRUE(keySource.IsOpen());
    keySource.ReportState(KeysToFullScreenProgram);
    SendMessageA(form_->Handle(), MainWindowKeySourceStateMessage, 0, 0);
    EXPECT_EQ(Tip(), "Hotkey: keys go to the full-screen program");
    EXPECT_EQ(ShownIcon(), OffIcon());
    keySource.ReportState(KeysToNamedProgram);
    SendMessageA(form_->Handle(), MainWindowKeySourceStateMessage, 0, 0);
    EXPECT_EQ(Tip().rfind("Hotkey: keys go to ", 0), 0u) << Tip();
    EXPECT_EQ(ShownIcon(), OffIcon());
    keySource.ReportState(0);
    SendMessageA(form_->Handle(), MainWindowKeySourceStateMessage, 0, 0);
    EXPECT_EQ(Tip(), "Hotkey: 2 hotkeys on");
    EXPECT_NE(ShownIcon(), OffIcon());
}

}  // namespace
}  // namespace chrome

namespace {

TEST(RunAtLogonCommand, TheSwitchesAreWhatFollowsTheProgramsOwnNameAsGiven)
{
    const struct {
        const char* commandLine;
        const char* switches;
    } cases[] = {
        {"\"C:\\Program Files\\Hotkey\\Hotkey.exe\" --normal --fn-key apps", "--normal --fn-key apps"},
        {"Hotkey.exe /normal", "/normal"},
        {"  \"C:\\a b\\Hotkey.exe\"   --fn-key \"rctrl\"  ", "--fn-key \"rctrl\""},
        {"\"C:\\a b\\Hotkey.exe\"", ""},
        {"C:\\Tools\\Hotkey.exe", ""},
        {"\"C:\\unclosed\\Hotkey.exe --normal", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        EXPECT_EQ(SwitchesOfCommandLine(c.commandLine), c.switches);
    }
    EXPECT_EQ(RunCommand("C:\\a b\\Hotkey.exe", "--normal"), "\"C:\\a b\\Hotkey.exe\" --normal");
    EXPECT_EQ(RunCommand("C:\\a b\\Hotkey.exe", ""), "\"C:\\a b\\Hotkey.exe\"");
}

}  // namespace
