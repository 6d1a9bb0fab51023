// The edit dialog's modes, its parameter row, its file browser and its
// button bar, on the real dialog opened by the main window's commands.
#include "EditHotkeyUnit/EditHotkeyUnit.h"
#include "MessageUnit/ButtonBar.h"
#include "platform/FilePaths.h"
#include "platform/TEdit.h"
#include "platform/TImage.h"
#include "platform/TLabel.h"
#include "platform/TOpenDialog.h"
#include "actions/KeySourceBlock.h"
#include "tests/EditHotkeyUnit/MainWindowFixture.h"

#include <commdlg.h>

namespace {

// Normal: Alt+Shift+F1 runs a program, Ctrl+Alt+Shift+A minimizes,
// Ctrl+Alt+A moves left by 10, Ctrl+B opens the browser without address.
// Fn: "1" maximizes, "2" opens an address, "3" shrinks from up by 7.
void SampleTable(HotkeyTable& t)
{
    // The arguments are the slot, modifiers, scan code, action, parameter and whether the slot is
    // on. For a program or a browser address the parameter names a path record, so slot 7's text
    // from PutPath belongs to the 7 given here; for a move or shrink it is the step itself.
    PutSlot(t, 0, ModAltShift, 59, ActRunProgram, 7, 1);
    PutPath(t, 7, "C:\\Tools\\edit.exe");
    PutSlot(t, 1, ModCtrlAltShift, 30, ActMinimize, 0, 1);
    // The only slot of the table that is off. The test of the pausing hotkeys relies on it to show
    // that closing the dialog does not arm a slot that was off before.
    PutSlot(t, 2, ModCtrlAlt, 30, ActMoveLeft, 10, 0);
    PutSlot(t, 3, ModCtrl, 48, ActRunBrowser, NoPathRecord, 1);
    // Must match the number of normal slots filled above, 0 to 3.
    t.Header.NormalCount = 4;
    // The Fn hotkeys begin at slot 95, so row n of the Fn list is slot 95 + n. Scan code 2 is the
    // digit 1, 3 is 2 and so on. With 95 to 97 taken, an added Fn hotkey gets slot 98 and is
    // offered as Fn+4, which later tests expect.
    PutSlot(t, 95, FnModifier, 2, ActMaximize, 0, 1);
    PutSlot(t, 96, FnModifier, 3, ActRunBrowser, 9, 1);
    PutPath(t, 9, "http://example.invalid/news");
    PutSlot(t, 97, FnModifier, 4, ActShrinkUp, 7, 1);
}

// Positions in the action list, not values of a slot's action. For other actions the tests compare
// the list position with the Act constant directly.
constexpr int RunProgramItem = 22;
constexpr int RebootItem = 19;

// What the user sees of the dialog.
struct DialogView {
    std::string Title;
    // False means the Fn key control shows in its place.
    bool NormalKeyShown;
    // A normal key carries its modifier bits, as scCtrl | scAlt | 'A'; an Fn key is the bare key,
    // as '4'.
    TShortCut Key;  // of the key control shown
    int ActionItem;
    std::string ParameterLabel;  // empty when the row is hidden
    std::string Field;           // empty when the field is hidden
    bool BrowseShown;
    std::string HotkeyShow;      // empty when hidden
    bool FocusOnKey;             // else on the action list
};

bool Shown(TWinControl* control)
{
    // IsWindowVisible also looks at the parent windows, so a control counts as shown only while
    // the dialog itself is on the screen.
    return IsWindowVisible(control->Handle()) != FALSE;
}

// To be called from a step that runs while the dialog is open: after it closes its controls count
// as hidden and the focus is elsewhere. The expectations in here check what must hold in each
// mode, whatever the caller compares later.
DialogView Look(TEditHotkeyForm& d)
{
    DialogView view;
    view.Title = d.TitleLabel->Caption;
    view.NormalKeyShown = Shown(d.NewHotKey);
    EXPECT_NE(view.NormalKeyShown, Shown(d.NewFnHotKey)) << "exactly one key control shows";
    view.Key = view.NormalKeyShown ? d.NewHotKey->HotKey() : d.NewFnHotKey->HotKey();
    view.ActionItem = d.ActionComboBox->ItemIndex();
    // Hidden parts read as empty, so a caption or text left in a hidden control does not count as
    // seen. The tests that care about such hidden text show the control again and look a second
    // time.
    view.ParameterLabel = d.ParameterLabel->Visible ? d.ParameterLabel->Caption : "";
    view.Field = Shown(d.ProgramPathEdit) ? d.ProgramPathEdit->Text() : "";
    EXPECT_EQ(d.BrowseLabel->Visible, d.BrowseImage->Visible);
    view.BrowseShown = d.BrowseLabel->Visible;
    view.HotkeyShow = Shown(d.HotkeyShow) ? d.HotkeyShow->Text() : "";
    const HWND focus = GetFocus();
    // A focus anywhere else would otherwise be reported as "on the action list", since the view
    // keeps only a yes or no.
    EXPECT_TRUE(focus == d.NewHotKey->Handle() || focus == d.ActionComboBox->Handle());
    view.FocusOnKey = focus == d.NewHotKey->Handle();
    return view;
}

// Compares field by field so that a failure names the part of the dialog that differs.
void ExpectView(const DialogView& seen, const DialogView& expected)
{
    EXPECT_EQ(seen.Title, expected.Title);
    EXPECT_EQ(seen.NormalKeyShown, expected.NormalKeyShown);
    EXPECT_EQ(seen.Key, expected.Key);
    EXPECT_EQ(seen.ActionItem, expected.ActionItem);
    EXPECT_EQ(seen.ParameterLabel, expected.ParameterLabel);
    EXPECT_EQ(seen.Field, expected.Field);
    EXPECT_EQ(seen.BrowseShown, expected.BrowseShown);
    EXPECT_EQ(seen.HotkeyShow, expected.HotkeyShow);
    EXPECT_EQ(seen.FocusOnKey, expected.FocusOnKey);
}

// A choice in the action list, as the user makes it: the list reports it.
void ChooseAction(TEditHotkeyForm& d, int item)
{
    HWND list = d.ActionComboBox->Handle();
    SendMessageA(list, CB_SETCURSEL, WPARAM(item), 0);
    // CB_SETCURSEL changes the choice without notifying the parent. The dialog adapts its
    // parameter row on CBN_SELCHANGE, so the notification is sent by hand, as a click in the list
    // would cause it.
    SendMessageA(d.Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE), LPARAM(list));
}

