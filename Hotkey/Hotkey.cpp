// The main window's construction, first activation and destruction.
#include "Hotkey/Hotkey.h"

#include "EditHotkeyUnit/EditHotkeyUnit.h"
#include "MessageUnit/ButtonBar.h"
#include "MessageUnit/MessageUnit.h"
#include "actions/KeySource.h"
#include "actions/KeySourceBlock.h"
#include "actions/KeySourceKeeper.h"
#include "actions/ProgramOptions.h"
#include "actions/SlotPause.h"
#include "actions/TableFile.h"
#include "actions/UserMessages.h"
#include "actions/WindowActions.h"
#include "platform/FilePaths.h"
#include "platform/ProgramNames.h"
#include "platform/ProgramPlace.h"
#include "platform/TApplication.h"
#include "platform/TComboBox.h"
#include "platform/TImage.h"
#include "platform/TImageList.h"
#include "platform/TJPEGImage.h"
#include "platform/TListView.h"
#include "platform/TResourceStream.h"
#include "platform/TTimer.h"
#include "platform/TTrayIcon.h"

#include <shellapi.h>

#include <cstring>
#include <new>
#include <string>

// Brings the program up, routes the main window's messages and shuts the program down. The
// constructor builds the controls and then, with the window hidden, the running state, in which
// options and key source come before the table and its armed slots, and the dialogs before their
// skins. The first activation shows the window; the tray icon and a load notice follow by message.
// After that, Dispatch hands messages to their handlers until FormDestroy saves the table. The
// form owns the table block, while other code reaches it through the references that
// SetTableReferences sets, so those must be cleared before the block goes.
THotkeyForm* HotkeyForm = nullptr;

// Stays 1 until the first activation and so covers the check marks set while the loaded rows are
// made; MakeNormalAndFnRows arms those slots itself.
int IgnoreCheckChanges = 1;
int FirstActivation = 1;
HRGN TitleBandRegion = nullptr;
int ImageCaptureActive = 0;
int NormalKindOffered = 0;
// Has to be filled in before the main form is constructed, because TakeOptions reads it from
// there.
CommandLineChoices RunSwitches;

const char* const SkinModuleName = "HotkeyRC.dll";

void HideApplicationWindow()
{
    // By its own handle: another program's window may carry the same title.
    if (Application && Application->Handle)
        ShowWindow(Application->Handle, SW_HIDE);
}

namespace {

// The repeat timer follows what the action dispatcher reports.
void SwitchRepeatTimer(bool running)
{
    // There may be no form to switch: HotkeyForm is null after a failed construction and once the
    // form is destroyed.
    if (HotkeyForm && HotkeyForm->WindowTimer)
        HotkeyForm->WindowTimer->SetEnabled(running);
}

// Ends ModulePath right after its last backslash: the program folder.
void CutModulePathToFolder()
{
    // The backslash stays, so that a file name can be appended directly: C:\Tools\Hotkey.exe
    // becomes C:\Tools\. A path without a backslash is left as it is.
    char* lastBackslash = std::strrchr(ModulePath, '\\');
    if (lastBackslash)
        lastBackslash[1] = '\0';
}

// The skin module, released when construction is done with it.
class SkinModule {
public:
    // Needs ModulePath already cut to the folder. With the full path the module is taken from
    // there and not searched for elsewhere; if loading fails, the handle is null and LoadSkins is
    // skipped.
    SkinModule() : module_(LoadLibraryW(WidePath(std::string(ModulePath) + SkinModuleName).c_str())) {}
    ~SkinModule()
    {
        if (module_)
            FreeLibrary(module_);
    }
    // A copy would free the same module a second time.
    SkinModule(const SkinModule&) = delete;
    SkinModule& operator=(const SkinModule&) = delete;
    HMODULE Handle() const { return module_; }

private:
    HMODULE module_;
};

void LoadSkin(HMODULE module, int id, TImage* target)
{
    TResourceStream stream(module, id, "JPEG");
    auto picture = std::make_unique<TJPEGImage>();
    picture->LoadFromStream(stream);
    target->Picture.SetGraphic(std::move(picture));
}

void ShowLook(TImageList* list, int entry, TImage* picture)
{
    list->GetBitmap(entry, picture->Picture.Bitmap());
    picture->Refresh();
}

}  // namespace

