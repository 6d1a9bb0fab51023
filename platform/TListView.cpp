/*
 * Keeps columns, rows and settings in objects and mirrors them into a system list view window once
 * there is one. Setters store the value and then send it to the window if it exists; HandleCreated
 * replays the stored state into a new window. Notifications arrive in HandleNotify, which calls
 * OnChange and OnDblClick and takes over edited captions. Changes to rows and their texts end in
 * RowsChanged, which refreshes the empty line and the column widths. Rows in Items and in the
 * window are matched by index, so both must keep the same order.
 */
#include "platform/TListView.h"

#include "platform/Exception.h"

#include <algorithm>

namespace {

// State images count from 1 and start at bit 12 of the item state: 2 is the ticked box (0x2000), 1
// the empty one (0x1000).
const UINT CheckedStateImage = INDEXTOSTATEIMAGEMASK(2);
const UINT UncheckedStateImage = INDEXTOSTATEIMAGEMASK(1);

DWORD ViewStyleBits(TViewStyle viewStyle)
{
    switch (viewStyle) {
    case vsSmallIcon:
        return LVS_SMALLICON;
    case vsList:
        return LVS_LIST;
    case vsReport:
        return LVS_REPORT;
    default:
        return LVS_ICON;
    }
}

// The mask is cleared first because the view styles are values in a two-bit field, not separate
// flags. From LVS_LIST (3) to LVS_REPORT (1) this gives 1; a plain OR would stay at 3.
void ChangeWindowStyle(HWND window, DWORD mask, DWORD bits)
{
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    SetWindowLongPtrA(window, GWL_STYLE, (style & ~LONG_PTR(mask)) | LONG_PTR(bits));
}

UINT ItemState(HWND listWindow, int index, UINT mask)
{
    return UINT(SendMessageA(listWindow, LVM_GETITEMSTATE, WPARAM(index), LPARAM(mask)));
}

void SetItemState(HWND listWindow, int index, UINT mask, UINT state)
{
    LVITEMA item{};
    item.stateMask = mask;
    item.state = state;
    SendMessageA(listWindow, LVM_SETITEMSTATE, WPARAM(index), reinterpret_cast<LPARAM>(&item));
}

void SetItemText(HWND listWindow, int index, int column, const std::string& text)
{
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text.c_str());
    SendMessageA(listWindow, LVM_SETITEMTEXTA, WPARAM(index), reinterpret_cast<LPARAM>(&item));
}

}  // namespace

// ---------------------------------------------------------------- columns

void TListColumn::SetCaption(const std::string& caption)
{
    caption_ = caption;
    if (HWND window = listView_.ExistingHandle()) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT;
        column.pszText = const_cast<char*>(caption_.c_str());
        SendMessageA(window, LVM_SETCOLUMNA, WPARAM(index_), reinterpret_cast<LPARAM>(&column));
    }
}

void TListColumn::SetWidth(int width)
{
    width_ = width;
    if (HWND window = listView_.ExistingHandle())
        SendMessageA(window, LVM_SETCOLUMNWIDTH, WPARAM(index_), MAKELPARAM(width, 0));
}

void TListColumn::InsertInto(HWND listWindow) const
{
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<char*>(caption_.c_str());
    column.cx = width_;
    column.iSubItem = index_;
    SendMessageA(listWindow, LVM_INSERTCOLUMNA, WPARAM(index_), reinterpret_cast<LPARAM>(&column));
}

TListColumn* TListColumns::Add()
{
    // Count() is read before the vector grows, so the first column gets index 0. The column keeps
    // its address when the vector reallocates, so returned pointers stay valid.
    columns_.push_back(std::make_unique<TListColumn>(listView_, Count()));
    TListColumn* column = columns_.back().get();
    if (HWND window = listView_.ExistingHandle())
        column->InsertInto(window);
    return column;
}

TListColumn* TListColumns::Add(const std::string& caption, int width)
{
    TListColumn* column = Add();
    column->SetCaption(caption);
    column->SetWidth(width);
    return column;
}

// ---------------------------------------------------------------- rows

int TListSubItems::Add(const std::string& text)
{
    texts_.push_back(text);
    // Column 0 is the caption, so sub-item i belongs in column i + 1. After the push Count() is
    // already that number: the first text goes to column 1 and 0 is returned.
    item_.PushText(Count(), text);
    return Count() - 1;
}

void TListSubItems::Set(int index, const std::string& text)
{
    // Throws for an index out of range, a negative one included as it wraps to a huge size_t,
    // before the window is touched.
    texts_.at(size_t(index)) = text;
    item_.PushText(index + 1, text);
}

void TListItem::SetCaption(const std::string& caption)
{
    caption_ = caption;
    PushText(0, caption_);
}


