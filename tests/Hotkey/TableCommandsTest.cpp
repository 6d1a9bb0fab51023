// The six table commands on the real main window, run as the pictures, the
// list views' mouse and keys, and dropped files run them.
#include "EditHotkeyUnit/EditHotkeyUnit.h"
#include "MessageUnit/MessageUnit.h"
#include "platform/FilePaths.h"
#include "platform/TEdit.h"
#include "platform/TLabel.h"
#include "actions/WindowActions.h"
#include "platform/TTimer.h"
#include "table/TableCodec.h"
#include "platform/SystemReason.h"
#include "tests/EditHotkeyUnit/MainWindowFixture.h"

#include <shlobj.h>

#include <algorithm>

namespace {

// These texts are compared character for character with what the message boxes showed, so a change
// of wording in the program has to be made here as well.
const char* const DeleteQuestion = "Are you sure you want to delete this hotkey setting?";
const char* const DeleteAllNormalQuestion = "Are you sure you want to delete all normal hotkeys?";
const char* const DeleteAllFnQuestion = "Are you sure you want to delete all Fn hotkeys but S1?";
const char* const ChooseFirst = "You must choose a hotkey before your can delete it!";
const char* const PredefinedRows = "You cannot delete S1 & S2 hotkeys.";

// Normal: Ctrl+A moves left 5, Ctrl+B runs a program, Ctrl+C maximizes
// (disabled), Alt+X minimizes. Fn: S1 maximizes, S2 runs a program
// (disabled), Fn+3 opens an address, Fn+4 minimizes.
void CommandsTable(HotkeyTable& t)
{
    // The arguments after the slot are modifier, scan code, action, action parameter and enabled
    // flag. Scan codes 30, 48, 46 and 45 are the A, B, C and X keys. For an action that opens
    // something, the parameter is the number of a path record, so slot 1 with parameter 0 goes
    // with the PutPath of record 0 below it.
    PutSlot(t, 0, ModCtrl, 30, ActMoveLeft, 5, 1);
    PutSlot(t, 1, ModCtrl, 48, ActRunProgram, 0, 1);
    PutPath(t, 0, "C:\\Old\\old.exe");
    PutSlot(t, 2, ModCtrl, 46, ActMaximize, 0, 0);
    PutSlot(t, 3, ModAlt, 45, ActMinimize, 0, 1);
    // The count covers the normal slots alone. The Fn slots, which begin at 95, are not part of
    // it, and the tests expect it to stay at 4 when Fn hotkeys are deleted.
    t.Header.NormalCount = 4;
    // In the Fn block the slot and the digit key run in parallel: slot 95 holds scan code 2, the 1
    // key, and slot 98 holds scan code 5, the 4 key. Slot 99 stays free, so an Add in the Fn kind
    // has one place left.
    PutSlot(t, 95, FnModifier, 2, ActMaximize, 0, 1);
    PutSlot(t, 96, FnModifier, 3, ActRunProgram, 1, 0);
    PutPath(t, 1, "C:\\Fn\\two.exe");
    PutSlot(t, 97, FnModifier, 4, ActRunBrowser, 2, 1);
    PutPath(t, 2, "http://example.invalid/");
    PutSlot(t, 98, FnModifier, 5, ActMinimize, 0, 1);
}

// Gives the row's position in the list, not its slot, and -1 when nothing is selected. The two
// numbers drift apart as soon as a slot before the row is free.
int SelectedPosition(TListView* list)
{
    TListItem* row = list->Selected();
    return row ? row->Index() : -1;
}

std::vector<bool> Checks(TListView* list)
{
    std::vector<bool> checks;
    for (int i = 0; i < list->Items.Count(); ++i)
        checks.push_back(list->Items[i]->Checked());
    return checks;
}

// Starts each test on the table of CommandsTable and gives it ways to run a command and see what
// came of it: the dialog it opened, the messages it showed and the hook calls it made. A test that
// needs another table calls Start again with its own filler.
class TableCommands : public MainWindowFixture {
protected:
    void SetUp() override
    {
        Start(CommandsTable);
    }

    // Opens what the command opens; the edit dialog is looked at and cancelled.
    struct Opened {
        // -1 means that no edit dialog was opened. The tests expect 0 for adding a normal hotkey,
        // 1 for adding an Fn hotkey, 2 for editing a normal one and 3 for editing an Fn one.
        int Mode = -1;
        TShortCut FnKey = 0;
        // Points to a row owned by the list view. It is meant for comparison with Items[n] while
        // that row still exists.
        TListItem* Item = nullptr;
        std::string Field;
    };
    // Queues a step for the edit dialog, calls the command, and tells from the count of showings
    // whether the dialog came up. The step copies the dialog's fields before it cancels, so the
    // command itself changes nothing through the dialog.
    Opened Run(void (THotkeyForm::*command)(TObject*))
    {
        Opened opened;
        Player().OnEditDialog([&opened](TEditHotkeyForm& d) {
            opened = {d.EditMode, d.NewFnHotKey->HotKey(), d.ItemToEdit, d.ProgramPathEdit->Text()};
            d.CancelLabelClick(nullptr);
        });
        const int showings = Player().EditShowings;
        (Main()->*command)(nullptr);
        if (Player().EditShowings == showings) {
            opened.Mode = -1;
            // The queued step holds a reference to the local variable opened. If the command
            // opened no dialog, the step must go before this method returns, or a later dialog
            // would play it and write to a variable that is gone.
            Player().DropUnplayedSteps();
        }
        // Checked after each command run this way, so a test fails even when the command broke a
        // part of the table that the test does not look at.
        EXPECT_TRUE(ObeysTableRules(*Table));
        return opened;
    }

