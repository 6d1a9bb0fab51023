// Apply in the edit dialog: the order of its checks and their messages, the
// slot and path record it takes, the put-back of a refused edit, the rows.
#include "MessageUnit/MessageUnit.h"
#include "platform/Exception.h"
#include "platform/TEdit.h"
#include "platform/TLabel.h"
#include "actions/HotkeyProbe.h"
#include "actions/KeySourceBlock.h"
#include "tests/EditHotkeyUnit/MainWindowFixture.h"

#include <atomic>
#include <thread>

namespace {

// The position in the action list, which for this action differs from the code ActRunProgram
// stored in the slot. KeysAndScanCodesMapThroughTheKeyboard checks the conversion both ways.
constexpr int RunProgramItem = 22;
// A virtual key that no keyboard key produces: it has no scan code.
constexpr TShortCut KeyWithoutScanCode = 0x07;

// Normal: Ctrl+A moves left by 5, Ctrl+B runs "C:\Old\old.exe", Ctrl+C
// maximizes, Alt+X minimizes (disabled). Fn: S1 maximizes, S2 runs "C:\Old\fn.exe".
void CommitTable(HotkeyTable& t)
{
    // The numbers after the slot index are modifier, scan code, action, parameter and enabled:
    // scan code 30 is the A key, 5 the step. For a run-program slot the parameter is the index of
    // its path record, so slot 1 uses record 0.
    PutSlot(t, 0, ModCtrl, 30, ActMoveLeft, 5, 1);
    PutSlot(t, 1, ModCtrl, 48, ActRunProgram, 0, 1);
    PutPath(t, 0, "C:\\Old\\old.exe");
    PutSlot(t, 2, ModCtrl, 46, ActMaximize, 0, 1);
    PutSlot(t, 3, ModAlt, 45, ActMinimize, 0, 0);
    // Counts the normal slots in use, the disabled Alt+X included; the Fn slots from 95 on are not
    // part of it.
    t.Header.NormalCount = 4;
    // Scan codes 2 and 3 are the digit keys 1 and 2, so Fn slot 95 holds "1" and slot 96 holds
    // "2".
    PutSlot(t, 95, FnModifier, 2, ActMaximize, 0, 1);
    PutSlot(t, 96, FnModifier, 3, ActRunProgram, 1, 1);
    PutPath(t, 1, "C:\\Old\\fn.exe");
}

// What the user puts into the dialog before Apply.
struct Entry {
    TShortCut Key;  // of the normal key control; Fn keys stay as proposed
    int ActionItem;
    std::string Field;
};

class EditDialogCommit : public MainWindowFixture {
protected:
    void SetUp() override
    {
        Start(CommitTable);
    }

    // Plays one showing: the entry, then the Apply click. A dialog that
    // stays open after Apply is looked at (kept_) and cancelled.
    void PlayApply(const Entry& entry)
    {
        // The entry is captured by value: the step runs only when the dialog is shown, after
        // PlayApply has returned.
        Player().OnEditDialog([this, entry](TEditHotkeyForm& d) {
            // The normal key control is visible only when a normal hotkey is added or edited; for
            // Fn the dialog's proposal is left as it is.
            if (d.NewHotKey->Visible)
                d.NewHotKey->SetHotKey(entry.Key);
            d.ActionComboBox->SetItemIndex(entry.ActionItem);
            d.ProgramPathEdit->SetUtf8Text(entry.Field);   // typed or pasted
            d.SureLabelClick(d.SureLabel);
            // Both conditions are needed: a dialog that is closing may already have its result
            // set.
            stayedOpen_ = d.Visible && d.ModalResult == mrNone;
            if (stayedOpen_) {
                // Read before the cancel below, while the dialog still shows what Apply left. For
                // Fn the key is recorded as 0, which matches the 0 that the Fn entries carry.
                kept_ = {d.NewHotKey->Visible ? d.NewHotKey->HotKey() : TShortCut(0), d.ActionComboBox->ItemIndex(),
                         d.ProgramPathEdit->Utf8Text()};
                d.CancelLabelClick(nullptr);
            }
        });
    }

    // A refusal of the input: warned, the dialog open with all that was typed.
    void ExpectKeptOpen(const Entry& entry) const
    {
        EXPECT_TRUE(stayedOpen_) << "the dialog closed and the input was lost";
        EXPECT_EQ(kept_.Key, entry.Key);
        EXPECT_EQ(kept_.ActionItem, entry.ActionItem);
        EXPECT_EQ(kept_.Field, entry.Field);
    }

    void AddNormal(const Entry& entry)
    {
        ShowNormalKind();
        Run(entry, [this] { Main()->AddHotkeyButtonClick(nullptr); });
    }
    void EditNormal(int row, const Entry& entry)
    {
        ShowNormalKind();
        SelectRow(NormalList(), row);
        Run(entry, [this] { Main()->EditHotkeyButtonClick(nullptr); });
    }
    void AddFn(const Entry& entry)
    {
        ShowFnKind();
        Run(entry, [this] { Main()->AddHotkeyButtonClick(nullptr); });
    }
    void EditFn(int row, const Entry& entry)
    {
        ShowFnKind();
        SelectRow(FnList(), row);
        Run(entry, [this] { Main()->EditHotkeyButtonClick(nullptr); });
    }

    // Plays one add or edit from a clean start, so a test can call it several times and look at
    // the results of the last one only. The step must be queued before the command, because the
    // command returns only after the dialog has closed. Afterwards the table rules are checked
    // whether the edit was taken or refused.
    void Run(const Entry& entry, const std::function<void()>& command)
    {
        stayedOpen_ = false;
        kept_ = {};
        Player().Messages.clear();
        // Drops the calls a test's own preparation made, such as the unregistering caused by a
        // delete, so the expected hook lists hold only what this command did.
        Hooks().clear();
        PlayApply(entry);
        command();
        EXPECT_FALSE(Dialog()->Visible);
        EXPECT_TRUE(ObeysTableRules(*Table));
        ExpectFreeSlotsZero();
    }

