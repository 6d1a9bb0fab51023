// The tray icon's menu (start with Windows, pause every hotkey) and the tip
// and picture that say whether the hotkeys work. The menu is read from the
// one the icon really builds; the shell's tray and the Run key are stand-ins.
#include "actions/KeySourceBlock.h"
#include "actions/WindowActions.h"
#include "actions/ProgramOptions.h"
#include "platform/FilePaths.h"
#include "platform/RunAtLogon.h"
#include "platform/TComboBox.h"
#include "platform/WindowPlace.h"
#include "EditHotkeyUnit/EditHotkeyUnit.h"
#include "platform/TListView.h"
#include "platform/TPopupMenu.h"
#include "platform/TTimer.h"
#include "resources/ResourceIds.h"
#include "platform/SystemReason.h"
#include "tests/EditHotkeyUnit/DialogPlayer.h"
#include "tests/Hotkey/ChromeFixture.h"

#include <algorithm>
#include <cctype>

#include <atomic>
#include <functional>
#include <map>
#include <thread>

namespace chrome {
namespace {

struct MenuLine {
    std::string caption;  // "-" for a separator; "Submenu > Item" within a submenu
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

// Records the lines of a menu and its submenus; the command of the line
// whose caption is Choice, else 0.
UINT RecordLines(HMENU menu, const std::string& prefix)
{
    UINT chosen = 0;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[128] = "";
        GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
        const bool separator = (state & MF_SEPARATOR) != 0;
        const std::string caption = prefix + text;
        LastMenu.push_back({separator ? "-" : caption, (state & MF_CHECKED) != 0});
        if (HMENU submenu = GetSubMenu(menu, i)) {
            if (const UINT inside = RecordLines(submenu, caption + " > "))
                chosen = inside;
        } else if (!separator && Choice == caption) {
            chosen = GetMenuItemID(menu, i);
        }
    }
    return chosen;
}

BOOL RecordMenuAndChoose(HMENU menu, UINT, int, int, int, HWND, const RECT*)
{
    LastMenu.clear();
    const UINT chosen = RecordLines(menu, "");
    ++MenusShown;
    return BOOL(chosen);
}

// The line of a caption in the last menu.
MenuLine LineOf(const std::string& caption)
{
    for (const MenuLine& line : LastMenu)
        if (line.caption == caption)
            return line;
    return {"(not in the menu: " + caption + ")", false};
}

std::map<std::string, std::string> RunKey;

bool PathFileIsThere(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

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
            return long(ERROR_SUCCESS);
        });
        DeleteRunValue.Replace([](const std::string& name) {
            RunKey.erase(name);
            return long(ERROR_SUCCESS);
        });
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
                                                {"Fn key", false},
                                                {"Fn key > Applications key", true},
                                                {"Fn key > Right Ctrl", false},
                                                {"Fn key > Right Alt", false},
                                                {"Fn key > Caps Lock", false},
                                                {"Fn key > None", false},
                                                {"Normal hotkeys", false},
                                                {"Keys to full-screen programs", true},
                                                {"-", false},
                                                {"Exit Hotkey Program", false}};
        EXPECT_EQ(LastMenu, expected) << "no program was in front yet: no \"Keys to\" one";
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