void TListItem::PushText(int column, const std::string& text) const
{
    if (HWND window = listView_.ExistingHandle()) {
        SetItemText(window, Index(), column, text);
        listView_.RowsChanged();
    }
}

// Recreates the row from the stored fields, for a new row as well as for a new window. It does not
// call RowsChanged; the callers do so after their last row.
void TListItem::InsertInto(HWND listWindow, int index) const
{
    LVITEMA row{};
    row.mask = LVIF_TEXT | LVIF_PARAM;
    row.iItem = index;
    row.pszText = const_cast<char*>(caption_.c_str());
    row.lParam = reinterpret_cast<LPARAM>(this);
    SendMessageA(listWindow, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row));
    for (int subItem = 0; subItem < SubItems.Count(); ++subItem)
        SetItemText(listWindow, index, subItem + 1, SubItems[subItem]);
    // Set apart: the control gives a new row of a check box list its own
    // unchecked state image, whatever the insertion asked for.
    if (listView_.Checkboxes())
        SetItemState(listWindow, index, LVIS_STATEIMAGEMASK, checked_ ? CheckedStateImage : UncheckedStateImage);
    if (selected_)
        SetItemState(listWindow, index, LVIS_SELECTED, LVIS_SELECTED);
}

// With a window and check boxes the control's state image decides, since the user ticks it there;
// otherwise the answer is checked_, the value SetChecked last stored.
bool TListItem::Checked() const
{
    HWND window = listView_.ExistingHandle();
    if (!window || !listView_.Checkboxes())
        return checked_;
    return ItemState(window, Index(), LVIS_STATEIMAGEMASK) == CheckedStateImage;
}

void TListItem::SetChecked(bool checked)
{
    checked_ = checked;
    HWND window = listView_.ExistingHandle();
    if (window && listView_.Checkboxes())
        SetItemState(window, Index(), LVIS_STATEIMAGEMASK, checked ? CheckedStateImage : UncheckedStateImage);
}

bool TListItem::Selected() const
{
    HWND window = listView_.ExistingHandle();
    return window ? ItemState(window, Index(), LVIS_SELECTED) != 0 : selected_;
}

void TListItem::SetSelected(bool selected)
{
    selected_ = selected;
    if (HWND window = listView_.ExistingHandle())
        SetItemState(window, Index(), LVIS_SELECTED, selected ? LVIS_SELECTED : 0);
}

// Searches each time, because a stored number would go wrong once an earlier row is deleted. Every
// text, check or selection change sent to a window pays for this search.
int TListItem::Index() const
{
    return listView_.Items.IndexOf(this);
}

void TListItem::Delete()
{
    // This object is destroyed inside the call, so nothing may use its members afterwards.
    listView_.Items.Delete(Index());
}

TListItem* TListItems::Add()
{
    // The item joins items_ before the window gets its row, so a notification sent during the
    // insertion already finds it at its index.
    items_.push_back(std::make_unique<TListItem>(listView_));
    TListItem* item = items_.back().get();
    if (HWND window = listView_.ExistingHandle()) {
        item->InsertInto(window, Count() - 1);
        listView_.RowsChanged();
    }
    return item;
}

int TListItems::IndexOf(const TListItem* item) const
{
    for (size_t index = 0; index < items_.size(); ++index)
        if (items_[index].get() == item)
            return int(index);
    return -1;
}

void TListItems::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    // The row leaves the window first: its notifications still find the item.
    if (HWND window = listView_.ExistingHandle())
        SendMessageA(window, LVM_DELETEITEM, WPARAM(index), 0);
    items_.erase(items_.begin() + index);
    listView_.RowsChanged();
}

void TListItems::BeginUpdate()
{
    // The increment stands first in the condition below, so the depth is counted even for a hidden
    // list or one without a window. Only the outermost call turns redraw off.
    HWND window = listView_.ExistingHandle();
    // A hidden list is left alone: turning redraw back on would show it.
    if (updateDepth_++ == 0 && window && listView_.Visible)
        SendMessageA(window, WM_SETREDRAW, FALSE, 0);
}

