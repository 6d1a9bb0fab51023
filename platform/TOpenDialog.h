// The system's file-open dialog with the form library's settings: a filter
// written "Text (*.ext)|*.ext|...", a default extension given as "*.ext",
// option flags, and OnCanClose to refuse a choice and keep the dialog open.
// The texts are UTF-8 (platform/FilePaths.h): a chosen file keeps its name
// whatever letters it has.
#pragma once

#include "platform/Seam.h"
#include "platform/TForm.h"

#include <windows.h>
#include <commdlg.h>

#include <functional>
#include <string>

// Options combined with |; the values are the dialog's own OFN_ flags.
using TOpenOptions = DWORD;
enum TOpenOption : TOpenOptions {
    ofHideReadOnly = OFN_HIDEREADONLY,
    ofExtensionDifferent = OFN_EXTENSIONDIFFERENT,
    ofPathMustExist = OFN_PATHMUSTEXIST,
    ofFileMustExist = OFN_FILEMUSTEXIST,
    ofNoDereferenceLinks = OFN_NODEREFERENCELINKS,
};
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner);

    // Shows the dialog over the active window; true when a file was chosen
    // (FileName holds it, and ofExtensionDifferent tells whether its
    // extension differs from DefaultExt).
    bool Execute();

    std::string Title;
    std::string Filter;
    int FilterIndex = 1;
    std::string DefaultExt;
    std::string FileName;
    std::string InitialDir;
    TOpenOptions Options = ofHideReadOnly;
    // Asked when the user presses Open, with FileName set to the choice.
    TCloseQueryEvent OnCanClose;

    // GetOpenFileNameW, loaded when first called.
    static CallSeam<BOOL(LPOPENFILENAMEW)> GetOpenFileNameFunction;
    // The hook of the explorer-style dialog: at CDN_FILEOK it asks
    // OnCanClose of the dialog object in lCustData.
    static UINT_PTR CALLBACK ExplorerHook(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    bool CanClose(const OPENFILENAMEW& choice);
};