THotkeyForm::THotkeyForm(TComponent* owner) : TForm(owner, MainWindowClassName)
{
    HotkeyForm = this;
    BorderStyle = bsNone;
    Caption = MainWindowCaption;
    ClientWidth = 500;
    ClientHeight = 358;
    Left = 392;
    Top = 209;
    Position = poScreenCenter;
    Visible = true;
    OnActivate = [this](TObject* sender) { FormActivate(sender); };
    OnDestroy = [this](TObject* sender) { FormDestroy(sender); };
    try {
        CreateComponents();
        OSVERSIONINFOA version{};
        // GetVersionExA fails unless the size is filled in first.
        version.dwOSVersionInfoSize = sizeof version;
        GetVersionExA(&version);
        BuildRunningState(version);
    } catch (...) {
        // The process-wide references must not outlive a form that never was.
        SetTableReferences(nullptr);
        // The destructor does not run for an object whose constructor throws, so its clearing is
        // repeated here.
        HotkeyForm = nullptr;
        throw;
    }
}

THotkeyForm::~THotkeyForm()
{
    if (HotkeyForm == this)
        HotkeyForm = nullptr;
    // After FormDestroy the references are already null. Otherwise they must go now, because
    // tableBlock_ is freed right after this body.
    if (Table && Table == tableBlock_.get())
        SetTableReferences(nullptr);
}

void THotkeyForm::BuildRunningState(const OSVERSIONINFOA& version)
{
    ShowWindow(Handle(), SW_HIDE);
    HideApplicationWindow();
    IsNtPlatform = version.dwPlatformId == VER_PLATFORM_WIN32_NT ? 1 : 0;
    // Comes before the options, the current directory and the skin module, which all take
    // ModulePath as a folder.
    CutModulePathToFolder();
    TakeOptions();
    SetCurrentDirectoryW(WidePath(ModulePath).c_str());
    SkinModule skin;
    // The target window, the key source block and the repeat switch are in place before
    // LoadTableAndArmSlots, since an armed slot can report a key from then on.
    KeySourceTargetWindow = Handle();
    PublishKeySourceBlock(Handle());
    TakePassThrough();
    LetSlotEventsThrough(Handle());
    RepeatSwitch = SwitchRepeatTimer;
    LoadTableAndArmSlots();
    // The skin and background steps below reach into both dialogs, so the dialogs must exist by
    // now.
    CreateDialogs();
    if (skin.Handle())
        LoadSkins(skin.Handle());
    FillPlainBackground(MessageForm->BkGndImage);
    FillPlainBackground(EditHotkeyForm->BkGndImage);
    SetUpSkin();
    DragAcceptFiles(Handle(), TRUE);
}

void THotkeyForm::TakeOptions()
{
    const ProgramOptions options = ReadProgramOptions(ModulePath);
    // The conditional applies to the whole "or": either the switch or the option is enough to give
    // 1.
    NormalKindOffered = RunSwitches.Normal || options.NormalHotkeys ? 1 : 0;
    fnStandIn_ = ChosenFnStandIn(RunSwitches.FnKey, options.FnKeyChosen, options.FnKey);
}

void THotkeyForm::LoadTableAndArmSlots()
{
    // When memory runs out the pointer is null rather than an exception thrown, and the form comes
    // up with no rows and no armed slots.
    tableBlock_.reset(new (std::nothrow) HotkeyTable);
    if (!tableBlock_)
        return;
    // A slot with Modifier 0 counts as free, so slots that loading does not fill are free from the
    // start.
    std::memset(tableBlock_.get(), 0, sizeof(HotkeyTable));
    LoadHotkeyTable(*tableBlock_);
    TableHeader& header = tableBlock_->Header;
    // Window handles carry only 32 significant bits, also in a 64-bit process, so the cast loses
    // nothing. This and the two fields below belong to the current run, so whatever loading left
    // in them is replaced.
    header.MainWindow = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Handle()));
    header.RestoreWindow = 0;
    header.RestoreShowCmd = 0;
    ReadTaskCode();
    // MakeLoadedRows reads Header and Slots, which are among the shared references, so these must
    // be set first.
    SetTableReferences(tableBlock_.get());
    MakeLoadedRows();
}

