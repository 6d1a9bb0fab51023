// The main window built from a table file: its rows, its armed slots, its
// skin pictures, and the end of the run.
#include "EditHotkeyUnit/EditHotkeyUnit.h"
#include "Hotkey/Hotkey.h"
#include "MessageUnit/ButtonBar.h"
#include "MessageUnit/MessageUnit.h"
#include "actions/TableFile.h"
#include "platform/TComboBox.h"
#include "platform/TImage.h"
#include "platform/TListView.h"
#include "tests/support/MainFormHarness.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Hook = std::pair<std::string, int>;

// Normal: Ctrl+Alt+A move left 10 (on), Alt+Shift+F1 run program (off).
// Fn: 95 "1" maximize (on), 96 "2" browser without address (off),
//     98 "4" browser with an address (on).
std::vector<uint8_t> SampleTable()
{
    return TableFileBytes([](HotkeyTable& t) {
        PutSlot(t, 0, ModCtrlAlt, 30, ActMoveLeft, 10, 1);
        PutSlot(t, 1, ModAltShift, 59, ActRunProgram, 7, 0);
        PutPath(t, 7, "C:\\Tools\\edit.exe");
        PutSlot(t, 95, FnModifier, 2, ActMaximize, 0, 1);
        PutSlot(t, 96, FnModifier, 3, ActRunBrowser, NoPathRecord, 0);
        PutSlot(t, 98, FnModifier, 5, ActRunBrowser, 9, 1);
        PutPath(t, 9, "http://example.invalid/news");
        t.Header.NormalCount = 2;
    });
}

struct Row {
    std::string caption, action, parameter;
    bool checked;
    intptr_t data;
};

std::vector<Row> RowsOf(TListView* list)
{
    std::vector<Row> rows;
    for (int i = 0; i < list->Items.Count(); ++i) {
        TListItem* item = list->Items[i];
        rows.push_back({item->Caption(), item->SubItems[0], item->SubItems[1], item->Checked(), item->Data});
    }
    return rows;
}

void ExpectRows(TListView* list, const std::vector<Row>& expected)
{
    const std::vector<Row> rows = RowsOf(list);
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(rows[i].caption, expected[i].caption);
        EXPECT_EQ(rows[i].action, expected[i].action);
        EXPECT_EQ(rows[i].parameter, expected[i].parameter);
        EXPECT_EQ(rows[i].checked, expected[i].checked);
        EXPECT_EQ(rows[i].data, expected[i].data);
    }
}

std::string MakeFolderWithTable()
{
    const std::string folder = MakeScratchFolder("mainwindow");
    WriteWholeFile(folder + "Hotkey.tbl", SampleTable());
    return folder;
}

TEST(MainWindowTest, TableFileBecomesRowsAndArmsExactlyTheEnabledSlots)
{
    MainFormHarness harness(MakeFolderWithTable());
    THotkeyForm* form = harness.Form();
    ExpectRows(form->HotkeyTableListView, {{"Ctrl+Alt+A", "Move Window To Left", "10", true, 1},
                                           {"Alt+Shift+F1", "Run Program", "C:\\Tools\\edit.exe", false, 2}});
    ExpectRows(form->FnHotkeyTableListView, {{"S1", "Maximize Window", "", true, 96},
                                             {"S2", "Run Browser", "", false, 97},
                                             {"Fn+4", "Run Browser", "http://example.invalid/news", true, 99}});
    const std::vector<Hook> armed = {{"RegisterNormalHotkey", 0}, {"RegisterFnHotkey", 95}, {"RegisterFnHotkey", 98}};
    EXPECT_EQ(harness.Hooks, armed);
    // The check marks set while building changed nothing.
    EXPECT_EQ(Slots[0].Enabled, 1u);
    EXPECT_EQ(Slots[1].Enabled, 0u);
    EXPECT_EQ(Slots[96].Enabled, 0u);
    EXPECT_EQ(Header->MainWindow, uint32_t(reinterpret_cast<uintptr_t>(form->Handle())));
}

std::vector<uint8_t> FnOnlyTable()
{
    return TableFileBytes([](HotkeyTable& t) { PutSlot(t, 95, FnModifier, 2, ActMaximize, 0, 1); });
}

