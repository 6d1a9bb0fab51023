// File paths. The program keeps them as UTF-8 in its strings and hands them
// to the system as UTF-16, so that a program folder named in any language
// works. Texts of the table stay ANSI: StoredPathText gives the ANSI text
// under which a chosen file can be kept there, if there is one.
#pragma once

#include "platform/Seam.h"

#include <windows.h>

#include <string>

std::wstring WidePath(const std::string& path);
std::string Utf8Path(const std::wstring& path);
// A text of the table (ANSI) as UTF-8, to stand in a message.
std::string Utf8FromAnsi(const std::string& text);
// ANSI text and wide text; a letter the code page lacks becomes its default
// character, as the system's ANSI calls do.
std::wstring WideFromAnsi(const std::string& text);
std::string AnsiFromWide(const std::wstring& text);

struct AnsiPathText {
    bool Stored;       // false: no ANSI text names the file
    std::string Text;  // the ANSI text when Stored
};

// The text itself in the ANSI code page, Stored false when a letter has no
// exact counterpart there.
AnsiPathText AnsiPathOf(const std::string& path);

// The path itself when the ANSI code page writes every letter of it in at
// most maxLength bytes, else its short (8.3) form when the volume gives one
// that it writes in as many.
AnsiPathText StoredPathText(const std::string& path, size_t maxLength = std::string::npos);

// GetShortPathNameW.
extern CallSeam<DWORD(LPCWSTR, LPWSTR, DWORD)> GetShortPathNameFunction;
