/*
 * Reads and changes single choices in an INI text file while leaving its other lines alone. Reads
 * fetch the whole text through the ReadOptionsText seam and pick values out of it; a file that
 * fails to read, or holds UTF-16, yields the defaults. The save functions differ only in the edit
 * they hand to ChangeOptionsFile, which reads the current text, applies the edit and writes the
 * result back through WriteOptionsText. No text is cached between calls, so an edit the user makes
 * by hand is picked up by the next read or save.
 */
#include "actions/ProgramOptions.h"

#include "platform/FilePaths.h"
#include "platform/IniText.h"
#include "platform/SystemReason.h"

#include <cctype>

const char* const OptionsFileName = "Hotkey.ini";
const char* const OptionsSection = "Options";
const char* const FnKeyOption = "FnKey";
const char* const NormalHotkeysOption = "NormalHotkeys";
const char* const DefaultFnStandIn = "apps";
const char* const NoFnStandIn = "none";
const char* const PassThroughSection = "PassThrough";
const char* const PassThroughProgramOption = "Program";
const char* const FullScreenOption = "FullScreen";

namespace {

const char* const NewFileHeading =
    "; Hotkey's settings. The program keeps every line it does not know.\r\n";

// Text comes back byte for byte, with line endings as stored. At the end of the file ReadFile
// succeeds with 0 bytes, so the loop stops with ok still TRUE; a real read error stops it with
// FALSE, and the text gathered so far must not be used.
bool ReadWholeText(const std::string& path, std::string& text)
{
    HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    text.clear();
    char buffer[4096];
    DWORD got = 0;
    BOOL ok = TRUE;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got > 0)
        text.append(buffer, got);
    CloseHandle(file);
    return ok != FALSE;
}

// Callers treat 0 as success, so a failure that left no error code must still return something
// other than 0.
DWORD LastErrorOr(DWORD fallback)
{
    const DWORD error = GetLastError();
    return error ? error : fallback;
}

