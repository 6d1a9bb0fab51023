// The main window: a borderless, skinned form that owns the hotkey table,
// shows it in two list views and runs the table commands.
#pragma once

#include "actions/ProgramOptions.h"
#include "platform/ProgramPlace.h"
#include "platform/Seam.h"
#include "platform/TForm.h"
#include "table/HotkeyTable.h"

#include <functional>
#include <memory>
#include <string>

class TTimer;
class TImage;
class TImageList;
class TComboBox;
class TPopupMenu;
class TMenuItem;
class TListView;
class TListItem;
class TTrayIcon;

class THotkeyForm : public TForm {
public:
    explicit THotkeyForm(TComponent* owner);
    ~THotkeyForm() override;

    // Components, in declaration order.
    TTimer* WindowTimer;
    TImage* BkGndImage;
    TImage* AddHotkeyImage;
    TImageList* ImageList;
    TImage* DeleteHotkeyImage;
    TImage* EditHotkeyImage;
    TImage* EnableAlImage;
    TImage* DisableAllmage;
    TImage* DeleteAlImage;
    TComboBox* HotkeyKindComboBox;
    TImage* MinimizeImage;
    TImage* CloseButtonImage;
    TImageList* MinimizeCloseImageList;
    TPopupMenu* MainPopupMenu;
    TMenuItem* ShowHotkeyProgram1;
    TMenuItem* ExitHotkeyProgram1;
    TMenuItem* StartWithWindows1;
    TMenuItem* PauseHotkeys1;
    TMenuItem* FnKey1;
    TMenuItem* NormalHotkeys1;
    TMenuItem* KeysToFullScreen1;
    TMenuItem* KeysToProgram1;
    TListView* FnHotkeyTableListView;
    TListView* HotkeyTableListView;
    TTrayIcon* MainFormTrayIcon;

    void FormActivate(TObject* sender);
    void FormDestroy(TObject* sender);

    // The list rows.
    TListItem* MakeNormalRow(const HotkeySlot& slot);
    TListItem* MakeFnRow(const HotkeySlot& slot);
    int FindNormalRowSlot(TListItem* row);
    int FindFnRowSlot(TListItem* row);
    void HotkeyTableListViewChange(TObject* sender, TListItem* item, int change);
    void HotkeyKindComboBoxChange(TObject* sender);
    bool NormalKindShown() const;

    void WindowTimerTimer(TObject* sender);

    void Dispatch(TMessage& message) override;
    void OnEndSession(TMessage& message);
    void OnHotkeyEvent(TMessage& message);

    // Saving: after every change the user makes, the table is written as a
    // checkpoint (when it differs from the file); what the load found is told
    // once the window is up; a save that loses changes is told.
    void SaveCheckpoint();
    void OnTableLoadNotice(TMessage& message);
    void SaveAtTheEnd();
    // Losing the mouse capture (a modal dialog, another window) returns the
    // window buttons and the command pictures to normal.
    void OnCaptureLost();

    // Table commands
    void AddHotkeyButtonClick(TObject* sender);
    void DeleteHotkeyButtonClick(TObject* sender);
    void EditHotkeyButtonClick(TObject* sender);
    void EnableAllButtonClick(TObject* sender);
    void DisableAllButtonClick(TObject* sender);
    void DeleteAlIButtonClick(TObject* sender);
    void HotkeyTableListViewDblClick(TObject* sender);
    void HotkeyTableListViewKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void OnDropFiles(TMessage& message);
    TListView* ShownListView() const;

    // Window chrome
    void OnTitleBandHitTest(TMessage& message);
    void OnPowerBroadcast(TMessage& message);
    void MinimizeCloseButtonImageMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void MinimizeCloseButtonImageMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void MinimizeCloseButtonImageMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void MainFormTrayIconClick(TObject* sender);
    void ShowHotkeyProgram1Click(TObject* sender);
    void ExitHotkeyProgram1Click(TObject* sender);
    // The tray menu's own items: the Run value, and the pause of every hotkey.
    void MainPopupMenuPopup(TObject* sender);
    void StartWithWindows1Click(TObject* sender);
    void PauseHotkeys1Click(TObject* sender);
    bool HotkeysPaused() const;
    // "Fn key": the stand-in chosen from the submenu (a stand-in name, or
    // "none") takes effect at once and is kept in Hotkey.ini.
    void FnKeyChoiceClick(const std::string& standIn);
    // "Normal hotkeys": the normal list offered (and brought forward) or
    // taken away again; kept in Hotkey.ini.
    void NormalHotkeys1Click(TObject* sender);
    // "Keys to full-screen programs" and "Keys to NAME" (the program last in
    // front): every key goes to them while they are in front; kept in Hotkey.ini.
    void KeysToFullScreen1Click(TObject* sender);
    void KeysToProgram1Click(TObject* sender);
    // A line of Hotkey.ini that could not be read, told once.
    void OnOptionsNotice(TMessage& message);
    // The key that plays the Fn key this run: a stand-in name ("apps",
    // "rctrl", a virtual-key number...), "" for none.
    const std::string& FnStandIn() const { return fnStandIn_; }
    // What the first start (no table yet) tells: the stand-in, and where the
    // normal hotkeys are.
    std::string FirstStartText() const;
    // The main window back on a monitor, in front, with the dialog that is
    // open above it: a tray click, "Show Hotkey Program" and a second start.
    void BringProgramForward();
    // What the tray icon's tip and picture say; they follow every change.
    std::string TrayStatusText() const;
    void ShowTrayStatus();
    // Told by whoever watches the key source: whether it runs, and which key
    // plays the Fn key (empty for none). It runs until told otherwise.
    void SetKeySourceRunning(bool running);
    void SetFnStandInName(const std::string& keyName);
    // A second start of the program asks the running one to come forward.
    void OnShowRunning(TMessage& message);
    // After every change the user makes: the pause kept, the status shown,
    // the table written.
    void TableChanged();
    void ImageMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void ImageMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void ImageMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    // The table command of a command picture's tag (0 to 5); any other tag runs nothing.
    void RunCommandOfTag(int tag);

private:
    void CreateComponents();
    void CreateCommandPictures();
    void CreateWindowButtons();
    void CreateListViews();
    void CreateNonVisualComponents();
    void BuildRunningState(const OSVERSIONINFOA& version);
    void LoadTableAndArmSlots();
    void MakeLoadedRows();
    void MakeNormalAndFnRows();
    void CreateDialogs();
    void TakeOptions();
    void TakePassThrough();
    void PublishPassThrough();
    bool PassesKeysTo(const std::string& program) const;
    void ShowPassThroughChecks();
    void TellPassThroughNotSaved(const std::string& reason);
    void ShowNormalKindOffer();
    // The tray menu's ticks of the kept choices.
    void ShowOptionChecks();
    void LoadSkins(HMODULE skinModule);
    void SetUpSkin();
    // The notification-area icon, once the window has painted.
    void AddTrayIconOnce();
    void FillRow(TListItem* row, const char* caption, const HotkeySlot& slot, bool refill);

