// Keeps a key source running beside the program: started at start-up when
// the session has none, started again when the one it watches ends, and one
// of another build (it never attaches to our block) asked to stop and
// replaced. What cannot be mended is told once, in plain words.
#pragma once

#include "platform/ProgramNames.h"

#include <windows.h>

#include <string>

extern const char* const KeySourceMissingMessage;
extern const char* const KeySourceGivenUpMessage;

// The main window passes this on to OnKeySourceEnded.
constexpr UINT WM_KEYSOURCEENDED = WM_APP + 3;

enum class KeeperStep {
    Wait,       // look again a little later
    Watch,      // one runs and is attached: wait for its end
    Start,      // none runs: start ours
    AskToStop,  // one runs that never attached: another build's
};

// The keeper's decisions over plain facts and times (milliseconds).
class KeySourceKeeperPolicy {
public:
    static constexpr DWORD RestartSpacingMs = 3000;  // at most one start in this time
    static constexpr DWORD AttachGraceMs = 4000;     // a running one attaches within this
    static constexpr DWORD ShortRunMs = 10000;       // one that ended sooner failed
    static constexpr int FailuresBeforeGivingUp = 3;

    // One look at the session: whether a key source is attached to our block
    // and alive, and whether one runs at all (attached or not).
    KeeperStep Look(DWORD now, bool attachedAlive, bool oneRuns);
    void Started(DWORD now);
    // The watched key source ended; true once it has failed too often. One
    // that was asked to end (--stop) is not started again until a key
    // source attaches anew.
    bool Ended(DWORD now, bool asked = false);
    bool GaveUp() const { return gaveUp_; }

private:
    bool started_ = false;
    DWORD lastStart_ = 0;
    bool strangerSeen_ = false;
    DWORD strangerSince_ = 0;
    int failures_ = 0;
    bool gaveUp_ = false;
    bool stoppedOnRequest_ = false;
};

// Turns keeping on for the main window, with the stand-in key's name to pass
// on ("" for none); the first look follows once the window is up, and
// `notice`, when given, is told then.
void KeepKeySource(HWND mainWindow, const std::string& fnStandIn, const std::string& notice = "");
void OnKeySourceEnded();
// Tells the key source that the main window goes, as the program ends.
void TellKeySourceTheProgramEnds(HWND mainWindow);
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
