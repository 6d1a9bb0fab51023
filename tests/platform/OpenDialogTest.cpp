// The file-open dialog turns the form library's settings into the system's
// OPENFILENAMEW, brings the chosen file back, and keeps the dialog open when
// OnCanClose refuses a choice. The system dialog is replaced by a stand-in.
#include "platform/FilePaths.h"
#include "platform/TOpenDialog.h"
#include "tests/platform/WindowedTestForm.h"

#include <string>

using namespace std::string_literals;

namespace {

// What the stand-in saw, copied while the dialog's buffers were alive.
struct SeenDialog {
    // A plain copy whose pointers still lead to the dialog's own buffers, so the texts are kept
    // apart as strings.
    OPENFILENAMEW fields{};
    std::string title;
    std::string filter;
    std::string defaultExtension;
    std::string initialDir;
    std::string fileName;
};
SeenDialog Seen;
std::string FileToChoose;  // empty: the user cancels
DWORD FlagsToReturn = 0;

// Turns a filter list, whose entries end in a zero and which ends in one more, into a string that
// keeps those zeros. For a, 0, b, 0, 0 the scan stops at offset 3, and adding 2 takes both closing
// zeros, 5 characters in all. The list must end in two zeros, or the scan would run past it.
std::string DoubleZeroList(const wchar_t* list)
{
    const wchar_t* end = list;
    while (end[0] || end[1])
        ++end;
    return Utf8Path(std::wstring(list, size_t(end - list) + 2));
}

std::string TextOf(const wchar_t* text)
{
    return text ? Utf8Path(text) : std::string();
}

BOOL WINAPI FakeGetOpenFileName(LPOPENFILENAMEW dialog)
{
    Seen.fields = *dialog;
    Seen.title = TextOf(dialog->lpstrTitle);
    Seen.filter = dialog->lpstrFilter ? DoubleZeroList(dialog->lpstrFilter) : "";
    Seen.defaultExtension = TextOf(dialog->lpstrDefExt);
    Seen.initialDir = TextOf(dialog->lpstrInitialDir);
    Seen.fileName = TextOf(dialog->lpstrFile);
    if (FileToChoose.empty())
        return FALSE;
    // The copy stops at nMaxFile characters, the closing zero included, as the buffer belongs to
    // the caller.
    lstrcpynW(dialog->lpstrFile, WidePath(FileToChoose).c_str(), int(dialog->nMaxFile));
    dialog->Flags |= FlagsToReturn;
    return TRUE;
}

class OpenDialogTest : public WindowedFormTest {
protected:
    void SetUp() override
    {
        WindowedFormTest::SetUp();
        Seen = SeenDialog();
        FileToChoose.clear();
        FlagsToReturn = 0;
        // This must come before Execute, which would otherwise open the system's dialog and wait
        // for a user.
        TOpenDialog::GetOpenFileNameFunction.Replace(FakeGetOpenFileName);
        dialog_ = new TOpenDialog(form_);
        dialog_->Title = "Select a program";
        dialog_->Filter = "EXE Files (*.exe)|*.EXE|All Files (*.*)|*.*";
        dialog_->DefaultExt = "*.exe";
        dialog_->InitialDir = "C:\\windows";
        dialog_->FileName = "notepad.exe";
        dialog_->Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofNoDereferenceLinks;
    }

