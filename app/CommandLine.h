// The switches the program reads from its command line.
#pragma once

#include <string>
#include <vector>

// True when the command line (without the program's name, as WinMain gets
// it) holds "--normal" or "/normal" as a word of its own, in any case.
// Every other word is left alone.
bool HasNormalSwitch(const char* commandLine);

// The words of a command line, as the system's own rules part them at
// spaces and tabs outside quotes (the quotes themselves dropped).
std::vector<std::string> CommandWords(const char* commandLine);

// The word after "--fn-key" (or "/fn-key"): the key that plays the Fn key,
// passed on to the key source; "" when the switch is not there.
std::string FnKeySwitch(const char* commandLine);
