// The combo box, edit box and hot key box hold their state before the
// window exists, hand it to the window, and read the user's input back.
#include "platform/TComboBox.h"
#include "platform/TEdit.h"
#include "platform/THotKey.h"
#include "tests/platform/WindowedTestForm.h"

#include <string>

namespace {

// ---------------------------------------------------------------- combo box

class ComboBoxTest : public WindowedFormTest {
protected:
    void SetUp() override
    {
        // The base fixture runs first because form_, which owns the combo box, comes from it.
        WindowedFormTest::SetUp();
        combo_ = new TComboBox(form_);
        combo_->SetBounds(10, 10, 160, 21);
        combo_->SetStyle(csDropDownList);
        combo_->OnChange = [this](TObject* sender) {
            EXPECT_EQ(sender, combo_);
            ++changes_;
        };
    }

    TComboBox* combo_ = nullptr;
    int changes_ = 0;
};

// Items and selection are set while no window exists. The CB_ messages ask the control and
// ItemIndex() and Text() ask the component, so both sides have to agree.
TEST_F(ComboBoxTest, SelectionFromCodeIsQuietAndTheUsersRaisesOnChange)
{
    combo_->Items.Add("Normal hotkeys");
    combo_->Items.Add("Fn hotkeys");
    combo_->SetItemIndex(1);
    ShowForm();
    HWND window = combo_->Handle();
    EXPECT_EQ(SendMessageA(window, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(window, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(combo_->Text(), "Fn hotkeys");

    // Besides proving that code raises no OnChange, this puts the selection on row 0, so the down
    // key has a next row to move to.
    combo_->SetItemIndex(0);
    EXPECT_EQ(combo_->ItemIndex(), 0);
    EXPECT_EQ(changes_, 0) << "ItemIndex from code";

    // The keyboard picks the next item the way the user does.
    combo_->SetFocus();
    SendMessageA(window, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(combo_->ItemIndex(), 1);
    EXPECT_EQ(combo_->Text(), "Fn hotkeys");
    EXPECT_EQ(changes_, 1);
}

TEST_F(ComboBoxTest, TheDroppedListShowsEveryItem)
{
    ShowForm();
    for (int item = 0; item < 10; ++item)
        combo_->Items.Add("Kind " + std::to_string(item));
    HWND window = combo_->Handle();
    // With wParam 0 the message gives the height of a row in the list; -1 would give that of the
    // selection field.
    const int rowHeight = int(SendMessageA(window, CB_GETITEMHEIGHT, 0, 0));
    COMBOBOXINFO parts{};
    // GetComboBoxInfo fails unless cbSize is filled in first.
    parts.cbSize = sizeof parts;
    ASSERT_TRUE(GetComboBoxInfo(window, &parts));
    SendMessageA(window, CB_SHOWDROPDOWN, TRUE, 0);
    // The dropped list is a window of its own. It is measured while open, and as a client area
    // starts at 0, bottom is its height, which must hold ten rows.
    RECT list{};
    GetClientRect(parts.hwndList, &list);
    SendMessageA(window, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_GE(list.bottom, 10 * rowHeight);

    combo_->Items.Clear();
    EXPECT_EQ(SendMessageA(window, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(combo_->ItemIndex(), -1);
}

// ---------------------------------------------------------------- edit box

class EditTest : public WindowedFormTest {
protected:
    void SetUp() override
    {
        WindowedFormTest::SetUp();
        edit_ = new TEdit(form_);
        edit_->SetBounds(10, 10, 200, 21);
    }

    // Sends one WM_CHAR per letter straight to the box, so the text lands at the caret or replaces
    // the selection, and can be checked as soon as this returns.
    void Type(const std::string& text)
    {
        for (char c : text)
            SendMessageA(edit_->Handle(), WM_CHAR, WPARAM(c), 0);
    }

    TEdit* edit_ = nullptr;
};

TEST_F(EditTest, TextAndLimitReachTheBoxAndTypingRaisesOnChange)
{
    edit_->SetText("notepad.exe");
    // "notepad.exe" has 11 letters, so a limit of 12 leaves room for just one more.
    edit_->SetMaxLength(12);
    ShowForm();
    EXPECT_EQ(edit_->Text(), "notepad.exe");
    EXPECT_EQ(GetWindowLongPtrA(edit_->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);

    int changes = 0;
    edit_->OnChange = [&](TObject*) { ++changes; };
    // An empty selection at 11 puts the caret behind the last letter. Of "xyz" the x fits and y
    // and z are refused.
    SendMessageA(edit_->Handle(), EM_SETSEL, 11, 11);
    Type("xyz");
    EXPECT_EQ(edit_->Text(), "notepad.exex") << "the limit stops the typing";
    EXPECT_GT(changes, 0);

    // Zero lifts the limit. The caret still stands behind the x, so both letters are appended.
    edit_->SetMaxLength(0);
    Type("yz");
    EXPECT_EQ(edit_->Text(), "notepad.exexyz");
}

TEST_F(EditTest, ReadOnlyRefusesTyping)
{
    edit_->SetText("fixed");
    ShowForm();
    edit_->SetReadOnly(true);
    Type("abc");
    EXPECT_EQ(edit_->Text(), "fixed");
    edit_->SetReadOnly(false);
    SendMessageA(edit_->Handle(), EM_SETSEL, 5, 5);
    Type("!");
    EXPECT_EQ(edit_->Text(), "fixed!");
}

// ---------------------------------------------------------------- hot key box

struct ShortCutCase {
    // The component's form: sc modifier bits combined with a virtual key.
    TShortCut shortCut;
    // The control's form, as HKM_GETHOTKEY returns it: virtual key in the low byte, HOTKEYF_ flags
    // in the high byte.
    WORD controlValue;
};

// The flags are Shift 1, Ctrl 2, Alt 4 and extended 8. Ctrl+Alt+A is 2 + 4 = 6 over 0x41, so
// 0x0641; Ctrl+Home is 2 + 8 = 0x0A over 0x24, so 0x0A24.
const ShortCutCase ShortCutCases[] = {
    {scCtrl | scAlt | 'A', 0x0641},
    {scShift | VK_F5, 0x0174},
    {scCtrl | scShift | scAlt | '9', 0x0739},
    {scCtrl | VK_HOME, 0x0A24},  // an extended key carries HOTKEYF_EXT
};

class HotKeyTest : public WindowedFormTest {
protected:
    void SetUp() override
    {
        WindowedFormTest::SetUp();
        hotKey_ = new THotKey(form_);
        hotKey_->SetBounds(10, 10, 200, 21);
    }

    WORD ControlValue() { return WORD(SendMessageA(hotKey_->Handle(), HKM_GETHOTKEY, 0, 0)); }

    // A key pressed with no modifier down, as the user types it.
    void PressPlainKey(BYTE virtualKey)
    {
        SendMessageA(hotKey_->Handle(), WM_KEYDOWN, virtualKey, 1);
        // The key-up lParam has a repeat count of 1 and bits 30 and 31 set: the key was down and
        // is now being released.
        SendMessageA(hotKey_->Handle(), WM_KEYUP, virtualKey, LPARAM(0xC0000001));
    }

    THotKey* hotKey_ = nullptr;
};

TEST_F(HotKeyTest, ValueTravelsInShortCutFormBothWays)
{
    hotKey_->SetHotKey(ShortCutCases[0].shortCut);
    ShowForm();
    EXPECT_EQ(ControlValue(), ShortCutCases[0].controlValue) << "set before the window";
    for (const ShortCutCase& c : ShortCutCases) {
        hotKey_->SetHotKey(c.shortCut);
        EXPECT_EQ(ControlValue(), c.controlValue) << std::hex << c.shortCut;
        SendMessageA(hotKey_->Handle(), HKM_SETHOTKEY, c.controlValue, 0);
        EXPECT_EQ(hotKey_->HotKey(), c.shortCut) << std::hex << c.controlValue;
    }
}

TEST_F(HotKeyTest, AKeyWithoutModifierGetsTheReplacementModifiers)
{
    // A key alone and a key with Shift are both declared invalid, so the bare Q comes back with
    // the replacement modifiers Ctrl+Alt.
    hotKey_->SetInvalidKeys(hcNone | hcShift);
    hotKey_->SetModifiers(hkCtrl | hkAlt);
    ShowForm();
    PressPlainKey('Q');
    EXPECT_EQ(hotKey_->HotKey(), scCtrl | scAlt | 'Q') << "rules given before the window";

    // With no combination invalid, W stays bare although the replacement modifiers are still set.
    hotKey_->SetInvalidKeys(0);
    PressPlainKey('W');
    EXPECT_EQ(hotKey_->HotKey(), 'W') << "rules changed on the window";
}

}  // namespace