    std::unique_ptr<HotkeyTable> tableBlock_;
    bool trayIconAdded_ = false;
    bool keySourceRunning_ = true;
    bool trayIconWorking_ = true;  // the program's own picture is shown
    std::string fnStandInName_;
    std::string fnStandIn_;
    PassThroughOptions passThrough_;
    std::string menuFrontProgram_;  // the program "Keys to NAME" names, UTF-8
};

// The file name (UTF-8) of the program last in front, as the key source saw
// it; "" when there is none or it cannot be read.
std::string FrontProgramFileName();

extern THotkeyForm* HotkeyForm;

extern int IgnoreCheckChanges;
extern int FirstActivation;
extern HRGN TitleBandRegion;
extern int ImageCaptureActive;
// 1 when the user asked for the normal hotkeys too ("--normal", or the
// choice kept in Hotkey.ini): the kind selector is then enabled, as it is
// for a table that holds normal hotkeys.
extern int NormalKindOffered;
// What the command line asked for this run. A switch wins over the choice
// kept in Hotkey.ini, for this run only.
struct CommandLineChoices {
    bool Normal = false;   // --normal
    std::string FnKey;     // the word after --fn-key, "" when not given
};
extern CommandLineChoices RunSwitches;
// The stand-in key a run uses: the switch, else the kept choice, else the
// Applications key; "none" (from either) gives "".
std::string ChosenFnStandIn(const std::string& fnKeySwitch, bool chosen, const std::string& keptChoice);
// The stand-ins the tray menu offers, in its order.
struct FnKeyChoice {
    const char* Caption;
    const char* StandIn;
};
extern const FnKeyChoice FnKeyChoices[5];
// What the user reads for a stand-in ("the Applications key", "Right Ctrl", ...).
std::string StandInDisplayName(const std::string& standIn);
// A failed checkpoint is told once per run.
extern int CheckpointFailureTold;
// Posted to the main window at its first activation: tell what the load found.
constexpr UINT WM_TABLELOADNOTICE = WM_APP + 1;
// Posted by a second start of the program: come to the front.
constexpr UINT WM_SHOWRUNNING = WM_APP + 2;
// Posted to itself at start when Hotkey.ini holds a line it cannot read.
// (WM_APP + 3 and + 4 are the key source keeper's, in its header.)
constexpr UINT WM_OPTIONSNOTICE = WM_APP + 5;
// The one-shot timer that adds the tray icon once the shown window is idle.
constexpr UINT_PTR TrayIconTimerId = 0x7E1C;
// Run by a start that finds the program running: the running main window
// is asked to come forward; false when there is none.
bool ShowRunningInstance();
// The name of the Run value that starts the program at logon.
extern const char* const RunValueName;

// Window chrome: the shared state of the window-button pictures and of the
// six command pictures (all 0 at start).
extern int WindowButtonCaptureActive;
extern int WindowButtonState;   // look last shown: 0 normal, 1 hover, 2 pressed
extern int WindowButtonPressed;
extern int WindowButtonBase;    // first look of the picture in use: 0 minimize, 3 close
extern uint8_t ImageButtonState;  // 0 normal, 1 hover, 2 pressed
extern int ImageButtonPressed;
// Takes the tag of a release instead of the command; empty in the program.
extern CallSeam<void(int tag)> CommandOfTagStandIn;
// The looks of a picture button, in this order in its image list.
constexpr uint8_t LookNormal = 0;
constexpr uint8_t LookHover = 1;
constexpr uint8_t LookPressed = 2;
// Shows entry `entry` of an image list on a picture, repainted at once.
void ShowPictureLook(TImageList* looks, int entry, TImage* picture);
// Hides the application's taskbar window (titled "Hotkey"), found by its handle.
void HideApplicationWindow();

extern const char* const SkinModuleName;   // "HotkeyRC.dll"
constexpr TColor ListViewColor = 0xAADDDD;

// Tells the user when a normal slot just turned on has a key that another
// program (or Windows) holds.
void WarnWhenKeyIsHeld(int slotIndex);
// Sets a row's check mark from a 0/1 flag.
void SetRowChecked(TListItem* row, uint32_t flag);
// The scan code whose key name is exactly this text (1..88), else 89.
int ScanCodeOfKeyName(const std::string& name);
// The modifier code that a normal row's caption names, or 0.
int ModifierCodeOfCaption(const std::string& caption);
// The parameter column of a slot's row.
std::string ParameterText(const HotkeySlot& slot, const PathRecord* paths);
