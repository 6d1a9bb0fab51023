// The main window: a borderless, skinned form that owns the hotkey table,
// shows it in two list views and runs the table commands.
#pragma once

#include "platform/TForm.h"
#include "table/HotkeyTable.h"

#include <memory>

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

private:
    void CreateComponents();
    void CreateCommandPictures();
    void CreateWindowButtons();
    void CreateListViews();
    void CreateNonVisualComponents();
    void BuildRunningState(const OSVERSIONINFOA& version);
    void LoadTableAndArmSlots();
    void MakeLoadedRows();
    void CreateDialogs();
    void LoadSkins(HMODULE skinModule);
    void SetUpSkin();
    void FillRow(TListItem* row, const char* caption, const HotkeySlot& slot, bool refill);

    std::unique_ptr<HotkeyTable> tableBlock_;
};

extern THotkeyForm* HotkeyForm;

extern int IsNtPlatform;
extern int IgnoreCheckChanges;
extern int FirstActivation;
extern HRGN TitleBandRegion;
extern int ImageCaptureActive;

extern const char* const SkinModuleName;   // "HotkeyRC.dll"
constexpr TColor ListViewColor = 0xAADDDD;

// Sets a row's check mark from a 0/1 flag.
void SetRowChecked(TListItem* row, uint32_t flag);
// The scan code whose key name is exactly this text (1..88), else 89.
int ScanCodeOfKeyName(const std::string& name);
// The modifier code that a normal row's caption names, or 0.
int ModifierCodeOfCaption(const std::string& caption);
// The parameter column of a slot's row.
std::string ParameterText(const HotkeySlot& slot, const PathRecord* paths);
