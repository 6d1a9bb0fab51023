// The user's choices that are not hotkeys, kept in Hotkey.ini beside the
// table, section [Options]: which key stands in for the Fn key and whether
// the normal hotkeys are shown. The file is UTF-8 text that the user may
// edit; every line the program does not know (comments, other sections such
// as a later version's) is kept when a choice is written.
#pragma once

#include "platform/Seam.h"

#include <windows.h>

#include <string>
#include <vector>

extern const char* const OptionsFileName;  // "Hotkey.ini"
extern const char* const OptionsSection;   // "Options"
extern const char* const FnKeyOption;      // "FnKey": apps, rctrl, ralt, capslock, none, ...
extern const char* const NormalHotkeysOption;  // "NormalHotkeys": on or off

// Without a choice made, the Applications key stands in for Fn: every
// keyboard of a Windows notebook has it, and it is rarely held.
extern const char* const DefaultFnStandIn;  // "apps"
// The value that chooses no stand-in key.
extern const char* const NoFnStandIn;       // "none"

struct ProgramOptions {
    bool FnKeyChosen = false;
    std::string FnKey;  // as written, when chosen
    bool NormalHotkeysChosen = false;
    bool NormalHotkeys = false;
};

// Section [PassThrough]: the programs whose windows get every key while
// they are in front ("Program=mstsc.exe", one line each, any case), and
// whether full-screen programs do ("FullScreen=on" or "off"; on without a line).
extern const char* const PassThroughSection;  // "PassThrough"
extern const char* const PassThroughProgramOption;  // "Program"
extern const char* const FullScreenOption;          // "FullScreen"

struct PassThroughOptions {
    bool FullScreen = true;
    std::vector<std::string> Programs;  // file names, UTF-8, as written
    // One sentence per line that could not be read, with its number; the
    // rest of the section holds.
    std::vector<std::string> Faults;
};

PassThroughOptions ParsePassThrough(const std::string& text);
PassThroughOptions ReadPassThrough(const std::string& folder);
// Adds (listed) or removes a program, or sets the full-screen choice, in
// the folder's options file; "" when written, else the reason why nothing was.
std::string SavePassThroughProgram(const std::string& folder, const std::string& program, bool listed);
std::string SaveFullScreenPassThrough(const std::string& folder, bool on);

// The choices in the options file of a folder (with its trailing
// backslash); a missing or unreadable file gives none.
ProgramOptions ReadProgramOptions(const std::string& folder);

// Writes one choice into the folder's options file, through a temporary
// file that then replaces it in one step. "" when written, else the reason
// (a sentence) why nothing was.
std::string SaveProgramOption(const std::string& folder, const std::string& name, const std::string& value);

// The full name of the options file of a folder.
std::string OptionsFilePath(const std::string& folder);

// The text of a file (false when it cannot be read), and the write of a
// whole text through a temporary file; seams, so that a test can make
// either fail as a full disk or a locked file does.
extern CallSeam<bool(const std::string& path, std::string& text)> ReadOptionsText;
extern CallSeam<DWORD(const std::string& path, const std::string& text)> WriteOptionsText;