    // After every commit a free slot is all zeros.
    static void ExpectFreeSlotsZero()
    {
        for (int i = 0; i < SlotCount; ++i) {
            // A modifier of 0 is what marks a slot as free; the other bytes must then be zero too,
            // or remains of an old hotkey would be left in the table.
            if (Slots[i].Modifier == 0) {
                EXPECT_TRUE(SlotIsZero(i)) << "free slot " << i;
            }
        }
    }

    std::vector<std::string> Shown() const { return Player().MessageTexts(); }

    bool stayedOpen_ = false;
    Entry kept_{};
};

TEST_F(EditDialogCommit, AStepOutsideOneToFiftyIsRefusedAndTheEditedHotkeyStays)
{
    // Out of range or no number at all: one text says what a step may be.
    const char* const range = "The step must be a number from 1 to 50.";
    const char* const notNumber = range;
    const struct {
        const char* field;
        const char* message;
    } refused[] = {{"51", range}, {"0", range}, {"-5", range}, {"ten", notNumber}, {"", notNumber}, {" 7", notNumber}};
    const SlotValues before = ValuesOf(0);
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string("step '") + c.field + "'");
        // The keys and the action are valid and the keys are the hotkey's own, so the step is the
        // only thing Apply can object to.
        const Entry entry{scCtrl | 'A', ActMoveLeft, c.field};
        EditNormal(0, entry);
        EXPECT_EQ(Shown(), std::vector<std::string>{c.message});
        ExpectKeptOpen(entry);
        EXPECT_EQ(ValuesOf(0), before);
        EXPECT_EQ(Header->NormalCount, 4u);
        // No hook call at all shows that the old hotkey was not even unregistered for a while: the
        // check comes before anything is taken down.
        EXPECT_TRUE(Hooks().empty());
    }
    // The upper limit itself is accepted: 50 is stored as the slot's parameter, where 51 was
    // refused above.
    EditNormal(0, {scCtrl | 'A', ActShrinkDown, "50"});
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(ValuesOf(0), (SlotValues{ModCtrl, 30, ActShrinkDown, 50, 1}));
    EXPECT_EQ(NormalList()->Items[0]->SubItems[1], "50");
}

TEST_F(EditDialogCommit, ChecksComeInTheirOrderEachWithItsMessage)
{
    const std::vector<uint8_t> before = TableBytes();
    const struct {
        const char* name;
        bool normal;
        Entry entry;
        const char* message;
    } cases[] = {
        {"normal: step before modifier", true, {'Q', ActMoveUp, "51"},
         "The step must be a number from 1 to 50."},
        {"normal: no modifier", true, {'Q', ActMaximize, ""}, "No Hotkey has been assigned!!"},
        {"normal: modifier before scan code", true, {KeyWithoutScanCode, ActMaximize, ""},
         "No Hotkey has been assigned!!"},
        {"normal: no scan code", true, {scCtrl | KeyWithoutScanCode, ActMaximize, ""},
         "No hotkey has been assigned."},
        {"normal: scan code before path", true, {scCtrl | KeyWithoutScanCode, RunProgramItem, std::string(129, 'p')},
         "No hotkey has been assigned."},
        {"normal: identical keys", true, {scCtrl | 'C', ActMinimize, ""}, "Identical hotkey setting found!!"},
        {"normal: program path too long", true, {scCtrl | 'Q', RunProgramItem, "C:\\" + std::string(126, 'p')},
         "The text is too long: at most 128 characters can be kept."},
        {"normal: address too long", true, {scCtrl | 'Q', ActRunBrowser, "http://" + std::string(122, 'u')},
         "The text is too long: at most 128 characters can be kept."},
        {"Fn: step", false, {0, ActExtendLeft, "-5"}, "The step must be a number from 1 to 50."},
        {"Fn: program path too long", false, {0, RunProgramItem, std::string(129, 'p')},
         "The text is too long: at most 128 characters can be kept."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.normal)
            AddNormal(c.entry);
        else
            AddFn(c.entry);
        EXPECT_EQ(Shown(), std::vector<std::string>{c.message});
        ExpectKeptOpen(c.entry);
        // An ASSERT and not an EXPECT, since the next lines index the first message.
        ASSERT_EQ(Player().Messages.size(), 1u);
        EXPECT_EQ(Player().Messages[0].Title, "Warning");
        EXPECT_EQ(Player().Messages[0].ShowCancel, 0);
        // Compares the whole table byte for byte, so a slot or path record taken early and not
        // given back would show up as well as a changed hotkey.
        EXPECT_EQ(TableBytes(), before);
        EXPECT_TRUE(Hooks().empty());
    }
    // After all ten refusals the lists still have the rows of CommitTable, so no refused add left
    // a row behind.
    EXPECT_EQ(NormalList()->Items.Count(), 4);
    EXPECT_EQ(FnList()->Items.Count(), 2);
}

TEST_F(EditDialogCommit, AnFnKeyWithoutScanCodeIsCheckedFirst)
{
    const std::vector<uint8_t> before = TableBytes();
    bool stayedOpen = false;
    // Written out instead of using AddFn, because an Entry cannot set the Fn key control. The step
    // 99 is wrong too, so the message proves that the Fn key is checked before the step.
    Player().OnEditDialog([&stayedOpen](TEditHotkeyForm& d) {
        d.NewFnHotKey->SetHotKey(KeyWithoutScanCode);
        d.ActionComboBox->SetItemIndex(ActMoveLeft);
        d.ProgramPathEdit->SetText("99");
        d.SureLabelClick(d.SureLabel);
        stayedOpen = d.Visible;
        d.CancelLabelClick(nullptr);
    });
    Main()->AddHotkeyButtonClick(nullptr);
    EXPECT_EQ(Shown(), std::vector<std::string>{"No hotkey has been assigned."});
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(TableBytes(), before);
}

