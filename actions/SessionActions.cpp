/*
 * Carries out hotkey actions that end the Windows session or start something: Explorer, the
 * browser, or a program named in the path table. System calls go through the seams in Session,
 * whose real versions stand at the top, while command lines and messages are built by plain
 * functions that touch no system state. Ending the session asks the user first. Launching a
 * program tries the shell, then a direct start, and warns if both fail. The browser's command is
 * read from the registry on first need and kept in BrowserCommand for later launches.
 */
#include "actions/SessionActions.h"

#include "actions/TableFile.h"
#include "actions/UserMessages.h"
#include "platform/FilePaths.h"
#include "platform/ProgramPlace.h"

#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

std::string BrowserCommand;

namespace {

const char* const BrowserKey = "http\\shell\\open\\command";

BOOL RealExitWindows(UINT flags)
{
    return ExitWindowsEx(flags, 0);
}

// Windows lets a process shut down or restart the machine only with this privilege enabled in its
// token, where it is normally present but disabled.
void RealEnableShutdownPrivilege()
{
    HANDLE process = GetCurrentProcess();
    LUID privilege{};
    LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privilege);
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Luid = privilege;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    CloseHandle(token);
}

bool RealStartProcess(const std::string& commandLine)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcess takes a writable, null-terminated buffer, so the line is copied. With no
    // separate program name given, Windows finds the program in the line's first part, which is
    // why paths with blanks need quotes.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                        &startup, &process))
        return false;
    // Closing the handles does not end the new process; keeping them would leak two per launch.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool RealShellOpen(const std::string& file)
{
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, "open", file.c_str(), nullptr, "", SW_SHOWNORMAL));
    // ShellExecute reports success as a value above 32; smaller ones are error codes.
    return result > 32;
}

bool RealReadBrowserRegistry(std::string& value)
{
    HKEY key = nullptr;
    // Reading is all it needs; asking for more fails for ordinary users.
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, BrowserKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    char name[10] = {};
    DWORD nameSize = sizeof name;
    char data[256] = {};
    // One byte less than the buffer is offered, since registry text need not end in a null; the
    // last byte is kept for it.
    DWORD dataSize = 255;
    DWORD type = 0;
    RegEnumValueA(key, 0, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize);
    RegCloseKey(key);
    data[sizeof data - 1] = '\0';
    value = data;
    return true;
}

