#include "actions/KeySourceKeeper.h"

#include "actions/KeySource.h"
#include "actions/KeySourceBlock.h"
#include "actions/UserMessages.h"
#include "actions/WindowActions.h"
#include "platform/FilePaths.h"
#include "platform/Messages.h"
#include "platform/ProgramPlace.h"

#include <deque>

const char* const KeySourceMissingMessage =
    "The key source HotkeyKeys.exe was not found beside Hotkey.exe, so no hotkey works until it is put back there.";
const char* const KeySourceGivenUpMessage =
    "The key source HotkeyKeys.exe beside Hotkey.exe failed three times in a row: it ended soon after it started, "
    "or it did not take up the hotkeys. It is not started any more, so no hotkey works. Make sure it is the "
    "HotkeyKeys.exe that came with this Hotkey.exe, then start Hotkey again.";
const char* const KeySourceReplacedMessage =
    "An older key source (HotkeyKeys.exe of another build) was running. It was asked to end, and the key source "
    "of this Hotkey.exe takes its place. If a shortcut in your Startup folder starts HotkeyKeys.exe, remove it: "
    "Hotkey.exe starts its own key source.";
const char* const KeySourceStaysMessage =
    "Another key source (HotkeyKeys.exe of another build, or one that does not answer) keeps running although it "
    "was asked to end, so the key source of this Hotkey.exe cannot start. End HotkeyKeys.exe in the Task Manager "
    "and remove any shortcut that starts it; Hotkey.exe then starts its own.";

KeeperDecision KeySourceKeeperPolicy::Look(DWORD now, const KeeperFacts& facts)
{
    // Ours first: whatever else runs, one we started never lingers unused.
    if (facts.OursRuns && !(facts.OursAttached && facts.AttachedThisBuild)) {
        if (facts.OursAttached || now - lastStart_ >= StartGraceMs)
            return EndOurs();
        return {KeeperStep::Wait};
    }
    if (facts.Attached)
        stoppedOnRequest_ = false;  // the user wants a key source again
    if (facts.Attached && facts.AttachedThisBuild) {
        otherSeen_ = false;
        return {KeeperStep::Watch};
    }
    if (facts.Attached)  // another build's, named in our block: it goes at once
        return AskOtherToStop(now, true, replacingTold_ ? KeeperNews::None : KeeperNews::Replacing);
    if (facts.OneRuns)  // still starting, or one that never attaches: another build's
        return AskOtherToStop(now, false, KeeperNews::None);
    otherSeen_ = false;
    if (gaveUp_ || stoppedOnRequest_ || (started_ && now - lastStart_ < RestartSpacingMs))
        return {KeeperStep::Wait};
    return {KeeperStep::Start};
}

KeeperDecision KeySourceKeeperPolicy::EndOurs()
{
    return {KeeperStep::EndOurs, Failed() ? KeeperNews::GaveUp : KeeperNews::None};
}

KeeperDecision KeySourceKeeperPolicy::AskOtherToStop(DWORD now, bool atOnce, KeeperNews news)
{
    if (!otherSeen_) {
        otherSeen_ = true;
        otherSince_ = now;
        askedOther_ = false;
        asksOfOther_ = 0;
    }
    // Asked again should it not go.
    const bool due = askedOther_ ? now - lastAsk_ >= AttachGraceMs : atOnce || now - otherSince_ >= AttachGraceMs;
    if (!due)
        return {KeeperStep::Wait};
    askedOther_ = true;
    lastAsk_ = now;
    if (news == KeeperNews::Replacing)
        replacingTold_ = true;
    // Asking is all the program may do: one that stays is told, once.
    if (++asksOfOther_ > FailuresBeforeGivingUp && !stayingTold_) {
        stayingTold_ = true;
        news = KeeperNews::OtherStays;
    }
    return {KeeperStep::AskToStop, news};
}

void KeySourceKeeperPolicy::Started(DWORD now)
{
    started_ = true;
    lastStart_ = now;
}

// True when this failure is the one too many.
bool KeySourceKeeperPolicy::Failed()
{
    if (gaveUp_ || ++failures_ < FailuresBeforeGivingUp)
        return false;
    gaveUp_ = true;
    return true;
}

