// The keys that can stand in for a notebook's Fn key, which no program can
// see: named on the command line of both programs. Pure, no Win32.
#pragma once

#include <string>

// The virtual key a stand-in name ("apps", "rctrl", ...) or a virtual-key
// number (decimal or 0x hexadecimal, 1..254) gives; 0 when it names none.
unsigned StandInKeyFromText(const std::string& text);