    // Clears the recorded messages and hook calls first, so that Shown() and Hooks() afterwards
    // hold what this one command caused. Answers queued with Player().Answer before the call stay
    // in force; the Cancel cases rely on that.
    void Command(void (THotkeyForm::*command)(TObject*))
    {
        Player().Messages.clear();
        Hooks().clear();
        Run(command);
    }

    std::vector<std::string> Shown() const { return Player().MessageTexts(); }
};

// Fills the given Fn slots with the same action and leaves the header alone, as Fn slots are not
// counted there. The numbers are slots from 95 to 99, not digits.
void FillFnSlots(HotkeyTable& t, std::initializer_list<int> used)
{
    for (int slot : used)
        PutDistinctKey(t, slot, ActMaximize, 0);
}

TEST_F(TableCommands, AddProposesTheDigitOfTheFirstFreeFnSlot)
{
    // The digit is the first free slot minus 94. With 95 and 97 used, the gap at 96 gives '2', not
    // the '4' that would follow the highest used slot; with 95 to 98 used, slot 99 gives '5'.
    const struct {
        std::initializer_list<int> used;
        TShortCut proposed;
    } cases[] = {{{}, '1'}, {{95, 96}, '3'}, {{95, 97}, '2'}, {{95, 96, 97, 98}, '5'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("proposes ") + char(c.proposed));
        Start([&c](HotkeyTable& t) { FillFnSlots(t, c.used); });
        const Opened opened = Run(&THotkeyForm::AddHotkeyButtonClick);
        EXPECT_EQ(opened.Mode, 1);
        EXPECT_EQ(opened.FnKey, c.proposed);
        EXPECT_TRUE(Shown().empty());
    }
}

TEST_F(TableCommands, AddIntoAFullKindWarnsOpensNothingAndKeepsTheDroppedPath)
{
    // A null warning marks the case in which the dialog must open. With 94 normal hotkeys one of
    // the 95 slots is still free; with 95 there is none. The Fn slots are full in all three cases,
    // so the first case also shows that a full Fn kind does not block the normal one.
    const struct {
        const char* name;
        bool normal;
        int usedNormal;
        const char* warning;
    } cases[] = {
        {"94 normal hotkeys", true, 94, nullptr},
        {"95 normal hotkeys", true, 95, "You've run out of all available hotkey slot!"},
        {"five Fn hotkeys", false, 0, "You've run out of all available Fn hotkey slot!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start([&c](HotkeyTable& t) {
            for (int i = 0; i < c.usedNormal; ++i)
                PutDistinctKey(t, i, ActMaximize, 0);
            t.Header.NormalCount = uint32_t(c.usedNormal);
            FillFnSlots(t, {95, 96, 97, 98, 99});
        });
        if (c.normal)
            ShowNormalKind();
        // Stands for the path a dropped file leaves for the next Add. A refused Add must keep it,
        // while an Add that opens the dialog moves it to the path field and empties it.
        Dialog()->PresetPath = "C:\\Dropped\\tool.exe";
        const Opened opened = Run(&THotkeyForm::AddHotkeyButtonClick);
        if (c.warning) {
            EXPECT_EQ(opened.Mode, -1);
            EXPECT_EQ(Shown(), std::vector<std::string>{c.warning});
            EXPECT_EQ(Dialog()->PresetPath, "C:\\Dropped\\tool.exe");
        } else {
            EXPECT_EQ(opened.Mode, 0);
            EXPECT_EQ(opened.Field, "C:\\Dropped\\tool.exe");
            EXPECT_TRUE(Shown().empty());
            EXPECT_EQ(Dialog()->PresetPath, "");
        }
    }
}

TEST_F(TableCommands, EditOpensTheSelectedRowInItsKindAndNothingWithoutOne)
{
    // The preset belongs to Add. The value is set here and compared at the end to show that
    // editing neither uses it nor clears it.
    Dialog()->PresetPath = "kept";
    // Without a selected row Edit does nothing and says nothing, unlike Delete, which shows a
    // message.
    EXPECT_EQ(Run(&THotkeyForm::EditHotkeyButtonClick).Mode, -1);
    SelectRow(FnList(), 2);
    const Opened fn = Run(&THotkeyForm::EditHotkeyButtonClick);
    EXPECT_EQ(fn.Mode, 3);
    EXPECT_EQ(fn.Item, FnList()->Items[2]);
    ShowNormalKind();
    SelectRow(NormalList(), 1);
    const Opened normal = Run(&THotkeyForm::EditHotkeyButtonClick);
    EXPECT_EQ(normal.Mode, 2);
    EXPECT_EQ(normal.Item, NormalList()->Items[1]);
    EXPECT_EQ(Dialog()->PresetPath, "kept");
    EXPECT_TRUE(Shown().empty());
}

