// A stand-in program for launch tests: appends its command line to
// "started.txt" beside itself, one line per start, in a folder of any name.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int main()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    wchar_t* slash = std::wcsrchr(path, L'\\');
    if (slash)
        slash[1] = L'\0';
    std::wcscat(path, L"started.txt");
    if (FILE* file = _wfopen(path, L"a")) {
        std::fprintf(file, "%s\n", GetCommandLineA());
        std::fclose(file);
    }
    return 0;
}
