/*
 * Wraps the system's hot key control, translating between its value layout and the shortcut form
 * on the way in and out. Settings made before the window exists are only stored; HandleCreated
 * sends them once it does, and from then on the control's own value is what HotKey reads. With
 * KeyCaption set, ControlMessage takes over painting and window text, both built from ShownText,
 * while the system's box still handles the typing. Without it, everything but a bare Escape goes
 * to the inherited handling.
 */
#include "platform/THotKey.h"

#include "platform/FilePaths.h"

#include <algorithm>

namespace {

const WORD ShortCutModifiers = scShift | scCtrl | scAlt;

// Keys that the control names right only with HOTKEYF_EXT (else it shows
// their numeric-keypad twins).
bool IsExtendedKey(BYTE virtualKey)
{
    switch (virtualKey) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_DIVIDE:
    case VK_NUMLOCK:
        return true;
    default:
        return false;
    }
}

bool IsDown(int virtualKey)
{
    // GetKeyState sets the high bit of its SHORT for a key that is down, which makes the result
    // negative.
    return GetKeyState(virtualKey) < 0;
}

TShortCut HeldModifiers()
{
    TShortCut held = scNone;
    if (IsDown(VK_SHIFT))
        held |= scShift;
    if (IsDown(VK_CONTROL))
        held |= scCtrl;
    if (IsDown(VK_MENU))
        held |= scAlt;
    return held;
}

// Where the system's box puts its text and caret.
constexpr int TextLeft = 2;
constexpr int TextTop = 1;
constexpr int CaretTop = 3;

}  // namespace

// The extended flag is worked out from the key, since the shortcut form doesn't carry it.
// Ctrl+Home, 0x4024, gives key 0x24 with flags 0x02 and 0x08, so 0x0A24.
WORD HotKeyControlValue(TShortCut shortCut)
{
    const BYTE virtualKey = LOBYTE(shortCut);
    BYTE flags = 0;
    if (shortCut & scShift)
        flags |= HOTKEYF_SHIFT;
    if (shortCut & scCtrl)
        flags |= HOTKEYF_CONTROL;
    if (shortCut & scAlt)
        flags |= HOTKEYF_ALT;
    if (IsExtendedKey(virtualKey))
        flags |= HOTKEYF_EXT;
    return MAKEWORD(virtualKey, flags);
}

// HOTKEYF_EXT is dropped on the way back: 0x0A24 becomes 0x4024 again, so values compare equal to
// the ones that were set.
TShortCut ShortCutFromHotKeyControl(WORD value)
{
    const BYTE flags = HIBYTE(value);
    TShortCut shortCut = LOBYTE(value);
    if (flags & HOTKEYF_SHIFT)
        shortCut |= scShift;
    if (flags & HOTKEYF_CONTROL)
        shortCut |= scCtrl;
    if (flags & HOTKEYF_ALT)
        shortCut |= scAlt;
    return shortCut;
}

THotKey::THotKey(TComponent* owner) : TWinControl(owner)
{
}

void THotKey::CreateParams(TCreateParams& params)
{
    params.ClassName = HOTKEY_CLASSA;
    params.ExStyle = WS_EX_CLIENTEDGE;
}

void THotKey::HandleCreated()
{
    PushRules();
    SetHotKey(hotKey_);
}

// What the user types changes only the control, not hotKey_, so the control is asked whenever it
// exists.
TShortCut THotKey::HotKey() const
{
    if (HWND window = ExistingHandle())
        return ShortCutFromHotKeyControl(WORD(SendMessageA(window, HKM_GETHOTKEY, 0, 0)));
    return hotKey_;
}

void THotKey::SetHotKey(TShortCut shortCut)
{
    // The mask is 0xE0FF: bits 8 to 12 mean nothing in a shortcut and are dropped.
    hotKey_ = shortCut & (ShortCutModifiers | 0xFF);
    if (HWND window = ExistingHandle())
        SendMessageA(window, HKM_SETHOTKEY, HotKeyControlValue(hotKey_), 0);
}

void THotKey::SetInvalidKeys(THKInvalidKeys invalidKeys)
{
    invalidKeys_ = invalidKeys;
    PushRules();
}