void THotkeyForm::MakeLoadedRows()
{
    HotkeyTableListView->Items.BeginUpdate();
    FnHotkeyTableListView->Items.BeginUpdate();
    MakeNormalAndFnRows();
    FnHotkeyTableListView->Items.EndUpdate();
    HotkeyTableListView->Items.EndUpdate();
}

void THotkeyForm::MakeNormalAndFnRows()
{
    // The count comes from the loaded table, so the second test keeps a count that is too large
    // from running past the normal slots.
    for (uint32_t i = 0; i < Header->NormalCount && i < uint32_t(NormalSlotCount); ++i) {
        TListItem* row = MakeNormalRow(Slots[i]);
        // Index plus one, so that 0 can mean a row without a slot. It is set before the check
        // mark, so the row already names its slot when its state changes.
        row->Data = intptr_t(i) + 1;
        if (Slots[i].Enabled) {
            SetRowChecked(row, Slots[i].Enabled);
            ArmSlot(Slots[i], int(i));
        }
    }
    // Fn slots can have gaps between them, so the whole range is walked and the free ones are
    // skipped.
    for (int j = FirstFnSlot; j < SlotCount; ++j) {
        if (Slots[j].Modifier == 0)
            continue;
        TListItem* row = MakeFnRow(Slots[j]);
        row->Data = intptr_t(j) + 1;
        if (Slots[j].Enabled) {
            row->SetChecked(true);
            ArmSlot(Slots[j], j);
        }
    }
}

void THotkeyForm::CreateDialogs()
{
    EditHotkeyForm = new TEditHotkeyForm(this);
    MessageForm = new TMessageForm(this);
    ActionMessages = UserMessages{MessageDialogFree, Warn, Confirmed};
}

void THotkeyForm::LoadSkins(HMODULE skinModule)
{
    LoadSkin(skinModule, 1, BkGndImage);
    LoadSkin(skinModule, 2, MessageForm->BkGndImage);
    LoadSkin(skinModule, 3, EditHotkeyForm->BkGndImage);
}

void THotkeyForm::SetUpSkin()
{
    HotkeyTableListView->SetColor(ListViewColor);
    FnHotkeyTableListView->SetColor(ListViewColor);
    HotkeyKindComboBox->SetItemIndex(0);
    ShowNormalKindOffer();
    TImage* const commandPictures[] = {AddHotkeyImage, DeleteHotkeyImage, EditHotkeyImage,
                                       EnableAlImage,  DisableAllmage,    DeleteAlImage};
    // Each button has three consecutive entries in the list and starts with the first: Tag 2 shows
    // entry 6.
    for (TImage* picture : commandPictures)
        ShowLook(ImageList, picture->Tag * 3, picture);
    ShowLook(MinimizeCloseImageList, 0, MinimizeImage);
    ShowLook(MinimizeCloseImageList, 3, CloseButtonImage);
    // The band is 56 pixels high up to x 291, then slopes up to 29 at x 344 and ends at 28 on the
    // right edge, x 500, which is the client width set in the constructor.
    const POINT band[] = {{0, 0}, {0, 56}, {291, 56}, {298, 53}, {330, 34}, {344, 29}, {500, 28}, {500, 0}};
    // The region is shared by the process, so it is made once; a second one would leave the first
    // handle without an owner.
    if (!TitleBandRegion)
        TitleBandRegion = CreatePolygonRgn(band, 8, WINDING);
}

void THotkeyForm::FormActivate(TObject*)
{
    if (FirstActivation) {
        IgnoreCheckChanges = 0;
        SetWindowState(wsNormal);
        ShowWindow(Handle(), SW_SHOW);
        MainFormTrayIcon->OnClick = [this](TObject* sender) { MainFormTrayIconClick(sender); };
        UpdateWindow(Handle());
        // The shell's round trip for the icon waits until the window is up
        // and the queue has drained: a timer message comes only then.
        SetTimer(Handle(), TrayIconTimerId, USER_TIMER_MINIMUM, nullptr);
        // Posted, so that the notice is handled after this activation has finished.
        if (LoadNotice != TableLoadNotice::None)
            PostMessageA(Handle(), WM_TABLELOADNOTICE, 0, 0);
    }
    FirstActivation = 0;
}

