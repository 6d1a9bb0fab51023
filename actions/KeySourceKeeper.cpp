#include "actions/KeySourceKeeper.h"

#include "actions/KeySource.h"
#include "actions/KeySourceBlock.h"
#include "actions/UserMessages.h"
#include "actions/WindowActions.h"
#include "platform/FilePaths.h"
#include "platform/Messages.h"
#include "platform/ProgramPlace.h"

const char* const KeySourceMissingMessage =
    "The key source HotkeyKeys.exe was not found beside Hotkey.exe, so no hotkey works.";
const char* const KeySourceGivenUpMessage =
    "The key source HotkeyKeys.exe ended again and again, so it is not started any more and no hotkey works. "
    "Start Hotkey again to try once more.";

KeeperStep KeySourceKeeperPolicy::Look(DWORD now, bool attachedAlive, bool oneRuns)
{
    if (attachedAlive) {
        strangerSeen_ = false;
        stoppedOnRequest_ = false;
        return KeeperStep::Watch;
    }
    if (oneRuns) {
        // Ours, still starting, or one that never attaches: another build's.
        if (started_ && now - lastStart_ < AttachGraceMs)
            return KeeperStep::Wait;
        if (!strangerSeen_) {
            strangerSeen_ = true;
            strangerSince_ = now;
        }
        if (now - strangerSince_ < AttachGraceMs)
            return KeeperStep::Wait;
        strangerSince_ = now;  // asked again should it not go
        return KeeperStep::AskToStop;
    }
    strangerSeen_ = false;
    if (gaveUp_ || stoppedOnRequest_ || (started_ && now - lastStart_ < RestartSpacingMs))
        return KeeperStep::Wait;
    return KeeperStep::Start;
}

void KeySourceKeeperPolicy::Started(DWORD now)
{
    started_ = true;
    lastStart_ = now;
}

bool KeySourceKeeperPolicy::Ended(DWORD now, bool asked)
{
    if (asked) {
        stoppedOnRequest_ = true;
        return gaveUp_;
    }
    failures_ = started_ && now - lastStart_ < ShortRunMs ? failures_ + 1 : 0;
    if (failures_ >= FailuresBeforeGivingUp)
        gaveUp_ = true;
    return gaveUp_;
}

std::wstring KeySourceArguments(const std::string& fnStandIn)
{
    std::wstring arguments = L"--with-program";
    if (!fnStandIn.empty())
        arguments += L" --fn-key " + std::wstring(fnStandIn.begin(), fnStandIn.end());
    return arguments;
}

namespace {

constexpr UINT_PTR LookTimerId = 0x4B4B;
constexpr UINT LookAgainMs = 1000;

struct Keeper {
    bool On = false;
    HWND MainWindow = nullptr;
    std::string FnStandIn;
    KeySourceKeeperPolicy Policy;
    HANDLE Watched = nullptr;   // the process waited on
    DWORD AttachedId = 0;       // the key source last seen attached
    HANDLE WaitHandle = nullptr;
    bool Running = false;
    std::string PendingWarning;  // shown once no other message is open
};
Keeper Keeping;
bool ReportedRunning = true;  // what the windows show before the first look

void SetRunning(bool running)
{
    Keeping.Running = running;
    if (running == ReportedRunning)
        return;
    ReportedRunning = running;
    if (KeySourceRunningChanged)
        KeySourceRunningChanged(running);
}

void Look();

void CALLBACK LookTimer(HWND, UINT, UINT_PTR, DWORD)
{
    KillTimer(Keeping.MainWindow, LookTimerId);
    RunGuarded(Look);  // nothing may unwind through the system's dispatch
}

void LookAgainLater()
{
    SetTimer(Keeping.MainWindow, LookTimerId, LookAgainMs, LookTimer);
}

void Tell(const std::string& text)
{
    Keeping.PendingWarning = text;
}

void TellPending()
{
    if (Keeping.PendingWarning.empty())
        return;
    if (!ActionMessages.CanShow || !ActionMessages.CanShow()) {
        LookAgainLater();
        return;
    }
    const std::string text = Keeping.PendingWarning;
    Keeping.PendingWarning.clear();
    WarnUser(text);
}

void StopWaiting()
{
    if (Keeping.WaitHandle)
        UnregisterWaitEx(Keeping.WaitHandle, INVALID_HANDLE_VALUE);
    if (Keeping.Watched)
        CloseHandle(Keeping.Watched);
    Keeping.WaitHandle = nullptr;
    Keeping.Watched = nullptr;
}

void CALLBACK WatchedEnded(PVOID, BOOLEAN)
{
    PostMessageA(Keeping.MainWindow, WM_KEYSOURCEENDED, 0, 0);
}

// Waits on the process off the message loop: an idle program spends nothing.
void WaitFor(HANDLE process)
{
    StopWaiting();
    Keeping.Watched = process;
    SetRunning(true);
    if (!RegisterWaitForSingleObject(&Keeping.WaitHandle, process, WatchedEnded, nullptr, INFINITE,
                                     WT_EXECUTEONLYONCE))
        Keeping.WaitHandle = nullptr;
}

bool KeySourceInstanceExists()
{
    HANDLE existing = OpenMutexA(SYNCHRONIZE, FALSE, KeySourceInstanceMutexName);
    if (!existing)
        return false;
    CloseHandle(existing);
    return true;
}

std::wstring KeySourcePath()
{
    return WidePath(ProgramFolder + KeySourceFileName);
}

std::string SystemReason(DWORD error)
{
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = text ? text : "error " + std::to_string(error);
    LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return reason;
}

void StartOurs()
{
    const std::wstring path = KeySourcePath();
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Keeping.On = false;  // nothing to keep; told once
        SetRunning(false);
        Tell(KeySourceMissingMessage);
        return;
    }
    std::wstring commandLine = L"\"" + path + L"\" " + KeySourceArguments(Keeping.FnStandIn);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        WidePath(ProgramFolder).c_str(), &startup, &started)) {
        Keeping.On = false;
        SetRunning(false);
        Tell("The key source HotkeyKeys.exe could not be started (" + SystemReason(GetLastError()) +
             "), so no hotkey works.");
        return;
    }
    CloseHandle(started.hThread);
    Keeping.Policy.Started(GetTickCount());
    WaitFor(started.hProcess);
}

