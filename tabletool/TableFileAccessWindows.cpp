/*
 * Does the file work of the table commands on Windows, gathered into one TableTextFiles together
 * with the system's ANSI code page. Paths and texts come in as UTF-8 and are turned into wide text
 * for the system calls. Reading, writing and saving return "" on success and otherwise a reason in
 * words, mostly through Reason. ProgramRuns combines the program's mutex with the folders of its
 * main windows to tell whether the table is in use. The code page functions go from one encoding
 * to the other by way of wide text and refuse whatever does not convert exactly.
 */
#include "tabletool/TableFileAccess.h"

#include "actions/TableFile.h"
#include "platform/FilePaths.h"
#include "platform/ProgramNames.h"
#include "platform/SystemReason.h"
#include "table/TableCodec.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>

namespace {

std::string FolderOf(const std::string& path)
{
    // Both kinds of slash count, and the last one stays on the result. A bare name gives "", which
    // AttributesOf reads as the current folder.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

DWORD AttributesOf(const std::string& path)
{
    return GetFileAttributesW(WidePath(path.empty() ? std::string(".") : path).c_str());
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Why a file cannot be opened or made, in words: a missing folder is said
// as such, never taken for a read-only file.
std::string Reason(const std::string& path, DWORD error)
{
    // The order matters: a folder or a missing parent folder is named before the plainer reasons,
    // and access denied is called read-only only when the file's attribute confirms it.
    if (IsFolder(path))
        return "it is a folder";
    const std::string folder = FolderOf(path);
    if ((error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND) && !folder.empty() && !IsFolder(folder))
        return "the folder " + folder + " does not exist";
    if (error == ERROR_FILE_NOT_FOUND)
        return "it does not exist";
    const DWORD attributes = AttributesOf(path);
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return "it is read-only";
    return SystemReasonText(error);
}

std::string ReadWhole(const std::string& path, std::string& bytes)
{
    if (IsFolder(path))
        return "it is a folder";
    HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Reason(path, GetLastError());
    bytes.clear();
    char buffer[65536];
    DWORD got = 0;
    BOOL ok = TRUE;
    // At the end of the file ReadFile succeeds with 0 bytes, so ok stays true; a failed read ends
    // the loop with ok false. That is how the two are told apart below.
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got > 0)
        bytes.append(buffer, got);
    // Read before CloseHandle, which may change the last error.
    const DWORD error = GetLastError();
    CloseHandle(file);
    return ok ? std::string() : SystemReasonText(error);
}

// A temporary file beside the text, then one replacing move.
std::string WriteText(const std::string& path, const std::string& text)
{
    if (IsFolder(path))
        return "it is a folder";
    const std::string tempPath = path + ".tmp";
    // CREATE_ALWAYS empties a temporary file left by an earlier run, and the share mode of 0 keeps
    // others from opening it during the write.
    HANDLE file = CreateFileW(WidePath(tempPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Reason(path, GetLastError());
    DWORD written = 0;
    // Comparing written with the full text size makes a partial write count as a failure. The
    // flush comes before the move, so the data is on its way to disk before the new file takes the
    // old one's name.
    bool ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size() &&
              FlushFileBuffers(file);
    DWORD error = GetLastError();
    ok = CloseHandle(file) && ok;
    if (ok && MoveFileExW(WidePath(tempPath).c_str(), WidePath(path).c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return "";
    // ok still true means the move failed, so its error replaces the earlier one, and it is read
    // before DeleteFileW can change it.
    if (ok)
        error = GetLastError();
    DeleteFileW(WidePath(tempPath).c_str());
    return Reason(path, error);
}

std::wstring FullFolder(const std::wstring& path)
{
    wchar_t full[MAX_PATH * 4];
    wchar_t* name = nullptr;
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, &name);
    // On success the length leaves out the terminating zero; if the buffer is too small it is the
    // size needed. Both that and 0 give "", which ProgramRuns takes as a folder that cannot be
    // told.
    if (length == 0 || length >= MAX_PATH * 4)
        return std::wstring();
    // name points at the last part within full, so the copy ends just before it:
    // "C:\Tools\Hotkey.tbl" gives "C:\Tools\". It is null when the path ends in a slash, and then
    // full is already the folder.
    return name ? std::wstring(full, name) : std::wstring(full);
}

// The folder of the program that made a main window; "" when it cannot be told.
std::wstring ProgramFolderOfWindow(HWND window)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    // The limited right is enough to ask for the image name and is granted for more processes than
    // full query access.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return std::wstring();
    wchar_t image[MAX_PATH * 4];
    DWORD size = MAX_PATH * 4;
    // size goes in as the buffer's length and comes back as the name's length without the
    // terminating zero, which is what the wstring below needs.
    const bool named = QueryFullProcessImageNameW(process, 0, image, &size);
    CloseHandle(process);
    return named ? FullFolder(std::wstring(image, size)) : std::wstring();
}

// The program holds its mutex while it runs; only a program of the target's
// own folder writes that table when it ends. When a running program's
// folder cannot be told, it is taken to be the target's.
bool ProgramRuns(const std::string& tablePath)
{
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, SingleInstanceMutexName);
    if (!mutex)
        return false;
    // Only the mutex's existence matters. The handle is closed at once, so this tool does not keep
    // the mutex alive after the program ends.
    CloseHandle(mutex);
    const std::wstring target = FullFolder(WidePath(tablePath));
    bool seen = false;
    // Each call continues after the window found last, so all top-level windows of the class are
    // visited, not just the first.
    for (HWND window = FindWindowExA(nullptr, nullptr, MainWindowClassName, nullptr); window;
         window = FindWindowExA(nullptr, window, MainWindowClassName, nullptr)) {
        const std::wstring folder = ProgramFolderOfWindow(window);
        if (folder.empty() || target.empty() || lstrcmpiW(folder.c_str(), target.c_str()) == 0)
            return true;
        seen = true;
    }
    // Windows seen only in other folders mean this table is free. A mutex without any window, as
    // while a program starts or ends, gives no folder to compare and counts as running.
    return !seen;
}

std::string SaveTable(const std::string& tablePath, const HotkeyTable& table)
{
    if (IsFolder(tablePath))
        return "it is a folder";
    // WriteTableFile is handed only the table, so the folder is set in the shared ProgramFolder
    // before the call.
    ProgramFolder = FolderOf(tablePath);
    const TableSaveResult result = WriteTableFile(table);
    return result.Written ? std::string() : Reason(tablePath, result.Error);
}

// ---- the system's ANSI code page ----

std::wstring WideOf(UINT codePage, const std::string& text, bool& exact)
{
    // An empty text is exact by definition. It is answered here because MultiByteToWideChar
    // returns 0 for it, the same as for a failure.
    exact = true;
    if (text.empty())
        return std::wstring();
    // The first call only measures, and with MB_ERR_INVALID_CHARS it returns 0 for an invalid byte
    // instead of putting in a replacement. The second call then fills a buffer of just that
    // length.
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    exact = length > 0;
    if (!exact)
        return std::wstring();
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

// The ANSI bytes of wide text, with no look-alike standing in for a letter.
bool AnsiOf(const std::wstring& wide, std::string& ansi)
{
    ansi.clear();
    if (wide.empty())
        return true;
    // For UTF-8 WideCharToMultiByte rejects both the no-best-fit flag and a used-default pointer,
    // so they are left out when the system's code page is UTF-8.
    const bool utf8 = GetACP() == CP_UTF8;
    BOOL usedDefault = FALSE;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int length = WideCharToMultiByte(CP_ACP, flags, wide.data(), int(wide.size()), nullptr, 0, nullptr,
                                           utf8 ? nullptr : &usedDefault);
    // The measuring call already reports whether a default character was needed, so the filling
    // call below does not ask again.
    if (length == 0 || usedDefault)
        return false;
    ansi.assign(size_t(length), '\0');
    WideCharToMultiByte(CP_ACP, flags, wide.data(), int(wide.size()), ansi.data(), length, nullptr, nullptr);
    return true;
}

bool SystemToUtf8(const std::string& ansi, std::string& utf8)
{
    bool exact = false;
    const std::wstring wide = WideOf(CP_ACP, ansi, exact);
    utf8 = Utf8Path(wide);
    return exact;
}

bool SystemFromUtf8(const std::string& utf8, std::string& ansi, std::string& missing)
{
    bool exact = false;
    // WideOf sets exact while AnsiOf's argument is made, so exact must be tested after the call.
    // The test is needed because invalid UTF-8 gives empty wide text, which AnsiOf accepts.
    if (AnsiOf(WideOf(CP_UTF8, utf8, exact), ansi) && exact)
        return true;
    // Letter by letter, to name the first one the code page lacks.
    ansi.clear();
    for (size_t at = 0; at < utf8.size();) {
        // A byte that starts no valid letter comes out with length 1, fails to convert and is
        // reported as missing, so the loop always moves on or returns.
        const std::string letter = utf8.substr(at, Utf8LetterLength(utf8, at));
        std::string bytes;
        if (!AnsiOf(WideOf(CP_UTF8, letter, exact), bytes) || !exact) {
            missing = letter;
            return false;
        }
        ansi += bytes;
        at += letter.size();
    }
    return true;
}

std::string SystemShortName(const std::string& path)
{
    const AnsiPathText text = StoredPathText(path);
    return text.Stored ? text.Text : std::string();
}

TextCodePage SystemCodePage()
{
    // Messages name the code page by its number, for example "the ANSI code page 1252".
    return TextCodePage{SystemToUtf8, SystemFromUtf8, SystemShortName,
                        "the ANSI code page " + std::to_string(GetACP())};
}

} // namespace

TableTextFiles RealTableTextFiles()
{
    return TableTextFiles{ReadWhole, WriteText, ProgramRuns, SaveTable, SystemCodePage()};
}

// Taken wide, so that a path in any language arrives whole.
std::vector<std::string> ToolArguments(int, char**)
{
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    // Starts at 1 to skip the program's name. If the command line cannot be split, wide is null
    // and the list stays empty.
    for (int i = 1; wide && i < count; ++i)
        args.push_back(Utf8Path(wide[i]));
    LocalFree(wide);
    return args;
}

void WriteToolOutput(const std::string& text, bool err)
{
    HANDLE handle = GetStdHandle(err ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a real console. Output sent to a file or pipe takes the
    // path below and stays UTF-8 bytes.
    if (!text.empty() && GetConsoleMode(handle, &mode)) {
        const std::wstring wide = WidePath(text);
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr);
        return;
    }
    FILE* stream = err ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}
