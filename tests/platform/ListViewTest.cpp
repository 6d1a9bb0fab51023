// The list view keeps its rows in step with the real control: texts, check
// marks, selection and the item behind each row, and it reports every row
// change, including those made from code.
#include "platform/TListView.h"
#include "tests/platform/WindowedTestForm.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// Checks a TListView against the Win32 control behind it, with two fixtures. In the first, tests
// change rows through the component and ask the control by LVM_ messages, or change the control
// and ask the component; OnChange calls gather in a list that tests clear before the step they
// examine. The second starts with columns wider than the list and measures column widths, the
// scroll bar style and painted pixels. Rows made before ShowForm show that state kept without a
// window moves into it.
const TColor ListColor = 0xAADDDD;

class ListViewTest : public WindowedFormTest {
protected:
    void SetUp() override
    {
        WindowedFormTest::SetUp();
        list_ = new TListView(form_);
        list_->SetBounds(10, 10, 400, 240);
        list_->SetViewStyle(vsReport);
        list_->SetCheckboxes(true);
        list_->SetRowSelect(true);
        list_->SetReadOnly(true);
        list_->SetColor(ListColor);
        list_->Columns.Add("Key", 120);
        list_->Columns.Add("Program", 240);
        // The handler is attached before the tests add rows, so adding and filling a row can leave
        // entries too. The stored item pointers are compared and not followed.
        list_->OnChange = [this](TObject* sender, TListItem* item, int change) {
            EXPECT_EQ(sender, list_);
            changes_.emplace_back(item, change);
        };
    }

    // The row joins the list first and is filled afterwards, so the setters work on a row already
    // in place. The caption is column 0 and program, the first sub item, is column 1.
    TListItem* AddRow(const std::string& caption, const std::string& program, intptr_t data = 0)
    {
        TListItem* row = list_->Items.Add();
        row->SetCaption(caption);
        row->SubItems.Add(program);
        row->Data = data;
        return row;
    }

    HWND ListWindow() { return list_->Handle(); }

