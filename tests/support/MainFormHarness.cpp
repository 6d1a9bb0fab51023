#include "tests/support/MainFormHarness.h"

#include "EditHotkeyUnit/EditHotkeyUnit.h"
#include "Hotkey/Hotkey.h"
#include "MessageUnit/ButtonBar.h"
#include "actions/KeySource.h"
#include "actions/KeySourceBlock.h"
#include "actions/SlotPause.h"
#include "actions/TableFile.h"
#include "actions/WindowActions.h"
#include "app/Startup.h"
#include "table/TableCodec.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <memory>

namespace {
void ResetRunState()
{
    IgnoreCheckChanges = 1;
    FirstActivation = 1;
    TableSaved = false;
    IsEditing = 0;
    EditingListItem = nullptr;
    IsNormalKind = 0;
    ImageCaptureActive = 0;
    RepeatSlot = nullptr;
    RepeatAction = 0;
    CheckpointFailureTold = 0;
    ForgetSlotPause();
}
}  // namespace

MainFormHarness::MainFormHarness(std::string folder, bool tellFirstStart)
    : folder_(folder.empty() ? MakeScratchFolder("main") : folder)
{
    ResetRunState();
    // Input posted by a test must reach the dialogs, not a drag of their band.
    WindowCornerClicksEnabled.Replace(false);
    KeySourceHookSpy.Replace([this](const std::string& hook, int index) { Hooks.emplace_back(hook, index); });
    // A block of this process's own: a program and key source running in the
    // same session keep theirs.
    KeySourceBlockName.Replace("Local\\HotkeyKeySourceSlots.test." + std::to_string(GetCurrentProcessId()));
    std::strcpy(ModulePath, (folder_ + "Hotkey.exe").c_str());
    App.Initialize();
    App.CreateForm(HotkeyForm);
    if (!tellFirstStart && LoadNotice == TableLoadNotice::FirstStart)
        LoadNotice = TableLoadNotice::None;
}

MainFormHarness::~MainFormHarness()
{
    Finish();
    // The spy writes into this harness: it goes with it.
    KeySourceHookSpy.Restore();
    // A test sets the switches of its run before building the window.
    RunSwitches = CommandLineChoices{};
}

THotkeyForm* MainFormHarness::Form() const
{
    return HotkeyForm;
}

void MainFormHarness::ShowAndActivate()
{
    HotkeyForm->Show();
    PumpUntil([] { return FirstActivation == 0; }, 10000);
}

void MainFormHarness::Finish()
{
    if (finished_)
        return;
    finished_ = true;
    if (HotkeyForm)
        HotkeyForm->Free();
}

std::vector<uint8_t> TableFileBytes(const std::function<void(HotkeyTable&)>& fill)
{
    auto table = std::make_unique<HotkeyTable>();
    std::memset(table.get(), 0, sizeof(HotkeyTable));
    fill(*table);
    return EncodeHotkeyTable(*table);
}

void PutSlot(HotkeyTable& table, int index, uint8_t modifier, uint8_t scanCode, uint8_t action, int32_t parameter,
             uint32_t enabled)
{
    table.Slots[index] = MakeSlot(modifier, scanCode, action, parameter, enabled);
}

void PutPath(HotkeyTable& table, int record, const char* text)
{
    table.Paths[record].InUse = 1;
    std::strncpy(table.Paths[record].Text, text, PathTextSize - 1);
}
