/*
 * Wraps the system's edit box, with text_ holding the text until a window exists. Creation hands
 * the stored settings to the window; from then on setters update both, and Text asks the window,
 * since typing never reaches text_. The Unicode flag picks the wide or the ANSI calls.
 */
#include "platform/TEdit.h"

#include "platform/FilePaths.h"

namespace {

std::wstring WideWindowText(HWND window)
{
    // One extra place for the terminating null that GetWindowTextW writes; the resize then cuts
    // the text to the characters copied.
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

}  // namespace

TEdit::TEdit(TComponent* owner) : TWinControl(owner)
{
}

void TEdit::CreateParams(TCreateParams& params)
{
    params.ClassName = "EDIT";
    params.Style = ES_AUTOHSCROLL | ES_LEFT | (readOnly_ ? ES_READONLY : 0);
    params.ExStyle = WS_EX_CLIENTEDGE;
    params.Text = text_.c_str();
    params.Unicode = Unicode;
}

void TEdit::HandleCreated()
{
    // The limit has no style bit, so it is sent once the window exists.
    SetMaxLength(maxLength_);
}

std::string TEdit::Text() const
{
    if (HWND window = ExistingHandle()) {
        if (Unicode)
            return AnsiFromWide(WideWindowText(window));
        std::string text(size_t(GetWindowTextLengthA(window)) + 1, '\0');
        text.resize(size_t(GetWindowTextA(window, text.data(), int(text.size()))));
        return text;
    }
    return text_;
}

void TEdit::SetText(const std::string& text)
{
    text_ = text;
    if (HWND window = ExistingHandle()) {
        if (Unicode)
            SetWindowTextW(window, WideFromAnsi(text_).c_str());
        else
            SetWindowTextA(window, text_.c_str());
    }
}

std::string TEdit::Utf8Text() const
{
    HWND window = ExistingHandle();
    // Only a Unicode window is read wide; otherwise the text comes through the ANSI code page.
    return window && Unicode ? Utf8Path(WideWindowText(window)) : Utf8FromAnsi(Text());
}

void TEdit::SetUtf8Text(const std::string& text)
{
    HWND window = ExistingHandle();
    if (!window || !Unicode) {
        SetText(AnsiFromWide(WidePath(text)));
        return;
    }
    text_ = AnsiFromWide(WidePath(text));
    SetWindowTextW(window, WidePath(text).c_str());
}

void TEdit::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    if (HWND window = ExistingHandle())
        SendMessageA(window, EM_SETREADONLY, readOnly, 0);
}

void TEdit::SetMaxLength(int maxLength)
{
    // A negative limit counts as 0.
    maxLength_ = maxLength < 0 ? 0 : maxLength;
    // EM_LIMITTEXT with 0 lifts the limit.
    if (HWND window = ExistingHandle())
        SendMessageA(window, EM_LIMITTEXT, WPARAM(maxLength_), 0);
}

void TEdit::SelectAll()
{
    if (HWND window = ExistingHandle())
        SendMessageA(window, EM_SETSEL, 0, -1);
}

void TEdit::HandleCommand(WORD notifyCode)
{
    if (notifyCode == EN_CHANGE && OnChange) {
        TControlNotifyEvent handler = OnChange;  // the handler may replace itself
        handler(this);
    }
}

LRESULT TEdit::ControlMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The base class handles the focus message first, so the selection is made on a box that
    // already has the focus.
    const LRESULT result = TWinControl::ControlMessage(msg, wParam, lParam);
    // A click places the caret where it lands; only keyboard focus selects all.
    if (msg == WM_SETFOCUS && AutoSelect && GetKeyState(VK_LBUTTON) >= 0)
        SelectAll();
    return result;
}