// Compares capitals only, which fits text that BrowserCommandFromRegistry has upper-cased. True
// means the command is a bare program path without arguments, so it may be quoted as a whole.
bool CutAfterExe(const std::string& command)
{
    return command.size() >= 4 && command.compare(command.size() - 4, 4, ".EXE") == 0;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// An address as one argument that nothing inside can end: a quote goes
// percent-encoded (as an address writes it anyway), and backslashes before
// the closing quote are doubled, since a program's argument splitter reads
// \" as a quote.
std::string QuotedAddress(const std::string& address)
{
    std::string text;
    for (char c : address)
        text += c == '"' ? std::string("%22") : std::string(1, c);
    const size_t lastOther = text.find_last_not_of('\\');
    const size_t trailing = text.size() - (lastOther == std::string::npos ? 0 : lastOther + 1);
    return Quoted(text + std::string(trailing, '\\'));
}

std::string WithoutOuterBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsExistingFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string WindowsFolder()
{
    char folder[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    // For a buffer that is too small the call returns the size needed, so only a length below
    // MAX_PATH means the folder was filled in.
    return length > 0 && length < MAX_PATH ? std::string(folder, length) : "C:\\Windows";
}

// Tells the user a program did not start; a warning never covers an open
// question or warning. Messages are UTF-8; the table's text is ANSI.
void WarnNotStarted(const std::string& program, bool fileExists)
{
    WarnUser(ProgramNotStartedMessage(Utf8FromAnsi(program), fileExists));
}

// The shell comes first because it also opens documents and folders. It takes the whole text as
// one name, so text with arguments, such as "notepad.exe a.txt", is left to StartProcess. Blank
// text does nothing, without a warning.
void RunProgram(const std::string& text)
{
    if (WithoutOuterBlanks(text).empty())
        return;
    if (Session.ShellOpen(text))
        return;
    const bool fileExists = IsExistingFile(text);
    if (!Session.StartProcess(ProgramCommandLine(text, fileExists)))
        WarnNotStarted(text, fileExists);
}

}  // namespace

SessionSystem Session{CallSeam<BOOL(UINT)>(RealExitWindows), CallSeam<void()>(RealEnableShutdownPrivilege),
                      CallSeam<bool(const std::string&)>(RealStartProcess),
                      CallSeam<bool(const std::string&)>(RealShellOpen),
                      CallSeam<bool(std::string&)>(RealReadBrowserRegistry)};

std::string SessionQuestion(unsigned action)
{
    const char* tail = action == ActLogOff ? "Log off?" : action == ActShutDown ? "shut down Windows?" : "reboot?";
    return std::string("Are you sure you want to ") + tail;
}

UINT SessionExitFlags(unsigned action)
{
    return action == ActLogOff ? EWX_LOGOFF : action == ActShutDown ? EWX_SHUTDOWN : EWX_REBOOT;
}

void RunSessionAction(const HotkeySlot& slot)
{
    // Question and flags are both taken from the slot before the user is asked, so the answer
    // applies to the action that was shown even if the slot changes meanwhile.
    const std::string question = SessionQuestion(slot.Action);
    const UINT flags = SessionExitFlags(slot.Action);
    if (!AskUser(question))
        return;
    // Has to come before EndSession, which would otherwise be refused for a shutdown or reboot.
    if (IsNtPlatform)
        Session.EnableShutdownPrivilege();
    Session.EndSession(flags);
}

void RunLaunchAction(const HotkeySlot& slot)
{
    switch (slot.Action) {
    case ActRunExplorer:
        Session.StartProcess(ExplorerCommandLine(WindowsFolder()));
        break;
    case ActRunBrowser:
        RunBrowser(slot.Parameter);
        break;
    case ActRunProgram:
        RunProgram(PathRecordText(Paths, slot.Parameter));
        break;
    default:
        break;
    }
}

// Keeps only the program's path: "C:\Program Files\B\b.exe" -- "%1" is upper-cased, cut after
// .EXE, its quote turned into a blank and that blank removed, leaving C:\PROGRAM FILES\B\B.EXE.
// Without .EXE in it the text keeps its quotes and arguments.
std::string BrowserCommandFromRegistry(const std::string& registryText)
{
    std::string text = registryText;
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    const size_t exe = text.find(".EXE");
    if (exe != std::string::npos) {
        text.erase(exe + 4);
        std::replace(text.begin(), text.end(), '"', ' ');
    }
    if (!text.empty() && text[0] == ' ')
        text.erase(0, 1);
    return text;
}

std::string BrowserCommandLine(const std::string& command, const std::string* address)
{
    const std::string program = WithoutOuterBlanks(command);
    if (program.empty())
        return "";
    // A command that does not end in .EXE may carry its own arguments, and quoting it whole would
    // turn them into part of the program's name.
    std::string line = CutAfterExe(program) ? Quoted(program) : program;
    if (address && !address->empty())
        line += " " + QuotedAddress(*address);
    return line;
}

std::string ExplorerCommandLine(const std::string& windowsFolder)
{
    return Quoted(windowsFolder + "\\explorer.exe");
}

// Only the name of an existing file is quoted: C:\My Tools\a.exe would otherwise be split at the
// blank. Other text may hold arguments, so its blanks must go on separating them.
std::string ProgramCommandLine(const std::string& text, bool isExistingFile)
{
    const bool quoted = !text.empty() && text.front() == '"';
    if (isExistingFile && !quoted && text.find(' ') != std::string::npos)
        return Quoted(text);
    return text;
}

std::string ProgramNotStartedMessage(const std::string& program, bool fileExists)
{
    if (fileExists)
        return "The program " + Quoted(program) + " could not be started.";
    return "The program " + Quoted(program) + " was not found.";
}

void RunBrowser(int pathIndex)
{
    // The registry is read only while no command is known, so a change of browser is not noticed
    // once one has been kept. An empty result is not kept in effect: the next call reads again.
    if (BrowserCommand.empty()) {
        std::string registryText;
        if (!Session.ReadBrowserRegistry(registryText))
            return;
        BrowserCommand = BrowserCommandFromRegistry(registryText);
    }
    const std::string address = PathRecordText(Paths, pathIndex);
    // NoPathRecord opens the browser without an address.
    const std::string line = BrowserCommandLine(BrowserCommand, pathIndex == NoPathRecord ? nullptr : &address);
    // Without a browser there is nothing to start: the address is no program.
    if (!line.empty())
        Session.StartProcess(line);
}
