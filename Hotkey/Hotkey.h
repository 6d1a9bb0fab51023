// The main window: a borderless, skinned form that owns the hotkey table.
#pragma once

#include "platform/TForm.h"
#include "table/HotkeyTable.h"

#include <memory>

class THotkeyForm : public TForm {
public:
    explicit THotkeyForm(TComponent* owner);
    ~THotkeyForm() override;

    void FormActivate(TObject* sender);
    void FormDestroy(TObject* sender);

    void Dispatch(TMessage& message) override;
    void OnEndSession(TMessage& message);

private:
    void BuildRunningState(const OSVERSIONINFOA& version);
    void LoadTableAndArmSlots();
    void ArmLoadedSlots();

    std::unique_ptr<HotkeyTable> tableBlock_;
};

extern THotkeyForm* HotkeyForm;

extern int IsNtPlatform;
extern int IgnoreCheckChanges;
extern int FirstActivation;

extern const char* const SkinModuleName;   // "HotkeyRC.dll"
