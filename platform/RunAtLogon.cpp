/*
 * Reads, writes and deletes the Run values and works out which program a command line starts. To
 * test a command, CommandStartsProgram expands its variables, lets ProgramsOfCommand list the
 * possible programs and compares each with the given path through SamePath. RunCommand builds a
 * command line from path and switches, and SwitchesOfCommandLine takes the switches out of one.
 * Paths are widened to UTF-16 for the system calls and turned back into UTF-8 for the callers.
 */
#include "platform/RunAtLogon.h"

#include "platform/FilePaths.h"

#include <windows.h>

#include <vector>

const char* const RunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

namespace {

// Holds the open Run key for the length of one call. Copying is deleted because two copies would
// close the same handle.
class RunKey {
public:
    explicit RunKey(REGSAM access)
    {
        // Opens the key or creates it when the user has none, so a first write needs no step of
        // its own.
        error_ = RegCreateKeyExW(HKEY_CURRENT_USER, WidePath(RunKeyPath).c_str(), 0, nullptr, 0, access, nullptr,
                                 &key_, nullptr);
        // A null key tells callers that opening failed, and the destructor that there is nothing
        // to close.
        if (error_ != ERROR_SUCCESS)
            key_ = nullptr;
    }
    LONG Error() const { return error_; }
    ~RunKey()
    {
        if (key_)
            RegCloseKey(key_);
    }
    RunKey(const RunKey&) = delete;
    RunKey& operator=(const RunKey&) = delete;
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
    LONG error_ = ERROR_SUCCESS;
};

bool ReadRegistryRunValue(const std::string& name, std::string& command)
{
    RunKey key(KEY_QUERY_VALUE);
    if (!key.Get())
        return false;
    DWORD type = 0;
    DWORD size = 0;
    const std::wstring wideName = WidePath(name);
    // Without a buffer the call only reports the size, in bytes.
    if (RegQueryValueExW(key.Get(), wideName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    // A stored string may lack its terminating zero, so one zeroed element is added: 10 bytes give
    // 6 elements, and the last stays zero.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key.Get(), wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &size) != ERROR_SUCCESS)
        return false;
    command = Utf8Path(text.data());
    return true;
}

long WriteRegistryRunValue(const std::string& name, const std::string& command)
{
    RunKey key(KEY_SET_VALUE);
    if (!key.Get())
        return key.Error();
    const std::wstring text = WidePath(command);
    // The size is in bytes and includes the terminating zero: a text of 3 units is written as 8
    // bytes.
    return RegSetValueExW(key.Get(), WidePath(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          DWORD((text.size() + 1) * sizeof(wchar_t)));
}

long DeleteRegistryRunValue(const std::string& name)
{
    RunKey key(KEY_SET_VALUE);
    if (!key.Get())
        return key.Error();
    const LONG result = RegDeleteValueW(key.Get(), WidePath(name).c_str());
    return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

// Brings a path to one form for comparison: absolute first, then with short names made long. Each
// step that fails falls back to the result of the one before.
std::wstring FullLongPath(const std::string& path)
{
    const std::wstring wide = WidePath(path);
    std::vector<wchar_t> full(32768, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), DWORD(full.size()), full.data(), nullptr);
    // A path that does not fit is reported as the size it would need, so a length as large as the
    // buffer is a failure too.
    if (length == 0 || length >= full.size())
        return wide;
    std::vector<wchar_t> longer(32768, L'\0');
    const DWORD longLength = GetLongPathNameW(full.data(), longer.data(), DWORD(longer.size()));
    // Long names can be found only for a path that exists; a missing file is still compared by its
    // absolute path.
    if (longLength == 0 || longLength >= longer.size())
        return std::wstring(full.data(), length);
    return std::wstring(longer.data(), longLength);
}

// The file system compares names as ordinal text without case.
bool SameFilePath(const std::string& a, const std::string& b)
{
    const std::wstring first = FullLongPath(a);
    const std::wstring second = FullLongPath(b);
    return CompareStringOrdinal(first.c_str(), int(first.size()), second.c_str(), int(second.size()), TRUE) ==
           CSTR_EQUAL;
}

std::string ExpandedText(const std::string& text)
{
    const std::wstring wide = WidePath(text);
    std::vector<wchar_t> expanded(32768, L'\0');
    const DWORD length = ExpandEnvironmentStringsW(wide.c_str(), expanded.data(), DWORD(expanded.size()));
    // This length counts the terminating zero, so one equal to the buffer size still fits, unlike
    // in FullLongPath.
    if (length == 0 || length > expanded.size())
        return text;
    return Utf8Path(expanded.data());
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

// The seams start with the functions above, which are private to this file and so reached from
// elsewhere only through them.
CallSeam<bool(const std::string&, std::string&)> ReadRunValue{ReadRegistryRunValue};
CallSeam<long(const std::string&, const std::string&)> WriteRunValue{WriteRegistryRunValue};
CallSeam<long(const std::string&)> DeleteRunValue{DeleteRegistryRunValue};
CallSeam<bool(const std::string&, const std::string&)> SamePath{SameFilePath};

std::vector<std::string> ProgramsOfCommand(const std::string& command)
{
    size_t i = 0;
    while (i < command.size() && IsBlank(command[i]))
        ++i;
    if (i < command.size() && command[i] == '"') {
        const size_t closing = command.find('"', i + 1);
        // A quoted name leaves no doubt, so it is the only candidate. Without a closing quote it
        // runs to the end of the command.
        return {command.substr(i + 1, closing == std::string::npos ? std::string::npos : closing - i - 1)};
    }
    std::vector<std::string> programs;
    size_t end = command.size();
    while (end > i && IsBlank(command[end - 1]))
        --end;
    // Each blank that follows a non-blank ends a candidate, so a run of blanks gives just one.
    // "C:\My App\a.exe -x" yields "C:\My", then "C:\My App\a.exe", then the whole text.
    for (size_t j = i; j < end; ++j)
        if (IsBlank(command[j]) && j > i && !IsBlank(command[j - 1]))
            programs.push_back(command.substr(i, j - i));
    if (end > i)
        programs.push_back(command.substr(i, end - i));
    return programs;
}

bool CommandStartsProgram(const std::string& command, const std::string& programPath)
{
    // Variables are expanded before the split, since their values may bring in blanks or quotes. A
    // blank command has no candidates and gives false.
    for (const std::string& program : ProgramsOfCommand(ExpandedText(command)))
        if (!program.empty() && SamePath(program, programPath))
            return true;
    return false;
}

std::string SwitchesOfCommandLine(const std::string& commandLine)
{
    size_t i = 0;
    while (i < commandLine.size() && IsBlank(commandLine[i]))
        ++i;
    // The program's name ends at its closing quote, or else at a blank.
    if (i < commandLine.size() && commandLine[i] == '"') {
        const size_t closing = commandLine.find('"', i + 1);
        i = closing == std::string::npos ? commandLine.size() : closing + 1;
    }
    // Passes over an unquoted name, or over text that directly follows a closing quote.
    while (i < commandLine.size() && !IsBlank(commandLine[i]))
        ++i;
    while (i < commandLine.size() && IsBlank(commandLine[i]))
        ++i;
    size_t end = commandLine.size();
    while (end > i && IsBlank(commandLine[end - 1]))
        --end;
    // For "C:\a b.exe" in quotes followed by two blanks, -x and a trailing blank, this is "-x";
    // with no switches it is empty.
    return commandLine.substr(i, end - i);
}

std::string RunCommand(const std::string& programPath, const std::string& switches)
{
    // The quotes make ProgramsOfCommand see one program even when the path has blanks.
    std::string command = "\"" + programPath + "\"";
    if (!switches.empty())
        command += " " + switches;
    return command;
}

std::string ThisProgramPath()
{
    std::vector<wchar_t> path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    return Utf8Path(std::wstring(path.data(), length));
}

std::string ThisProgramSwitches()
{
    return SwitchesOfCommandLine(Utf8Path(GetCommandLineW()));
}
