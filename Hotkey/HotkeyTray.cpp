// The tray icon's menu and status: start with Windows, the pause of every
// hotkey, the tip and picture that say whether the hotkeys work, and the
// way a second start brings the running window forward.
#include "Hotkey/Hotkey.h"

#include "MessageUnit/MessageUnit.h"
#include "actions/KeySourceBlock.h"
#include "actions/SlotPause.h"
#include "actions/TableFile.h"
#include "platform/FilePaths.h"
#include "platform/ProgramNames.h"
#include "platform/RunAtLogon.h"
#include "platform/SystemReason.h"
#include "platform/TApplication.h"
#include "platform/TPopupMenu.h"
#include "platform/TTrayIcon.h"
#include "platform/WindowPlace.h"
#include "resources/ResourceIds.h"

const char* const RunValueName = "Hotkey";

namespace {

// A value that starts another copy (one moved or unpacked elsewhere) is
// not this program starting with Windows.
bool RunValueStartsThisProgram()
{
    std::string command;
    return ReadRunValue(RunValueName, command) && CommandStartsProgram(command, ThisProgramPath());
}

void TellRunValueFailure(const char* what, long error)
{
    Warn(std::string("Start with Windows could not be ") + what + ": the value " + RunValueName + " under HKEY_CURRENT_USER\\" +
         RunKeyPath + " could not be changed. " + SystemReasonText(DWORD(error)));
}

HICON HotkeysOffIcon()
{
    return LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(HotkeysOffIconId));
}

bool AnyFnHotkeyOn()
{
    for (int i = FirstFnSlot; Slots && i < SlotCount; ++i)
        if (Slots[i].Modifier != 0 && Slots[i].Enabled != 0)
            return true;
    return false;
}

// The file name of the program in front; its rights do not keep a program
// from reading that much.
std::string FrontProgramName()
{
    const std::string name = FrontProgramFileName();
    return name.empty() ? "the program in front" : AnsiFromWide(WidePath(name));
}

}  // namespace

void THotkeyForm::MainPopupMenuPopup(TObject*)
{
    StartWithWindows1->Checked = RunValueStartsThisProgram();
    PauseHotkeys1->Checked = HotkeysPaused();
    ShowOptionChecks();
    ShowPassThroughChecks();
}

// Chosen while the value names another copy, it points the value here.
void THotkeyForm::StartWithWindows1Click(TObject*)
{
    if (RunValueStartsThisProgram()) {
        if (const long error = DeleteRunValue(RunValueName))
            TellRunValueFailure("turned off", error);
    } else if (const long error = WriteRunValue(RunValueName, RunCommand(ThisProgramPath(), ThisProgramSwitches()))) {
        TellRunValueFailure("turned on", error);
    }
}

void THotkeyForm::PauseHotkeys1Click(TObject*)
{
    if (HotkeysPaused())
        ReleaseSlotPause(PauseHolder::User);
    else
        HoldSlotPause(PauseHolder::User);
    ShowTrayStatus();
}

bool THotkeyForm::HotkeysPaused() const
{
    return SlotPauseHeldBy(PauseHolder::User);
}

std::string THotkeyForm::TrayStatusText() const
{
    if (!keySourceRunning_) {
        std::string text = "Hotkey: no hotkey works, no key source runs";
        if (!fnStandInName_.empty())
            text += " (Fn key: " + fnStandInName_ + ")";
        return text;
    }
    if (HotkeysPaused())
        return "Hotkey: paused";
    const uint32_t keySource = PublishedKeySourceState();
    if (keySource & KeysToFullScreenProgram)
        return "Hotkey: keys go to the full-screen program";
    if (keySource & KeysToNamedProgram)
        return "Hotkey: keys go to " + FrontProgramName();
    const int on = EnabledSlotCount();
    std::string text = "Hotkey: " + std::to_string(on) + (on == 1 ? " hotkey on" : " hotkeys on");
    // The key source's hook is not told of keys typed into a program with
    // more rights; its registered hotkeys still work there.
    if ((PublishedKeySourceState() & FrontWindowOutOfReach) && AnyFnHotkeyOn())
        text += ". Fn keys do not reach " + FrontProgramName() + ": it runs as administrator";
    return text;
}

void THotkeyForm::ShowTrayStatus()
{
    if (!MainFormTrayIcon)
        return;
    const bool steppedAside = (PublishedKeySourceState() & (KeysToFullScreenProgram | KeysToNamedProgram)) != 0;
    const bool working = keySourceRunning_ && !HotkeysPaused() && !steppedAside;
    const std::string text = TrayStatusText();
    if (text != MainFormTrayIcon->Hint())
        MainFormTrayIcon->SetHint(text);
    // A null icon is the program's own.
    HICON wanted = working ? nullptr : HotkeysOffIcon();
    if (working != trayIconWorking_) {
        trayIconWorking_ = working;
        MainFormTrayIcon->SetIcon(wanted);
    }
}

void THotkeyForm::SetKeySourceRunning(bool running)
{
    keySourceRunning_ = running;
    ShowTrayStatus();
}

void THotkeyForm::SetFnStandInName(const std::string& keyName)
{
    fnStandInName_ = keyName;
    ShowTrayStatus();
}

void THotkeyForm::TableChanged()
{
    KeepSlotsPaused();
    SaveCheckpoint();  // first: the shell may keep the tip's update waiting
    ShowTrayStatus();
}

void THotkeyForm::OnShowRunning(TMessage&)
{
    BringProgramForward();
}

bool ShowRunningInstance()
{
    HWND running = FindWindowA(MainWindowClassName, MainWindowCaption);
    if (!running)
        return false;
    DWORD processId = 0;
    GetWindowThreadProcessId(running, &processId);
    // This start is what the user just did: it may hand the foreground on.
    AllowSetForegroundWindow(processId);
    return PostMessageA(running, WM_SHOWRUNNING, 0, 0) != 0;
}
