// The programs that get every key while they are in front, kept in
// Hotkey.ini's [PassThrough]: full-screen programs (unless turned off) and
// the programs the user names from the tray menu. The key source steps
// aside for them; the program tells it through the block.
#include "Hotkey/Hotkey.h"

#include "MessageUnit/MessageUnit.h"
#include "actions/KeySourceBlock.h"
#include "actions/ProgramOptions.h"
#include "platform/FilePaths.h"
#include "platform/ProgramPlace.h"
#include "platform/TPopupMenu.h"

#include <algorithm>

namespace {

// The file name of a process's program; "" when it cannot be read.
std::wstring ProgramFileOfProcess(DWORD processId)
{
    HANDLE process = processId ? OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId) : nullptr;
    if (!process)
        return L"";
    wchar_t path[MAX_PATH * 2] = {};
    DWORD size = DWORD(sizeof path / sizeof path[0]);
    const bool read = QueryFullProcessImageNameW(process, 0, path, &size) != FALSE;
    CloseHandle(process);
    if (!read)
        return L"";
    const std::wstring full(path, size);
    return full.substr(full.find_last_of(L"\\/") + 1);
}

// File names compare as Windows compares them: without case.
bool SameProgram(const std::string& a, const std::string& b)
{
    const std::wstring wideA = WidePath(a), wideB = WidePath(b);
    return CompareStringOrdinal(wideA.c_str(), int(wideA.size()), wideB.c_str(), int(wideB.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

std::string FrontProgramFileName()
{
    return Utf8Path(ProgramFileOfProcess(PublishedFrontProcess()));
}

void THotkeyForm::TakePassThrough()
{
    passThrough_ = ReadPassThrough(ModulePath);  // the folder, as the table is not read yet
    PublishPassThrough();
    // Told once the window is up; the rest of the file holds meanwhile.
    if (!passThrough_.Faults.empty())
        PostMessageA(Handle(), WM_OPTIONSNOTICE, 0, 0);
}

void THotkeyForm::PublishPassThrough()
{
    std::vector<std::wstring> programs;
    for (const std::string& program : passThrough_.Programs)
        programs.push_back(WidePath(program));
    PublishKeySourceWishes(passThrough_.FullScreen, programs);
}

void THotkeyForm::OnOptionsNotice(TMessage&)
{
    std::string faults;
    for (const std::string& fault : passThrough_.Faults)
        faults += (faults.empty() ? "" : "; ") + fault;
    passThrough_.Faults.clear();
    if (!faults.empty())
        Warn(OptionsFilePath(ProgramFolder) + ": " + faults + ". The rest of the file is used.");
}

bool THotkeyForm::PassesKeysTo(const std::string& program) const
{
    return std::any_of(passThrough_.Programs.begin(), passThrough_.Programs.end(),
                       [&](const std::string& listed) { return SameProgram(listed, program); });
}

void THotkeyForm::ShowPassThroughChecks()
{
    KeysToFullScreen1->Checked = passThrough_.FullScreen;
    menuFrontProgram_ = FrontProgramFileName();
    KeysToProgram1->Visible = !menuFrontProgram_.empty();
    KeysToProgram1->Caption = "Keys to " + AnsiFromWide(WidePath(menuFrontProgram_));
    KeysToProgram1->Checked = PassesKeysTo(menuFrontProgram_);
}

// A choice that cannot be written leaves the list in force as it was.
void THotkeyForm::TellPassThroughNotSaved(const std::string& reason)
{
    Warn("Your choice could not be saved to " + OptionsFilePath(ProgramFolder) +
         ", so nothing changed. " + reason);
}

void THotkeyForm::KeysToFullScreen1Click(TObject*)
{
    const bool on = !passThrough_.FullScreen;
    const std::string reason = SaveFullScreenPassThrough(ProgramFolder, on);
    if (!reason.empty()) {
        TellPassThroughNotSaved(reason);
        return;
    }
    passThrough_.FullScreen = on;
    PublishPassThrough();
}

void THotkeyForm::KeysToProgram1Click(TObject*)
{
    const std::string program = menuFrontProgram_;
    if (program.empty())
        return;
    const bool listed = PassesKeysTo(program);
    const std::string reason = SavePassThroughProgram(ProgramFolder, program, !listed);
    if (!reason.empty()) {
        TellPassThroughNotSaved(reason);
        return;
    }
    std::vector<std::string>& programs = passThrough_.Programs;
    programs.erase(std::remove_if(programs.begin(), programs.end(),
                                  [&](const std::string& listedOne) { return SameProgram(listedOne, program); }),
                   programs.end());
    if (!listed)
        programs.push_back(program);
    PublishPassThrough();
}
