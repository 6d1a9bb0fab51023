// Keeps a key source running beside the program: started at start-up when
// the session has none, started again when the one it watches ends, and one
// of another build asked to stop and replaced. It never floods: one it
// started runs at a time, one that does not take up the hotkeys in time is
// ended, and after a few failures in a row it stops trying. A missing key
// source file is started once it is put back. What cannot be mended is told
// once, in plain words.
#pragma once

#include "platform/ProgramNames.h"

#include <windows.h>

#include <string>

extern const char* const KeySourceMissingMessage;
extern const char* const KeySourceGivenUpMessage;
extern const char* const KeySourceReplacedMessage;
extern const char* const KeySourceStaysMessage;

// The main window passes these on: the process (wParam, its id) the keeper
// waited on ended; the folder of the key source file changed.
constexpr UINT WM_KEYSOURCEENDED = WM_APP + 3;
constexpr UINT WM_KEYSOURCEFOLDERCHANGED = WM_APP + 4;

enum class KeeperStep {
    Wait,       // look again a little later
    Watch,      // one of this build runs and is attached: wait for its end
    Start,      // none runs: start ours
    AskToStop,  // one runs that is not of this build or never attaches: ask it to end
    EndOurs,    // the one the program started did not take up the hotkeys in time: end it
};

// What the user is to be told with a step.
enum class KeeperNews {
    None,
    Replacing,   // a key source of another build is asked to make way (told once)
    OtherStays,  // one asked to end stays all the same (told once)
    GaveUp,      // failed too often: nothing more is started
};

struct KeeperDecision {
    KeeperStep Step = KeeperStep::Wait;
    KeeperNews News = KeeperNews::None;
};

// One look at the session.
struct KeeperFacts {
    bool Attached = false;          // a key source named in our block runs
    bool AttachedThisBuild = false; // ... and named this build
    bool OursRuns = false;          // the one the program started runs (the program holds its handle)
    bool OursAttached = false;      // ... and is the one named in our block
    bool OneRuns = false;           // a key source holds the session's one-instance name
};

// The keeper's decisions over plain facts and times (milliseconds).
class KeySourceKeeperPolicy {
public:
    static constexpr DWORD RestartSpacingMs = 3000;  // at most one start in this time
    static constexpr DWORD AttachGraceMs = 4000;     // one we did not start attaches within this
    // Ours attaches within this, also on a machine busy with a logon.
    static constexpr DWORD StartGraceMs = 10000;
    static constexpr DWORD ShortRunMs = 10000;       // one that ended sooner failed
    static constexpr int FailuresBeforeGivingUp = 3;

    KeeperDecision Look(DWORD now, const KeeperFacts& facts);
    void Started(DWORD now);
    // The watched key source ended; true when it has now failed too often. One
    // that was asked to end (--stop) is not started again until a key
    // source attaches anew.
    bool Ended(DWORD now, bool asked = false);
    bool GaveUp() const { return gaveUp_; }

private:
    KeeperDecision EndOurs();
    KeeperDecision AskOtherToStop(DWORD now, bool atOnce, KeeperNews news);
    bool Failed();

    bool started_ = false;
    DWORD lastStart_ = 0;
    bool otherSeen_ = false;  // one not ours to keep runs
    DWORD otherSince_ = 0;
    bool askedOther_ = false;
    DWORD lastAsk_ = 0;
    int asksOfOther_ = 0;
    bool replacingTold_ = false;
    bool stayingTold_ = false;
    int failures_ = 0;
    bool gaveUp_ = false;
    bool stoppedOnRequest_ = false;
};

// Turns keeping on for the main window, with the stand-in key's name to pass
// on ("" for none); the first look follows once the window is up, and
// `notice`, when given, is told then.
void KeepKeySource(HWND mainWindow, const std::string& fnStandIn, const std::string& notice = "");
void OnKeySourceEnded(DWORD processId);
void OnKeySourceFolderChanged();
// As the program ends: the key source is told the main window goes, and one
// the program started that never attached is ended (it would not end by
// itself); nothing more is watched.
void EndKeepingKeySource(HWND mainWindow);
// True while a key source is known to run for the program.
bool KeySourceRunning();
// Told each time that changes (the windows show it); empty by default.
extern void (*KeySourceRunningChanged)(bool running);
// The key source's command line arguments (after its name).
std::wstring KeySourceArguments(const std::string& fnStandIn);

// Another key stands in for Fn from now on ("" for none): the key source
// takes it from its command line, so the one running is asked to end and a
// new one is started with it. When none is kept (not found, given up), the
// next start takes the key.
void ChangeKeySourceStandIn(const std::string& fnStandIn);