// The old file stays whole until the last step: the new text goes to path + ".tmp", is flushed and
// closed, and only then moved over the original. The first error is kept, and any error skips the
// move and deletes the temporary file. Returns 0 when written.
DWORD WriteThroughTemporary(const std::string& path, const std::string& text)
{
    const std::wstring temp = WidePath(path + ".tmp");
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LastErrorOr(ERROR_CANNOT_MAKE);
    DWORD written = 0;
    DWORD error = 0;
    if (!WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) || written != text.size() ||
        !FlushFileBuffers(file))
        error = LastErrorOr(ERROR_WRITE_FAULT);
    // The handle was opened without sharing, so it has to be closed before the file can be moved.
    if (!CloseHandle(file) && !error)
        error = LastErrorOr(ERROR_WRITE_FAULT);
    if (!error && !MoveFileExW(temp.c_str(), WidePath(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = LastErrorOr(ERROR_WRITE_FAULT);
    if (error)
        DeleteFileW(temp.c_str());
    return error;
}

// Text saved as UTF-16 (a byte order mark of FF FE or FE FF) is not ours
// to add UTF-8 lines to.
bool IsUtf16(const std::string& text)
{
    return text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'));
}

std::string Lowered(const std::string& value)
{
    std::string lower;
    // std::tolower is undefined for negative values, which bytes of 0x80 and above are where char
    // is signed; hence the cast.
    for (char c : value)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsOn(const std::string& value)
{
    const std::string lower = Lowered(value);
    return lower == "on" || lower == "yes" || lower == "true" || lower == "1";
}

// Not the opposite of IsOn: a value such as "maybe" is neither, which lets ParsePassThrough report
// it.
bool IsOff(const std::string& value)
{
    const std::string lower = Lowered(value);
    return lower == "off" || lower == "no" || lower == "false" || lower == "0";
}

// A program's file name, not a path: what the front window's program is
// matched by.
bool IsProgramFileName(const std::string& name)
{
    return !name.empty() && name.find_first_of("\\/:") == std::string::npos;
}

// The options file's text changed by `change`, written through a temporary
// file; "" when written, else the reason why nothing was.
template <typename Change>
std::string ChangeOptionsFile(const std::string& folder, const Change& change)
{
    const std::string path = OptionsFilePath(folder);
    std::string text;
    // Cleared first so that an error left by an earlier call is not taken for the reason this read
    // failed.
    SetLastError(ERROR_SUCCESS);
    if (!ReadOptionsText(path, text)) {
        const DWORD error = GetLastError();
        // A file that is there but cannot be read would lose its lines.
        if (error != ERROR_FILE_NOT_FOUND)
            return SystemReasonText(error ? error : ERROR_READ_FAULT);
        // Only a file that does not exist gets here, so the heading is written just once, when the
        // file is first made.
        text = NewFileHeading;
    }
    if (IsUtf16(text))
        return "It is saved as UTF-16 text; save it as UTF-8 (or delete it) and choose again.";
    const DWORD error = WriteOptionsText(path, change(text));
    return error ? SystemReasonText(error) : std::string();
}

}  // namespace

CallSeam<bool(const std::string&, std::string&)> ReadOptionsText{ReadWholeText};
CallSeam<DWORD(const std::string&, const std::string&)> WriteOptionsText{WriteThroughTemporary};

std::string OptionsFilePath(const std::string& folder)
{
    return folder + OptionsFileName;
}

ProgramOptions ReadProgramOptions(const std::string& folder)
{
    ProgramOptions options;
    std::string text;
    if (!ReadOptionsText(OptionsFilePath(folder), text) || IsUtf16(text))
        return options;
    // A line "FnKey=" with nothing after it counts as no choice.
    options.FnKeyChosen = IniValue(text, OptionsSection, FnKeyOption, options.FnKey) && !options.FnKey.empty();
    std::string normal;
    options.NormalHotkeysChosen = IniValue(text, OptionsSection, NormalHotkeysOption, normal);
    // Anything IsOn does not accept reads as off but still as chosen: "NormalHotkeys=maybe" gives
    // Chosen true and the value false.
    options.NormalHotkeys = options.NormalHotkeysChosen && IsOn(normal);
    return options;
}

std::string SaveProgramOption(const std::string& folder, const std::string& name, const std::string& value)
{
    return ChangeOptionsFile(folder, [&](const std::string& text) { return WithIniValue(text, OptionsSection, name, value); });
}

// A line that fails its check changes nothing but Faults: "Program=C:\x\a.exe" is reported because
// of its path, and "FullScreen=maybe" leaves the earlier value. When FullScreen occurs more than
// once, the last valid line wins; programs add up in file order.
PassThroughOptions ParsePassThrough(const std::string& text)
{
    PassThroughOptions options;
    for (const IniLine& line : IniSectionLines(text, PassThroughSection)) {
        const std::string name = Lowered(line.Name);
        if (line.HasValue && name == Lowered(PassThroughProgramOption) && IsProgramFileName(line.Value)) {
            options.Programs.push_back(line.Value);
        } else if (line.HasValue && name == Lowered(FullScreenOption) && (IsOn(line.Value) || IsOff(line.Value))) {
            options.FullScreen = IsOn(line.Value);
        } else {
            options.Faults.push_back("line " + std::to_string(line.Number) + ", \"" + line.Text +
                                     "\", is not understood (Program=name.exe or FullScreen=on or off)");
        }
    }
    return options;
}

PassThroughOptions ReadPassThrough(const std::string& folder)
{
    std::string text;
    if (!ReadOptionsText(OptionsFilePath(folder), text) || IsUtf16(text))
        return PassThroughOptions{};
    return ParsePassThrough(text);
}

std::string SavePassThroughProgram(const std::string& folder, const std::string& program, bool listed)
{
    return ChangeOptionsFile(folder, [&](const std::string& text) {
        // The program's line is taken out in both cases and added back only when listed, so
        // choosing a program again does not pile up lines for it.
        const std::string without = WithoutIniLine(text, PassThroughSection, PassThroughProgramOption, program);
        return listed ? WithIniLineAdded(without, PassThroughSection, PassThroughProgramOption, program) : without;
    });
}

std::string SaveFullScreenPassThrough(const std::string& folder, bool on)
{
    return ChangeOptionsFile(folder, [&](const std::string& text) {
        return WithIniValue(text, PassThroughSection, FullScreenOption, on ? "on" : "off");
    });
}