TEST_F(EditDialogCommit, EachModifierCombinationIsStoredAsItsOwnCode)
{
    const struct {
        TShortCut modifiers;
        int code;
        const char* caption;
    } cases[] = {
        {scCtrl | scAlt | scShift, ModCtrlAltShift, "Ctrl+Alt+Shift+Q"}, {scCtrl | scAlt, ModCtrlAlt, "Ctrl+Alt+Q"},
        {scAlt | scShift, ModAltShift, "Alt+Shift+Q"},   {scCtrl | scShift, ModCtrlShift, "Ctrl+Shift+Q"},
        {scCtrl, ModCtrl, "Ctrl+Q"},  {scAlt, ModAlt, "Alt+Q"},  {scShift, ModShift, "Shift+Q"},
    };
    // CommitTable fills slots 0 to 3, so the first add lands in slot 4 and each further one in the
    // next.
    int slot = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        // The cast is needed because the | of two short values yields an int, which would be
        // narrowed inside the braces.
        AddNormal({TShortCut(c.modifiers | 'Q'), ActMaximize, ""});
        EXPECT_TRUE(Shown().empty());
        // Scan code 16 is the Q key. Only the modifier code differs from case to case, so no two
        // of these hotkeys are identical.
        EXPECT_EQ(ValuesOf(slot), (SlotValues{c.code, 16, ActMaximize, 0, 1}));
        TListItem* row = NormalList()->Items[NormalList()->Items.Count() - 1];
        EXPECT_EQ(row->Caption(), c.caption);
        // A row's Data is its slot index plus one: slot 4 gives 5.
        EXPECT_EQ(row->Data, slot + 1);
        ++slot;
    }
}

TEST_F(EditDialogCommit, ParametersAndPathRecordsFollowTheAction)
{
    // Records 0 and 1 belong to CommitTable, so the first new one is 2. The browser without an
    // address takes none, the one with an address gets 3 and the long path 4. A null text means
    // that there is nothing special to compare.
    const struct {
        const char* name;
        Entry entry;
        int parameter;
        const char* text;
    } cases[] = {
        {"minimize ignores the field", {scCtrl | 'M', ActMinimize, "ten"}, 0, nullptr},
        {"run program with an empty field takes a record", {scCtrl | 'N', RunProgramItem, ""}, 2, ""},
        {"browser without address takes none", {scCtrl | 'O', ActRunBrowser, ""}, NoPathRecord, nullptr},
        {"browser with an address", {scCtrl | 'P', ActRunBrowser, "http://example.invalid/"}, 3,
         "http://example.invalid/"},
        {"a path of 128 characters is kept", {scCtrl | 'R', RunProgramItem, std::string(128, 'k')}, 4, nullptr},
    };
    int slot = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AddNormal(c.entry);
        EXPECT_TRUE(Shown().empty());
        EXPECT_EQ(Slots[slot].Parameter, c.parameter);
        // A parameter of 0 can be a plain value or the first record, as with minimize here, so the
        // action has to be asked before the parameter is used as a record index.
        if (c.parameter >= 0 && UsesPathRecord(Slots[slot])) {
            EXPECT_EQ(Paths[c.parameter].InUse, 1u);
            // Without a text of its own the case is compared with what was typed: the path of 128
            // characters must come back uncut.
            EXPECT_EQ(PathTextOf(c.parameter), c.text ? c.text : c.entry.Field);
        }
        ++slot;
    }
    // Four hotkeys from CommitTable and five added make nine. Record 5 staying free shows that no
    // case took a record too many.
    EXPECT_EQ(Header->NormalCount, 9u);
    EXPECT_EQ(Paths[5].InUse, 0u);
}

