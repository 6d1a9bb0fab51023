// The real main window built from a table, shown and activated, with its
// dialogs played by a DialogPlayer: what the edit dialog and table command
// suites start from.
#pragma once

#include "EditHotkeyUnit/EditHotkeyUnit.h"
#include "Hotkey/Hotkey.h"
#include "actions/KeySource.h"
#include "actions/TableFile.h"
#include "platform/TComboBox.h"
#include "platform/TListView.h"
#include "tests/EditHotkeyUnit/DialogPlayer.h"
#include "tests/support/MainFormHarness.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using Hook = std::pair<std::string, int>;

class MainWindowFixture : public ::testing::Test {
protected:
    // Builds the main window from a table (again, when called once more).
    void Start(const std::function<void(HotkeyTable&)>& fill)
    {
        player_.reset();
        harness_.reset();
        SetCursorPos(0, 0);  // the real pointer lies over no dialog
        const std::string folder = MakeScratchFolder("commands");
        WriteWholeFile(folder + "Hotkey.tbl", TableFileBytes(fill));
        harness_ = std::make_unique<MainFormHarness>(folder);
        harness_->ShowAndActivate();
        // Activation settles on its own time: a late one would take the
        // focus from a dialog shown meanwhile.
        PumpUntil([this] { return GetForegroundWindow() == Main()->Handle(); }, 2000);
        player_ = std::make_unique<DialogPlayer>();
        harness_->Hooks.clear();
    }

    void TearDown() override
    {
        player_.reset();
        harness_.reset();
    }

    THotkeyForm* Main() const { return harness_->Form(); }
    TEditHotkeyForm* Dialog() const { return EditHotkeyForm; }
    DialogPlayer& Player() const { return *player_; }
    std::vector<Hook>& Hooks() const { return harness_->Hooks; }
    void ShowNormalKind() const { Main()->HotkeyKindComboBox->SetItemIndex(1); }
    void ShowFnKind() const { Main()->HotkeyKindComboBox->SetItemIndex(0); }
    TListView* NormalList() const { return Main()->HotkeyTableListView; }
    TListView* FnList() const { return Main()->FnHotkeyTableListView; }

    void SelectRow(TListView* list, int position) const { list->Items[position]->SetSelected(true); }

    // The rows' captions, top to bottom.
    static std::vector<std::string> Captions(TListView* list)
    {
        std::vector<std::string> captions;
        for (int i = 0; i < list->Items.Count(); ++i)
            captions.push_back(list->Items[i]->Caption());
        return captions;
    }

    static std::string PathTextOf(int record) { return Paths[record].Text; }

    std::unique_ptr<MainFormHarness> harness_;
    std::unique_ptr<DialogPlayer> player_;
};

// A slot as the tests compare it: key, action, parameter, enabled.
struct SlotValues {
    int Modifier, ScanCode, Action, Parameter, Enabled;
    bool operator==(const SlotValues& other) const
    {
        return Modifier == other.Modifier && ScanCode == other.ScanCode && Action == other.Action &&
               Parameter == other.Parameter && Enabled == other.Enabled;
    }
};

inline SlotValues ValuesOf(int slotIndex)
{
    const HotkeySlot& slot = Slots[slotIndex];
    return {slot.Modifier, slot.ScanCode, slot.Action, slot.Parameter, int(slot.Enabled)};
}

inline std::ostream& operator<<(std::ostream& out, const SlotValues& v)
{
    return out << "{mod " << v.Modifier << ", scan " << v.ScanCode << ", action " << v.Action << ", param "
               << v.Parameter << ", enabled " << v.Enabled << "}";
}

// A slot with a key of its own: Ctrl with the scan codes 1 to 88, then Alt
// with 1 to 7, and the Fn digits "1" to "5".
inline void PutDistinctKey(HotkeyTable& t, int slot, uint8_t action, int32_t parameter)
{
    if (IsFnSlot(slot))
        PutSlot(t, slot, FnModifier, uint8_t(slot - FirstFnSlot + 2), action, parameter, 1);
    else if (slot < 88)
        PutSlot(t, slot, ModCtrl, uint8_t(slot + 1), action, parameter, 1);
    else
        PutSlot(t, slot, ModAlt, uint8_t(slot - 87), action, parameter, 1);
}

// The whole table block, to compare before and after.
inline std::vector<uint8_t> TableBytes()
{
    return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(Table), reinterpret_cast<uint8_t*>(Table + 1));
}

inline bool SlotIsZero(int slotIndex)
{
    static const HotkeySlot zero{};
    return std::memcmp(&Slots[slotIndex], &zero, sizeof zero) == 0;
}
