/*
 * Runs the system's file-open dialog from settings held in an object and writes the choice back.
 * Execute converts the UTF-8 settings to wide strings, fills the dialog's structure with pointers
 * to them and calls the dialog, by default from a library loaded on first use. While the dialog is
 * up, ExplorerHook finds the object again through lCustData and asks CanClose whether the choice
 * may stand.
 */
#include "platform/TOpenDialog.h"

#include "platform/FilePaths.h"
#include "platform/Messages.h"

#include <vector>

namespace {

// "Text|*.a|Text|*.b" becomes "Text\0*.a\0Text\0*.b\0\0".
std::wstring FilterPairs(const std::string& filter)
{
    if (filter.empty())
        return std::wstring();
    std::wstring pairs = WidePath(filter);
    for (wchar_t& c : pairs)
        if (c == L'|')
            c = L'\0';
    // The first zero ends the last pattern, the second ends the whole list.
    pairs.append(2, L'\0');
    return pairs;
}

// The dialog wants the bare extension: "*.exe" and ".exe" give "exe".
std::string BareExtension(const std::string& extension)
{
    size_t start = 0;
    if (extension.compare(0, 2, "*.") == 0)
        start = 2;
    else if (extension.compare(0, 1, ".") == 0)
        start = 1;
    return extension.substr(start);
}

const wchar_t* NullIfEmpty(const std::wstring& text)
{
    return text.empty() ? nullptr : text.c_str();
}

// The dialog's library is loaded on the first Browse, not at start-up: it
// brings the printing stack along, several megabytes that most runs never use.
BOOL WINAPI LoadAndCallGetOpenFileName(LPOPENFILENAMEW choice)
{
    // Looked up once; the result, null included, serves every later call.
    static const auto function = reinterpret_cast<BOOL(WINAPI*)(LPOPENFILENAMEW)>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("comdlg32.dll"), "GetOpenFileNameW")));
    if (!function) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    return function(choice);
}

}  // namespace

CallSeam<BOOL(LPOPENFILENAMEW)> TOpenDialog::GetOpenFileNameFunction{LoadAndCallGetOpenFileName};

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner)
{
}

bool TOpenDialog::Execute()
{
    // These strings must live until the dialog returns, because the structure only points to them.
    const std::wstring filter = FilterPairs(Filter);
    const std::wstring extension = WidePath(BareExtension(DefaultExt));
    const std::wstring initialDir = WidePath(InitialDir);
    const std::wstring title = WidePath(Title);
    // Holds the name going in and the path coming out. The copy below adds no terminator, so it
    // leaves out one element: at most 259 characters go in and the zero after them stays.
    std::vector<wchar_t> file(MAX_PATH, L'\0');
    WidePath(FileName).copy(file.data(), file.size() - 1);

    OPENFILENAMEW choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = GetActiveWindow();
    choice.hInstance = GetModuleHandleW(nullptr);
    choice.lpstrFilter = filter.empty() ? nullptr : filter.data();
    choice.nFilterIndex = DWORD(FilterIndex);
    choice.lpstrFile = file.data();
    choice.nMaxFile = DWORD(file.size());
    choice.lpstrInitialDir = NullIfEmpty(initialDir);
    choice.lpstrTitle = NullIfEmpty(title);
    choice.lpstrDefExt = NullIfEmpty(extension);
    choice.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | Options;
    choice.lCustData = reinterpret_cast<LPARAM>(this);
    choice.lpfnHook = ExplorerHook;

    if (!GetOpenFileNameFunction(&choice))
        return false;
    FileName = Utf8Path(file.data());
    FilterIndex = int(choice.nFilterIndex);
    // The dialog reports in this flag whether the extension differs from lpstrDefExt.
    Options = (Options & ~TOpenOptions(ofExtensionDifferent)) | (choice.Flags & ofExtensionDifferent);
    return true;
}

bool TOpenDialog::CanClose(const OPENFILENAMEW& choice)
{
    if (!OnCanClose)
        return true;
    if (choice.lpstrFile)
        FileName = Utf8Path(choice.lpstrFile);
    bool canClose = true;
    // No exception may unwind through the system's dialog code.
    const TCloseQueryEvent handler = OnCanClose;
    // A false from RunGuarded counts as a refusal, whatever the handler had already put into
    // canClose.
    if (!RunGuarded([&] { handler(this, canClose); }))
        canClose = false;
    return canClose;
}

UINT_PTR CALLBACK TOpenDialog::ExplorerHook(HWND dialog, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg != WM_NOTIFY)
        return 0;
    const auto* notify = reinterpret_cast<const OFNOTIFYW*>(lParam);
    if (notify->hdr.code != UINT(CDN_FILEOK) || !notify->lpOFN)
        return 0;
    auto* owner = reinterpret_cast<TOpenDialog*>(notify->lpOFN->lCustData);
    if (!owner || owner->CanClose(*notify->lpOFN))
        return 0;
    // A dialog procedure answers a notification through DWLP_MSGRESULT, and its nonzero return
    // value says that the message was handled; refusing takes both.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);  // the dialog stays open
    return 1;
}
