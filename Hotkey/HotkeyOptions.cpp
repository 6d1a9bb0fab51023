// The choices kept in Hotkey.ini and offered in the tray menu: which key
// stands in for the notebook's Fn key, and whether the normal hotkeys are
// offered; and what the first start says about both.
#include "Hotkey/Hotkey.h"

#include "MessageUnit/MessageUnit.h"
#include "actions/KeySourceKeeper.h"
#include "actions/ProgramOptions.h"
#include "actions/TableFile.h"
#include "platform/ProgramPlace.h"
#include "platform/TComboBox.h"
#include "platform/TPopupMenu.h"

#include <cctype>

const FnKeyChoice FnKeyChoices[5] = {
    {"Applications key", "apps"}, {"Right Ctrl", "rctrl"}, {"Right Alt", "ralt"},
    {"Caps Lock", "capslock"},    {"None", "none"},
};

namespace {

std::string Lowered(const std::string& text)
{
    std::string lower;
    for (char c : text)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The choice holds for this run all the same.
void TellChoiceNotSaved(const std::string& reason)
{
    Warn("Your choice could not be saved to " + OptionsFilePath(ProgramFolder) + ", so it holds until the program "
         "ends. " + reason);
}

}  // namespace

std::string ChosenFnStandIn(const std::string& fnKeySwitch, bool chosen, const std::string& keptChoice)
{
    const std::string standIn = !fnKeySwitch.empty() ? fnKeySwitch : chosen ? keptChoice : DefaultFnStandIn;
    return Lowered(standIn) == NoFnStandIn ? std::string() : standIn;
}

std::string StandInDisplayName(const std::string& standIn)
{
    const std::string key = Lowered(standIn);
    if (key == DefaultFnStandIn)
        return "the Applications key";
    for (const FnKeyChoice& choice : FnKeyChoices)
        if (key == choice.StandIn)
            return choice.Caption;
    return "the key " + standIn;
}

std::string THotkeyForm::FirstStartText() const
{
    const std::string normal = " Normal hotkeys (Ctrl, Alt, Shift + a key) can be shown from the tray menu.";
    if (fnStandIn_.empty())
        return "No key stands in for the notebook's Fn key: choose one under \"Fn key\" in the tray menu." + normal;
    std::string name = StandInDisplayName(fnStandIn_);
    name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    return name + " stands in for the notebook's Fn key: hold it and press 1 for Fn+1." + normal;
}

void THotkeyForm::ShowOptionChecks()
{
    const std::string current = fnStandIn_.empty() ? NoFnStandIn : Lowered(fnStandIn_);
    for (int i = 0; i < FnKey1->SubItemCount(); ++i)
        FnKey1->SubItem(i)->Checked = current == FnKeyChoices[i].StandIn;
    NormalHotkeys1->Checked = NormalKindOffered != 0;
}

void THotkeyForm::FnKeyChoiceClick(const std::string& standIn)
{
    const std::string reason = SaveProgramOption(ProgramFolder, FnKeyOption, standIn);
    const std::string wanted = Lowered(standIn) == NoFnStandIn ? std::string() : standIn;
    if (wanted != fnStandIn_) {
        fnStandIn_ = wanted;
        SetFnStandInName(wanted);
        ChangeKeySourceStandIn(wanted);
    }
    if (!reason.empty())
        TellChoiceNotSaved(reason);
}

void THotkeyForm::NormalHotkeys1Click(TObject*)
{
    NormalKindOffered = NormalKindOffered ? 0 : 1;
    const std::string reason =
        SaveProgramOption(ProgramFolder, NormalHotkeysOption, NormalKindOffered ? "on" : "off");
    ShowNormalKindOffer();
    // Asked for from the tray: the list it asked for comes up in front.
    if (NormalKindOffered) {
        HotkeyKindComboBox->SetItemIndex(1);
        HotkeyKindComboBoxChange(HotkeyKindComboBox);
        BringProgramForward();
    }
    if (!reason.empty())
        TellChoiceNotSaved(reason);
}

void THotkeyForm::ShowNormalKindOffer()
{
    // A working hotkey is never one the user cannot see or remove.
    const bool offered = NormalKindOffered || (Header && Header->NormalCount > 0);
    HotkeyKindComboBox->SetEnabled(offered);
    if (!offered && NormalKindShown()) {
        HotkeyKindComboBox->SetItemIndex(0);
        HotkeyKindComboBoxChange(HotkeyKindComboBox);
    }
}