// The selector is enabled by the switch or by normal hotkeys in the table;
// the Fn list is in front either way. The switch wins over the choice kept
// in Hotkey.ini, for its run.
TEST(MainWindowTest, StartsWithTheFnListInFrontAndTheSelectorEnabledOnlyForNormalHotkeys)
{
    const struct {
        const char* name;
        std::vector<uint8_t> table;
        bool normalSwitch;
        const char* options;  // Hotkey.ini, or none
        bool enabled;
    } cases[] = {
        {"Fn hotkeys only", FnOnlyTable(), false, nullptr, false},
        {"a normal hotkey in the table", SampleTable(), false, nullptr, true},
        {"--normal", FnOnlyTable(), true, nullptr, true},
        {"kept in Hotkey.ini", FnOnlyTable(), false, "[Options]\r\nNormalHotkeys=on\r\n", true},
        {"kept off", FnOnlyTable(), false, "[Options]\r\nNormalHotkeys=off\r\n", false},
        {"kept off, --normal wins", FnOnlyTable(), true, "[Options]\r\nNormalHotkeys=off\r\n", true},
        {"on in another section only", FnOnlyTable(), false, "[PassThrough]\r\nNormalHotkeys=on\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = MakeScratchFolder("mainwindow");
        WriteWholeFile(folder + "Hotkey.tbl", c.table);
        if (c.options)
            WriteWholeFile(folder + "Hotkey.ini", std::vector<uint8_t>(c.options, c.options + std::strlen(c.options)));
        RunSwitches.Normal = c.normalSwitch;
        MainFormHarness harness(folder);
        THotkeyForm* form = harness.Form();
        harness.ShowAndActivate();
        EXPECT_EQ(form->HotkeyKindComboBox->ItemIndex(), 0);
        EXPECT_EQ(form->HotkeyKindComboBox->Text(), "Notebook Fn Hotkey");
        EXPECT_EQ(IsWindowEnabled(form->HotkeyKindComboBox->Handle()) != 0, c.enabled);
        // The front list is the one the system hit-tests at the lists' spot.
        POINT inside{200, 200};
        ClientToScreen(form->Handle(), &inside);
        EXPECT_EQ(WindowFromPoint(inside), form->FnHotkeyTableListView->Handle());
        EXPECT_EQ(IgnoreCheckChanges, 0);
    }
}

// Out of the box the Applications key plays Fn; the choice kept in
// Hotkey.ini replaces it, and a --fn-key switch wins over both for its run.
TEST(MainWindowTest, TheFnStandInIsTheSwitchElseTheKeptChoiceElseTheApplicationsKey)
{
    const struct {
        const char* fnKeySwitch;
        const char* options;
        const char* standIn;
    } cases[] = {
        {"", nullptr, "apps"},
        {"", "[Options]\nFnKey=rctrl\n", "rctrl"},
        {"", "; mine\n[options]\n  fnkey = CapsLock \n", "CapsLock"},
        {"", "[Options]\nFnKey=none\n", ""},
        {"ralt", "[Options]\nFnKey=rctrl\n", "ralt"},
        {"none", nullptr, ""},
        {"", "[Options]\nFnKey=\n", "apps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fnKeySwitch) + " / " + (c.options ? c.options : "no Hotkey.ini"));
        const std::string folder = MakeFolderWithTable();
        if (c.options)
            WriteWholeFile(folder + "Hotkey.ini", std::vector<uint8_t>(c.options, c.options + std::strlen(c.options)));
        RunSwitches.FnKey = c.fnKeySwitch;
        MainFormHarness harness(folder);
        EXPECT_EQ(harness.Form()->FnStandIn(), c.standIn);
    }
}

TEST(MainWindowTest, CheckBoxesArmAndDisarmOnlyAfterTheFirstActivation)
{
    MainFormHarness harness(MakeFolderWithTable());
    THotkeyForm* form = harness.Form();
    TListItem* fnFourth = form->FnHotkeyTableListView->Items[2];  // slot 98
    fnFourth->SetChecked(false);
    EXPECT_EQ(Slots[98].Enabled, 1u) << "before the first activation nothing changes";
    fnFourth->SetChecked(true);

    harness.ShowAndActivate();
    harness.Hooks.clear();
    fnFourth->SetChecked(false);
    EXPECT_EQ(Slots[98].Enabled, 0u);
    fnFourth->SetChecked(true);
    EXPECT_EQ(Slots[98].Enabled, 1u);
    fnFourth->SetSelected(true);  // selection changes call no hook
    const std::vector<Hook> expected = {{"UnregisterFnHotkey", 3}, {"RegisterFnHotkey", 98}};
    EXPECT_EQ(harness.Hooks, expected);
}

TEST(MainWindowTest, SkinPicturesAndTheEightSmallPicturesAreInPlace)
{
    MainFormHarness harness;  // no skin module in the folder: plain backgrounds
    THotkeyForm* form = harness.Form();
    EXPECT_TRUE(form->BkGndImage->Picture.Graphic() == nullptr || form->BkGndImage->Picture.Graphic()->Empty());
    TImage* const small[] = {form->AddHotkeyImage, form->DeleteHotkeyImage, form->EditHotkeyImage,
                             form->EnableAlImage,  form->DisableAllmage,    form->DeleteAlImage,
                             form->MinimizeImage,  form->CloseButtonImage};
    for (TImage* picture : small) {
        ASSERT_NE(picture->Picture.Graphic(), nullptr);
        EXPECT_EQ(picture->Picture.Width(), picture->Width);
        EXPECT_EQ(picture->Picture.Height(), picture->Height);
    }
    EXPECT_TRUE(PtInRegion(TitleBandRegion, 400, 20));
    EXPECT_FALSE(PtInRegion(TitleBandRegion, 400, 40));
    EXPECT_TRUE(PtInRegion(TitleBandRegion, 290, 55));
    // The dialogs' white titles lie on a dark band.
    for (TImage* background : {MessageForm->BkGndImage, EditHotkeyForm->BkGndImage}) {
        EXPECT_EQ(background->Canvas()->Pixels(10, 10), PlainTitleBandColor);
        EXPECT_EQ(background->Canvas()->Pixels(10, CaptionBandHeight + 5), TColor(GetSysColor(COLOR_BTNFACE)));
    }
}

// The skin module beside the program: each of its three pictures reaches
// its own window (they differ in size), and the start-up tells the platform.
TEST(MainWindowTest, EachSkinPictureReachesItsOwnWindowAndThePlatformIsKnown)
{
    const std::string folder = MakeScratchFolder("skinned");
    const std::string release = ReleaseHotkeyExe();
    const std::string module = release.substr(0, release.rfind('\\') + 1) + "HotkeyRC.dll";
    ASSERT_TRUE(CopyFileA(module.c_str(), (folder + "HotkeyRC.dll").c_str(), FALSE)) << module;
    IsNtPlatform = 0;
    MainFormHarness harness(folder);
    EXPECT_EQ(IsNtPlatform, 1) << "Wine reports the NT platform";
    const struct {
        const char* name;
        TImage* background;
        int width, height;
    } skins[] = {{"main window", harness.Form()->BkGndImage, 500, 358},
                 {"message dialog", MessageForm->BkGndImage, 299, 109},
                 {"edit dialog", EditHotkeyForm->BkGndImage, 390, 170}};
    for (const auto& skin : skins) {
        SCOPED_TRACE(skin.name);
        ASSERT_NE(skin.background->Picture.Graphic(), nullptr);
        EXPECT_EQ(skin.background->Picture.Width(), skin.width);
        EXPECT_EQ(skin.background->Picture.Height(), skin.height);
    }
}

TEST(MainWindowTest, EndSessionWritesTheTableOnceAndTheEndWritesNothingMore)
{
    const std::string folder = MakeFolderWithTable();
    MainFormHarness harness(folder);
    DeleteFileA((folder + "Hotkey.tbl").c_str());
    SendMessageA(harness.Form()->Handle(), WM_ENDSESSION, TRUE, 0);
    const std::vector<uint8_t> written = ReadWholeFile(folder + "Hotkey.tbl");
    std::vector<uint8_t> expected = SampleTable();
    std::memcpy(&expected[4], &Header->MainWindow, 4);  // the header as in memory
    EXPECT_EQ(written, expected);
    Slots[0].Parameter = 42;  // changed after the session's end: not written again
    harness.Finish();
    EXPECT_EQ(ReadWholeFile(folder + "Hotkey.tbl"), written);
    EXPECT_EQ(Table, nullptr);
}

// The restart manager of an installer asks a program to close with the end
// of a session that does not end: the table is written and the window
// closes, instead of running on with every hotkey disarmed.
TEST(MainWindowTest, AnEndSessionThatAsksTheProgramToCloseSavesAndClosesIt)
{
    const struct {
        const char* name;
        LPARAM reason;
        bool closes;
    } cases[] = {
        {"asked to close", ENDSESSION_CLOSEAPP, true},
        {"the session ends: it ends with it", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = MakeFolderWithTable();
        MainFormHarness harness(folder);
        DeleteFileA((folder + "Hotkey.tbl").c_str());
        HWND main = harness.Form()->Handle();
        SendMessageA(main, WM_ENDSESSION, TRUE, c.reason);
        EXPECT_FALSE(ReadWholeFile(folder + "Hotkey.tbl").empty()) << "the table is written";
        MSG close{};
        EXPECT_EQ(PeekMessageA(&close, main, WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE, c.closes);
    }
}

}  // namespace