// A typed or pasted text the code page cannot hold, or a path too long for
// the table, goes in by the file's short name as Browse does; without one
// the user is told and the dialog keeps what was typed. Never question marks.
TEST_F(EditDialogCommit, ATypedPathFollowsTheBrowseRule)
{
    // Under a UTF-8 code page the Cyrillic paths could be stored directly, so the cases that
    // expect a short name or a refusal would not apply.
    if (GetACP() == CP_UTF8)
        GTEST_SKIP() << "with UTF-8 as the ANSI code page every path is written as it is";
    const std::string folder = std::string("C:\\") + NonAnsiFolderName + "\\";
    const std::string deep = "C:\\" + std::string(140, 'd') + "\\x.exe";
    // Pairs of long path and short name. go.exe in the same folder is not listed, so the third
    // case finds no short name. The deep path has 3 + 140 + 6 = 149 characters, over the limit of
    // 128 although all its letters fit the code page.
    const ShortPathNames shortNames({{folder + "chess.exe", "C:\\PROGRA~1\\chess.exe"},
                                     {deep, "C:\\DDDDDD~1\\x.exe"}});
    const struct {
        const char* name;
        Entry entry;
        const char* stored;    // nullptr: refused with the message
        const char* message;
    } cases[] = {
        {"a Cyrillic path with a short name", {scCtrl | 'P', RunProgramItem, folder + "chess.exe"},
         "C:\\PROGRA~1\\chess.exe", nullptr},
        {"a path over 128 characters with a short name", {scCtrl | 'Q', RunProgramItem, deep}, "C:\\DDDDDD~1\\x.exe",
         nullptr},
        {"a Cyrillic path without one", {scCtrl | 'R', RunProgramItem, folder + "go.exe"}, nullptr,
         UnstorablePathMessage},
        {"a Cyrillic address", {scCtrl | 'S', ActRunBrowser, "http://\xd0\x96.invalid/"}, nullptr,
         "This address has letters outside the Windows code page, so it cannot be kept. Write them "
         "percent-encoded (as %D0%96 for a Cyrillic letter)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> before = TableBytes();
        // The count is the index of the next free slot only because the used slots have no gaps
        // here. A refused case leaves the count alone, so the next case still looks at the right
        // slot.
        const int slot = int(Header->NormalCount);
        AddNormal(c.entry);
        if (c.stored) {
            EXPECT_TRUE(Shown().empty());
            // Checked before the parameter serves as a record index in the next line.
            ASSERT_TRUE(UsesPathRecord(Slots[slot]));
            EXPECT_EQ(PathTextOf(Slots[slot].Parameter), c.stored);
        } else {
            EXPECT_EQ(Shown(), std::vector<std::string>{c.message});
            ExpectKeptOpen(c.entry);
            EXPECT_EQ(TableBytes(), before);
        }
    }
}

TEST_F(EditDialogCommit, AddTakesTheLowestFreeSlotAndAppendsACheckedRow)
{
    ShowNormalKind();
    // Read before the delete, which zeroes the slot and with it the record index.
    const int freedRecord = Slots[1].Parameter;
    SelectRow(NormalList(), 1);  // Ctrl+B, slot 1: deleting it leaves a gap
    Main()->DeleteHotkeyButtonClick(nullptr);
    ASSERT_TRUE(SlotIsZero(1));
    AddNormal({scCtrl | 'Q', RunProgramItem, "C:\\New\\new.exe"});
    // The add fills the gap at slot 1 instead of taking slot 4, and reuses the path record that
    // the delete gave back.
    EXPECT_EQ(ValuesOf(1), (SlotValues{ModCtrl, 16, ActRunProgram, freedRecord, 1}));
    EXPECT_EQ(PathTextOf(freedRecord), "C:\\New\\new.exe");
    EXPECT_EQ(Header->NormalCount, 4u);
    // The new row stands last although its slot comes second: rows keep the order of adding, and
    // the link to the slot is Data, here 2 for slot 1.
    EXPECT_EQ(Captions(NormalList()), (std::vector<std::string>{"Ctrl+A", "Ctrl+C", "Alt+X", "Ctrl+Q"}));
    TListItem* row = NormalList()->Items[3];
    EXPECT_EQ(row->SubItems[0], "Run Program");
    EXPECT_EQ(row->SubItems[1], "C:\\New\\new.exe");
    EXPECT_EQ(row->Data, 2);
    EXPECT_TRUE(row->Checked());
    EXPECT_EQ(Hooks(), (std::vector<Hook>{{"RegisterNormalHotkey", 1}}));
    EXPECT_EQ(IsEditing, 0);
}

TEST_F(EditDialogCommit, AnUnchangedEditIsNoDuplicateAndMayMoveDownInItsOwnRow)
{
    ShowNormalKind();
    SelectRow(NormalList(), 0);  // Ctrl+A, slot 0
    Main()->DeleteHotkeyButtonClick(nullptr);
    // With the Ctrl+A row gone, Alt+X has moved up to row 2 while still living in slot 3. The
    // pointer is kept to see whether the same row survives the edit.
    TListItem* altX = NormalList()->Items[2];
    EditNormal(2, {scAlt | 'X', ActMinimize, "0"});
    EXPECT_TRUE(Shown().empty());
    // The keys are unchanged and raise no duplicate warning, as the edited hotkey is not compared
    // with itself. It moves from slot 3 to the lowest free slot, 0, and is now enabled although it
    // was disabled before: an accepted edit turns the hotkey on.
    EXPECT_EQ(ValuesOf(0), (SlotValues{ModAlt, 45, ActMinimize, 0, 1}));
    EXPECT_TRUE(SlotIsZero(3));
    EXPECT_EQ(Header->NormalCount, 3u);
    // The same item object, so the row was refilled in place and neither removed nor appended
    // anew.
    EXPECT_EQ(NormalList()->Items[2], altX);
    EXPECT_EQ(altX->Caption(), "Alt+X");
    EXPECT_EQ(altX->Data, 1);
    EXPECT_EQ(NormalList()->Items.Count(), 3);
    // The old slot is released before the new one is registered, even though the hotkey was
    // disabled.
    EXPECT_EQ(Hooks(), (std::vector<Hook>{{"UnregisterNormalHotkey", 3}, {"RegisterNormalHotkey", 0}}));
}

TEST_F(EditDialogCommit, AnEditToAnotherHotkeysKeysLeavesTheEditedOneUntouched)
{
    const SlotValues before = ValuesOf(1);
    const int record = Slots[1].Parameter;
    const Entry entry{scCtrl | 'C', RunProgramItem, "C:\\New\\other.exe"};
    EditNormal(1, entry);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Identical hotkey setting found!!"});
    ExpectKeptOpen(entry);
    // Slot, path text and record must all be untouched: the duplicate is found before the edit
    // writes the new path into the record.
    EXPECT_EQ(ValuesOf(1), before);
    EXPECT_EQ(PathTextOf(record), "C:\\Old\\old.exe");
    EXPECT_EQ(Paths[record].InUse, 1u);
    EXPECT_EQ(Header->NormalCount, 4u);
    TListItem* row = NormalList()->Items[1];
    EXPECT_EQ(row->Caption(), "Ctrl+B");
    EXPECT_EQ(row->SubItems[1], "C:\\Old\\old.exe");
    EXPECT_EQ(row->Data, 2);
    EXPECT_EQ(NormalList()->Items.Count(), 4);
    EXPECT_TRUE(Hooks().empty());

    // A disabled hotkey stays disabled, unarmed and unchecked.
    const SlotValues disabled = ValuesOf(3);
    // Alt+X in slot 3 is disabled. Were it taken down and put back, the put-back could turn it on,
    // so the enabled flag is compared along with the rest.
    EditNormal(3, {scCtrl | 'C', ActMinimize, "0"});
    EXPECT_EQ(Shown(), std::vector<std::string>{"Identical hotkey setting found!!"});
    EXPECT_EQ(ValuesOf(3), disabled);
    EXPECT_FALSE(NormalList()->Items[3]->Checked());
    EXPECT_TRUE(Hooks().empty());
}

TEST_F(EditDialogCommit, AnEditThatMovesACheckedHotkeyLeavesItsOldSlotFreeAndUnarmed)
{
    ShowNormalKind();
    SelectRow(NormalList(), 0);  // Ctrl+A, slot 0: the edit below moves down into it
    Main()->DeleteHotkeyButtonClick(nullptr);
    TListItem* row = NormalList()->Items[1];  // Ctrl+C, slot 2
    ASSERT_TRUE(row->Checked());
    // A new key: the row's caption changes, and the list reports it.
    EditNormal(1, {scCtrl | 'D', ActMaximize, ""});
    EXPECT_TRUE(Shown().empty());
    // Scan code 32 is the D key. The hotkey went from slot 2 to slot 0, the lowest free one after
    // the delete.
    EXPECT_EQ(ValuesOf(0), (SlotValues{ModCtrl, 32, ActMaximize, 0, 1}));
    EXPECT_TRUE(SlotIsZero(2));
    EXPECT_EQ(row->Caption(), "Ctrl+D");
    EXPECT_EQ(row->Data, 1);
    EXPECT_TRUE(row->Checked());
    // Exactly these two calls: what the list reports while its row is refilled must not arm the
    // old slot 2 again or register slot 0 a second time.
    EXPECT_EQ(Hooks(), (std::vector<Hook>{{"UnregisterNormalHotkey", 2}, {"RegisterNormalHotkey", 0}}));
}

// Typed on the real key control: Shift alone is a modifier of its own.
TEST_F(EditDialogCommit, AShiftHotkeyTypedIntoTheKeyControlIsStored)
{
    ShowNormalKind();
    TShortCut typed = 0;
    Player().OnEditDialog([&typed](TEditHotkeyForm& d) {
        // SendInput delivers to whatever has the keyboard focus, so the dialog must be in front
        // and the key control focused before a key is sent.
        SetForegroundWindow(d.Handle());
        d.NewHotKey->SetFocus();
        PumpUntil([&d] { return GetFocus() == d.NewHotKey->Handle(); }, 2000);
        INPUT keys[4] = {};
        // Shift down, Q down, Q up, Shift up. Releasing both keys matters, since the input is
        // system-wide and a Shift left down would reach later tests.
        const WORD sequence[4][2] = {{VK_SHIFT, 0}, {'Q', 0}, {'Q', KEYEVENTF_KEYUP}, {VK_SHIFT, KEYEVENTF_KEYUP}};
        for (int i = 0; i < 4; ++i) {
            keys[i].type = INPUT_KEYBOARD;
            keys[i].ki.wVk = sequence[i][0];
            keys[i].ki.wScan = WORD(MapVirtualKeyA(sequence[i][0], MAPVK_VK_TO_VSC));
            keys[i].ki.dwFlags = sequence[i][1];
        }
        SendInput(4, keys, sizeof(INPUT));
        // GetAsyncKeyState is negative while a key is down. Waiting for Shift to be up as well as
        // for the Q makes sure that the whole sequence was handled before the control is read.
        PumpUntil([&d] { return GetAsyncKeyState(VK_SHIFT) >= 0 && (d.NewHotKey->HotKey() & 0xFF) == 'Q'; }, 5000);
        typed = d.NewHotKey->HotKey();
        d.ActionComboBox->SetItemIndex(ActMaximize);
        d.SureLabelClick(d.SureLabel);
        // If Apply refused the input, the dialog would stay in its modal loop, so it is cancelled
        // and the checks after the click report the failure.
        if (d.Visible)
            d.CancelLabelClick(nullptr);
    });
    Main()->AddHotkeyButtonClick(nullptr);
    EXPECT_EQ(typed, scShift | 'Q');
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(ValuesOf(4), (SlotValues{ModShift, 16, ActMaximize, 0, 1}));
    EXPECT_EQ(NormalList()->Items[4]->Caption(), "Shift+Q");
}

TEST_F(EditDialogCommit, ANormalAndAnFnHotkeyOnTheSameKeyAreNoDuplicates)
{
    // Both hotkeys have scan code 2, Ctrl+1 in slot 4 and the Fn "1" in slot 95, so a comparison
    // by scan code alone would refuse this add.
    AddNormal({scCtrl | '1', ActMaximize, ""});  // the Fn "1" has the same scan code
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(ValuesOf(4), (SlotValues{ModCtrl, 2, ActMaximize, 0, 1}));
}

TEST_F(EditDialogCommit, AnFnAddTakesTheProposedDigitAndItsRowReadsFnAndTheKey)
{
    AddFn({0, RunProgramItem, "C:\\Games\\chess.exe"});
    EXPECT_TRUE(Shown().empty());
    const int record = Slots[97].Parameter;
    // Slot 97 is the first free Fn slot and gets the third digit: scan code 4 is the 3 key.
    EXPECT_EQ(ValuesOf(97), (SlotValues{FnModifier, 4, ActRunProgram, record, 1}));
    EXPECT_EQ(PathTextOf(record), "C:\\Games\\chess.exe");
    // A newly added row is captioned from its key, while the rows loaded at the start read S1 and
    // S2.
    EXPECT_EQ(Captions(FnList()), (std::vector<std::string>{"S1", "S2", "Fn+3"}));
    EXPECT_EQ(FnList()->Items[2]->Data, 98);
    EXPECT_TRUE(FnList()->Items[2]->Checked());
    EXPECT_EQ(Header->NormalCount, 4u);
    EXPECT_EQ(Hooks(), (std::vector<Hook>{{"RegisterFnHotkey", 97}}));

    // Editing "S2" refills its row, which stays "S2".
    EditFn(1, {0, ActMoveRight, "12"});
    EXPECT_EQ(Captions(FnList()), (std::vector<std::string>{"S1", "S2", "Fn+3"}));
    EXPECT_EQ(FnList()->Items[1]->SubItems[0], "Move Window To Right");
    EXPECT_EQ(FnList()->Items[1]->SubItems[1], "12");
    EXPECT_EQ(ValuesOf(96), (SlotValues{FnModifier, 3, ActMoveRight, 12, 1}));
    // The two calls count differently: unregistering takes the place among the Fn slots, 96 - 95 =
    // 1, registering takes the index in the whole table, 96.
    EXPECT_EQ(Hooks(), (std::vector<Hook>{{"UnregisterFnHotkey", 1}, {"RegisterFnHotkey", 96}}));
}

TEST_F(EditDialogCommit, AnFnKeyTheKeySourceRefusesIsNotStoredAndAnEditIsPutBack)
{
    int refusals = 0;
    // Refuses as many registrations as the counter says and accepts the rest. The counter goes on
    // falling below zero, so each part of the test sets it again.
    RegisterFnHotkeyRefusal.Replace([&refusals](const HotkeySlot&, int) { return refusals-- > 0; });

    refusals = 1;
    AddFn({0, ActMaximize, ""});
    EXPECT_EQ(Shown(), std::vector<std::string>{"Predefined hotkey cannot be replaced!!"});
    // Registering is what reveals the refusal, so the new slot has to be emptied again and no row
    // may appear.
    EXPECT_TRUE(SlotIsZero(97));
    EXPECT_EQ(FnList()->Items.Count(), 2);

    const SlotValues before = ValuesOf(96);
    const int record = Slots[96].Parameter;
    refusals = 1;  // the new setting only; the put-back is accepted
    EditFn(1, {0, RunProgramItem, "C:\\New\\fn.exe"});
    EXPECT_EQ(Shown(), std::vector<std::string>{"Predefined hotkey cannot be replaced!!"});
    EXPECT_EQ(ValuesOf(96), before);
    // The edited hotkey's path must survive too, although the refused setting carried a path of
    // its own.
    EXPECT_EQ(PathTextOf(record), "C:\\Old\\fn.exe");
    EXPECT_EQ(FnList()->Items[1]->Caption(), "S2");
    EXPECT_EQ(FnList()->Items[1]->SubItems[1], "C:\\Old\\fn.exe");
    // The old hotkey is released, the new one tried and refused, then the old one registered
    // again; both registrations name slot 96, as the edit stays in its slot.
    EXPECT_EQ(Hooks(), (std::vector<Hook>{{"UnregisterFnHotkey", 1}, {"RegisterFnHotkey", 96}, {"RegisterFnHotkey", 96}}));

    // A disabled hotkey comes back disabled: unchecked and not armed.
    FnList()->Items[1]->SetChecked(false);
    ASSERT_EQ(Slots[96].Enabled, 0u);
    refusals = 1;
    EditFn(1, {0, ActMinimize, ""});
    EXPECT_EQ(Shown(), std::vector<std::string>{"Predefined hotkey cannot be replaced!!"});
    // The slot as it was before the first edit, except that Enabled is 0 since the box was
    // unchecked above.
    EXPECT_EQ(ValuesOf(96), (SlotValues{before.Modifier, before.ScanCode, before.Action, before.Parameter, 0}));
    EXPECT_FALSE(FnList()->Items[1]->Checked());
    EXPECT_EQ(Hooks(), (std::vector<Hook>{{"UnregisterFnHotkey", 1}, {"RegisterFnHotkey", 96}}))
        << "the refused key is tried, the put-back is not armed";
}

TEST_F(EditDialogCommit, AProposedDigitThatAnotherFnSlotHoldsIsIdentical)
{
    // Slot 95 holds the digit "2", so the free slot 96 proposes a key in use.
    Start([](HotkeyTable& t) { PutSlot(t, 95, FnModifier, 3, ActMaximize, 0, 1); });
    AddFn({0, ActMinimize, ""});
    EXPECT_EQ(Shown(), std::vector<std::string>{"Identical hotkey setting found!!"});
    ExpectKeptOpen({0, ActMinimize, ""});
    EXPECT_TRUE(SlotIsZero(96));
}

TEST_F(EditDialogCommit, WithAllHundredRecordsInUseAnEditChangesNothingAndSaysNothing)
{
    // Gives each slot a run-program hotkey with the path record of its own index, so neither a
    // slot nor a record is free.
    Start([](HotkeyTable& t) {
        for (int i = 0; i < SlotCount; ++i) {
            PutDistinctKey(t, i, ActRunProgram, i);
            PutPath(t, i, ("C:\\p" + std::to_string(i) + ".exe").c_str());
        }
        t.Header.NormalCount = NormalSlotCount;
    });
    const std::vector<uint8_t> before = TableBytes();
    // Keys, program and slot would all be acceptable; only a record is lacking, as the one the
    // edited hotkey holds does not count as free. Both kinds of hotkey must end without a message,
    // a hook call or a changed byte.
    EditNormal(0, {scCtrl | VK_ESCAPE, RunProgramItem, "C:\\other.exe"});
    EditFn(0, {0, RunProgramItem, "C:\\other.exe"});
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(Hooks().empty());
    EXPECT_EQ(TableBytes(), before);
}

// A step that is no number, clicked for real: the warning goes through the
// message dialog, and the dialog stays open with what was typed.
TEST_F(EditDialogCommit, AStepThatIsNoNumberIsWarnedAndTheDialogKeepsTheText)
{
    const std::vector<uint8_t> before = TableBytes();
    ShowNormalKind();
    SelectRow(NormalList(), 0);
    bool openAfterWarning = false;
    std::string field;
    Player().OnEditDialog([&](TEditHotkeyForm& d) {
        d.ProgramPathEdit->SetText("ten");
        // A point inside the Apply label, in the form's client coordinates, because the mouse
        // messages go to the form's window and not to the label.
        const LPARAM apply = MAKELPARAM(d.SureLabel->Left + 30, d.SureLabel->Top + 8);
        PostMessageA(d.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, apply);
        PostMessageA(d.Handle(), WM_LBUTTONUP, 0, apply);
        // Both conditions are needed: before the warning appears the message form is hidden too,
        // and only a recorded message shows that it has come and gone.
        PumpUntil([this] { return !Player().Messages.empty() && !MessageForm->Visible; }, 5000);
        openAfterWarning = IsWindowVisible(d.Handle()) && d.ModalResult == mrNone;
        field = d.ProgramPathEdit->Text();
        d.CancelLabelClick(nullptr);
    });
    Main()->EditHotkeyButtonClick(nullptr);
    EXPECT_EQ(Shown(), std::vector<std::string>{"The step must be a number from 1 to 50."});
    EXPECT_TRUE(openAfterWarning);
    EXPECT_EQ(field, "ten");
    // #32770 is the window class of the system's own dialogs, so a standard message box with this
    // title would be found here.
    EXPECT_EQ(FindWindowA("#32770", "Hotkey"), nullptr) << "no system error box";
    EXPECT_EQ(TableBytes(), before);
}

// ---------------------------------------------------------------- key conversions

TEST(KeyConversion, ModifierCodesAndTheKeyControlsFlagsMapBothWays)
{
    const struct {
        unsigned code;
        TShortCut flags;
    } cases[] = {{ModCtrl, scCtrl},
                 {ModAlt, scAlt},
                 {ModShift, scShift},
                 {ModCtrlAlt, scCtrl | scAlt},
                 {ModAltShift, scAlt | scShift},
                 {ModCtrlShift, scCtrl | scShift},
                 {ModCtrlAltShift, scCtrl | scAlt | scShift}};
    for (const auto& c : cases) {
        EXPECT_EQ(ShortCutModifiersOfCode(c.code), c.flags) << c.code;
        EXPECT_EQ(ModifierCodeOfShortCut(TShortCut(c.flags | 'Z')), c.code) << c.code;
    }
    // A key without any modifier gives 0, the value that marks a free slot, so such a key could
    // not be stored as a hotkey.
    EXPECT_EQ(ModifierCodeOfShortCut('Z'), 0);
    EXPECT_EQ(ShortCutModifiersOfCode(3), scNone);  // no combination has code 3
}

TEST(KeyConversion, KeysAndScanCodesMapThroughTheKeyboard)
{
    const struct {
        TShortCut key;
        uint8_t scanCode;
    } cases[] = {{'A', 30}, {'3', 4}, {VK_F1, 59}, {VK_OEM_7, 40}, {KeyWithoutScanCode, 0}};
    for (const auto& c : cases) {
        // Ctrl is added to show that modifier flags do not disturb the lookup of the key.
        EXPECT_EQ(ScanCodeOfShortCut(TShortCut(scCtrl | c.key)), c.scanCode) << c.key;
        // The way back is tried only where there is a scan code: 0 stands for no key and has no
        // virtual key to return to.
        if (c.scanCode != 0) {
            EXPECT_EQ(VirtualKeyOfScanCode(c.scanCode), c.key) << c.key;
        }
    }
    // Run Program has a list position that differs from its code, so it is converted in both
    // directions; Run Browser has the same number for both.
    EXPECT_EQ(ActionItemOfCode(ActRunProgram), 22);
    EXPECT_EQ(ActionCodeOfItem(22), ActRunProgram);
    EXPECT_EQ(ActionCodeOfItem(ActRunBrowser), ActRunBrowser);
}

}  // namespace

