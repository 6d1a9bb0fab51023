// The add/edit dialog: adds or changes one hotkey of either kind.
#pragma once

#include "MessageUnit/ButtonBar.h"
#include "platform/TForm.h"
#include "platform/THotKey.h"
#include "table/HotkeyTable.h"

#include <cstdint>
#include <string>

class TComboBox;
class TEdit;
class TOpenDialog;
class TImage;
class TLabel;
class TListItem;

class TEditHotkeyForm : public TButtonBarForm {
public:
    explicit TEditHotkeyForm(TComponent* owner);
    ~TEditHotkeyForm() override;

    THotKey* NewFnHotKey;
    TComboBox* ActionComboBox;
    TEdit* ProgramPathEdit;
    TOpenDialog* MyOpenDialog;
    TImage* BkGndImage;
    THotKey* NewHotKey;
    TLabel* HotkeyLabel;
    TLabel* ActionLabel;
    TLabel* ParameterLabel;
    TLabel* TitleLabel;
    TLabel* SureLabel;
    TImage* SureImage;
    TLabel* CancelLabel;
    TImage* CancelImage;
    TImage* BrowseImage;
    TLabel* BrowseLabel;
    TEdit* HotkeyShow;
    int EditMode = 0;
    TListItem* ItemToEdit = nullptr;
    std::string PresetPath;

    // Set-up and modes.
    void FormShow(TObject* sender);
    void SetupAddNormal();
    void SetupAddFn();
    void SetupEditNormal(TListItem* row);
    void SetupEditFn(TListItem* row);
    void ActionComboBoxChange(TObject* sender);
    void BrowseLabelClick(TObject* sender);
    void MyOpenDialogCanClose(TObject* sender, bool& canClose);
    void CancelLabelClick(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);

    // The button bar.
    void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void OnMouseMove(TObject* sender, TShiftState shift, int x, int y);

    // The commit.
    void SureLabelClick(TObject* sender);
    void ApplyFnHotkey();
    int StoreNormalHotkey(uint8_t modifierCode, uint8_t scanCode, uint8_t actionCode, int32_t parameter);
    int StoreFnHotkey(uint8_t scanCode, uint8_t actionCode, int32_t parameter);

    void Dispatch(TMessage& message) override;

private:
    void CreateComponents();
    void CreateButtonBar();
    void CreateInputs();
    void BindEvents();

    void ShowButtonBar();
    void ShowFocusedButton(int previous);
    void ShowHotkeyDisplay();
    void SetupAddParameterRow();
    void FillFromSlot(const HotkeySlot& slot);
    int SelectedActionCode() const;
    void ShowParameterRow(bool visible, const char* caption, bool browse);

    // The file chosen with Browse could not be kept (no ANSI name for it).
    bool chosenPathRefused_ = false;

    // The edited slot, freed before the search and put back when the new
    // key is refused.
    struct EditedHotkey {
        HotkeySlot Slot;
        std::string Text;
    };
    EditedHotkey FreeEditedSlot(bool normalKind);
    bool TakeStep(int32_t& parameter);
    bool FitTypedText(int actionCode);
    bool TakePathRecord(int actionCode, int32_t& parameter);
    int StoreNormalHotkeyWithText(uint8_t modifierCode, uint8_t scanCode, uint8_t actionCode, int32_t parameter,
                                  const std::string& text, bool enabled);
    int StoreFnHotkeyWithText(uint8_t scanCode, uint8_t actionCode, int32_t parameter, const std::string& text,
                              bool enabled);

protected:
    int CaptionBandWidth() override;
};

extern TEditHotkeyForm* EditHotkeyForm;

// Told when a chosen or dropped file has no name the table's ANSI texts can keep.
extern const char* const UnstorablePathMessage;
extern int IsEditing;
extern TListItem* EditingListItem;
extern int IsNormalKind;

// The button bar: 0 Apply, 1 Cancel, 2 Browse (the face labels' Tags).
extern int FocusedButton;
extern int EditCaptureActive;

// The edit dialog's item for an action code, and back: item 22 stands for 31.
int ActionItemOfCode(unsigned actionCode);
int ActionCodeOfItem(int item);

// A hot key control value's modifiers as a ModifierCode (0 for none), and
// a ModifierCode as the control's modifier flags.
uint8_t ModifierCodeOfShortCut(TShortCut value);
TShortCut ShortCutModifiersOfCode(unsigned modifierCode);
// The key's scan code (0 when the key has none), and the virtual key of a scan code.
uint8_t ScanCodeOfShortCut(TShortCut value);
uint8_t VirtualKeyOfScanCode(unsigned scanCode);
