// The one switch the program reads from its command line.
#pragma once

// True when the command line (without the program's name, as WinMain gets
// it) holds "--normal" or "/normal" as a word of its own, in any case.
// Every other word is left alone.
bool HasNormalSwitch(const char* commandLine);