// The tick says whether logon starts this copy: a value naming another one
// (the folder moved, an older copy) is not ticked, and choosing the item
// points it here; the same path written otherwise is this copy.
TEST_F(TrayMenuTest, StartWithWindowsSpeaksOfThisCopy)
{
    const std::string here = ThisProgramPath();
    std::string upper = here;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    std::string slashes = here;
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    const struct {
        const char* name;
        std::string value;
        bool thisCopy;
    } cases[] = {
        {"another folder", "\"C:\\Old place\\Hotkey.exe\" --normal", false},
        {"another program beside it", "\"" + here.substr(0, here.rfind('\\') + 1) + "Other.exe\"", false},
        {"this path, its switches aside", "\"" + here + "\" --fn-key rctrl", true},
        {"in other case", "\"" + upper + "\"", true},
        {"with forward slashes", "\"" + slashes + "\"", true},
        {"unquoted", here, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunKey["Hotkey"] = c.value;
        OpenMenuAndChoose("");
        EXPECT_EQ(LineOf("Start with Windows").checked, c.thisCopy);
    }
    RunKey["Hotkey"] = "\"C:\\Old place\\Hotkey.exe\" --normal";
    OpenMenuAndChoose("Start with Windows");
    EXPECT_EQ(RunKey["Hotkey"], RunCommand(here, ThisProgramSwitches())) << "pointed here, not deleted";
}

// A write or delete the system refuses is told, with its reason.
TEST_F(TrayMenuTest, ARefusedRunValueIsToldWithTheReason)
{
    DialogPlayer player;
    WriteRunValue.Replace([](const std::string&, const std::string&) { return long(ERROR_ACCESS_DENIED); });
    OpenMenuAndChoose("Start with Windows");
    ASSERT_EQ(player.Messages.size(), 1u);
    EXPECT_NE(player.Messages[0].Text.find("could not be turned on"), std::string::npos) << player.Messages[0].Text;
    EXPECT_NE(player.Messages[0].Text.find(SystemReasonText(ERROR_ACCESS_DENIED)), std::string::npos);

    RunKey["Hotkey"] = RunCommand(ThisProgramPath(), "");
    DeleteRunValue.Replace([](const std::string&) { return long(ERROR_ACCESS_DENIED); });
    OpenMenuAndChoose("Start with Windows");
    ASSERT_EQ(player.Messages.size(), 2u);
    EXPECT_NE(player.Messages[1].Text.find("could not be turned off"), std::string::npos) << player.Messages[1].Text;
    EXPECT_EQ(RunKey.count("Hotkey"), 1u);
}

std::string OptionsText(const std::string& folder)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(folder + "Hotkey.ini");
    return std::string(bytes.begin(), bytes.end());
}

// A stand-in chosen in the menu holds at once and is kept in Hotkey.ini,
// beside every line the program does not know.
TEST_F(TrayMenuTest, TheFnKeyChosenHoldsAtOnceAndIsKeptWithTheOtherLinesOfHotkeyIni)
{
    const std::string mine = "; my notes\r\n[PassThrough]\r\nProgram=game.exe\r\nFullScreen=on\r\n";
    WriteWholeFile(folder_ + "Hotkey.ini", std::vector<uint8_t>(mine.begin(), mine.end()));
    OpenMenuAndChoose("Fn key > Right Ctrl");
    EXPECT_EQ(form_->FnStandIn(), "rctrl");
    EXPECT_EQ(OptionsText(folder_), mine + "[Options]\r\nFnKey=rctrl\r\n");
    OpenMenuAndChoose("");
    EXPECT_TRUE(LineOf("Fn key > Right Ctrl").checked);
    EXPECT_FALSE(LineOf("Fn key > Applications key").checked);

    OpenMenuAndChoose("Fn key > None");
    EXPECT_EQ(form_->FnStandIn(), "");
    EXPECT_EQ(OptionsText(folder_), mine + "[Options]\r\nFnKey=none\r\n");
    EXPECT_FALSE(PathFileIsThere(folder_ + "Hotkey.ini.tmp"));

    // The next start in the folder takes the kept choice.
    harness_.reset();
    harness_ = std::make_unique<MainFormHarness>(folder_);
    EXPECT_EQ(harness_->Form()->FnStandIn(), "");
}

TEST_F(TrayMenuTest, NormalHotkeysBringsTheNormalListForwardAndIsKept)
{
    ASSERT_FALSE(form_->NormalKindShown());
    OpenMenuAndChoose("Normal hotkeys");
    EXPECT_TRUE(form_->NormalKindShown()) << "the list asked for is in front";
    EXPECT_TRUE(IsWindowEnabled(form_->HotkeyKindComboBox->Handle()));
    EXPECT_NE(OptionsText(folder_).find("NormalHotkeys=on"), std::string::npos);
    OpenMenuAndChoose("");
    EXPECT_TRUE(LineOf("Normal hotkeys").checked);

    OpenMenuAndChoose("Normal hotkeys");
    EXPECT_NE(OptionsText(folder_).find("NormalHotkeys=off"), std::string::npos);
    OpenMenuAndChoose("");
    EXPECT_FALSE(LineOf("Normal hotkeys").checked);
    EXPECT_TRUE(IsWindowEnabled(form_->HotkeyKindComboBox->Handle())) << "the table holds a normal hotkey";
}