void THotKey::SetModifiers(THKModifiers modifiers)
{
    modifiers_ = modifiers;
    PushRules();
}

// Does nothing before the window exists; HandleCreated calls it again then. With the defaults, a
// key typed alone or with Shift is refused and gets Alt instead.
void THotKey::PushRules()
{
    if (HWND window = ExistingHandle())
        SendMessageA(window, HKM_SETRULES, invalidKeys_, MAKELPARAM(modifiers_, 0));
}

std::string THotKey::ShownText() const
{
    const TShortCut value = HotKey();
    const HWND window = ExistingHandle();
    // Held keys count only while this box has the focus; otherwise typing elsewhere would change
    // its text. With value Ctrl+A, holding Ctrl still shows Ctrl+A, but holding Ctrl+Shift shows
    // just those modifiers. KeyCaption must be set for any text but "None".
    const TShortCut held = window && GetFocus() == window ? HeldModifiers() : scNone;
    // Modifiers held with no key yet, or other than the value's: a combination being typed.
    if (held != scNone && (held != (value & ShortCutModifiers) || LOBYTE(value) == 0))
        return KeyCaption(held);
    return value == scNone ? "None" : KeyCaption(value);
}

// Escape arrives both as a key and as character 27, so both are swallowed. With a modifier held it
// goes on to the box.
LRESULT THotKey::ControlMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The system's box takes a bare Escape as "no key" and clears what was
    // typed; to the user it means Cancel, which the form handles.
    if ((msg == WM_KEYDOWN || msg == WM_CHAR) && (wParam == VK_ESCAPE) && HeldModifiers() == scNone)
        return 0;
    if (!KeyCaption)
        return TWinControl::ControlMessage(msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT:
        PaintCaption();
        return 0;
    case WM_GETTEXT:
        return CopyShownText(wParam, lParam);
    // Counts wide characters without the terminator, from the same conversion as CopyShownText, so
    // a buffer of this length plus one takes the whole text.
    case WM_GETTEXTLENGTH:
        return LRESULT(WideFromAnsi(ShownText()).size());
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case HKM_SETHOTKEY: {
        // The box repaints only some of these itself; the text depends on all.
        const LRESULT result = TWinControl::ControlMessage(msg, wParam, lParam);
        // Invalidated after the box has handled the message, so the repaint reads the new value.
        // Key releases count too: letting go of a modifier brings the value's text back.
        InvalidateRect(Handle(), nullptr, TRUE);
        return result;
    }
    default:
        return TWinControl::ControlMessage(msg, wParam, lParam);
    }
}

// The messages reach the box wide: the text goes out wide.
LRESULT THotKey::CopyShownText(WPARAM size, LPARAM buffer) const
{
    if (size == 0 || buffer == 0)
        return 0;
    const std::wstring text = WideFromAnsi(ShownText());
    // The size includes the terminator: with size 5, a six-character text is cut to 4 characters
    // plus the null, and 4 is returned.
    const size_t count = std::min(text.size(), size_t(size) - 1);
    auto* out = reinterpret_cast<wchar_t*>(buffer);
    text.copy(out, count);
    out[count] = L'\0';
    return LRESULT(count);
}

// Drawn as the system's box draws its own names: the parent's edit colours,
// the box's font, the caret after the text.
void THotKey::PaintCaption()
{
    const HWND window = Handle();
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    const bool enabled = IsWindowEnabled(window) != FALSE;
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkColor(dc, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    // The parent is asked after the default colours are set, so colours it sets in the DC win. If
    // it returns no brush, a system brush stands in, which must not be deleted.
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(window), enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                                                       reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
    if (!brush)
        brush = GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, brush);
    const auto oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    const std::wstring text = WideFromAnsi(ShownText());
    TextOutW(dc, TextLeft, TextTop, text.c_str(), int(text.size()));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
    SelectObject(dc, oldFont);
    EndPaint(window, &paint);
    // The caret belongs to the window with the focus, so it is moved only then.
    if (GetFocus() == window)
        SetCaretPos(TextLeft + extent.cx, CaretTop);
}