void THotkeyForm::FormDestroy(TObject*)
{
    EndKeepingKeySource(Handle());
    ForgetSlotPause();
    // Saving needs the table, so it comes before the references are cleared, and these are cleared
    // before the block is freed so that nothing is left pointing into freed memory.
    SaveAtTheEnd();
    SetTableReferences(nullptr);
    tableBlock_.reset();
}

void THotkeyForm::AddTrayIconOnce()
{
    if (trayIconAdded_)
        return;
    trayIconAdded_ = true;
    ShowTrayStatus();
    MainFormTrayIcon->SetVisible(true);
}

void THotkeyForm::OnEndSession(TMessage& message)
{
    // The session must not wait: a failure here is not shown.
    if (message.WParam) {
        SaveTableOnce();
        // Asked to close (by an installer's restart manager), not ending
        // with the session: a program left running with every hotkey
        // disarmed would only look alive.
        if (message.LParam & ENDSESSION_CLOSEAPP)
            PostMessageA(Handle(), WM_CLOSE, 0, 0);
        return;
    }
    // The log-off or shutdown was cancelled (or, under some systems, the
    // process ends anyway): the table is written as it stands, but every
    // hotkey stays armed and the end of the run still saves. A failure is
    // told with the next change or at the end, not while the system waits.
    if (Table)
        WriteTableFile(*Table);
}

void THotkeyForm::OnHotkeyEvent(TMessage& message)
{
    // Only the low bytes count: an LParam of 0x0105 means slot 5. A WParam byte of 0 is a press,
    // any other value a release.
    const unsigned slotIndex = unsigned(message.LParam & 0xFF);
    const unsigned released = unsigned(message.WParam & 0xFF);
    // An event the key source sent before the pause reached it starts nothing.
    if (SlotsPaused() && released == 0)
        return;
    RunHotkeyAction(slotIndex, released);
    ImageCaptureActive = 0;
}

void THotkeyForm::WindowTimerTimer(TObject*)
{
    RepeatTick();
}

void THotkeyForm::Dispatch(TMessage& message)
{
    // A case that returns has dealt with the message completely, while one that breaks also lets
    // the base class see it. WM_CANCELMODE and WM_CAPTURECHANGED call the base class themselves.
    switch (message.Msg) {
    case WM_ENDSESSION:
        OnEndSession(message);
        return;
    case WM_NCHITTEST:
        OnTitleBandHitTest(message);
        return;
    case WM_POWERBROADCAST:
        OnPowerBroadcast(message);
        return;
    case WM_USER:
    case WM_USER + 1:
        OnHotkeyEvent(message);
        return;
    case WM_DROPFILES:
        OnDropFiles(message);
        return;
    case WM_DISPLAYCHANGE:
        DesktopBoundsChanged();
        break;
    case WM_TIMER:
        // Timers with another id are left to the base class.
        if (message.WParam != TrayIconTimerId)
            break;
        // A window timer keeps firing until it is killed, and this one is needed once.
        KillTimer(Handle(), TrayIconTimerId);
        AddTrayIconOnce();
        return;
    case WM_TABLELOADNOTICE:
        OnTableLoadNotice(message);
        return;
    case WM_KEYSOURCEENDED:
        OnKeySourceEnded(DWORD(message.WParam));
        return;
    case WM_KEYSOURCEFOLDERCHANGED:
        OnKeySourceFolderChanged();
        return;
    case MainWindowKeySourceStateMessage:
        ShowTrayStatus();
        return;
    case WM_OPTIONSNOTICE:
        OnOptionsNotice(message);
        return;
    case WM_SHOWRUNNING:
        OnShowRunning(message);
        return;
    case WM_CANCELMODE:
        OnCaptureLost();
        TForm::Dispatch(message);
        return;
    case WM_CAPTURECHANGED:
        // Our own releases pass no window; another window taking the mouse does.
        if (message.LParam && reinterpret_cast<HWND>(message.LParam) != Handle())
            OnCaptureLost();
        TForm::Dispatch(message);
        return;
    default:
        break;
    }
    TForm::Dispatch(message);
}
