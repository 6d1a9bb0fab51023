// The table as readable text: one line per used slot, in slot order, so a
// table can be kept, compared and edited with ordinary tools. Pure: no file
// system and no <windows.h>, so it also builds and fuzzes natively.
//
//   # HotkeyTable text, format 1
//   normal 0   Ctrl+Alt+R   Run Program          "C:\Tools\x.exe"  off
//   fn 95      Fn+1         Move Window To Left  10                on
//
// Fields are parted by two or more spaces or a tab (names hold single
// spaces). Inside a quoted text a quote is doubled, and a control character
// is written as ^ and two hex digits, ^ itself as ^^; letters stand as they
// are, in UTF-8, so Windows paths read as they are. A text holding a byte
// that is no letter of the code page writes its bytes above 0x7F as ^ and
// two hex digits, so every table comes back byte for byte.
//
// The reader takes UTF-8 (with or without a byte order mark) and converts
// each text to the table's code page; a file without the mark that is not
// valid UTF-8 is an older one written in the code page itself.
#pragma once

#include "table/HotkeyTable.h"
#include "table/TableTextCodePage.h"

#include <string>
#include <vector>

constexpr int TableTextFormatVersion = 1;
extern const char* const TableTextFormatLine;   // "# HotkeyTable text, format 1"

// The text of a table that keeps the table rules. The bytes after a text's
// terminating zero carry no meaning and are left out.
std::string FormatTableText(const HotkeyTable& table, const TextCodePage& codePage = Windows1252CodePage());

// Fills a table from text. Every line is checked against the table's rules;
// on any fault the result is false, errors holds one "line N: reason" per
// fault, and the table is to be thrown away. On success the table keeps
// every rule and its NormalCount is set.
// A letter the code page lacks is refused with the line and the letter; in a
// "Run Program" path, the file's short name stands in when it has one.
bool ParseTableText(const std::string& text, HotkeyTable& table, std::vector<std::string>& errors,
                    const TextCodePage& codePage = Windows1252CodePage());