class EditDialogModes : public MainWindowFixture {
protected:
    void SetUp() override
    {
        // A test that needs another table calls Start again with its own.
        Start(SampleTable);
    }

    // Opens the dialog with `open`, looks at it and cancels it.
    DialogView OpenAndLook(const std::function<void()>& open)
    {
        DialogView view{};
        // The step must be registered before `open` runs, because `open` returns only when the
        // modal dialog has closed. It fills `view` by reference and cancels, which ends the modal
        // loop; if the dialog never shows, the view stays empty and the comparison fails.
        Player().OnEditDialog([&view](TEditHotkeyForm& d) {
            view = Look(d);
            d.CancelLabelClick(nullptr);
        });
        open();
        return view;
    }
};

// The cases share one dialog and run in order, so each also proves that nothing of the previous
// mode shows through, such as a parameter row left from a normal hotkey.
TEST_F(EditDialogModes, EachModeShowsItsTitleKeyActionAndParameterRow)
{
    const TShortCut altShiftF1 = scAlt | scShift | VK_F1;
    const TShortCut ctrlAltShiftA = scCtrl | scAlt | scShift | 'A';
    const struct {
        const char* name;
        bool normalKind;
        int row;  // edits this row; -1 adds
        const char* presetPath;
        DialogView expected;
    } cases[] = {
        {"add normal", true, -1, "",
         {"Add Hotkey", true, 0, RunProgramItem, "Run Program", "", true, "", true}},
        {"add normal for a dropped file", true, -1, "C:\\Dropped\\tool.exe",
         {"Add Hotkey", true, 0, RunProgramItem, "Run Program", "C:\\Dropped\\tool.exe", true, "", true}},
        {"edit Alt+Shift+F1, run program", true, 0, "",
         {"Edit Hotkey", true, altShiftF1, RunProgramItem, "Program Path", "C:\\Tools\\edit.exe", true, "", true}},
        {"edit Ctrl+Alt+Shift+A, minimize", true, 1, "",
         {"Edit Hotkey", true, ctrlAltShiftA, ActMinimize, "", "", false, "", true}},
        {"edit Ctrl+Alt+A, move left 10", true, 2, "",
         {"Edit Hotkey", true, scCtrl | scAlt | 'A', ActMoveLeft, "Step size", "10", false, "", true}},
        {"edit Ctrl+B, browser without address", true, 3, "",
         {"Edit Hotkey", true, scCtrl | 'B', ActRunBrowser, "URL :", "", true, "", true}},
        // After normal hotkeys: the Fn display shows again.
        {"add Fn in slot 98", false, -1, "",
         {"Add Fn Hotkey", false, '4', RunProgramItem, "Run Program", "", true, "Fn+4", false}},
        {"edit S2, browser with an address", false, 1, "",
         {"Edit Fn Hotkey", false, '2', ActRunBrowser, "URL :", "http://example.invalid/news", true, "Fn+2", false}},
        {"edit Fn+3 in slot 97, shrink from up 7", false, 2, "",
         {"Edit Fn Hotkey", false, '3', ActShrinkUp, "Step size", "7", false, "Fn+3", false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Item 1 of the kind list is the normal hotkeys, item 0 the Fn hotkeys.
        Main()->HotkeyKindComboBox->SetItemIndex(c.normalKind ? 1 : 0);
        // Stale text, so that an expected empty field proves the opening cleared it. Editing
        // Ctrl+B, which has no address record, must show "" and not this.
        Dialog()->ProgramPathEdit->SetText("left from the last use");
        // Set in each case, also to empty, so the dropped file of one case cannot reach the next.
        Dialog()->PresetPath = c.presetPath;
        const DialogView seen = OpenAndLook([&] {
            if (c.row < 0) {
                Main()->AddHotkeyButtonClick(nullptr);
            } else {
                SelectRow(Main()->ShownListView(), c.row);
                Main()->EditHotkeyButtonClick(nullptr);
            }
        });
        ExpectView(seen, c.expected);
        // These globals keep their values after the dialog has closed, so they can be checked
        // here.
        EXPECT_EQ(IsEditing, c.row < 0 ? 0 : 1);
        EXPECT_EQ(IsNormalKind, c.normalKind ? 1 : 0);
        if (c.row >= 0) {
            EXPECT_EQ(EditingListItem, Main()->ShownListView()->Items[c.row]);
        }
    }
    // Exactly one showing for each case: a second one, or a command that opened nothing, would
    // make the count differ.
    EXPECT_EQ(Player().EditShowings, int(std::size(cases)));
    EXPECT_TRUE(Player().Messages.empty());
}

// A table file may give an Fn hotkey any key: the display names it as its
// row does.
TEST_F(EditDialogModes, AnFnHotkeyOfAKeyThatIsNoDigitShowsTheKeysName)
{
    // Replaces the table from SetUp. The first two Fn slots hold ordinary digits, so the keys
    // under test are in rows 2 and 3, slots 97 and 98.
    Start([](HotkeyTable& t) {
        PutSlot(t, 95, FnModifier, 2, ActMaximize, 0, 1);
        PutSlot(t, 96, FnModifier, 3, ActMaximize, 0, 1);
        PutSlot(t, 97, FnModifier, 30, ActMinimize, 0, 1);  // "A"
        PutSlot(t, 98, FnModifier, 59, ActMinimize, 0, 1);  // F1
    });
    ShowFnKind();
    for (int row : {2, 3}) {
        const DialogView seen = OpenAndLook([&] {
            SelectRow(FnList(), row);
            Main()->EditHotkeyButtonClick(nullptr);
        });
        // Compared with the row's own caption, because the two must agree. The literal "Fn+A"
        // after the loop keeps both from being wrong in the same way.
        EXPECT_EQ(seen.HotkeyShow, FnList()->Items[row]->Caption());
    }
    EXPECT_EQ(FnList()->Items[2]->Caption(), "Fn+A");
}

// The normal hotkey field reads as the row will (the system's box would say
// "Ctrl + Alt + Right", "Scroll Lock" or a translated name), also as the
// window text a screen reader gets.
TEST_F(EditDialogModes, TheHotkeyFieldReadsAsTheRowWill)
{
    Start([](HotkeyTable& t) {
        PutSlot(t, 0, ModCtrlAlt, 77, ActMoveRight, 10, 1);    // Right
        PutSlot(t, 1, ModCtrlShift, 81, ActMinimize, 0, 1);    // PgDn
        PutSlot(t, 2, ModAlt, 26, ActMaximize, 0, 1);          // [
        PutSlot(t, 3, ModCtrlAltShift, 70, ActRestore, 0, 1);  // Scroll Lock
        PutSlot(t, 4, ModShift, 87, ActMinimize, 0, 1);        // F11
        PutSlot(t, 5, ModCtrl, 86, ActMinimize, 0, 1);         // no name in the list
        t.Header.NormalCount = 6;
    });
    ShowNormalKind();
    // One caption for each of slots 0 to 4, in row order. Slot 5 has a key without a name and is
    // checked apart, after the loop.
    const char* const captions[] = {"Ctrl+Alt+Right", "Ctrl+Shift+PgDn", "Alt+[", "Ctrl+Alt+Shift+Scrn Lock", "Shift+F11"};
    for (int row = 0; row < int(std::size(captions)); ++row) {
        std::string fieldText;
        Player().OnEditDialog([&fieldText](TEditHotkeyForm& d) {
            char text[64] = "";
            // For a window of the same process this sends WM_GETTEXT, so the text is the control's
            // own answer.
            GetWindowTextA(d.NewHotKey->Handle(), text, int(sizeof text));
            fieldText = text;
            d.CancelLabelClick(nullptr);
        });
        SelectRow(NormalList(), row);
        Main()->EditHotkeyButtonClick(nullptr);
        EXPECT_EQ(NormalList()->Items[row]->Caption(), captions[row]);
        EXPECT_EQ(fieldText, captions[row]);
    }
    // A key without a name in the list is still found from its row.
    EXPECT_EQ(NormalList()->Items[5]->Caption(), "Ctrl+#86");
    // The caption falls back to the scan code, 86 from slot 5, and the lookup from the row must
    // lead back to that slot. Otherwise such a hotkey could be listed but not edited.
    EXPECT_EQ(Main()->FindNormalRowSlot(NormalList()->Items[5]), 5);
    // Adding: "None", and the modifiers while they are held with no key yet.
    std::string empty;
    std::string typing;
    Player().OnEditDialog([&](TEditHotkeyForm& d) {
        const HWND field = d.NewHotKey->Handle();
        ASSERT_EQ(GetFocus(), field);
        char text[64] = "";
        GetWindowTextA(field, text, int(sizeof text));
        empty = text;
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        BYTE held[256];
        std::copy(std::begin(keys), std::end(keys), std::begin(held));
        // The high bit of a key's byte marks it as down. Only Ctrl and Alt are set, with no other
        // key, so the field must read "Ctrl+Alt+" with the plus at the end.
        held[VK_CONTROL] = held[VK_MENU] = 0x80;
        SetKeyboardState(held);
        GetWindowTextA(field, text, int(sizeof text));
        typing = text;
        // Put back before the dialog closes, or later input in this thread would be read as if
        // Ctrl and Alt were still held.
        SetKeyboardState(keys);
        d.CancelLabelClick(nullptr);
    });
    Main()->AddHotkeyButtonClick(nullptr);
    EXPECT_EQ(empty, "None");
    EXPECT_EQ(typing, "Ctrl+Alt+");
}

TEST_F(EditDialogModes, AChangeOfActionShowsItsParameterRowAndKeepsTheText)
{
    ShowNormalKind();
    SelectRow(NormalList(), 0);  // run program
    std::vector<DialogView> views;
    Player().OnEditDialog([&views](TEditHotkeyForm& d) {
        // Reboot has no parameter, so the row hides. The path stays in the hidden field, which the
        // return to Run Program then shows.
        ChooseAction(d, RebootItem);
        views.push_back(Look(d));
        ChooseAction(d, RunProgramItem);
        views.push_back(Look(d));
        ChooseAction(d, ActRunBrowser);
        views.push_back(Look(d));
        d.CancelLabelClick(nullptr);
    });
    Main()->EditHotkeyButtonClick(nullptr);
    // Stops the test here if a look is missing, since the lines below index the vector.
    ASSERT_EQ(views.size(), 3u);
    const TShortCut key = scAlt | scShift | VK_F1;
    ExpectView(views[0], {"Edit Hotkey", true, key, RebootItem, "", "", false, "", true});
    ExpectView(views[1], {"Edit Hotkey", true, key, RunProgramItem, "Program Path", "C:\\Tools\\edit.exe", true, "",
                          true});
    // The actions share one edit field, so the program path now stands behind the "URL :" label. A
    // change of action swaps the label and not the text.
    ExpectView(views[2], {"Edit Hotkey", true, key, ActRunBrowser, "URL :", "C:\\Tools\\edit.exe", true, "", true});

    // A minimize hotkey holds "0" behind its hidden field.
    SelectRow(NormalList(), 1);
    DialogView moved{};
    Player().OnEditDialog([&moved](TEditHotkeyForm& d) {
        ChooseAction(d, ActMoveLeft);
        moved = Look(d);
        d.CancelLabelClick(nullptr);
    });
    Main()->EditHotkeyButtonClick(nullptr);
    EXPECT_EQ(moved.ParameterLabel, "Step size");
    EXPECT_EQ(moved.Field, "0");
    EXPECT_FALSE(moved.BrowseShown);
}

TEST_F(EditDialogModes, CancelAndACloseRequestChangeNothing)
{
    const std::vector<uint8_t> before = TableBytes();
    // Row 2 is slot 97, a shrink by 7. The steps type 33, a different valid step, so a store by
    // mistake would change the table's bytes.
    SelectRow(FnList(), 2);
    const struct {
        const char* name;
        DialogPlayer::EditStep user;
    } cases[] = {
        {"Cancel", [](TEditHotkeyForm& d) {
             d.ProgramPathEdit->SetText("33");
             d.CancelLabelClick(nullptr);
         }},
        {"close request", [](TEditHotkeyForm& d) {
             d.ProgramPathEdit->SetText("33");
             // Posted and not sent, so the dialog's own message loop handles it after this step
             // has returned, as with a close by the user.
             PostMessageA(d.Handle(), WM_CLOSE, 0, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Player().OnEditDialog(c.user);
        Main()->EditHotkeyButtonClick(nullptr);
        EXPECT_EQ(Dialog()->ModalResult, mrCancel);
        EXPECT_FALSE(IsWindowVisible(Dialog()->Handle()));
        EXPECT_EQ(TableBytes(), before);
    }
    EXPECT_TRUE(Hooks().empty());
}

// Escape is Cancel, also in the hotkey field, where the system's box would
// take a bare Escape as "no key" and clear what was typed.
TEST_F(EditDialogModes, EscapeCancelsAndLeavesTheTypedKeyInTheField)
{
    ShowNormalKind();
    SelectRow(NormalList(), 0);
    const std::vector<uint8_t> before = TableBytes();
    // Differs from the stored Alt+Shift+F1, so neither a cleared field nor one filled again from
    // the slot can pass for the typed key.
    const TShortCut typed = scCtrl | scAlt | 'R';
    TShortCut afterEscape = 0;
    Player().OnEditDialog([&](TEditHotkeyForm& d) {
        d.NewHotKey->SetFocus();
        d.NewHotKey->SetHotKey(typed);
        // SendMessage goes to the box's window procedure without passing the dialog's loop, so
        // this checks the box alone. The posted Escape further down takes the way through the loop
        // and must close the dialog; the step has no other cancel.
        SendMessageA(d.NewHotKey->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);  // straight to the box
        afterEscape = d.NewHotKey->HotKey();
        PostMessageA(d.NewHotKey->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);  // as typed, through the dialog's loop
    });
    Main()->EditHotkeyButtonClick(nullptr);
    EXPECT_EQ(afterEscape, typed) << "a bare Escape is no key";
    EXPECT_EQ(Dialog()->ModalResult, mrCancel);
    EXPECT_FALSE(IsWindowVisible(Dialog()->Handle()));
    EXPECT_EQ(Dialog()->NewHotKey->HotKey(), typed) << "nothing typed was cleared";
    EXPECT_EQ(TableBytes(), before);
}

bool ArmedForTheKeySource(int slotIndex)
{
    const KeySourceBlock block = KeySourceBlock::Open(KeySourceBlockName.Get());
    // Opens the block by name on each call and so reads its present state. A block that cannot be
    // opened also gives false, which is why the test first asserts that two slots are armed before
    // it takes false to mean paused.
    return block.IsOpen() && block.Record(slotIndex).Armed;
}

// While the hotkey field has the focus the key source lets every key
// through to it, so a key that is on can be typed; the table's arming (the
// hooks) stays as it is.
TEST_F(EditDialogModes, TheHotkeysPauseWhileTheHotkeyFieldHasTheFocus)
{
    ShowNormalKind();
    ASSERT_TRUE(ArmedForTheKeySource(0));
    ASSERT_TRUE(ArmedForTheKeySource(95));
    std::vector<std::pair<std::string, bool>> seen;
    Player().OnEditDialog([&seen](TEditHotkeyForm& d) {
        // With "or", false means that neither slot is armed. The look with the focus on the action
        // uses "and", so true there means both are. One normal and one Fn slot stand for the two
        // kinds.
        seen.emplace_back("opened, field focused", ArmedForTheKeySource(0) || ArmedForTheKeySource(95));
        d.ActionComboBox->SetFocus();
        seen.emplace_back("focus on the action", ArmedForTheKeySource(0) && ArmedForTheKeySource(95));
        d.NewHotKey->SetFocus();
        seen.emplace_back("focus back in the field", ArmedForTheKeySource(0) || ArmedForTheKeySource(95));
        d.CancelLabelClick(nullptr);
    });
    Main()->AddHotkeyButtonClick(nullptr);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"opened, field focused", false}, {"focus on the action", true}, {"focus back in the field", false}};
    // Comparing the pairs as one list also checks that the three looks happened, and in this
    // order.
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(ArmedForTheKeySource(0)) << "armed again when the dialog closed with the focus in the field";
    EXPECT_TRUE(ArmedForTheKeySource(95));
    EXPECT_FALSE(ArmedForTheKeySource(2)) << "a slot that is off stays off";
    EXPECT_TRUE(Hooks().empty());
}

// With its kind full the dialog itself refuses to add, and opens with what
// its last use left.
TEST_F(EditDialogModes, OpeningToAddIntoAFullKindWarnsAndSetsNothingUp)
{
    // Fills the slots of both kinds, each with a different key, so that neither mode finds a free
    // one.
    Start([](HotkeyTable& t) {
        for (int i = 0; i < SlotCount; ++i)
            PutDistinctKey(t, i, ActMaximize, 0);
        t.Header.NormalCount = NormalSlotCount;
    });
    const struct {
        int mode;
        const char* message;
    } cases[] = {
        {0, "No empty hotkey slot available!!"},
        {1, "No empty hotkey slot available for Fn Hotkey!!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Player().Messages.clear();
        // Title and IsEditing are set to what an earlier edit would leave. Setting up to add would
        // change them to an "Add" title and 0, so finding them unchanged shows that the set-up was
        // skipped.
        Dialog()->TitleLabel->SetCaption("Edit Fn Hotkey");
        IsEditing = 1;
        std::string title;
        Player().OnEditDialog([&title](TEditHotkeyForm& d) {
            title = d.TitleLabel->Caption;
            d.CancelLabelClick(nullptr);
        });
        // Mode 0 adds a normal hotkey and 1 an Fn hotkey. It is set on the dialog directly, so the
        // refusal tested is the dialog's and not the main window's.
        Dialog()->EditMode = c.mode;
        Dialog()->ShowModal();
        ASSERT_EQ(Player().Messages.size(), 1u);
        EXPECT_EQ(Player().Messages[0].Title, "Warning");
        EXPECT_EQ(Player().Messages[0].Text, c.message);
        EXPECT_EQ(Player().Messages[0].ShowCancel, 0);
        EXPECT_EQ(title, "Edit Fn Hotkey");
        EXPECT_EQ(IsEditing, 1);
    }
}

// The system's file dialog replaced: the user picks ChosenFile, or cancels
// when it is empty.
std::string ChosenFile;
// Kept outside the fake because a plain function pointer cannot carry state. Cancelled runs count
// too.
int FileDialogRuns = 0;

BOOL WINAPI FakeGetOpenFileName(LPOPENFILENAMEW dialog)
{
    ++FileDialogRuns;
    if (ChosenFile.empty())
        return FALSE;
    // Cuts the path to the caller's buffer and always ends it with a null. The path must be there
    // before the hook runs, because the hook finds it through lpOFN.
    lstrcpynW(dialog->lpstrFile, WidePath(ChosenFile).c_str(), int(dialog->nMaxFile));
    OFNOTIFYW accepted{};
    accepted.hdr.code = UINT(CDN_FILEOK);
    accepted.lpOFN = dialog;
    // The system's dialog tells its hook about an accepted file with CDN_FILEOK, so the fake does
    // the same. There is no real dialog window, hence the null handle, and the hook's answer is
    // not used.
    dialog->lpfnHook(nullptr, WM_NOTIFY, 0, LPARAM(&accepted));
    return TRUE;
}

// Puts the stand-in in place of the system's file dialog for the rest of
// the test; the user cancels until told otherwise.
struct FakeFileDialog {
    FakeFileDialog()
    {
        // The globals outlive a test, so a choice or count from an earlier one is dropped first.
        ChosenFile.clear();
        FileDialogRuns = 0;
        TOpenDialog::GetOpenFileNameFunction.Replace(FakeGetOpenFileName);
    }
    FakeFileDialog(const FakeFileDialog&) = delete;
    FakeFileDialog& operator=(const FakeFileDialog&) = delete;
};

TEST_F(EditDialogModes, AChosenFileFillsTheFieldAndACancelledBrowserKeepsIt)
{
    FakeFileDialog fileDialog;
    const struct {
        const char* chosen;
        const char* expected;
    } cases[] = {{"C:\\Games\\chess.exe", "C:\\Games\\chess.exe"}, {"", "C:\\Tools\\edit.exe"}};
    ShowNormalKind();
    SelectRow(NormalList(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        ChosenFile = c.chosen;
        std::string field;
        int capture = -1;
        Player().OnEditDialog([&](TEditHotkeyForm& d) {
            // Set to 1 so that the 0 expected later proves the click on Browse ended the pointer
            // capture. The initial -1 of `capture` would show that the step never ran.
            EditCaptureActive = 1;
            d.BrowseLabelClick(d.BrowseLabel);
            capture = EditCaptureActive;
            field = d.ProgramPathEdit->Text();
            d.CancelLabelClick(nullptr);
        });
        Main()->EditHotkeyButtonClick(nullptr);
        EXPECT_EQ(field, c.expected);
        EXPECT_EQ(capture, 0);
    }
    // One run for the chosen file and one for the cancelled browser: the unchanged field in the
    // second case comes from the cancel, not from a browser that did not open.
    EXPECT_EQ(FileDialogRuns, 2);
}

// The table keeps ANSI texts: a file whose path the ANSI code page cannot
// write goes in by its short name, or is refused with a warning once the
// system's dialog has closed, the field as it was.
TEST_F(EditDialogModes, AChosenFileOutsideTheAnsiCodePageGoesInByItsShortNameOrIsRefused)
{
    if (GetACP() == CP_UTF8)
        GTEST_SKIP() << "with UTF-8 as the ANSI code page every path is written as it is";
    FakeFileDialog fileDialog;
    const std::string folder = std::string("C:\\") + NonAnsiFolderName + "\\";
    // Only chess.exe is given a short name. go.exe in the same folder has none, so it is the case
    // that must be refused.
    const ShortPathNames shortNames({{folder + "chess.exe", "C:\\PROGRA~1\\chess.exe"}});
    const struct {
        std::string chosen;
        const char* field;
        std::vector<std::string> warnings;
    } cases[] = {{folder + "chess.exe", "C:\\PROGRA~1\\chess.exe", {}},
                 {folder + "go.exe", "C:\\Tools\\edit.exe", {UnstorablePathMessage}}};
    ShowNormalKind();
    SelectRow(NormalList(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        Player().Messages.clear();
        ChosenFile = c.chosen;
        std::string field;
        std::vector<std::string> warningsWhileOpen;
        Player().OnEditDialog([&](TEditHotkeyForm& d) {
            d.BrowseLabelClick(d.BrowseLabel);
            field = d.ProgramPathEdit->Text();
            // Read before the dialog closes, so the warning must have come by the time the click
            // on Browse returns, while the user can still choose another file.
            warningsWhileOpen = Player().MessageTexts();
            d.CancelLabelClick(nullptr);
        });
        Main()->EditHotkeyButtonClick(nullptr);
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(warningsWhileOpen, c.warnings);
    }
}

// ---------------------------------------------------------------- the button bar

constexpr WORD Left = VK_LEFT, Right = VK_RIGHT, Enter = VK_RETURN;

// Which frames are drawn highlighted, Apply Cancel Browse, as "+--".
std::string Highlights(TEditHotkeyForm& d)
{
    std::string marks;
    // The order matches FocusedButton: 0 Apply, 1 Cancel, 2 Browse. Focus 1 therefore reads "-+-".
    for (TImage* frame : {d.SureImage, d.CancelImage, d.BrowseImage}) {
        // The middle of the top edge lies on the frame line, so one pixel tells its colour. A
        // colour that is neither of the two fails the check below and would otherwise pass as
        // plain.
        const TColor top = frame->Canvas()->Pixels(frame->Width / 2, 0);
        EXPECT_TRUE(top == FocusedFrameColor || top == PlainFrameColor) << std::hex << top;
        marks += top == FocusedFrameColor ? '+' : '-';
    }
    return marks;
}

// Calls the form's key handler directly, past the dialog's message loop. Escape and Tab given here
// therefore test only the handler, which ignores them; Escape as Cancel works through the loop.
void PressKeys(TEditHotkeyForm& d, std::initializer_list<WORD> keys)
{
    for (WORD key : keys) {
        WORD pressed = key;
        d.FormKeyDown(nullptr, pressed, 0);
    }
}

// The middle of a face label, in the dialog's client coordinates.
POINT FaceCentre(TLabel* face)
{
    return POINT{face->Left + face->Width / 2, face->Top + face->Height / 2};
}

using EditDialogButtonBar = EditDialogModes;

TEST_F(EditDialogButtonBar, LeftAndRightMoveTheFocusBrowseOnlyWhileItShows)
{
    const struct {
        const char* name;
        int actionItem;  // Run Program shows Browse, Reboot hides it
        std::initializer_list<WORD> keys;
        int focused;
        const char* highlights;
    } cases[] = {
        {"shown: Apply", RunProgramItem, {}, 0, "+--"},
        {"shown: Right", RunProgramItem, {Right}, 1, "-+-"},
        {"shown: Right Right", RunProgramItem, {Right, Right}, 2, "--+"},
        {"shown: Right stops at Browse", RunProgramItem, {Right, Right, Right}, 2, "--+"},
        {"shown: back Left", RunProgramItem, {Right, Right, Left}, 1, "-+-"},
        {"shown: Left stops at Apply", RunProgramItem, {Left, Right, Left, Left}, 0, "+--"},
        {"hidden: Right from Cancel does nothing", RebootItem, {Right, Right}, 1, "-+-"},
        {"other keys do nothing", RunProgramItem, {VK_TAB, VK_ESCAPE, VK_UP, VK_DOWN}, 0, "+--"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int focused = -1;
        std::string highlights;
        Player().OnEditDialog([&](TEditHotkeyForm& d) {
            // The action comes before the keys, because whether Browse shows decides how far Right
            // can go.
            ChooseAction(d, c.actionItem);
            PressKeys(d, c.keys);
            // Read before the cancel, while the dialog is still open. For Left, Right, Left, Left
            // the focus goes from 0 to 0, 1, 0 and 0: it stops at the ends and does not wrap
            // around.
            focused = FocusedButton;
            highlights = Highlights(d);
            d.CancelLabelClick(nullptr);
        });
        Main()->AddHotkeyButtonClick(nullptr);
        EXPECT_EQ(focused, c.focused);
        EXPECT_EQ(highlights, c.highlights);
    }
}

TEST_F(EditDialogButtonBar, EnterTriggersTheFocusedButtonButNeverStores)
{
    FakeFileDialog fileDialog;
    const struct {
        const char* name;
        std::initializer_list<WORD> keys;
        int result;
        int fileDialogRuns;
    } cases[] = {
        {"Apply", {Enter}, mrOk, 0},
        {"Cancel", {Right, Enter}, mrCancel, 0},
        {"Browse, then Cancel", {Right, Right, Enter, Left, Enter}, mrCancel, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileDialogRuns = 0;
        Player().OnEditDialog([&](TEditHotkeyForm& d) {
            // Sets the item without the CBN_SELCHANGE that ChooseAction sends, because the third
            // case still needs Browse to be within reach.
            d.ActionComboBox->SetItemIndex(ActMaximize);
            d.NewFnHotKey->SetHotKey('4');
            // There is no cancel after the keys: each case must close the dialog by its own last
            // Enter. The third goes to Browse, 2, opens the file dialog, steps back to 1 and
            // cancels.
            PressKeys(d, c.keys);
        });
        Main()->AddHotkeyButtonClick(nullptr);
        EXPECT_EQ(Dialog()->ModalResult, c.result);
        EXPECT_EQ(FileDialogRuns, c.fileDialogRuns);
        // Slot 98 is where a new Fn hotkey would go. It stays empty even after Apply, because the
        // dialog only returns mrOk here and storing is not part of the Enter key.
        EXPECT_TRUE(SlotIsZero(98));
    }
    EXPECT_TRUE(Hooks().empty());
}

TEST_F(EditDialogButtonBar, ThePointerFocusesTheButtonItEntersAtMostTwoStepsAway)
{
    struct Seen {
        int focused;
        std::string highlights;
        int capture;
    };
    std::vector<Seen> seen;
    const auto look = [&seen](TEditHotkeyForm& d) { seen.push_back({FocusedButton, Highlights(d), EditCaptureActive}); };
    Player().OnEditDialog([&](TEditHotkeyForm& dialog) {
        // The later steps run after this lambda has returned, so they copy this pointer and do not
        // refer to its locals. `look` and `seen` belong to the test body, which waits in the modal
        // call, and may be held by reference.
        TEditHotkeyForm* d = &dialog;
        const POINT browse = FaceCentre(d->BrowseLabel);
        PostPointerMove(d, browse.x, browse.y);  // from Apply straight onto Browse
        // Posted moves are handled only when the message loop runs again, so the look at their
        // effect has to wait in a later step. Each further level of nesting waits for the moves
        // posted just before it.
        DialogPlayer::Later([&look, d, browse] {
            look(*d);
            // Takes the focus to Cancel while the pointer stays on Browse. If a move inside the
            // face counted as entering it again, the focus would jump back to 2.
            PressKeys(*d, {Left});
            PostPointerMove(d, browse.x + 5, browse.y);               // still inside: nothing again
            PostPointerMove(d, browse.x, d->BrowseLabel->Top + 20);   // below the face, inside its frame
            DialogPlayer::Later([&look, d, browse] {
                look(*d);
                // One pixel below the last move. Together the two fix the lower edge of the frame:
                // 20 below the face's top is inside, 21 is outside.
                PostPointerMove(d, browse.x, d->BrowseLabel->Top + 21);  // out of the frame: capture ends
                DialogPlayer::Later([&look, d] {
                    look(*d);
                    const POINT apply = FaceCentre(d->SureLabel);
                    PostPointerMove(d, apply.x, apply.y);  // back onto Apply
                    DialogPlayer::Later([&look, d] {
                        look(*d);
                        d->CancelLabelClick(nullptr);
                    });
                });
            });
        });
    });
    Main()->AddHotkeyButtonClick(nullptr);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].focused, 2);
    EXPECT_EQ(seen[0].highlights, "--+");
    EXPECT_EQ(seen[0].capture, 1);
    EXPECT_EQ(seen[1].focused, 1) << "a move inside the face repeats nothing";
    EXPECT_EQ(seen[1].capture, 1);
    EXPECT_EQ(seen[2].focused, 1) << "the focus stays where the pointer left it";
    EXPECT_EQ(seen[2].capture, 0);
    EXPECT_EQ(seen[3].focused, 0);
    EXPECT_EQ(seen[3].highlights, "+--");
}

TEST_F(EditDialogButtonBar, WithBrowseHiddenThePointerOnlyReachesCancel)
{
    int focused = -1;
    Player().OnEditDialog([&focused](TEditHotkeyForm& dialog) {
        TEditHotkeyForm* d = &dialog;
        ChooseAction(*d, RebootItem);
        // The hidden label keeps its place, so its centre can still be worked out and aimed at.
        const POINT browse = FaceCentre(d->BrowseLabel);
        PostPointerMove(d, browse.x, browse.y);  // nothing lies there now
        const POINT cancel = FaceCentre(d->CancelLabel);
        PostPointerMove(d, cancel.x, cancel.y);
        DialogPlayer::Later([&focused, d] {
            focused = FocusedButton;
            // Browse is hidden, so the focus must stay on Cancel for the keyboard too.
            PressKeys(*d, {Right});
            EXPECT_EQ(FocusedButton, 1);
            d->CancelLabelClick(nullptr);
        });
    });
    Main()->AddHotkeyButtonClick(nullptr);
    EXPECT_EQ(focused, 1);
}

TEST_F(EditDialogButtonBar, TheTopBandOfTheFullWidthDragsTheDialog)
{
    HWND dialog = Dialog()->Handle();
    const struct {
        int left, top;
    } places[] = {{300, 200}, {-600, -400}};  // also left of and above the primary screen
    for (const auto& place : places) {
        // Moves only: the flags keep size, stacking order and activation as they are.
        SetWindowPos(dialog, nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        const struct {
            // Client points. The band covers y from 0 to 21 and ends at 22, and x is tried at 0
            // and at 389 to show that it spans the width.
            int x, y;
            LRESULT hit;
        } cases[] = {{0, 0, HTCAPTION}, {389, 21, HTCAPTION}, {200, 22, HTCLIENT}, {389, 100, HTCLIENT}};
        for (const auto& c : cases) {
            // WM_NCHITTEST carries screen coordinates in two 16-bit halves. At -600 the point 389
            // is -211, packed as 65325, so the dialog must read the halves as signed or it would
            // miss the band on a screen to the left or above.
            const LPARAM screen = MAKELPARAM(place.left + c.x, place.top + c.y);
            EXPECT_EQ(SendMessageA(dialog, WM_NCHITTEST, 0, screen), c.hit) << place.left << ": " << c.x << "," << c.y;
        }
    }
}

TEST_F(EditDialogButtonBar, EachShowingStartsOnApplyAndPostsTheSelfClick)
{
    // Values that a fresh showing must reset, so the zeros expected below cannot be leftovers.
    FocusedButton = 2;
    EditCaptureActive = 1;
    Dialog()->EditMode = -1;  // no set-up
    // Called directly instead of through ShowModal, so no message loop runs that would take the
    // posted message before the test can look for it.
    Dialog()->FormShow(Dialog());
    EXPECT_EQ(FocusedButton, 0);
    EXPECT_EQ(EditCaptureActive, 0);
    EXPECT_EQ(Highlights(*Dialog()), "+--");
    MSG posted{};
    // The filter lets through only this message for this window, and PM_REMOVE takes it out of the
    // queue so that it is not handled later.
    EXPECT_TRUE(PeekMessageA(&posted, Dialog()->Handle(), WM_FAKE, WM_FAKE, PM_REMOVE));
    EXPECT_EQ(posted.wParam, 0u);
    EXPECT_EQ(posted.lParam, 0);
}

}  // namespace
