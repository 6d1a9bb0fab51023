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
// is written as ^ and two hex digits, ^ itself as ^^; every other byte stands
// as it is, so Windows paths read as they are.
#pragma once

#include "table/HotkeyTable.h"

#include <string>
#include <vector>

constexpr int TableTextFormatVersion = 1;
extern const char* const TableTextFormatLine;   // "# HotkeyTable text, format 1"

// The text of a table that keeps the table rules. The bytes after a text's
// terminating zero carry no meaning and are left out.
std::string FormatTableText(const HotkeyTable& table);

// Fills a table from text. Every line is checked against the table's rules;
// on any fault the result is false, errors holds one "line N: reason" per
// fault, and the table is to be thrown away. On success the table keeps
// every rule and its NormalCount is set.
bool ParseTableText(const std::string& text, HotkeyTable& table, std::vector<std::string>& errors);
