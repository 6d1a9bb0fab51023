/*
 * Converts paths and table texts between UTF-8, UTF-16 and the ANSI code page, with UTF-16 as the
 * middle step between the two byte encodings. The conversions run in two passes: the system is
 * asked for the length first, then fills a string of that size. StoredPathText builds on them,
 * trying a path's exact ANSI form and then its short name. That a path has no ANSI form is
 * reported in AnsiPathText, not thrown.
 */
#include "platform/FilePaths.h"

CallSeam<DWORD(LPCWSTR, LPWSTR, DWORD)> GetShortPathNameFunction{GetShortPathNameW};

std::wstring WidePath(const std::string& path)
{
    // The system call treats a source length of 0 as an error, so empty text is answered before
    // it.
    if (path.empty())
        return std::wstring();
    // Because the source length is given, no terminating zero is converted or counted, and the
    // result is the string's exact size.
    const int length = MultiByteToWideChar(CP_UTF8, 0, path.data(), int(path.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), int(path.size()), wide.data(), length);
    return wide;
}

std::string Utf8Path(const std::wstring& path)
{
    if (path.empty())
        return std::string();
    const int length = WideCharToMultiByte(CP_UTF8, 0, path.data(), int(path.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.data(), int(path.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::wstring WideFromAnsi(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string AnsiFromWide(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string ansi(size_t(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), ansi.data(), length, nullptr, nullptr);
    return ansi;
}

std::string Utf8FromAnsi(const std::string& text)
{
    return Utf8Path(WideFromAnsi(text));
}

namespace {

// The ANSI text of a path, or Stored false when a letter has no exact
// counterpart in the ANSI code page (no look-alike stands in for it: a
// look-alike would name another file).
AnsiPathText InAnsiCodePage(const std::wstring& path)
{
    if (path.empty())
        return {true, std::string()};
    // With UTF-8 as the ANSI code page every letter can be written (and the
    // system refuses the used-default flag).
    const bool utf8 = GetACP() == CP_UTF8;
    // Without this flag a near letter could be put in while usedDefault stays FALSE, and the check
    // below would miss it.
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultFlag = utf8 ? nullptr : &usedDefault;
    const int length =
        WideCharToMultiByte(CP_ACP, flags, path.data(), int(path.size()), nullptr, 0, nullptr, usedDefaultFlag);
    // The measuring pass already tells whether a letter was replaced, so a path that cannot be
    // written exactly is refused before anything is allocated.
    if (length == 0 || usedDefault)
        return {false, std::string()};
    std::string ansi(size_t(length), '\0');
    WideCharToMultiByte(CP_ACP, flags, path.data(), int(path.size()), ansi.data(), length, nullptr, nullptr);
    return {true, ansi};
}

std::wstring ShortPathOf(const std::wstring& path)
{
    // With no buffer the call returns the size needed, terminating zero included, or 0 on failure,
    // for example when the file does not exist.
    const DWORD size = GetShortPathNameFunction(path.c_str(), nullptr, 0);
    if (size == 0)
        return std::wstring();
    std::wstring shortPath(size, L'\0');
    const DWORD length = GetShortPathNameFunction(path.c_str(), shortPath.data(), size);
    // On success the second call counts without the terminating zero, so its result is below size.
    // A result of size or more means that the buffer no longer suffices.
    if (length == 0 || length >= size)
        return std::wstring();
    shortPath.resize(length);
    return shortPath;
}

}  // namespace

AnsiPathText AnsiPathOf(const std::string& path)
{
    return InAnsiCodePage(WidePath(path));
}

AnsiPathText StoredPathText(const std::string& path, size_t maxLength)
{
    const std::wstring wide = WidePath(path);
    const AnsiPathText asItIs = InAnsiCodePage(wide);
    // The limit counts ANSI bytes, not letters: with maxLength 8, "C:\a.txt" is kept as it is,
    // while "C:\ab.txt" goes on to the short form.
    if (asItIs.Stored && asItIs.Text.size() <= maxLength)
        return asItIs;
    const std::wstring shortPath = ShortPathOf(wide);
    if (shortPath.empty())
        return {false, std::string()};
    // The short form needs both tests again: on a volume without 8.3 names the system can hand
    // back the long name unchanged.
    const AnsiPathText shortText = InAnsiCodePage(shortPath);
    if (!shortText.Stored || shortText.Text.size() > maxLength)
        return {false, std::string()};
    return shortText;
}
