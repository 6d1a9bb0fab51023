// What the release files carry for Windows, read back from the built files:
// each program's application manifest, and every file's version block with
// the project's version.
#include "platform/FilePaths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Reads the resources of the built programs and modules without running them and compares them
// with the expected manifest entries and HOTKEY_VERSION. The folder comes from the path of the
// release Hotkey.exe; ReleaseFiles picks names from it by extension, and ManifestOf and VersionOf
// each take the full path of one file. Neither reports an error of its own: an unreadable file
// gives an empty string or a block with Found false, which the tests assert on before looking
// closer.
std::string ReleaseFolder()
{
    const std::string exe = ReleaseHotkeyExe();
    // Keeps the last backslash, so a file name can be appended directly: C:\out\Hotkey.exe gives
    // C:\out\. A path without one gives an empty string, as npos + 1 is 0.
    return exe.substr(0, exe.rfind('\\') + 1);
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size check must come first: for a shorter text the unsigned subtraction would wrap and
    // compare would throw. Case counts, so .EXE does not match .exe.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Every program and module of the release folder (the table tool too, when
// the build made one).
std::vector<std::string> ReleaseFiles(const char* extension)
{
    std::vector<std::string> files;
    for (const std::string& name : FilesIn(ReleaseFolder()))
        if (EndsWith(name, extension))
            files.push_back(name);
    return files;
}

// The manifest resource the loader reads (type RT_MANIFEST, id 1), or "".
std::string ManifestOf(const std::string& path)
{
    // Mapped as data, the file runs none of its code.
    HMODULE module =
        LoadLibraryExW(WidePath(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return "";
    std::string text;
    if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        // The pointer leads into the mapped module, so the text is copied before FreeLibrary. A
        // resource has no closing zero; its length comes from SizeofResource.
        const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
        if (bytes)
            text.assign(bytes, SizeofResource(module, found));
    }
    FreeLibrary(module);
    return text;
}

struct VersionBlock {
    bool Found = false;
    WORD Parts[4] = {};
    std::string ProductVersion;
};

VersionBlock VersionOf(const std::string& path)
{
    // Returned with Found still false when the version data cannot be read.
    VersionBlock block;
    const std::wstring file = WidePath(path);
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), nullptr);
    std::vector<uint8_t> data(size);
    if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, data.data()))
        return block;
    // VerQueryValueW returns pointers into data, which must outlive their use.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed)
        return block;
    block.Found = true;
    // Two parts share each 32-bit value: 0x00010002 gives 1 and 2.
    block.Parts[0] = HIWORD(fixed->dwFileVersionMS);
    block.Parts[1] = LOWORD(fixed->dwFileVersionMS);
    block.Parts[2] = HIWORD(fixed->dwFileVersionLS);
    block.Parts[3] = LOWORD(fixed->dwFileVersionLS);
    wchar_t* product = nullptr;
    // Looks under one language and code page only; strings stored under another leave
    // ProductVersion empty while Found is true.
    if (VerQueryValueW(data.data(), L"\\StringFileInfo\\040904E4\\ProductVersion", reinterpret_cast<void**>(&product),
                       &length) &&
        product)
        block.ProductVersion = Utf8Path(product);
    return block;
}

TEST(ReleaseResources, EachProgramDeclaresItsPrivilegesWindowsVersionsAndDpiBehaviour)
{
    const std::vector<std::string> programs = ReleaseFiles(".exe");
    // An empty list would let the loop below pass without checking anything.
    ASSERT_GE(programs.size(), 2u) << "Hotkey.exe and HotkeyKeys.exe at least";
    const char* const declared[] = {
        R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
        R"(<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>)",  // Windows 7
        R"(<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>)",  // 8
        R"(<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>)",  // 8.1
        R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",  // 10 and 11
        R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">false</dpiAware>)",
        R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">unaware</dpiAwareness>)",
        R"(<gdiScaling xmlns="http://schemas.microsoft.com/SMI/2017/WindowsSettings">true</gdiScaling>)",
    };
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        const std::string manifest = ManifestOf(ReleaseFolder() + program);
        ASSERT_FALSE(manifest.empty()) << "no manifest resource";
        // The search is for literal text, so spacing and attribute order in the manifest count.
        for (const char* line : declared)
            EXPECT_NE(manifest.find(line), std::string::npos) << line;
    }
}

TEST(ReleaseResources, EveryReleaseFileCarriesTheProjectVersion)
{
    std::vector<std::string> files = ReleaseFiles(".exe");
    for (const std::string& module : ReleaseFiles(".dll"))
        files.push_back(module);
    unsigned major = 0, minor = 0, patch = 0;
    char dot1 = 0, dot2 = 0;
    std::istringstream(HOTKEY_VERSION) >> major >> dot1 >> minor >> dot2 >> patch;
    // Putting the numbers together again proves that the version is plainly three numbers:
    // 1.4.2-beta or 1.04.2 would both come back as 1.4.2 and stop the test here.
    ASSERT_EQ(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch), HOTKEY_VERSION);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const VersionBlock block = VersionOf(ReleaseFolder() + file);
        ASSERT_TRUE(block.Found) << "no version block";
        EXPECT_EQ(block.Parts[0], major);
        EXPECT_EQ(block.Parts[1], minor);
        EXPECT_EQ(block.Parts[2], patch);
        EXPECT_EQ(block.ProductVersion, HOTKEY_VERSION);
    }
}

}  // namespace