namespace {

// Another program's hotkey: told, and taken on (the user chose it). A key
// Windows keeps for itself: refused, the input kept. The probe answers as
// RegisterHotKey would for the one combination another program holds.
TEST_F(EditDialogCommit, AKeyAnotherProgramHoldsIsWarnedAndAKeyOfWindowsIsRefused)
{
    // Claims Ctrl+Alt+R only, so the Ctrl+Alt+T added next shows that a free key with the same
    // modifiers raises no warning.
    HotkeyRegisteredElsewhere.Replace(
        [](UINT modifiers, UINT virtualKey) { return modifiers == (MOD_CONTROL | MOD_ALT) && virtualKey == 'R'; });
    AddNormal({scCtrl | scAlt | 'R', ActMaximize, ""});
    EXPECT_EQ(Shown(), std::vector<std::string>{"Ctrl+Alt+R is already a hotkey of another program. Hotkey will "
                                                "take it from that program while this hotkey is on."});
    EXPECT_EQ(Captions(NormalList()).back(), "Ctrl+Alt+R");
    // The warning does not stop the add: scan code 19 is the R key, and the hotkey is stored
    // enabled in slot 4.
    EXPECT_EQ(ValuesOf(4), (SlotValues{ModCtrlAlt, 19, ActMaximize, 0, 1}));

    AddNormal({scCtrl | scAlt | 'T', ActMaximize, ""});
    EXPECT_TRUE(Shown().empty()) << "a free key is not warned";

    // Taken only now, since the two adds before have changed the table; the refused key is
    // compared with the state just before it.
    const std::vector<uint8_t> before = TableBytes();
    const Entry kept{scCtrl | scAlt | VK_DELETE, ActMinimize, ""};
    AddNormal(kept);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Ctrl+Alt+Del is kept by Windows for itself and cannot be a hotkey."});
    ExpectKeptOpen(kept);
    EXPECT_EQ(TableBytes(), before);
}

// Turning on a normal hotkey, by its check box or by Enable all, tells the
// same; it goes on all the same.
TEST_F(EditDialogCommit, TurningOnAKeyAnotherProgramHoldsWarnsAndTurnsItOn)
{
    HotkeyRegisteredElsewhere.Replace(
        [](UINT modifiers, UINT virtualKey) { return modifiers == MOD_ALT && virtualKey == 'X'; });
    const std::string warning =
        "Alt+X is already a hotkey of another program. Hotkey will take it from that program while this hotkey is on.";
    ShowNormalKind();
    // Row 3 is Alt+X, the one hotkey that CommitTable leaves disabled.
    NormalList()->Items[3]->SetChecked(true);
    EXPECT_EQ(Shown(), std::vector<std::string>{warning});
    EXPECT_EQ(Slots[3].Enabled, 1u);

    // Turned off again, so that Enable all has something to turn on and the warning must come a
    // second time.
    NormalList()->Items[3]->SetChecked(false);
    Player().Messages.clear();
    Main()->EnableAllButtonClick(nullptr);
    // One warning only: the other normal hotkeys are already on, and the probe claims none of
    // their combinations.
    EXPECT_EQ(Shown(), std::vector<std::string>{warning});
    EXPECT_EQ(Slots[3].Enabled, 1u);
}

// The probe itself, on the system: a window of another thread holds the
// combination with RegisterHotKey, as another program would.
TEST(HotkeyProbe, RegisterHotKeyOfAnotherWindowIsFoundAndItsEndFreesTheKey)
{
    // Keeps the two threads in step: 0 at the start, 1 once the hotkey is registered or -1 if that
    // failed, 2 when the test asks for its release, 3 when it is released.
    std::atomic<int> stage{0};
    std::thread holder([&] {
        HWND window = CreateWindowExA(0, "STATIC", "holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        // Registered and later unregistered on the thread that made the window, since Windows
        // accepts a hotkey for a window only from the window's own thread.
        stage = RegisterHotKey(window, 7, MOD_CONTROL | MOD_ALT, 'R') ? 1 : -1;
        WaitUntil([&] { return stage == 2; });
        UnregisterHotKey(window, 7);
        DestroyWindow(window);
        stage = 3;
    });
    WaitUntil([&] { return stage != 0; });
    ASSERT_EQ(stage, 1);
    EXPECT_EQ(WhoHoldsHotkey(ModCtrlAlt, 19), HotkeyHolder::AnotherProgram);
    // Scan code 20 is the T key: the same modifiers with another key are free, so the holder is
    // found for the exact combination.
    EXPECT_EQ(WhoHoldsHotkey(ModCtrlAlt, 20), HotkeyHolder::Nobody) << "Ctrl+Alt+T";
    // Scan code 83 is Del, so adding Shift to Ctrl+Alt+Del does not make it available.
    EXPECT_EQ(WhoHoldsHotkey(ModCtrlAltShift, 83), HotkeyHolder::Windows);
    EXPECT_EQ(WhoHoldsHotkey(ModCtrlShift, 1), HotkeyHolder::Windows) << "Ctrl+Shift+Esc";
    stage = 2;
    // The release happens on the other thread, so the last check must wait for it or it could
    // still find the key held.
    WaitUntil([&] { return stage == 3; });
    holder.join();
    EXPECT_EQ(WhoHoldsHotkey(ModCtrlAlt, 19), HotkeyHolder::Nobody);
}

// Armed, a combination is registered by our own key source, which the
// system would name as its holder: the key source's own report answers.
TEST(HotkeyProbe, AnArmedCombinationIsAnsweredByTheKeySourcesReport)
{
    // The process id in the name keeps this block apart from that of another process, such as a
    // second test run at the same time.
    KeySourceBlockName.Replace("Local\\HotkeyKeySourceSlots.probe." + std::to_string(GetCurrentProcessId()));
    // Publishing creates the block under the replaced name, so it has to come before the Open that
    // attaches to it.
    PublishKeySourceBlock(GetDesktopWindow());
    KeySourceBlock keySource = KeySourceBlock::Open(KeySourceBlockName.Get());
    ASSERT_TRUE(keySource.IsOpen());
    HotkeySlot slot{};
    slot.Modifier = ModCtrlAlt;
    slot.ScanCode = 19;
    ArmKeySourceSlot(4, slot);
    // Claims every combination, as the system would for a key that our own key source has
    // registered. From here on a different answer can come only from the key source's report.
    HotkeyRegisteredElsewhere.Replace([](UINT, UINT) { return true; });  // the system names our key source
    EXPECT_EQ(WhoHoldsHotkey(ModCtrlAlt, 19), HotkeyHolder::Nobody) << "registered by us";
    // The same armed slot and the same system answer as before; only the report has changed, and
    // with it the result.
    keySource.ReportHookedSlot(4, true);
    EXPECT_EQ(WhoHoldsHotkey(ModCtrlAlt, 19), HotkeyHolder::AnotherProgram) << "another program had it first";
    // With the slot disarmed the report no longer applies, and the claim made by the replaced
    // probe decides again.
    DisarmKeySourceSlot(4);
    EXPECT_EQ(WhoHoldsHotkey(ModCtrlAlt, 19), HotkeyHolder::AnotherProgram) << "not armed: the system's answer";
}

}  // namespace