    TOpenDialog* dialog_ = nullptr;
};

TEST_F(OpenDialogTest, SettingsBecomeTheSystemDialogsAndTheChoiceComesBack)
{
    // A folder name outside any one code page comes back whole.
    FileToChoose = u8"C:\\Программы\\viewer.com";
    FlagsToReturn = OFN_EXTENSIONDIFFERENT;
    ASSERT_TRUE(dialog_->Execute());

    EXPECT_EQ(Seen.title, "Select a program");
    // Each bar of the Filter text becomes a zero. The s suffix keeps the zeros inside the literal;
    // a plain C string would end at the first.
    EXPECT_EQ(Seen.filter, "EXE Files (*.exe)\0*.EXE\0All Files (*.*)\0*.*\0\0"s);
    // The system expects the extension without a dot or wildcard, so "*.exe" must arrive as "exe".
    EXPECT_EQ(Seen.defaultExtension, "exe");
    EXPECT_EQ(Seen.initialDir, "C:\\windows");
    EXPECT_EQ(Seen.fileName, "notepad.exe");
    EXPECT_EQ(Seen.fields.nMaxFile, DWORD(MAX_PATH));
    // The last four flags come from Options. OFN_EXPLORER and OFN_ENABLEHOOK are added by the
    // component, and the hook is called only when they are set.
    const DWORD expectedFlags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST |
                                OFN_FILEMUSTEXIST | OFN_NODEREFERENCELINKS;
    EXPECT_EQ(Seen.fields.Flags, expectedFlags);
    EXPECT_EQ(Seen.fields.lpfnHook, &TOpenDialog::ExplorerHook);
    EXPECT_EQ(Seen.fields.lCustData, reinterpret_cast<LPARAM>(dialog_));

    EXPECT_EQ(dialog_->FileName, u8"C:\\Программы\\viewer.com");
    // The flag the system set on return has to find its way back into Options.
    EXPECT_TRUE(dialog_->Options & ofExtensionDifferent);
}

TEST_F(OpenDialogTest, CancelKeepsTheFileName)
{
    EXPECT_FALSE(dialog_->Execute());
    EXPECT_EQ(dialog_->FileName, "notepad.exe");
}

// An empty dialog stands for the hook's child dialog: DWLP_MSGRESULT needs one.
struct alignas(4) EmptyDialogTemplate {
    // WS_POPUP without WS_VISIBLE keeps the dialog off the screen, and it has no controls.
    DLGTEMPLATE header{WS_POPUP, 0, 0, 0, 0, 10, 10};
    // A dialog template goes on with these three words; zeros mean no menu, the standard dialog
    // class and no title.
    WORD menu = 0, windowClass = 0, title = 0;
};

INT_PTR CALLBACK EmptyDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

TEST_F(OpenDialogTest, ARefusedChoiceKeepsTheDialogOpen)
{
    std::string asked;
    dialog_->OnCanClose = [&](TObject* sender, bool& canClose) {
        EXPECT_EQ(sender, dialog_);
        // The handler reads the choice from FileName, so the hook must store it there before it
        // asks.
        asked = dialog_->FileName;
        canClose = asked.find("Hotkey") == std::string::npos;  // not the program itself
    };
    const EmptyDialogTemplate blank;
    HWND hookDialog = CreateDialogIndirectParamA(nullptr, &blank.header, nullptr, EmptyDialogProc, 0);
    ASSERT_NE(hookDialog, nullptr);

    const struct {
        const char* file;
        UINT_PTR hookResult;
    } cases[] = {{"C:\\apps\\Hotkey.exe", 1}, {"C:\\apps\\editor.exe", 0}};
    for (const auto& c : cases) {
        wchar_t file[MAX_PATH];
        lstrcpynW(file, WidePath(c.file).c_str(), MAX_PATH);
        OPENFILENAMEW choice{};
        choice.lStructSize = sizeof choice;
        choice.lpstrFile = file;
        choice.nMaxFile = MAX_PATH;
        // The hook is static and finds its component through lCustData.
        choice.lCustData = reinterpret_cast<LPARAM>(dialog_);
        OFNOTIFYW notify{};
        notify.hdr.hwndFrom = GetParent(hookDialog);
        notify.hdr.code = CDN_FILEOK;
        notify.lpOFN = &choice;
        // The first case leaves 1 here; without the reset it would carry over into the second,
        // which expects 0.
        SetWindowLongPtrA(hookDialog, DWLP_MSGRESULT, 0);

        EXPECT_EQ(TOpenDialog::ExplorerHook(hookDialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify)), c.hookResult)
            << c.file;
        // To keep the dialog open after CDN_FILEOK, the hook must return nonzero and also set
        // DWLP_MSGRESULT to nonzero, so both are checked.
        EXPECT_EQ(GetWindowLongPtrA(hookDialog, DWLP_MSGRESULT), LONG_PTR(c.hookResult)) << c.file;
        EXPECT_EQ(asked, c.file);
    }
    DestroyWindow(hookDialog);
}

}  // namespace