bool KeySourceKeeperPolicy::Ended(DWORD now, bool asked)
{
    if (asked) {
        stoppedOnRequest_ = true;
        return false;
    }
    if (started_ && now - lastStart_ < ShortRunMs)
        return Failed();
    failures_ = 0;
    return false;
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
constexpr UINT_PTR TellTimerId = 0x4B4C;
constexpr UINT_PTR FolderQuietTimerId = 0x4B4D;
constexpr UINT LookAgainMs = 1000;
// A file being copied in changes many times; it is taken once quiet this long.
constexpr UINT FolderQuietMs = 500;
constexpr UINT EndedByKeeperExitCode = 1;

// Tells a window, off its message loop, when a folder's files change: an
// idle program spends nothing while it waits.
class FolderWatch {
public:
    bool Start(const std::wstring& folder, HWND notified)
    {
        Stop();
        notified_ = notified;
        change_ = FindFirstChangeNotificationW(folder.c_str(), FALSE,
                                               FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE);
        return change_ != INVALID_HANDLE_VALUE && Wait();
    }

    // After the window handled a change: the next one is told again.
    void Rearm()
    {
        StopWaiting();
        if (On() && FindNextChangeNotification(change_))
            Wait();
    }

    void Stop()
    {
        StopWaiting();
        if (On())
            FindCloseChangeNotification(change_);
        change_ = INVALID_HANDLE_VALUE;
    }

    bool On() const { return change_ != INVALID_HANDLE_VALUE; }

private:
    // Once: the notification stays signalled until it is rearmed.
    bool Wait()
    {
        return RegisterWaitForSingleObject(&wait_, change_, Changed, notified_, INFINITE, WT_EXECUTEONLYONCE) != 0;
    }

    void StopWaiting()
    {
        if (wait_)
            UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
        wait_ = nullptr;
    }

    static void CALLBACK Changed(PVOID notified, BOOLEAN)
    {
        PostMessageA(static_cast<HWND>(notified), WM_KEYSOURCEFOLDERCHANGED, 0, 0);
    }

    HANDLE change_ = INVALID_HANDLE_VALUE;
    HANDLE wait_ = nullptr;
    HWND notified_ = nullptr;
};

struct Keeper {
    bool On = false;
    HWND MainWindow = nullptr;
    std::string FnStandIn;
    KeySourceKeeperPolicy Policy;
    HANDLE Watched = nullptr;    // the process waited on: ours as started, or the one attached
    bool WatchedIsOurs = false;  // started by the program, which ends it should it not attach
    DWORD AttachedId = 0;        // the key source last seen attached
    HANDLE WaitHandle = nullptr;
    bool Running = false;
    std::deque<std::string> PendingWarnings;  // each shown once no other message is open
    FolderWatch MissingFileWatch;             // while the key source file is missing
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

void TellPending();

void CALLBACK TellTimer(HWND, UINT, UINT_PTR, DWORD)
{
    KillTimer(Keeping.MainWindow, TellTimerId);
    RunGuarded(TellPending);
}

// Warnings wait for their own timer: one shown from inside a look would run
// the next looks in its dialog's message loop.
void TellPending()
{
    while (!Keeping.PendingWarnings.empty()) {
        if (!ActionMessages.CanShow || !ActionMessages.CanShow()) {
            SetTimer(Keeping.MainWindow, TellTimerId, LookAgainMs, TellTimer);
            return;
        }
        const std::string text = Keeping.PendingWarnings.front();
        Keeping.PendingWarnings.pop_front();
        WarnUser(text);
    }
}

void Tell(const std::string& text)
{
    Keeping.PendingWarnings.push_back(text);
    SetTimer(Keeping.MainWindow, TellTimerId, USER_TIMER_MINIMUM, TellTimer);
}

void GiveUp()
{
    Keeping.On = false;
    SetRunning(false);
    Tell(KeySourceGivenUpMessage);
}

void TellNews(KeeperNews news)
{
    if (news == KeeperNews::Replacing)
        Tell(KeySourceReplacedMessage);
    else if (news == KeeperNews::OtherStays)
        Tell(KeySourceStaysMessage);
    else if (news == KeeperNews::GaveUp)
        GiveUp();
}

void StopWaiting()
{
    if (Keeping.WaitHandle)
        UnregisterWaitEx(Keeping.WaitHandle, INVALID_HANDLE_VALUE);
    if (Keeping.Watched)
        CloseHandle(Keeping.Watched);
    Keeping.WaitHandle = nullptr;
    Keeping.Watched = nullptr;
    Keeping.WatchedIsOurs = false;
}

bool WatchedRuns()
{
    return Keeping.Watched && WaitForSingleObject(Keeping.Watched, 0) == WAIT_TIMEOUT;
}

DWORD WatchedId()
{
    return Keeping.Watched ? GetProcessId(Keeping.Watched) : 0;
}

bool OursRuns()
{
    return Keeping.WatchedIsOurs && WatchedRuns();
}

void CALLBACK WatchedEnded(PVOID processId, BOOLEAN)
{
    PostMessageA(Keeping.MainWindow, WM_KEYSOURCEENDED, WPARAM(reinterpret_cast<uintptr_t>(processId)), 0);
}

// Waits on the process off the message loop: an idle program spends nothing.
void WaitFor(HANDLE process, bool ours)
{
    StopWaiting();
    Keeping.Watched = process;
    Keeping.WatchedIsOurs = ours;
    const auto processId = reinterpret_cast<PVOID>(uintptr_t(GetProcessId(process)));
    if (!RegisterWaitForSingleObject(&Keeping.WaitHandle, process, WatchedEnded, processId, INFINITE,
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

void WatchForTheFile()
{
    // Should the system refuse the watch, the next start of the program finds the file.
    Keeping.MissingFileWatch.Start(WidePath(ProgramFolder), Keeping.MainWindow);
}

void StartOurs()
{
    if (OursRuns())
        return;  // never a second beside it
    const std::wstring path = KeySourcePath();
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Keeping.On = false;  // nothing to keep until the file is back; told once
        SetRunning(false);
        Tell(KeySourceMissingMessage);
        WatchForTheFile();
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
    WaitFor(started.hProcess, true);
}

// It is ours: the program holds its handle. It took up no hotkey, so it
// has nothing to finish.
void EndOurs()
{
    TerminateProcess(Keeping.Watched, EndedByKeeperExitCode);
    // Its end is this step's doing, counted once; should it linger, it is
    // still ours and nothing is started beside it.
    if (WaitForSingleObject(Keeping.Watched, 1000) == WAIT_OBJECT_0)
        StopWaiting();
    SetRunning(false);
}

void AskStrangerToStop()
{
    HWND stranger = FindWindowA(KeySourceWindowClassName, nullptr);
    if (stranger)
        PostMessageA(stranger, WM_CLOSE, 0, 0);
}

HWND KeySourceWindowOf(DWORD processId)
{
    for (HWND window = FindWindowExA(nullptr, nullptr, KeySourceWindowClassName, nullptr); window;
         window = FindWindowExA(nullptr, window, KeySourceWindowClassName, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId)
            return window;
    }
    return nullptr;
}

// The one named in our block, else whichever holds the session's name.
void AskToStop(DWORD attached)
{
    HWND window = attached ? KeySourceWindowOf(attached) : nullptr;
    if (window)
        PostMessageA(window, WM_CLOSE, 0, 0);
    else
        AskStrangerToStop();
}

// A key source we may not open (running as administrator) is taken at its
// word: it named itself, so it runs; it is looked at again.
void WatchAttached(DWORD attached, HANDLE process)
{
    Keeping.AttachedId = attached;
    SetRunning(true);
    if (attached == WatchedId() && WatchedRuns()) {
        if (process)
            CloseHandle(process);  // already waited on: ours, as started
    } else if (process) {
        WaitFor(process, false);
    } else {
        LookAgainLater();
    }
}

KeeperFacts LookAtSession(DWORD attached, ProcessLook look)
{
    KeeperFacts facts;
    facts.Attached = look != ProcessLook::Gone;
    facts.AttachedThisBuild = PublishedKeySourceBuild() == ThisBuildId;
    facts.OursRuns = OursRuns();
    facts.OursAttached = facts.OursRuns && facts.Attached && attached == WatchedId();
    facts.OneRuns = KeySourceInstanceExists();
    return facts;
}

void Look()
{
    if (!Keeping.On)
        return;
    const DWORD attached = PublishedKeySourceProcess();
    HANDLE attachedProcess = nullptr;
    const ProcessLook look = attached ? LookAtKeySourceProcess(attached, &attachedProcess) : ProcessLook::Gone;
    const KeeperDecision decision = Keeping.Policy.Look(GetTickCount(), LookAtSession(attached, look));
    switch (decision.Step) {
    case KeeperStep::Watch:
        WatchAttached(attached, attachedProcess);
        attachedProcess = nullptr;
        break;
    case KeeperStep::Start:
        StartOurs();
        if (Keeping.On)
            LookAgainLater();  // until it attaches
        break;
    case KeeperStep::AskToStop:
        SetRunning(false);
        AskToStop(look != ProcessLook::Gone ? attached : 0);
        LookAgainLater();
        break;
    case KeeperStep::EndOurs:
        EndOurs();
        LookAgainLater();
        break;
    case KeeperStep::Wait:
        LookAgainLater();
        break;
    }
    if (attachedProcess)
        CloseHandle(attachedProcess);
    TellNews(decision.News);
}

// Written whole: no program still holds it open for writing.
bool KeySourceFileReady()
{
    HANDLE file = CreateFileW(KeySourcePath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

void StartIfTheFileIsBack()
{
    if (!Keeping.MissingFileWatch.On() || !KeySourceFileReady())
        return;  // the next change is told again
    Keeping.MissingFileWatch.Stop();
    Keeping.On = true;
    Look();
}

void CALLBACK FolderQuietTimer(HWND, UINT, UINT_PTR, DWORD)
{
    KillTimer(Keeping.MainWindow, FolderQuietTimerId);
    RunGuarded(StartIfTheFileIsBack);
}

}  // namespace

void KeepKeySource(HWND mainWindow, const std::string& fnStandIn, const std::string& notice)
{
    Keeping.On = true;
    Keeping.MainWindow = mainWindow;
    Keeping.FnStandIn = fnStandIn;
    if (!notice.empty())
        Tell(notice);
    // Once the window is up: a warning then has a window to belong to.
    SetTimer(mainWindow, LookTimerId, USER_TIMER_MINIMUM, LookTimer);
}

void EndKeepingKeySource(HWND mainWindow)
{
    Keeping.On = false;
    KillTimer(mainWindow, LookTimerId);
    Keeping.MissingFileWatch.Stop();
    // Ours that never attached waits for no program: it would stay.
    if (OursRuns() && PublishedKeySourceProcess() != WatchedId())
        TerminateProcess(Keeping.Watched, EndedByKeeperExitCode);
    StopWaiting();
    if (HWND keySource = FindWindowA(KeySourceWindowClassName, nullptr))
        PostMessageA(keySource, KeySourceProgramEndsMessage, WPARAM(mainWindow), 0);
}

void OnKeySourceEnded(DWORD processId)
{
    if (processId == 0 || processId != WatchedId())
        return;  // from a wait given up since
    // One that ends on request takes its name out of the block first; a
    // killed or crashed one cannot. A move held while it ended is stopped by
    // the repeat's own tick, which finds it ended: not here.
    const bool asked = processId == Keeping.AttachedId && PublishedKeySourceProcess() != processId &&
                       KeySourceFoundEnded() != processId;
    StopWaiting();
    SetRunning(false);
    if (!Keeping.On)
        return;
    if (Keeping.Policy.Ended(GetTickCount(), asked))
        GiveUp();
    Look();
}

void OnKeySourceFolderChanged()
{
    if (!Keeping.MissingFileWatch.On())
        return;
    Keeping.MissingFileWatch.Rearm();
    SetTimer(Keeping.MainWindow, FolderQuietTimerId, FolderQuietMs, FolderQuietTimer);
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
    // Ours that has not attached takes no request to end, and its handle is
    // the only hold on it: it is ended, not left running beside the next.
    if (OursRuns() && PublishedKeySourceProcess() != WatchedId())
        EndOurs();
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
