/*
 * Wraps the system's combo box so that it can be filled and read before its window exists. Until
 * then the strings, selection and text are kept in fields; HandleCreated copies them into the new
 * window, and from then on ItemIndex and Text ask the window. Adding an item, a new row height and
 * new bounds each end in FitDropDownList, because the window's height also decides how long the
 * dropped list is.
 */
#include "platform/TComboBox.h"

#include <algorithm>

namespace {
// Rows the dropped list shows before it scrolls.
const int MostVisibleRows = 16;
const int DefaultRowHeight = 16;
}  // namespace

int TComboBoxItems::Add(const std::string& text)
{
    // The string is kept here even when the window has its own copy, as IndexOf and WindowHeight
    // work from this list.
    strings_.push_back(text);
    if (HWND window = comboBox_.ExistingHandle()) {
        SendMessageA(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        comboBox_.FitDropDownList();
    }
    return Count() - 1;
}

void TComboBoxItems::Clear()
{
    strings_.clear();
    comboBox_.itemIndex_ = -1;
    if (HWND window = comboBox_.ExistingHandle())
        SendMessageA(window, CB_RESETCONTENT, 0, 0);
}

int TComboBoxItems::IndexOf(const std::string& text) const
{
    // The comparison is exact, case included, and the first of equal strings counts.
    const auto found = std::find(strings_.begin(), strings_.end(), text);
    return found == strings_.end() ? -1 : int(found - strings_.begin());
}

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner), Items(*this)
{
}

void TComboBox::CreateParams(TCreateParams& params)
{
    params.ClassName = "COMBOBOX";
    params.Style = WS_VSCROLL | (style_ == csDropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN | CBS_AUTOHSCROLL);
}

void TComboBox::HandleCreated()
{
    HWND window = ExistingHandle();
    // The row height goes in before FitDropDownList below, which reads it back from the window.
    PushItemHeight();
    for (int index = 0; index < Items.Count(); ++index)
        SendMessageA(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Items[index].c_str()));
    SendMessageA(window, CB_SETCURSEL, WPARAM(itemIndex_), 0);
    // With an item selected, CB_SETCURSEL has already filled the edit field; free text is needed
    // only without one.
    if (style_ == csDropDown && itemIndex_ < 0)
        SetWindowTextA(window, text_.c_str());
    FitDropDownList();
}

int TComboBox::WindowHeight() const
{
    // The system keeps the closed height to the selection field; the rest
    // of the window's height is the dropped list's.
    HWND window = ExistingHandle();
    int closedHeight = Height;
    int rowHeight = itemHeight_ > 0 ? itemHeight_ : DefaultRowHeight;
    if (window) {
        RECT closed{};
        GetWindowRect(window, &closed);
        closedHeight = closed.bottom - closed.top;
        // Item 0 stands for the rows of the list; -1 would ask for the selection field.
        rowHeight = int(SendMessageA(window, CB_GETITEMHEIGHT, 0, 0));
    }
    // An empty list still gets one row. A closed height of 24 with 3 rows of 16 gives 24 + 48 + 2
    // = 74, and 40 items stop at 16 rows, giving 282.
    const int rows = std::clamp(Items.Count(), 1, MostVisibleRows);
    return closedHeight + rows * rowHeight + 2;
}

void TComboBox::FitDropDownList()
{
    if (HWND window = ExistingHandle())
        SetWindowPos(window, nullptr, Left, Top, Width, WindowHeight(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void TComboBox::BoundsChanged()
{
    FitDropDownList();
}

void TComboBox::PushItemHeight()
{
    HWND window = ExistingHandle();
    // A height of 0 or less leaves the window's own row height in force.
    if (window && itemHeight_ > 0)
        SendMessageA(window, CB_SETITEMHEIGHT, 0, itemHeight_);
}

void TComboBox::SetItemHeight(int height)
{
    itemHeight_ = height;
    PushItemHeight();
    FitDropDownList();
}

int TComboBox::ItemIndex() const
{
    // The user can change the selection in the window without itemIndex_ following, so the window
    // is asked first.
    if (HWND window = ExistingHandle())
        return int(SendMessageA(window, CB_GETCURSEL, 0, 0));
    return itemIndex_;
}

void TComboBox::SetItemIndex(int index)
{
    // An index outside the list becomes -1, which clears the selection.
    itemIndex_ = index >= 0 && index < Items.Count() ? index : -1;
    // CB_SETCURSEL sends no CBN_SELCHANGE: a selection from code is quiet.
    if (HWND window = ExistingHandle())
        SendMessageA(window, CB_SETCURSEL, WPARAM(itemIndex_), 0);
}

std::string TComboBox::Text() const
{
    if (HWND window = ExistingHandle()) {
        // One more character makes room for the terminating zero; the resize then cuts the text to
        // what was copied.
        std::string text(size_t(GetWindowTextLengthA(window)) + 1, '\0');
        text.resize(size_t(GetWindowTextA(window, text.data(), int(text.size()))));
        return text;
    }
    return itemIndex_ >= 0 ? Items[itemIndex_] : text_;
}

void TComboBox::SetText(const std::string& text)
{
    // A text that is not in the list clears the selection, and a csDropDownList has no edit field
    // to show it in.
    SetItemIndex(Items.IndexOf(text));
    if (style_ == csDropDownList)
        return;
    text_ = text;
    // Comes after SetItemIndex, because clearing the selection also empties the edit field.
    if (HWND window = ExistingHandle())
        SetWindowTextA(window, text.c_str());
}

void TComboBox::HandleCommand(WORD notifyCode)
{
    if ((notifyCode == CBN_SELCHANGE || notifyCode == CBN_EDITCHANGE) && OnChange) {
        TControlNotifyEvent handler = OnChange;  // the handler may replace itself
        handler(this);
    }
}
