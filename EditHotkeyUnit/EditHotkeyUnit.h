// The add/edit dialog: adds or changes one hotkey of either kind.
#pragma once

#include "platform/TForm.h"

#include <string>

class THotKey;
class TComboBox;
class TEdit;
class TOpenDialog;
class TImage;
class TLabel;
class TListItem;

class TEditHotkeyForm : public TForm {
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

private:
    void CreateComponents();
    void CreateButtonBar();
    void CreateInputs();
};

extern TEditHotkeyForm* EditHotkeyForm;
extern int IsEditing;
extern TListItem* EditingListItem;
extern int IsNormalKind;