void AskStrangerToStop()
{
    HWND stranger = FindWindowA(KeySourceWindowClassName, nullptr);
    if (stranger)
        PostMessageA(stranger, WM_CLOSE, 0, 0);
}

void Look()
{
    TellPending();
    if (!Keeping.On)
        return;
    const DWORD attached = PublishedKeySourceProcess();
    HANDLE attachedProcess = nullptr;
    const ProcessLook look = attached ? LookAtKeySourceProcess(attached, &attachedProcess) : ProcessLook::Gone;
    const bool watchingOurs = Keeping.Watched && WaitForSingleObject(Keeping.Watched, 0) == WAIT_TIMEOUT;
    switch (Keeping.Policy.Look(GetTickCount(), look != ProcessLook::Gone, KeySourceInstanceExists())) {
    case KeeperStep::Watch:
        Keeping.AttachedId = attached;
        // A key source we may not open (running as administrator) is taken
        // at its word: it named itself, so it runs.
        if (attachedProcess)
            WaitFor(attachedProcess);
        else if (!watchingOurs)
            LookAgainLater();
        SetRunning(true);
        return;
    case KeeperStep::Start:
        StartOurs();
        if (Keeping.On)
            LookAgainLater();  // until it attaches
        break;
    case KeeperStep::AskToStop:
        SetRunning(false);
        AskStrangerToStop();
        LookAgainLater();
        break;
    case KeeperStep::Wait:
        LookAgainLater();
        break;
    }
    if (attachedProcess)
        CloseHandle(attachedProcess);
    TellPending();
}

}  // namespace

void KeepKeySource(HWND mainWindow, const std::string& fnStandIn, const std::string& notice)
{
    Keeping.PendingWarning = notice;
    Keeping.On = true;
    Keeping.MainWindow = mainWindow;
    Keeping.FnStandIn = fnStandIn;
    // Once the window is up: a warning then has a window to belong to.
    SetTimer(mainWindow, LookTimerId, USER_TIMER_MINIMUM, LookTimer);
}

void TellKeySourceTheProgramEnds(HWND mainWindow)
{
    if (HWND keySource = FindWindowA(KeySourceWindowClassName, nullptr))
        PostMessageA(keySource, KeySourceProgramEndsMessage, WPARAM(mainWindow), 0);
}

void OnKeySourceEnded()
{
    if (Keeping.Watched && WaitForSingleObject(Keeping.Watched, 0) == WAIT_TIMEOUT)
        return;  // from a wait given up since: the one watched now runs
    // One that ends on request takes its name out of the block first; a
    // killed or crashed one cannot.
    const DWORD endedId = Keeping.Watched ? GetProcessId(Keeping.Watched) : 0;
    const bool asked = endedId != 0 && endedId == Keeping.AttachedId && PublishedKeySourceProcess() != endedId &&
                       KeySourceFoundEnded() != endedId;
    StopWaiting();
    SetRunning(false);
    // A move held while it ended gets no key-up from it.
    if (KeySourceProcessEnded())
        StopRepeat();
    if (!Keeping.On)
        return;
    if (Keeping.Policy.Ended(GetTickCount(), asked)) {
        Keeping.On = false;
        Tell(KeySourceGivenUpMessage);
    }
    Look();
}

void (*KeySourceRunningChanged)(bool running) = nullptr;

bool KeySourceRunning()
{
    return Keeping.Running;
}

namespace {

constexpr DWORD StandInChangeWaitMs = 3000;

// The old one holds the session's single-instance lock until it has ended:
// a new one started sooner would leave at once.
bool EndedInTime(HANDLE process)
{
    if (process)
        return WaitForSingleObject(process, StandInChangeWaitMs) == WAIT_OBJECT_0;
    const DWORD start = GetTickCount();
    while (KeySourceInstanceExists()) {
        if (GetTickCount() - start >= StandInChangeWaitMs)
            return false;
        Sleep(20);
    }
    return true;
}

}  // namespace

void ChangeKeySourceStandIn(const std::string& fnStandIn)
{
    Keeping.FnStandIn = fnStandIn;
    if (!Keeping.On)
        return;
    // Its end is this change's doing, not a failure to count or mend.
    HANDLE old = Keeping.Watched;
    Keeping.Watched = nullptr;
    if (Keeping.WaitHandle)
        UnregisterWaitEx(Keeping.WaitHandle, INVALID_HANDLE_VALUE);
    Keeping.WaitHandle = nullptr;
    AskStrangerToStop();
    const bool ended = EndedInTime(old);
    if (old)
        CloseHandle(old);
    // A move held on the old one gets no key-up from it.
    StopRepeat();
    if (ended && !KeySourceInstanceExists())
        StartOurs();
    LookAgainLater();
}
