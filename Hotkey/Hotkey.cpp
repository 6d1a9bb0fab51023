#include "Hotkey/Hotkey.h"

#include "actions/KeySource.h"
#include "app/Startup.h"
#include "table/TableFile.h"

#include <shellapi.h>

#include <cstring>
#include <new>
#include <string>

THotkeyForm* HotkeyForm = nullptr;

int IsNtPlatform = 0;
int IgnoreCheckChanges = 1;
int FirstActivation = 1;

const char* const SkinModuleName = "HotkeyRC.dll";

namespace {

void HideApplicationWindow()
{
    ShowWindow(FindWindowA(nullptr, "Hotkey"), SW_HIDE);
}

// Ends ModulePath right after its last backslash: the program folder.
void CutModulePathToFolder()
{
    char* lastBackslash = std::strrchr(ModulePath, '\\');
    if (lastBackslash)
        lastBackslash[1] = '\0';
}

HMODULE LoadSkinModule()
{
    const std::string path = std::string(ModulePath) + SkinModuleName;
    return LoadLibraryA(path.c_str());
}

}  // namespace

THotkeyForm::THotkeyForm(TComponent* owner) : TForm(owner, "THotkeyForm")
{
    HotkeyForm = this;
    BorderStyle = bsNone;
    Caption = "HotkeyForm";
    ClientWidth = 500;
    ClientHeight = 358;
    Left = 392;
    Top = 209;
    Position = poScreenCenter;
    Visible = true;
    OnActivate = [this](TObject* sender) { FormActivate(sender); };
    OnDestroy = [this](TObject* sender) { FormDestroy(sender); };

    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    BuildRunningState(version);
}

THotkeyForm::~THotkeyForm()
{
    if (HotkeyForm == this)
        HotkeyForm = nullptr;
    if (Table == tableBlock_.get())
        SetTableReferences(nullptr);
}

void THotkeyForm::BuildRunningState(const OSVERSIONINFOA& version)
{
    ShowWindow(Handle(), SW_HIDE);
    HideApplicationWindow();
    IsNtPlatform = version.dwPlatformId == VER_PLATFORM_WIN32_NT ? 1 : 0;
    CutModulePathToFolder();
    SetCurrentDirectoryA(ModulePath);
    HMODULE skinModule = LoadSkinModule();
    KeySourceTargetWindow = Handle();
    LoadTableAndArmSlots();
    if (skinModule)
        FreeLibrary(skinModule);
    DragAcceptFiles(Handle(), TRUE);
}

void THotkeyForm::LoadTableAndArmSlots()
{
    tableBlock_.reset(new (std::nothrow) HotkeyTable);
    if (!tableBlock_)
        return;
    std::memset(tableBlock_.get(), 0, sizeof(HotkeyTable));
    LoadHotkeyTable(*tableBlock_);
    TableHeader& header = tableBlock_->Header;
    header.MainWindow = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Handle()));
    header.RestoreWindow = 0;
    header.RestoreShowCmd = 0;
    ReadTaskCode();
    SetTableReferences(tableBlock_.get());
    ArmLoadedSlots();
}

void THotkeyForm::ArmLoadedSlots()
{
    for (uint32_t i = 0; i < Header->NormalCount && i < uint32_t(NormalSlotCount); ++i)
        if (Slots[i].Enabled)
            RegisterNormalHotkey(Slots[i], int(i));
    for (int j = FirstFnSlot; j < SlotCount; ++j)
        if (Slots[j].Modifier != 0 && Slots[j].Enabled)
            RegisterFnHotkey(Slots[j], j);
}

void THotkeyForm::FormActivate(TObject*)
{
    if (FirstActivation) {
        IgnoreCheckChanges = 0;
        ShowWindow(Handle(), SW_SHOW);
    }
    FirstActivation = 0;
}

void THotkeyForm::FormDestroy(TObject*)
{
    SaveTableOnce();
    SetTableReferences(nullptr);
    tableBlock_.reset();
}

void THotkeyForm::OnEndSession(TMessage&)
{
    SaveTableOnce();
}

void THotkeyForm::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_ENDSESSION:
        OnEndSession(message);
        return;
    default:
        TForm::Dispatch(message);
    }
}