TEST_F(TableCommands, DeleteFreesTheSlotAndSelectsTheRowThatTakesItsPlace)
{
    ShowNormalKind();
    // Read before the loop, because the delete sets the slot to zero and the record number goes
    // with it.
    const int programRecord = Slots[1].Parameter;
    // The steps run one after another on the same table, so position and slot differ from the
    // second step on. Once slot 1 is gone, the rows stand for slots 0, 2 and 3, and position 2 is
    // Alt+X in slot 3. After that goes too, position 1 is Ctrl+C in slot 2.
    const struct {
        const char* name;
        int position;
        int slot;
        std::vector<std::string> rowsAfter;
        int selectedAfter;
    } steps[] = {
        {"a middle row: the next one moves up", 1, 1, {"Ctrl+A", "Ctrl+C", "Alt+X"}, 1},
        {"the last row: the new last one", 2, 3, {"Ctrl+A", "Ctrl+C"}, 1},
        {"a disabled one still goes to the key source", 1, 2, {"Ctrl+A"}, 0},
        {"the only row: no selection", 0, 0, {}, -1},
    };
    // Lowered before each comparison, so the four steps expect 3, 2, 1 and 0.
    uint32_t count = 4;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        SelectRow(NormalList(), step.position);
        Command(&THotkeyForm::DeleteHotkeyButtonClick);
        // No answer is queued here, and the delete goes through: the question then counts as
        // accepted. A test that wants a refusal has to queue mrCancel.
        EXPECT_EQ(Shown(), std::vector<std::string>{DeleteQuestion});
        EXPECT_EQ(Player().Messages[0].ShowCancel, 1);
        EXPECT_EQ(Hooks(), (std::vector<Hook>{{"UnregisterNormalHotkey", step.slot}}));
        EXPECT_TRUE(SlotIsZero(step.slot));
        EXPECT_EQ(Header->NormalCount, --count);
        EXPECT_EQ(Captions(NormalList()), step.rowsAfter);
        EXPECT_EQ(SelectedPosition(NormalList()), step.selectedAfter);
    }
    EXPECT_EQ(Paths[programRecord].InUse, 0u);
    EXPECT_EQ(PathTextOf(programRecord), "C:\\Old\\old.exe") << "the text stays for the next owner";
    EXPECT_EQ(Captions(FnList()).size(), 4u);
}

TEST_F(TableCommands, DeleteOfAnFnRowDisarmsItsPosition)
{
    // Slot 97 opens an address, so deleting it must release its path record too. The number is
    // taken now because the slot is zero afterwards.
    const int record = Slots[97].Parameter;
    SelectRow(FnList(), 2);  // Fn+3, slot 97
    Command(&THotkeyForm::DeleteHotkeyButtonClick);
    // For Fn hotkeys this call takes the position within the kind, counted from 0: slot 97 minus
    // 95 is 2. For normal hotkeys the position and the slot are the same number.
    EXPECT_EQ(Hooks(), (std::vector<Hook>{{"UnregisterFnHotkey", 2}}));
    EXPECT_TRUE(SlotIsZero(97));
    EXPECT_EQ(Paths[record].InUse, 0u);
    EXPECT_EQ(Header->NormalCount, 4u);
    EXPECT_EQ(Captions(FnList()), (std::vector<std::string>{"S1", "S2", "Fn+4"}));
    // Fn+4 has moved up from position 3 to the place of the deleted row, so the selection stays at
    // 2.
    EXPECT_EQ(SelectedPosition(FnList()), 2);
}