    // Reads a cell from the control itself, not from the component. LVM_GETITEMTEXTA takes the row
    // in wParam, so iItem stays unset. The buffer starts empty, so a cell that cannot be read
    // gives an empty string, and a text longer than 255 letters is cut.
    std::string ControlText(int row, int column)
    {
        char text[256] = "";
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(ListWindow(), LVM_GETITEMTEXTA, WPARAM(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }

    // The control returns just the state bits named in mask, so a result can be compared with one
    // expected value.
    UINT ControlState(int row, UINT mask)
    {
        return UINT(SendMessageA(ListWindow(), LVM_GETITEMSTATE, WPARAM(row), LPARAM(mask)));
    }

    // As the control does it for the user: a state change of the row itself.
    void SetControlState(int row, UINT mask, UINT state)
    {
        LVITEMA item{};
        // Bits outside stateMask keep their value. A mask of LVIS_SELECTED with state 0 therefore
        // deselects the row and leaves its check mark alone.
        item.stateMask = mask;
        item.state = state;
        SendMessageA(ListWindow(), LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&item));
    }

    // The component keeps the TListItem pointer in the row's lParam. Unlike the text message,
    // LVM_GETITEMA takes the row from iItem. The structure starts zeroed, so a row that does not
    // exist gives null.
    TListItem* ItemBehindRow(int row)
    {
        LVITEMA item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        SendMessageA(ListWindow(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        return reinterpret_cast<TListItem*>(item.lParam);
    }

    // Tells whether at least one ctState change of this item was recorded since changes_ was last
    // cleared. Other kinds of change are passed over, and the number of reports is left open, as
    // one step may cause several.
    bool ChangedWith(TListItem* item) const
    {
        for (const auto& change : changes_)
            if (change.first == item && change.second == ctState)
                return true;
        return false;
    }

    TListView* list_ = nullptr;
    std::vector<std::pair<TListItem*, int>> changes_;
};

TEST_F(ListViewTest, RowsAndSettingsMadeBeforeTheWindowAndAfterItReachTheControl)
{
    TListItem* early = AddRow("Ctrl+Alt+A", "notepad.exe", 1);
    early->SetChecked(true);
    ShowForm();
    TListItem* late = AddRow("Ctrl+Alt+B", "calc.exe", 2);
    // Sub item 0 is column 1, so the control must show "write.exe" in place of the "calc.exe" that
    // AddRow gave it.
    late->SubItems.Set(0, "write.exe");

    HWND header = reinterpret_cast<HWND>(SendMessageA(ListWindow(), LVM_GETHEADER, 0, 0));
    EXPECT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(ListWindow(), LVM_GETCOLUMNWIDTH, 1, 0), 240);
    EXPECT_EQ(ControlText(0, 0), "Ctrl+Alt+A");
    EXPECT_EQ(ControlText(0, 1), "notepad.exe");
    EXPECT_EQ(ControlText(1, 0), "Ctrl+Alt+B");
    EXPECT_EQ(ControlText(1, 1), "write.exe");
    EXPECT_TRUE(early->Checked());
    EXPECT_FALSE(late->Checked());
    EXPECT_EQ(ItemBehindRow(1), late);

    // Other extended styles may be set as well, so the comparison is limited to the two that
    // SetCheckboxes and SetRowSelect stand for.
    const auto extended = DWORD(SendMessageA(ListWindow(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    EXPECT_EQ(extended & (LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT), DWORD(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT));
    const auto style = GetWindowLongPtrA(ListWindow(), GWL_STYLE);
    // The view type is a value within LVS_TYPEMASK, not a single bit, so it is masked out before
    // it is compared.
    EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
    // SetReadOnly(true) shows in the control as missing label editing.
    EXPECT_EQ(style & LVS_EDITLABELS, 0);
    // A TColor holds red in its lowest byte: 0xAADDDD is red 0xDD = 221, green 0xDD = 221 and blue
    // 0xAA = 170. The background behind the texts has to match too, or they would stand in boxes
    // of another colour.
    EXPECT_EQ(COLORREF(SendMessageA(ListWindow(), LVM_GETBKCOLOR, 0, 0)), RGB(221, 221, 170));
    EXPECT_EQ(COLORREF(SendMessageA(ListWindow(), LVM_GETTEXTBKCOLOR, 0, 0)), RGB(221, 221, 170));
}

TEST_F(ListViewTest, RowsAddedWithoutRedrawReachTheControlAndTheListKeepsItsVisibility)
{
    ShowForm();
    list_->Items.BeginUpdate();
    list_->Items.BeginUpdate();  // they nest
    AddRow("Ctrl+Alt+A", "notepad.exe", 1)->SetChecked(true);
    TListItem* second = AddRow("Ctrl+Alt+B", "calc.exe", 2);
    // This closes the inner update; the outer one lasts until the next call.
    list_->Items.EndUpdate();
    list_->Items.EndUpdate();
    EXPECT_EQ(SendMessageA(ListWindow(), LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(ControlText(1, 1), "calc.exe");
    EXPECT_EQ(ItemBehindRow(1), second);
    EXPECT_TRUE(list_->Items[0]->Checked());
    EXPECT_TRUE(IsWindowVisible(ListWindow()));
    // No messages were pumped since the rows came in, so a pending update region shows that the
    // painting is still to come. FALSE asks for the region without erasing the background.
    RECT pending{};
    EXPECT_TRUE(GetUpdateRect(ListWindow(), &pending, FALSE)) << "the rows are painted once at the end";

    // WM_SETREDRAW makes a window visible when it turns drawing back on, so an update built on it
    // could bring a hidden list into view. The row must still arrive.
    list_->SetVisible(false);
    list_->Items.BeginUpdate();
    AddRow("Ctrl+Alt+C", "write.exe", 3);
    list_->Items.EndUpdate();
    EXPECT_FALSE(IsWindowVisible(ListWindow())) << "a hidden list stays hidden";
    EXPECT_EQ(SendMessageA(ListWindow(), LVM_GETITEMCOUNT, 0, 0), 3);
}

TEST_F(ListViewTest, CheckMarksFromCodeAndFromTheControlRaiseOnChangeAndReadBack)
{
    ShowForm();
    TListItem* first = AddRow("Ctrl+Alt+A", "notepad.exe");
    TListItem* second = AddRow("Ctrl+Alt+B", "calc.exe");

    // Adding the rows may have been reported already; clearing leaves just what the next step
    // causes.
    changes_.clear();
    second->SetChecked(true);
    EXPECT_TRUE(ChangedWith(second)) << "a check mark set from code is reported";
    EXPECT_FALSE(ChangedWith(first));
    // State image 1 is an empty check box and 2 a ticked one. The macro moves the index to bits 12
    // to 15, so a ticked row reads 0x2000.
    EXPECT_EQ(ControlState(1, LVIS_STATEIMAGEMASK), UINT(INDEXTOSTATEIMAGEMASK(2)));

    changes_.clear();
    SetControlState(0, LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
    EXPECT_TRUE(ChangedWith(first));
    EXPECT_TRUE(first->Checked());

    changes_.clear();
    // The space bar acts on the row with the focus, so row 0 gets it first. That row was ticked
    // above, so the key clears the mark.
    SetControlState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SendMessageA(ListWindow(), WM_KEYDOWN, VK_SPACE, 0);
    SendMessageA(ListWindow(), WM_KEYUP, VK_SPACE, 0);
    EXPECT_FALSE(first->Checked()) << "the space bar toggles the focused row";
    EXPECT_TRUE(ChangedWith(first));
}

TEST_F(ListViewTest, SelectionFromCodeOrControlIsReportedAndFound)
{
    TListItem* first = AddRow("A", "a.exe");
    TListItem* second = AddRow("B", "b.exe");
    // With no window to ask, the component has to remember the selection itself and hand it over
    // in ShowForm.
    second->SetSelected(true);
    EXPECT_EQ(list_->Selected(), second) << "before the window exists";
    ShowForm();
    EXPECT_EQ(list_->Selected(), second);

    changes_.clear();
    first->SetSelected(true);
    EXPECT_TRUE(ChangedWith(first));
    EXPECT_TRUE(first->Selected());
    EXPECT_FALSE(second->Selected()) << "one row at a time";

    // These two changes go to the control directly, so Selected() has to follow it: to the second
    // row, then to null once no row is selected.
    SetControlState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(list_->Selected(), second);
    SetControlState(1, LVIS_SELECTED, 0);
    EXPECT_EQ(list_->Selected(), nullptr);
}

TEST_F(ListViewTest, DeletingRowsKeepsTheOthersAndTheirItemsInStep)
{
    ShowForm();
    std::vector<TListItem*> rows;
    // Data runs from 1 to 4, so no row can be mistaken for one left at the default 0.
    for (int slot = 0; slot < 4; ++slot)
        rows.push_back(AddRow("Key " + std::to_string(slot), "p.exe", slot + 1));

    // Deleting index 1 removes "Key 1" and moves "Key 2" up to index 1, where it is deleted
    // through its own pointer. "Key 0" and "Key 3" remain, with Data 1 and 4, and rows[3] goes
    // from index 3 to 1. The vector still holds the pointers of the deleted rows; from here on
    // just rows[3] is used.
    list_->Items.Delete(1);
    rows[2]->Delete();
    ASSERT_EQ(list_->Items.Count(), 2);
    EXPECT_EQ(SendMessageA(ListWindow(), LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(list_->Items[0]->Data, 1);
    EXPECT_EQ(list_->Items[1]->Data, 4);
    EXPECT_EQ(rows[3]->Index(), 1);
    EXPECT_EQ(ItemBehindRow(1), rows[3]);
    EXPECT_EQ(ControlText(1, 0), "Key 3");

    changes_.clear();
    rows[3]->SetChecked(true);
    EXPECT_TRUE(ChangedWith(rows[3])) << "changes of a moved-up row name that row";
    EXPECT_EQ(ControlState(1, LVIS_STATEIMAGEMASK), UINT(INDEXTOSTATEIMAGEMASK(2)));

    list_->Items.Clear();
    EXPECT_EQ(SendMessageA(ListWindow(), LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(list_->Selected(), nullptr);
}

TEST_F(ListViewTest, AnEmptyHandlerDetachesOnChange)
{
    ShowForm();
    TListItem* row = AddRow("A", "a.exe");
    // An empty handler replaces the recording one. The changes below must still take effect on the
    // row while nothing is called.
    list_->OnChange = TLVChangeEvent();
    changes_.clear();
    row->SetChecked(true);
    row->SetSelected(true);
    EXPECT_TRUE(changes_.empty());
    EXPECT_TRUE(row->Checked());
}

TEST_F(ListViewTest, DoubleClickOnARowRaisesOnDblClick)
{
    ShowForm();
    AddRow("A", "a.exe");
    int doubleClicks = 0;
    list_->OnDblClick = [&](TObject* sender) {
        EXPECT_EQ(sender, list_);
        ++doubleClicks;
    };
    RECT row{};
    // LVM_GETITEMRECT reads the wanted part of the row from left before it overwrites the
    // rectangle. The label is chosen so that the clicks miss the check box.
    row.left = LVIR_LABEL;
    SendMessageA(ListWindow(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    const LPARAM point = MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    // Windows reports a double click as down, up, double click, up. The handler must run once for
    // the whole series.
    SendMessageA(ListWindow(), WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageA(ListWindow(), WM_LBUTTONUP, 0, point);
    SendMessageA(ListWindow(), WM_LBUTTONDBLCLK, MK_LBUTTON, point);
    SendMessageA(ListWindow(), WM_LBUTTONUP, 0, point);
    EXPECT_EQ(doubleClicks, 1);
}

}  // namespace

namespace {

// Columns wider than their list: as the main window lays out its lists.
class FittingListTest : public WindowedFormTest {
protected:
    // The columns take 100 + 150 + 250 = 500 pixels in a list 400 wide, so it would scroll unless
    // the columns are fitted. The form is shown here, so rows in these tests join a list that
    // already has its window.
    void SetUp() override
    {
        WindowedFormTest::SetUp();
        list_ = new TListView(form_);
        list_->SetBounds(10, 10, 400, 240);
        list_->SetViewStyle(vsReport);
        list_->SetCheckboxes(true);
        list_->SetReadOnly(true);
        list_->SetColor(ListColor);
        list_->Columns.Add("Hotkey", 100);
        list_->Columns.Add("Action", 150);
        list_->Columns.Add("Parameter", 250);
        list_->SetColumnsFitTexts(true);
        list_->SetEmptyText("No hotkeys yet: + adds one");
        ShowForm();
    }

    TListItem* AddRow(const std::string& caption, const std::string& parameter)
    {
        TListItem* row = list_->Items.Add();
        row->SetCaption(caption);
        row->SubItems.Add("Maximize Window");
        row->SubItems.Add(parameter);
        return row;
    }

    // The control carries WS_HSCROLL in its style while its horizontal scroll bar is shown.
    bool ScrollsSideways() { return (GetWindowLongA(list_->Handle(), GWL_STYLE) & WS_HSCROLL) != 0; }
    int ColumnWidth(int column)
    {
        return int(SendMessageA(list_->Handle(), LVM_GETCOLUMNWIDTH, WPARAM(column), 0));
    }
    // Measured by the control in its own font and without the padding of a cell, so a column that
    // shows the text whole must be at least this wide.
    int TextWidth(const std::string& text)
    {
        return int(SendMessageA(list_->Handle(), LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text.c_str())));
    }

    // Pixels unlike the list's colour in its empty area below the header.
    int InkBelowHeader()
    {
        // Paints what is pending before pixels are read. The condition of the wait after it never
        // holds, so messages are handled for the full 100 ms.
        UpdateWindow(list_->Handle());
        PumpUntil([] { return false; }, 100);
        RECT client{};
        GetClientRect(list_->Handle(), &client);
        HDC dc = GetDC(list_->Handle());
        int ink = 0;
        // The band is 30 pixels high, y from 30 to 59, and as wide as the client area, so the line
        // of text is found wherever it stands across the list.
        for (int y = 30; y < 60; ++y)
            for (int x = 0; x < client.right; ++x)
                ink += GetPixel(dc, x, y) != ColorToRGB(ListColor) ? 1 : 0;
        ReleaseDC(list_->Handle(), dc);
        return ink;
    }

    TListView* list_ = nullptr;
};

TEST_F(FittingListTest, TheListScrollsSidewaysOnlyWhenItsTextsDoNotFit)
{
    RECT client{};
    AddRow("Fn+1", "10");
    GetClientRect(list_->Handle(), &client);
    EXPECT_FALSE(ScrollsSideways()) << "short texts fit";
    // The last column gives up its 250 and takes what the others leave of the client width, so the
    // three add up to it exactly.
    EXPECT_EQ(ColumnWidth(0) + ColumnWidth(1) + ColumnWidth(2), int(client.right)) << "the last column fills the rest";
    EXPECT_EQ(ColumnWidth(1), 150);

    const std::string longCaption = "Ctrl+Alt+Shift+Scrn Lock";
    AddRow(longCaption, "20");
    EXPECT_GT(ColumnWidth(0), TextWidth(longCaption)) << "no caption is cut";
    // The first column grew for the longer caption, and the last one has to give way by as much.
    EXPECT_FALSE(ScrollsSideways());

    // The path has 17 + 80 + 12 = 109 letters, far more than the list can show, so here scrolling
    // is right.
    const std::string longPath = "C:\\Program Files\\" + std::string(80, 'x') + "\\program.exe";
    TListItem* row = AddRow("Fn+3", longPath);
    EXPECT_TRUE(ScrollsSideways()) << "a path longer than the list can show";
    EXPECT_GE(ColumnWidth(2), TextWidth(longPath));
    // Deleting the row must fit the columns anew, or the width made for its path would keep the
    // scroll bar.
    row->Delete();
    EXPECT_FALSE(ScrollsSideways()) << "gone with it";
}

TEST_F(FittingListTest, AnEmptyListSaysWhatToDoUntilItsFirstRow)
{
    // The list is measured with and without its text, so that pixels which do not belong to the
    // text count in both and drop out of the comparison.
    const int withText = InkBelowHeader();
    list_->SetEmptyText("");
    const int without = InkBelowHeader();
    EXPECT_GT(withText, without + 20) << "the line is drawn inside the empty list";
    list_->SetEmptyText("No hotkeys yet: + adds one");
    TListItem* row = AddRow("Fn+1", "10");
    // With the row's texts emptied, its check box is what may still add pixels; the 40 allowed
    // below are for that.
    row->SetCaption("");
    row->SubItems.Set(0, "");
    row->SubItems.Set(1, "");
    EXPECT_LE(InkBelowHeader(), without + 40) << "not over a row (its check box aside)";
}

}  // namespace