// A choice that cannot be written holds for the run, and the user is told.
TEST_F(TrayMenuTest, AChoiceThatCannotBeSavedIsToldAndHoldsForTheRun)
{
    DialogPlayer player;
    WriteOptionsText.Replace([](const std::string&, const std::string&) { return DWORD(ERROR_DISK_FULL); });
    OpenMenuAndChoose("Fn key > Caps Lock");
    EXPECT_EQ(form_->FnStandIn(), "capslock");
    ASSERT_EQ(player.Messages.size(), 1u);
    EXPECT_NE(player.Messages[0].Text.find(folder_ + "Hotkey.ini"), std::string::npos) << player.Messages[0].Text;
    EXPECT_NE(player.Messages[0].Text.find(SystemReasonText(ERROR_DISK_FULL)), std::string::npos);
}

// The key source's block as the program wrote it: the wishes and programs.
KeySourceBlock PublishedBlockOfTest()
{
    return KeySourceBlock::Open(KeySourceBlockName.Get());
}

std::string ThisProgramFileName()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string full = path;
    return full.substr(full.find_last_of('\\') + 1);
}

// The programs that get every key are read at start; a line that cannot be
// read is told once, with its number, and the rest holds.
TEST_F(TrayMenuTest, ThePassThroughSectionIsReadAtStartAndAFaultyLineIsToldOnce)
{
    const std::string ini = "[PassThrough]\r\nFullScreen=off\r\nProgram=mstsc.exe\r\nProgram=C:\\x\\game.exe\r\n";
    WriteWholeFile(folder_ + "Hotkey.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
    harness_.reset();
    harness_ = std::make_unique<MainFormHarness>(folder_);
    form_ = harness_->Form();
    DialogPlayer player;  // on the new window's dialogs
    const KeySourceBlock block = PublishedBlockOfTest();
    EXPECT_EQ(block.Wishes() & KeysToFullScreenPrograms, 0u);
    EXPECT_EQ(block.PassThroughPrograms(), std::vector<uint32_t>{ProgramNameHash(L"MSTSC.EXE")});
    ASSERT_TRUE(PumpUntil([&] { return !player.Messages.empty(); }, 5000));
    ASSERT_EQ(player.Messages.size(), 1u);
    EXPECT_NE(player.Messages[0].Text.find("line 4, \"Program=C:\\x\\game.exe\", is not understood"), std::string::npos)
        << player.Messages[0].Text;
}

// "Keys to full-screen programs" and "Keys to NAME" (the program last in
// front, as the key source reports it) change the file and what the key
// source is told at once; a write that fails changes neither.
TEST_F(TrayMenuTest, TheKeysToItemsChangeHotkeyIniAndTheKeySourceAtOnce)
{
    KeySourceBlock keySource = KeySourceBlock::Open(KeySourceBlockName.Get());
    keySource.ReportFrontProcess(GetCurrentProcessId());
    const std::string keysToThis = "Keys to " + ThisProgramFileName();
    OpenMenuAndChoose("");
    EXPECT_TRUE(LineOf("Keys to full-screen programs").checked) << "on by default";
    EXPECT_FALSE(LineOf(keysToThis).checked);

    OpenMenuAndChoose("Keys to full-screen programs");
    EXPECT_EQ(PublishedBlockOfTest().Wishes() & KeysToFullScreenPrograms, 0u);
    EXPECT_NE(OptionsText(folder_).find("[PassThrough]\r\nFullScreen=off\r\n"), std::string::npos);
    OpenMenuAndChoose(keysToThis);
    EXPECT_NE(OptionsText(folder_).find("Program=" + ThisProgramFileName() + "\r\n"), std::string::npos);
    const uint32_t hash = ProgramNameHash(WidePath(ThisProgramFileName()));
    EXPECT_EQ(PublishedBlockOfTest().PassThroughPrograms(), std::vector<uint32_t>{hash});
    OpenMenuAndChoose("");
    EXPECT_TRUE(LineOf(keysToThis).checked);

    DialogPlayer player;
    WriteOptionsText.Replace([](const std::string&, const std::string&) { return DWORD(ERROR_ACCESS_DENIED); });
    OpenMenuAndChoose(keysToThis);
    ASSERT_EQ(player.Messages.size(), 1u);
    EXPECT_NE(player.Messages[0].Text.find(SystemReasonText(ERROR_ACCESS_DENIED)), std::string::npos);
    EXPECT_EQ(PublishedBlockOfTest().PassThroughPrograms(), std::vector<uint32_t>{hash}) << "the list in force stays";
    WriteOptionsText.Replace(nullptr);
}

// A window of another thread, made the foreground window: another program
// the user clicked while a dialog was open.
class OtherProgramWindow {
public:
    OtherProgramWindow()
        : thread_([this] {
              WNDCLASSA windowClass{};
              windowClass.lpfnWndProc = DefWindowProcA;
              windowClass.hInstance = GetModuleHandleA(nullptr);
              windowClass.lpszClassName = "OtherProgramWindow";
              RegisterClassA(&windowClass);
              HWND window = CreateWindowExA(0, "OtherProgramWindow", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50,
                                            600, 500, nullptr, nullptr, nullptr, nullptr);
              SetForegroundWindow(window);
              window_ = window;
              PumpUntil([this] { return done_.load(); }, 60000);
              DestroyWindow(window);
          })
    {
        WaitUntil([this] { return window_.load() != nullptr; });
    }
    ~OtherProgramWindow()
    {
        done_ = true;
        thread_.join();
    }
    HWND Handle() const { return window_; }

private:
    std::atomic<HWND> window_{nullptr};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// With a dialog open the main window is disabled: what the user asks to
// see is the dialog, above it, not a main window that takes no click.
TEST_F(TrayMenuTest, TheTrayTheShowItemAndASecondStartBringTheOpenDialogForward)
{
    const struct {
        const char* name;
        std::function<void(THotkeyForm*)> bringForward;
    } ways[] = {
        {"a click on the icon",
         [](THotkeyForm* f) {
             PostMessageA(f->MainFormTrayIcon->NotifyWindow(), TTrayIcon::CallbackMessage, f->MainFormTrayIcon->IconId(),
                          WM_LBUTTONUP);
         }},
        {"Show Hotkey Program", [](THotkeyForm* f) { f->ShowHotkeyProgram1Click(nullptr); }},
        {"a second start", [](THotkeyForm* f) { PostMessageA(f->Handle(), WM_SHOWRUNNING, 0, 0); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        DialogPlayer player;
        HWND inFront = nullptr;
        player.OnEditDialog([&](TEditHotkeyForm& d) {
            OtherProgramWindow other;
            PumpUntil([&] { return GetForegroundWindow() == other.Handle(); }, 5000);
            way.bringForward(form_);
            PumpUntil([&] { return GetForegroundWindow() == d.Handle(); }, 5000);
            inFront = GetForegroundWindow();
            d.CancelLabelClick(nullptr);
        });
        form_->AddHotkeyButtonClick(nullptr);
        EXPECT_EQ(inFront, EditHotkeyForm->Handle());
    }
}

// A main window pushed off the screen comes back onto it when it is asked for.
TEST_F(TrayMenuTest, TheMainWindowComesBackOntoTheScreen)
{
    SetWindowPos(form_->Handle(), nullptr, 5000, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    form_->ShowHotkeyProgram1Click(nullptr);
    RECT frame{};
    GetWindowRect(form_->Handle(), &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(form_->Handle(), MONITOR_DEFAULTTONEAREST), &monitor);
    EXPECT_TRUE(TitleBandReachable(frame, monitor.rcMonitor)) << frame.left << "," << frame.top;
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

TEST(RunAtLogonCommand, TheProgramIsTheQuotedTextElseEachWayAnUnquotedOneCanBeRead)
{
    const struct {
        const char* command;
        std::vector<std::string> programs;
    } cases[] = {
        {"\"C:\\Program Files\\Hotkey\\Hotkey.exe\" --normal", {"C:\\Program Files\\Hotkey\\Hotkey.exe"}},
        {"  \"C:\\a b\\Hotkey.exe\"", {"C:\\a b\\Hotkey.exe"}},
        {"C:\\Tools\\Hotkey.exe", {"C:\\Tools\\Hotkey.exe"}},
        {"C:\\Program Files\\Hotkey.exe --normal",
         {"C:\\Program", "C:\\Program Files\\Hotkey.exe", "C:\\Program Files\\Hotkey.exe --normal"}},
        {"\"C:\\unclosed\\Hotkey.exe --normal", {"C:\\unclosed\\Hotkey.exe --normal"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramsOfCommand(c.command), c.programs) << c.command;
}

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
