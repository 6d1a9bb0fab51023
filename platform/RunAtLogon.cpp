#include "platform/RunAtLogon.h"

#include "platform/FilePaths.h"

#include <windows.h>

#include <vector>

const char* const RunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

namespace {

class RunKey {
public:
    explicit RunKey(REGSAM access)
    {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, WidePath(RunKeyPath).c_str(), 0, nullptr, 0, access, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS)
            key_ = nullptr;
    }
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
};

bool ReadRegistryRunValue(const std::string& name, std::string& command)
{
    RunKey key(KEY_QUERY_VALUE);
    if (!key.Get())
        return false;
    DWORD type = 0;
    DWORD size = 0;
    const std::wstring wideName = WidePath(name);
    if (RegQueryValueExW(key.Get(), wideName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key.Get(), wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &size) != ERROR_SUCCESS)
        return false;
    command = Utf8Path(text.data());
    return true;
}

bool WriteRegistryRunValue(const std::string& name, const std::string& command)
{
    RunKey key(KEY_SET_VALUE);
    if (!key.Get())
        return false;
    const std::wstring text = WidePath(command);
    return RegSetValueExW(key.Get(), WidePath(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool DeleteRegistryRunValue(const std::string& name)
{
    RunKey key(KEY_SET_VALUE);
    if (!key.Get())
        return false;
    const LONG result = RegDeleteValueW(key.Get(), WidePath(name).c_str());
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

CallSeam<bool(const std::string&, std::string&)> ReadRunValue{ReadRegistryRunValue};
CallSeam<bool(const std::string&, const std::string&)> WriteRunValue{WriteRegistryRunValue};
CallSeam<bool(const std::string&)> DeleteRunValue{DeleteRegistryRunValue};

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
    while (i < commandLine.size() && !IsBlank(commandLine[i]))
        ++i;
    while (i < commandLine.size() && IsBlank(commandLine[i]))
        ++i;
    size_t end = commandLine.size();
    while (end > i && IsBlank(commandLine[end - 1]))
        --end;
    return commandLine.substr(i, end - i);
}

std::string RunCommand(const std::string& programPath, const std::string& switches)
{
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
