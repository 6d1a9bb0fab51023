// The table keeps its texts in one ANSI code page; its text form is UTF-8.
// A TextCodePage converts between the two. Pure: the Windows build of the
// table tool gives the system's own code page, every other build (the Linux
// tool, the tests, the fuzzer) Windows-1252.
#pragma once

#include <functional>
#include <string>

struct TextCodePage {
    // The ANSI bytes as UTF-8; false when a byte stands for no letter.
    std::function<bool(const std::string& ansi, std::string& utf8)> ToUtf8;
    // The UTF-8 letters as ANSI bytes; false with the first letter the code
    // page cannot hold in `missing` (as UTF-8).
    std::function<bool(const std::string& utf8, std::string& ansi, std::string& missing)> FromUtf8;
    // The ANSI short (8.3) name of an existing file, "" when there is none.
    std::function<std::string(const std::string& utf8Path)> ShortName;
    // How the code page is named in a message.
    std::string Name;
};

const TextCodePage& Windows1252CodePage();

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string& text);

// The first letter of a UTF-8 text at `at` and its length in bytes (1 for a
// byte that starts no valid letter).
size_t Utf8LetterLength(const std::string& text, size_t at);

// "U+0416" for the letter at the start of a UTF-8 text.
std::string CodePointName(const std::string& letter);