void TListItems::EndUpdate()
{
    // An EndUpdate without a BeginUpdate is ignored. With two nested pairs the depth goes 2, 1, 0,
    // and only the step to 0 repaints and refits.
    if (updateDepth_ == 0 || --updateDepth_ > 0)
        return;
    HWND window = listView_.ExistingHandle();
    if (window && listView_.Visible) {
        SendMessageA(window, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(window, nullptr, TRUE);
    }
    listView_.RowsChanged();
}

void TListItems::Clear()
{
    if (HWND window = listView_.ExistingHandle())
        SendMessageA(window, LVM_DELETEALLITEMS, 0, 0);
    items_.clear();
    listView_.RowsChanged();
}

// ---------------------------------------------------------------- the list view

TListView::TListView(TComponent* owner) : TWinControl(owner), Columns(*this), Items(*this)
{
}

TListView::~TListView()
{
    // The rows go with this object; no notification may look for them.
    OnChange = nullptr;
    OnDblClick = nullptr;
    // The window goes here, while Items, Columns and this class's overrides still exist; the
    // members are destroyed after this body and the base class after them.
    DestroyHandle();
}

void TListView::CreateParams(TCreateParams& params)
{
    params.ClassName = WC_LISTVIEWA;
    params.Style = ViewStyleBits(viewStyle_) | LVS_SINGLESEL | LVS_SHOWSELALWAYS | (readOnly_ ? 0 : LVS_EDITLABELS);
    params.ExStyle = WS_EX_CLIENTEDGE;
}

// The extended style comes before the rows, since their state images need the check boxes turned
// on, and the columns come before the rows that fill them. RowsChanged is last, so the fit sees
// all texts.
void TListView::HandleCreated()
{
    HWND window = ExistingHandle();
    PushExtendedStyle();
    PushColor();
    for (const auto& column : Columns.columns_)
        column->InsertInto(window);
    for (int index = 0; index < Items.Count(); ++index)
        Items[index]->InsertInto(window, index);
    RowsChanged();
}

DWORD TListView::ExtendedStyle() const
{
    return (checkboxes_ ? LVS_EX_CHECKBOXES : 0) | (rowSelect_ ? LVS_EX_FULLROWSELECT : 0);
}

void TListView::PushExtendedStyle()
{
    // The third argument names the bits to change, so other extended styles stay as they are and a
    // bit missing from ExtendedStyle() is cleared.
    if (HWND window = ExistingHandle())
        SendMessageA(window, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT, ExtendedStyle());
}

void TListView::PushColor()
{
    HWND window = ExistingHandle();
    if (!window)
        return;
    const COLORREF background = ColorToRGB(color_);
    SendMessageA(window, LVM_SETBKCOLOR, 0, LPARAM(background));
    SendMessageA(window, LVM_SETTEXTBKCOLOR, 0, LPARAM(background));
    InvalidateRect(window, nullptr, TRUE);
}

void TListView::SetCheckboxes(bool checkboxes)
{
    checkboxes_ = checkboxes;
    PushExtendedStyle();
}

void TListView::SetRowSelect(bool rowSelect)
{
    rowSelect_ = rowSelect;
    PushExtendedStyle();
}

void TListView::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    if (HWND window = ExistingHandle())
        ChangeWindowStyle(window, LVS_EDITLABELS, readOnly ? 0 : LVS_EDITLABELS);
}

void TListView::SetViewStyle(TViewStyle viewStyle)
{
    viewStyle_ = viewStyle;
    if (HWND window = ExistingHandle())
        ChangeWindowStyle(window, LVS_TYPEMASK, ViewStyleBits(viewStyle));
}

void TListView::SetColor(TColor color)
{
    color_ = color;
    PushColor();
}

TListItem* TListView::Selected() const
{
    if (HWND window = ExistingHandle()) {
        const int index = int(SendMessageA(window, LVM_GETNEXTITEM, WPARAM(-1), MAKELPARAM(LVNI_SELECTED, 0)));
        return index >= 0 && index < Items.Count() ? Items[index] : nullptr;
    }
    for (const auto& item : Items.items_)
        if (item->selected_)
            return item.get();
    return nullptr;
}

// The return value matters for the label edit codes: TRUE at the beginning forbids the edit, TRUE
// at the end makes the control keep the new text.
LRESULT TListView::HandleNotify(NMHDR* header)
{
    switch (header->code) {
    case LVN_ITEMCHANGED:
        ItemChanged(*reinterpret_cast<NMLISTVIEW*>(header));
        return 0;
    case NM_DBLCLK:
        if (OnDblClick) {
            TControlNotifyEvent handler = OnDblClick;  // the handler may replace itself
            handler(this);
        }
        return 0;
    case LVN_BEGINLABELEDITA:
        return readOnly_ ? TRUE : FALSE;
    case LVN_ENDLABELEDITA:
        return EndLabelEdit(*reinterpret_cast<NMLVDISPINFOA*>(header));
    default:
        return 0;
    }
}