TEST_F(TableCommands, DeleteRefusesWithoutARowAndForS1AndS2AndAsksFirst)
{
    // The whole table as bytes. A refused or cancelled delete must not change a single one of
    // them, whichever slot a mistake might hit.
    const std::vector<uint8_t> before = TableBytes();
    const struct {
        const char* name;
        bool normal;
        int row;  // -1: none selected
        // The first four cases answer OK on purpose: the box they show is a notice and not a
        // question, and accepting it must not delete anything.
        int answer;
        const char* message;
    } cases[] = {
        {"Fn, no row", false, -1, mrOk, ChooseFirst},
        {"normal, no row", true, -1, mrOk, ChooseFirst},
        {"S1", false, 0, mrOk, PredefinedRows},
        {"S2", false, 1, mrOk, PredefinedRows},
        {"Fn+4, answered Cancel", false, 3, mrCancel, DeleteQuestion},
        {"Ctrl+B, answered Cancel", true, 1, mrCancel, DeleteQuestion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Main()->HotkeyKindComboBox->SetItemIndex(c.normal ? 1 : 0);
        // The cases share one window, so a row selected by an earlier case would still be
        // selected. Both lists are cleared, or the cases without a row would find one.
        for (TListView* list : {NormalList(), FnList()})
            for (int i = 0; i < list->Items.Count(); ++i)
                list->Items[i]->SetSelected(false);
        if (c.row >= 0)
            SelectRow(Main()->ShownListView(), c.row);
        Player().Answer({c.answer});
        Command(&THotkeyForm::DeleteHotkeyButtonClick);
        EXPECT_EQ(Shown(), std::vector<std::string>{c.message});
        EXPECT_TRUE(Hooks().empty());
        EXPECT_EQ(TableBytes(), before);
    }
    EXPECT_EQ(NormalList()->Items.Count(), 4);
    EXPECT_EQ(FnList()->Items.Count(), 4);
}

// Keys without a name (the quote key, the keypad's minus) read by their scan
// codes, as in the table text: each row deletes its own hotkey.
TEST_F(TableCommands, RowsOfKeysWithoutANameDeleteTheirOwnSlot)
{
    Start([](HotkeyTable& t) {
        // The two slots differ in action as well as in key, so the text of the row that remains
        // tells which of them was deleted.
        PutSlot(t, 0, ModCtrl, 40, ActMaximize, 0, 1);
        PutSlot(t, 1, ModCtrl, 74, ActMinimize, 0, 1);
        t.Header.NormalCount = 2;
    });
    ShowNormalKind();
    ASSERT_EQ(Captions(NormalList()), (std::vector<std::string>{"Ctrl+#40", "Ctrl+#74"}));
    SelectRow(NormalList(), 1);
    Command(&THotkeyForm::DeleteHotkeyButtonClick);
    EXPECT_EQ(Hooks(), (std::vector<Hook>{{"UnregisterNormalHotkey", 1}}));
    EXPECT_TRUE(SlotIsZero(1));
    EXPECT_EQ(ValuesOf(0), (SlotValues{ModCtrl, 40, ActMaximize, 0, 1}));
    ASSERT_EQ(NormalList()->Items.Count(), 1);
    // Slot 0 maximizes and slot 1 minimizes, so this text shows that the remaining row is the one
    // of slot 0.
    EXPECT_EQ(NormalList()->Items[0]->SubItems[0], "Maximize Window");
}

TEST_F(TableCommands, EnableAndDisableAllArmOnlyWhatChangesAndTheirMarksCallNoHook)
{
    // The steps build on each other. Enabling the Fn kind arms slot 96 alone, as the others were
    // enabled already; disabling it then disarms all four because the first step left them all
    // enabled. In the normal kind only slot 2 was disabled.
    const struct {
        const char* name;
        bool normal;
        void (THotkeyForm::*command)(TObject*);
        // The numbers are not of one kind: RegisterFnHotkey is expected with the slot, 96, but
        // UnregisterFnHotkey with the position from 0 to 3. RegisterNormalHotkey gets the slot.
        std::vector<Hook> hooks;
        std::vector<int> enabled;  // of the kind's used slots, in order
    } steps[] = {
        {"enable Fn", false, &THotkeyForm::EnableAllButtonClick, {{"RegisterFnHotkey", 96}}, {1, 1, 1, 1}},
        {"disable Fn", false, &THotkeyForm::DisableAllButtonClick,
         {{"UnregisterFnHotkey", 0}, {"UnregisterFnHotkey", 1}, {"UnregisterFnHotkey", 2}, {"UnregisterFnHotkey", 3}},
         {0, 0, 0, 0}},
        {"enable normal", true, &THotkeyForm::EnableAllButtonClick, {{"RegisterNormalHotkey", 2}}, {1, 1, 1, 1}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        Main()->HotkeyKindComboBox->SetItemIndex(step.normal ? 1 : 0);
        // The marks are set with the change handler off: a handler left on
        // would see each of them.
        TListView* list = Main()->ShownListView();
        int marksSeen = 0;
        list->OnChange = [&marksSeen, handler = list->OnChange](TObject* sender, TListItem* item, int change) {
            ++marksSeen;
            handler(sender, item, change);
        };
        Command(step.command);
        EXPECT_EQ(marksSeen, 0);
        EXPECT_EQ(Hooks(), step.hooks);
        // The used slots of either kind lie without gaps from its first slot on, so the first slot
        // plus i is the slot of row i: 0 to 3 for normal, 95 to 98 for Fn.
        const int first = step.normal ? 0 : FirstFnSlot;
        for (size_t i = 0; i < step.enabled.size(); ++i)
            EXPECT_EQ(int(Slots[first + int(i)].Enabled), step.enabled[i]) << "slot " << first + int(i);
        const bool checked = step.enabled[0] == 1;
        EXPECT_EQ(Checks(Main()->ShownListView()), std::vector<bool>(step.enabled.size(), checked));
    }
    // The second step disabled slot 95, and the third, run on the normal kind, must not have
    // enabled it again.
    EXPECT_EQ(Slots[95].Enabled, 0u) << "the normal command left the Fn kind alone";
    // The check boxes arm and disarm again afterwards.
    Hooks().clear();
    NormalList()->Items[0]->SetChecked(false);
    EXPECT_EQ(Hooks(), (std::vector<Hook>{{"UnregisterNormalHotkey", 0}}));
}

TEST_F(TableCommands, DeleteAllOfTheNormalKindLeavesTheFnKindAsItWas)
{
    ShowNormalKind();
    const std::vector<uint8_t> before = TableBytes();
    // The first run is cancelled and must leave the table byte for byte as it was. The second run
    // has no queued answer and so goes through.
    Player().Answer({mrCancel});
    Command(&THotkeyForm::DeleteAlIButtonClick);
    EXPECT_EQ(Shown(), std::vector<std::string>{DeleteAllNormalQuestion});
    EXPECT_EQ(TableBytes(), before);

    const int programRecord = Slots[1].Parameter;
    const int fnRecord = Slots[96].Parameter;
    Command(&THotkeyForm::DeleteAlIButtonClick);
    // Slot 2 is missing because Ctrl+C is disabled and so was never armed. Delete all disarms the
    // enabled slots alone, while the single Delete tells the key source about a disabled one too.
    EXPECT_EQ(Hooks(), (std::vector<Hook>{{"UnregisterNormalHotkey", 0},
                                          {"UnregisterNormalHotkey", 1},
                                          {"UnregisterNormalHotkey", 3}}));
    for (int i = 0; i < NormalSlotCount; ++i)
        ASSERT_TRUE(SlotIsZero(i)) << i;
    EXPECT_EQ(Header->NormalCount, 0u);
    EXPECT_EQ(NormalList()->Items.Count(), 0);
    EXPECT_EQ(Paths[programRecord].InUse, 0u);
    // Delete all clears the text of the path record as well. After a single Delete the text is
    // still there and only InUse is 0.
    EXPECT_EQ(PathTextOf(programRecord), "");
    // The Fn slot must keep its record number as well as its disabled state, since its path lies
    // in the same Paths array as the normal ones that were just cleared.
    EXPECT_EQ(ValuesOf(96), (SlotValues{FnModifier, 3, ActRunProgram, fnRecord, 0}));
    EXPECT_EQ(PathTextOf(fnRecord), "C:\\Fn\\two.exe");
    EXPECT_EQ(Captions(FnList()), (std::vector<std::string>{"S1", "S2", "Fn+3", "Fn+4"}));
}

TEST_F(TableCommands, DeleteAllOfTheFnKindKeepsS1AndTheNextAddIsS2Again)
{
    // A copy of the whole slot, so that the comparison below covers each of its bytes and not just
    // the fields a test would think of.
    const HotkeySlot first = Slots[95];
    const int browserRecord = Slots[97].Parameter;
    Command(&THotkeyForm::DeleteAlIButtonClick);
    EXPECT_EQ(Shown(), std::vector<std::string>{DeleteAllFnQuestion});
    // Slot 95 is kept and slot 96 was disabled, which leaves positions 2 and 3 to disarm.
    EXPECT_EQ(Hooks(), (std::vector<Hook>{{"UnregisterFnHotkey", 2}, {"UnregisterFnHotkey", 3}}));
    EXPECT_EQ(std::memcmp(&Slots[95], &first, sizeof first), 0);
    for (int i = FirstFnSlot + 1; i < SlotCount; ++i)
        EXPECT_TRUE(SlotIsZero(i)) << i;
    EXPECT_EQ(Captions(FnList()), std::vector<std::string>{"S1"});
    EXPECT_EQ(Paths[browserRecord].InUse, 0u);
    EXPECT_EQ(Header->NormalCount, 4u);

    Hooks().clear();
    // This step applies the dialog, so the command is called on the window directly; Run would
    // queue its own step, which cancels. Slot 96 is the first free one, hence the proposed '2',
    // and the new hotkey is stored with scan code 3 and enabled.
    Player().OnEditDialog([](TEditHotkeyForm& d) {
        EXPECT_EQ(d.NewFnHotKey->HotKey(), '2');
        d.ActionComboBox->SetItemIndex(ActMaximize);
        d.SureLabelClick(d.SureLabel);
    });
    Main()->AddHotkeyButtonClick(nullptr);
    EXPECT_EQ(Captions(FnList()), (std::vector<std::string>{"S1", "S2"}));
    EXPECT_EQ(ValuesOf(96), (SlotValues{FnModifier, 3, ActMaximize, 0, 1}));
    EXPECT_TRUE(ObeysTableRules(*Table));
}

TEST_F(TableCommands, DeleteAllOfTheFnKindLeavesNoRowOnAFreeSlot)
{
    // Slot 95 is free: "S1" stands for slot 96.
    Start([](HotkeyTable& t) { FillFnSlots(t, {96, 97, 99}); });
    // What is kept is the first used slot, here 96, and not slot 95 as such.
    const HotkeySlot first = Slots[96];
    Command(&THotkeyForm::DeleteAlIButtonClick);
    EXPECT_EQ(Captions(FnList()), std::vector<std::string>{"S1"});
    ASSERT_EQ(FnList()->Items.Count(), 1);
    // The row stands for slot 96 and its Data is 97, one more than the slot.
    EXPECT_EQ(FnList()->Items[0]->Data, 97);
    EXPECT_EQ(std::memcmp(&Slots[96], &first, sizeof first), 0);
    for (int i : {95, 97, 98, 99})
        EXPECT_TRUE(SlotIsZero(i)) << i;
    // Slots 97 and 99 give positions 2 and 4. The gap at 98 counts, so the position comes from the
    // slot and not from the row, which would have given 1 and 2.
    EXPECT_EQ(Hooks(), (std::vector<Hook>{{"UnregisterFnHotkey", 2}, {"UnregisterFnHotkey", 4}}));
}

// ---------------------------------------------------------------- list view mouse and keys

TEST_F(TableCommands, EnterEditsAndTheDeleteKeysAskInTheListView)
{
    HWND list = FnList()->Handle();
    const struct {
        const char* name;
        int row;  // -1: none selected
        WORD key;
        // How many times the edit dialog comes up for this key, measured as a difference because
        // the player's count runs on through all the cases.
        int showings;
        std::vector<std::string> messages;
    } cases[] = {
        {"Enter, no row", -1, VK_RETURN, 0, {}},
        {"Delete, no row", -1, VK_DELETE, 0, {ChooseFirst}},
        {"Enter on Fn+3", 2, VK_RETURN, 1, {}},
        {"Delete on Fn+3", 2, VK_DELETE, 0, {DeleteQuestion}},
        {"keypad Del on Fn+3", 2, VK_DECIMAL, 0, {DeleteQuestion}},
        {"another key", 2, 'D', 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < FnList()->Items.Count(); ++i)
            FnList()->Items[i]->SetSelected(false);
        if (c.row >= 0)
            SelectRow(FnList(), c.row);
        Player().Messages.clear();
        // Cancel keeps the row of Fn+3 for the cases that follow. The cases that ask nothing leave
        // the answer unused, which does no harm since the next case wants the same one.
        Player().Answer({mrCancel});
        const int showings = Player().EditShowings;
        // SendMessage returns after the list view has handled the key, so the results can be read
        // at once without pumping messages.
        SendMessageA(list, WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(Player().EditShowings - showings, c.showings);
        EXPECT_EQ(Shown(), c.messages);
        Player().Messages.clear();
    }
    EXPECT_EQ(FnList()->Items.Count(), 4);
}

TEST_F(TableCommands, ADoubleClickOnARowEditsIt)
{
    // LVM_GETITEMRECT reads from the left field which rectangle is wanted and then overwrites it
    // with the result. The 1 passed in the call is the row, S2.
    RECT row{LVIR_BOUNDS, 0, 0, 0};
    SendMessageA(FnList()->Handle(), LVM_GETITEMRECT, 1, LPARAM(&row));
    const LPARAM point = MAKELPARAM(row.left + 120, (row.top + row.bottom) / 2);
    TListItem* edited = nullptr;
    Player().OnEditDialog([&edited](TEditHotkeyForm& d) {
        edited = d.ItemToEdit;
        d.CancelLabelClick(nullptr);
    });
    // The four messages are the sequence Windows makes for a double click. They are posted, not
    // sent, because a list view may wait inside its button-down handling for the button-up, which
    // then has to be in the queue already.
    PostMessageA(FnList()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageA(FnList()->Handle(), WM_LBUTTONUP, 0, point);
    PostMessageA(FnList()->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, point);
    PostMessageA(FnList()->Handle(), WM_LBUTTONUP, 0, point);
    ASSERT_TRUE(PumpUntil([this] { return Player().EditShowings == 1; }, 5000));
    EXPECT_EQ(edited, FnList()->Items[1]);
    EXPECT_EQ(EditHotkeyForm->EditMode, 3);
}

// ---------------------------------------------------------------- dropped files

// A drop block as the shell hands it over: the file names after the header,
// in UTF-16.
HGLOBAL DropOf(const std::vector<std::string>& paths)
{
    std::wstring names;
    for (const std::string& path : paths)
        names += WidePath(path) + L'\0';
    // Each name ends with its own zero, and one more zero ends the list. For the single path
    // "C:\a" that makes 4 + 1 + 1 = 6 characters, or 12 bytes.
    names += L'\0';
    const size_t size = names.size() * sizeof(wchar_t);
    // GHND gives a movable block filled with zeros, so the header fields not set below are zero.
    // The block is not freed here: it passes to the window with the WM_DROPFILES message.
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + size);
    auto* header = static_cast<DROPFILES*>(GlobalLock(block));
    // The offset of the names from the start of the block. They follow the header directly, and
    // fWide says that they are UTF-16.
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(), size);
    GlobalUnlock(block);
    return block;
}

TEST_F(TableCommands, EachDroppedFileOpensTheAddDialogInTurnWithItsPath)
{
    const std::vector<std::string> dropped = {"C:\\Apps\\one.exe", "C:\\Apps\\two.exe", "C:\\Apps\\three.exe"};
    std::vector<std::string> fields;
    // One step per file, since each step plays for one dialog. Each dialog is cancelled, so the
    // single free Fn slot, 99, stays free and all three files get their turn.
    for (size_t i = 0; i < dropped.size(); ++i) {
        Player().OnEditDialog([&fields](TEditHotkeyForm& d) {
            EXPECT_EQ(d.EditMode, 1);
            fields.push_back(d.ProgramPathEdit->Text());
            d.CancelLabelClick(nullptr);
        });
    }
    PostMessageA(Main()->Handle(), WM_DROPFILES, WPARAM(DropOf(dropped)), 0);
    ASSERT_TRUE(PumpUntil([this] { return Player().EditShowings == 3; }, 10000));
    // The condition never becomes true, so this pumps messages for the whole time.
    PumpUntil([] { return false; }, 200);  // the drop finishes after the last dialog
    EXPECT_EQ(fields, dropped);
    EXPECT_EQ(Dialog()->PresetPath, "");
}

// A file whose path the ANSI code page cannot write comes in by its short
// name; one without a short name is told and opens no dialog.
TEST_F(TableCommands, ADroppedFileOutsideTheAnsiCodePageComesInByItsShortNameOrIsTold)
{
    if (GetACP() == CP_UTF8)
        GTEST_SKIP() << "with UTF-8 as the ANSI code page every path is written as it is";
    const std::string folder = std::string("C:\\") + NonAnsiFolderName + "\\";
    // Gives a short name to chess.exe and none to go.exe, which makes go.exe the file that is
    // told. It has to stay in scope until the drop has been handled.
    const ShortPathNames shortNames({{folder + "chess.exe", "C:\\PROGRA~1\\chess.exe"}});
    std::vector<std::string> fields;
    for (int i = 0; i < 2; ++i) {
        Player().OnEditDialog([&fields](TEditHotkeyForm& d) {
            fields.push_back(d.ProgramPathEdit->Text());
            d.CancelLabelClick(nullptr);
        });
    }
    // The file that cannot be stored comes first, so the test also shows that the files after it
    // are still handled. Three files lead to two dialogs and one message.
    const std::vector<std::string> dropped = {folder + "go.exe", folder + "chess.exe", "C:\\Apps\\one.exe"};
    PostMessageA(Main()->Handle(), WM_DROPFILES, WPARAM(DropOf(dropped)), 0);
    ASSERT_TRUE(PumpUntil([this] { return Player().EditShowings == 2; }, 10000));
    PumpUntil([] { return false; }, 200);  // the drop finishes after the last dialog
    EXPECT_EQ(Shown(), std::vector<std::string>{UnstorablePathMessage});
    EXPECT_EQ(fields, (std::vector<std::string>{"C:\\PROGRA~1\\chess.exe", "C:\\Apps\\one.exe"}));
}

TEST_F(TableCommands, ADropRefusedForWantOfAnFnSlotKeepsItsPath)
{
    Start([](HotkeyTable& t) { FillFnSlots(t, {95, 96, 97, 98, 99}); });
    PostMessageA(Main()->Handle(), WM_DROPFILES, WPARAM(DropOf({"C:\\Apps\\kept.exe"})), 0);
    // Waits for the message and not for a dialog, as none is expected here.
    ASSERT_TRUE(PumpUntil([this] { return !Player().Messages.empty(); }, 5000));
    EXPECT_EQ(Shown(), std::vector<std::string>{"You've run out of all available Fn hotkey slot!"});
    EXPECT_EQ(Player().EditShowings, 0);
    EXPECT_EQ(Dialog()->PresetPath, "C:\\Apps\\kept.exe");
}

// Every change the user makes stops a repeat of the slot it touches at
// once, and is in the file before the next change: a crash loses nothing.
TEST_F(TableCommands, EachChangeStopsTheRepeatOfItsSlotAndIsWrittenAtOnce)
{
    // Each change touches slot 0, the one that repeats. The last one applies the dialog without
    // altering anything, and even that must stop the repeat.
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"its check box cleared", [this] { NormalList()->Items[0]->SetChecked(false); }},
        {"Disable all", [this] { Command(&THotkeyForm::DisableAllButtonClick); }},
        {"Delete", [this] {
             SelectRow(NormalList(), 0);
             Command(&THotkeyForm::DeleteHotkeyButtonClick);
         }},
        {"Delete all", [this] { Command(&THotkeyForm::DeleteAlIButtonClick); }},
        {"edited and applied", [this] {
             SelectRow(NormalList(), 0);
             Player().OnEditDialog([](TEditHotkeyForm& d) { d.SureLabelClick(nullptr); });
             Main()->EditHotkeyButtonClick(nullptr);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(CommandsTable);
        ShowNormalKind();
        const std::string file = harness_->Folder() + "Hotkey.tbl";
        const std::vector<uint8_t> loaded = ReadWholeFile(file);
        RunHotkeyAction(0, 0);  // Ctrl+A held: the window moves left
        // Makes sure that the repeat is running. Without it the checks after the change would pass
        // for a repeat that never began.
        ASSERT_EQ(RepeatSlot, &Slots[0]);
        c.change();
        EXPECT_EQ(RepeatSlot, nullptr);
        EXPECT_FALSE(Main()->WindowTimer->Enabled());
        const std::vector<uint8_t> written = ReadWholeFile(file);
        const std::vector<uint8_t> expected = EncodeHotkeyTable(*Table);
        ASSERT_EQ(written.size(), expected.size());
        // Past the first 16 bytes the file must match the encoded table in full. Of those 16, only
        // byte 0, the low byte of the count, is compared.
        EXPECT_TRUE(std::equal(written.begin() + 16, written.end(), expected.begin() + 16));
        EXPECT_EQ(written[0], expected[0]) << "the count of normal hotkeys";
        // Applying the dialog unaltered may write the same bytes again, so this case is left out.
        // The name is made a std::string to compare the text and not the pointers.
        if (std::string(c.name) != "edited and applied") {
            EXPECT_NE(written, loaded);
        }
    }
}

TEST_F(TableCommands, WithoutATableBlockEveryCommandAndCheckBoxDoesNothing)
{
    // Selected while the table is still there, so that Edit and Delete have a row to work on and
    // the missing table is what stops them.
    SelectRow(FnList(), 2);
    SetTableReferences(nullptr);  // as after a failed allocation
    Player().Messages.clear();
    // Called on the window directly, because Run dereferences Table after each command to check
    // its rules.
    for (auto command : {&THotkeyForm::AddHotkeyButtonClick, &THotkeyForm::DeleteHotkeyButtonClick,
                         &THotkeyForm::EditHotkeyButtonClick, &THotkeyForm::EnableAllButtonClick,
                         &THotkeyForm::DisableAllButtonClick, &THotkeyForm::DeleteAlIButtonClick})
        (Main()->*command)(nullptr);
    FnList()->Items[2]->SetChecked(false);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Player().EditShowings, 0);
    EXPECT_TRUE(Hooks().empty());
}

// ---------------------------------------------------------------- saving

// What the user learns of a table held open by another program: where it is, and why.
std::string UnreadableNotice(const std::string& folder)
{
    return folder + "Hotkey.tbl could not be read. " + SystemReasonText(ERROR_SHARING_VIOLATION) +
           " The program starts with no hotkeys and leaves the file as it is.";
}
const char* const RepairedNotice =
    "Hotkey.tbl was damaged and has been repaired. The original is kept as Hotkey.tbl.bak.";

// Tests of loading and saving, for which the file must be in place before the window is built. The
// empty SetUp keeps the base class from starting a window on its own table; each test calls
// StartOn when its folder is ready.
class TableSaving : public TableCommands {
protected:
    void SetUp() override {}

    // The main window built on a folder as it stands, its dialogs played
    // from the start (a notice comes at the first activation).
    void StartOn(const std::string& folder, bool tellFirstStart = false)
    {
        player_.reset();
        // The old window has to be gone before the new one is built. Assigning the result of
        // make_unique alone would construct the second harness while the first still lived.
        harness_.reset();
        harness_ = std::make_unique<MainFormHarness>(folder, tellFirstStart);
        // Created before the window is activated, so that it is there to take the notice that
        // comes with the first activation.
        player_ = std::make_unique<DialogPlayer>();
        harness_->ShowAndActivate();
        PumpUntil([] { return false; }, 100);
    }
    std::string TablePath() const { return harness_->Folder() + "Hotkey.tbl"; }
};

TEST_F(TableSaving, WhatTheLoadFoundIsToldOnceTheWindowIsUpAndAnUnreadFileIsLeftAlone)
{
    const auto clean = TableFileBytes(CommandsTable);
    auto damaged = clean;
    // The first 16 bytes are the header, so index 18 is the third byte of the first slot, its
    // action.
    damaged[16 + 2] = 77;  // an action code outside the table
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        bool holdOpen;
        // A function and not a plain list, because the notice for the unreadable file contains the
        // folder, which is made inside the loop.
        std::function<std::vector<std::string>(const std::string& folder)> told;
    } cases[] = {
        {"a sound file", clean, false, [](const std::string&) { return std::vector<std::string>{}; }},
        {"a damaged file", damaged, false,
         [](const std::string&) { return std::vector<std::string>{RepairedNotice}; }},
        {"a file held open by another program", clean, true,
         [](const std::string& folder) { return std::vector<std::string>{UnreadableNotice(folder)}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = MakeScratchFolder("saving");
        WriteWholeFile(folder + "Hotkey.tbl", c.file);
        // A share mode of 0 refuses any other opening of the file while this handle is open, so
        // the load fails with a sharing violation.
        HANDLE holder = c.holdOpen ? CreateFileA((folder + "Hotkey.tbl").c_str(), GENERIC_READ, 0, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                                   : INVALID_HANDLE_VALUE;
        StartOn(folder);
        // Released before the change and the end of the run. From here on a save could reach the
        // file, so finding it unchanged shows that the program itself held back.
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
        EXPECT_EQ(Shown(), c.told(folder));
        Main()->EnableAllButtonClick(nullptr);  // a change
        harness_->Finish();
        if (c.holdOpen) {
            EXPECT_EQ(ReadWholeFile(folder + "Hotkey.tbl"), c.file) << "byte for byte as it was";
        }
    }
}

// The first start in a folder (no table yet) says which key plays Fn and
// where the normal hotkeys are; the next start says nothing.
TEST_F(TableSaving, TheFirstStartTellsTheStandInKeyOnce)
{
    const struct {
        const char* fnKeySwitch;
        const char* begins;
    } cases[] = {
        {"", "The Applications key stands in for the notebook's Fn key: hold it and press 1 for Fn+1."},
        {"rctrl", "Right Ctrl stands in for the notebook's Fn key"},
        {"none", "No key stands in for the notebook's Fn key: choose one under \"Fn key\" in the tray menu."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fnKeySwitch);
        const std::string folder = MakeScratchFolder("first");
        player_.reset();
        // Done here and not left to StartOn: a harness ending there would reset the switch that
        // the next line sets.
        harness_.reset();  // its end resets the switches
        RunSwitches.FnKey = c.fnKeySwitch;
        StartOn(folder, true);
        ASSERT_EQ(Shown().size(), 1u);
        // rfind with position 0 tests whether the text begins with the given words.
        EXPECT_EQ(Shown()[0].rfind(c.begins, 0), 0u) << Shown()[0];
        EXPECT_NE(Shown()[0].find("Normal hotkeys (Ctrl, Alt, Shift + a key) can be shown from the tray menu."),
                  std::string::npos);
        harness_->Finish();
        // The same folder again. What the first run left there is what keeps the second one
        // silent.
        StartOn(folder, true);
        EXPECT_TRUE(Shown().empty()) << "told once";
        harness_->Finish();
    }
}

TEST_F(TableSaving, ACancelledSessionEndKeepsEveryHotkeyArmedAndTheEndOfTheRunStillSaves)
{
    const std::string folder = MakeScratchFolder("saving");
    WriteWholeFile(folder + "Hotkey.tbl", TableFileBytes(CommandsTable));
    StartOn(folder);
    Hooks().clear();
    // FALSE means that the session goes on after all, for instance because another program
    // refused. The hotkeys must stay armed, and the table must not count as saved, or the delete
    // below would be lost.
    SendMessageA(Main()->Handle(), WM_ENDSESSION, FALSE, 0);
    EXPECT_TRUE(Hooks().empty()) << "no hotkey is disarmed";
    EXPECT_FALSE(TableSaved);
    ShowNormalKind();
    SelectRow(NormalList(), 3);
    Main()->DeleteHotkeyButtonClick(nullptr);
    harness_->Finish();
    const auto written = ReadWholeFile(folder + "Hotkey.tbl");
    ASSERT_GE(written.size(), 4u);
    EXPECT_EQ(written[0], 3) << "the later delete is in the file";
    // The recorded calls were cleared after the start, and the delete concerned slot 3, so the
    // call for slot 0 can come only from the end of the run.
    EXPECT_EQ(std::count(Hooks().begin(), Hooks().end(), Hook{"UnregisterNormalHotkey", 0}), 1)
        << "the end of the run tells the key source once";
}

TEST_F(TableSaving, ASaveThatLosesChangesIsToldWithThePathAndAnUnchangedOneIsNot)
{
    const std::string folder = MakeScratchFolder("saving");
    const auto loaded = TableFileBytes(CommandsTable);
    WriteWholeFile(folder + "Hotkey.tbl", loaded);
    // A read-only file can be loaded but not written, so each save in this test fails while the
    // start works as usual.
    SetFileAttributesA((folder + "Hotkey.tbl").c_str(), FILE_ATTRIBUTE_READONLY);
    StartOn(folder);
    ShowNormalKind();
    // Three changes make three failed writes, and only the first is told. The last one leaves the
    // normal hotkeys disabled, so the table still differs from the file when the window closes.
    Main()->DisableAllButtonClick(nullptr);
    Main()->EnableAllButtonClick(nullptr);
    Main()->DisableAllButtonClick(nullptr);
    ASSERT_EQ(Shown().size(), 1u) << "a failed checkpoint is told once per run";
    const std::string told = Shown()[0];
    EXPECT_EQ(told.rfind("The hotkeys could not be saved to " + TablePath() + ".", 0), 0u) << told;
    // Longer than the fixed part with its trailing space, so something follows it. The reason
    // itself comes from the system and is not compared.
    EXPECT_GT(told.size(), ("The hotkeys could not be saved to " + TablePath() + ". ").size()) << "with a reason";
    harness_->Finish();
    EXPECT_EQ(Shown().size(), 2u) << "the close of the window tells it once more";
    EXPECT_EQ(ReadWholeFile(folder + "Hotkey.tbl"), loaded);

    Player().Messages.clear();
    StartOn(folder);  // nothing changed in this run: nothing to tell
    harness_->Finish();
    EXPECT_TRUE(Shown().empty());

    StartOn(folder);  // a session that ends must not wait for a warning
    ShowNormalKind();
    Player().Messages.clear();
    // Marks the failure as told already, so the change below stays silent. A message that still
    // appeared would come from the end of the session, which is what is tested here.
    CheckpointFailureTold = 1;
    Main()->DisableAllButtonClick(nullptr);
    SendMessageA(Main()->Handle(), WM_ENDSESSION, TRUE, 0);
    harness_->Finish();
    EXPECT_TRUE(Shown().empty());
    // Takes the read-only mark off again, since Windows refuses to delete or overwrite a file that
    // has it.
    SetFileAttributesA((folder + "Hotkey.tbl").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
