// A stand-in program for launch tests: appends its command line to
// "started.txt" beside itself, one line per start.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    char* slash = std::strrchr(path, '\\');
    if (slash)
        slash[1] = '\0';
    std::strcat(path, "started.txt");
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", GetCommandLineA());
        std::fclose(file);
    }
    return 0;
}