void TListView::ItemChanged(const NMLISTVIEW& change)
{
    if (!OnChange || change.iItem < 0 || change.iItem >= Items.Count())
        return;
    // One notification can carry several change bits: state wins over text, and what is neither is
    // reported as ctImage.
    const int what = (change.uChanged & LVIF_STATE) ? ctState : (change.uChanged & LVIF_TEXT) ? ctText : ctImage;
    TLVChangeEvent handler = OnChange;  // the handler may replace itself
    handler(this, Items[change.iItem], what);
}

LRESULT TListView::EndLabelEdit(const NMLVDISPINFOA& edit)
{
    // The text is null when the user cancelled the edit.
    if (!edit.item.pszText || edit.item.iItem < 0 || edit.item.iItem >= Items.Count())
        return FALSE;
    // Written straight to the field: SetCaption would send the control a text that it takes over
    // itself on TRUE.
    Items[edit.item.iItem]->caption_ = edit.item.pszText;
    return TRUE;
}

// ---------------------------------------------------------------- the empty line and the last column

void TListView::SetEmptyText(const std::string& text)
{
    emptyText_ = text;
    if (HWND window = ExistingHandle())
        InvalidateRect(window, nullptr, TRUE);
}

void TListView::SetColumnsFitTexts(bool fit)
{
    columnsFit_ = fit;
    RowsChanged();
}

void TListView::RowsChanged()
{
    HWND window = ExistingHandle();
    if (!window || Items.updateDepth_ > 0)
        return;
    // The line drawn over the empty list goes with the first row and comes
    // back with the last one's going.
    if (!emptyText_.empty() && Items.Count() <= 1)
        InvalidateRect(window, nullptr, TRUE);
    FitColumns();
}

// Measures by doing: the column really gets the automatic width, which is then read back, so the
// caller must set the final width afterwards.
int TListView::NeededWidth(int column)
{
    HWND window = ExistingHandle();
    SendMessageA(window, LVM_SETCOLUMNWIDTH, WPARAM(column), MAKELPARAM(LVSCW_AUTOSIZE, 0));
    return int(SendMessageA(window, LVM_GETCOLUMNWIDTH, WPARAM(column), 0));
}

void TListView::PutColumnWidth(int column, int width)
{
    SendMessageA(ExistingHandle(), LVM_SETCOLUMNWIDTH, WPARAM(column), MAKELPARAM(width, 0));
}

// Columns between the first and the last keep their widths, and a list with fewer than two columns
// is left alone. The results go only to the window, so width_ of the first column remains the
// lower limit.
void TListView::FitColumns()
{
    HWND window = ExistingHandle();
    const int last = Columns.Count() - 1;
    if (!columnsFit_ || !window || last < 1 || fitting_)
        return;
    fitting_ = true;  // a new width may bring or take a scroll bar, and call here again
    const int first = std::max(Columns[0]->width_, Items.Count() > 0 ? NeededWidth(0) : 0);
    PutColumnWidth(0, first);
    const int wanted = Items.Count() > 0 ? NeededWidth(last) : 0;
    RECT client{};
    GetClientRect(window, &client);
    int others = 0;
    for (int column = 0; column < last; ++column)
        others += int(SendMessageA(window, LVM_GETCOLUMNWIDTH, WPARAM(column), 0));
    // With a client width of 300 and 120 taken by the others, the last column gets 180; if its
    // texts need 220, it gets 220 and the list scrolls sideways.
    PutColumnWidth(last, std::max(int(client.right) - others, wanted));
    fitting_ = false;
}

// Centres the text below the header, if there is one, with a gap of 8 pixels: a header ending at
// 24 puts the text at 32.
void TListView::PaintEmptyText()
{
    HWND window = ExistingHandle();
    RECT area{};
    GetClientRect(window, &area);
    RECT header{};
    if (HWND headerWindow = reinterpret_cast<HWND>(SendMessageA(window, LVM_GETHEADER, 0, 0))) {
        GetWindowRect(headerWindow, &header);
        // A RECT is two points in a row, so this turns both corners from screen to client
        // coordinates.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&header), 2);
        area.top = std::max(area.top, header.bottom);
    }
    area.top += 8;
    HDC dc = GetDC(window);
    const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextA(dc, emptyText_.c_str(), int(emptyText_.size()), &area, DT_CENTER | DT_TOP | DT_NOPREFIX | DT_WORDBREAK);
    SelectObject(dc, oldFont);
    ReleaseDC(window, dc);
}

LRESULT TListView::ControlMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The control goes first: text drawn earlier would be covered by the list's own painting, and
    // the column fit needs the new size to be in effect.
    const LRESULT result = TWinControl::ControlMessage(msg, wParam, lParam);
    if (msg == WM_PAINT && !emptyText_.empty() && Items.Count() == 0)
        PaintEmptyText();
    if (msg == WM_SIZE)
        FitColumns();
    return result;
}
