// A list view over the system's report list: columns, rows with sub-items,
// check marks and selection. Every setting and every row lives in the
// object, so the list can be filled before its window exists; once the
// window is there, changes go straight into it and the check marks and the
// selection are read back from it (the user changes them there).
#pragma once

#include "platform/Colors.h"
#include "platform/TWinControl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TListView;
class TListItem;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
// What an LVN_ITEMCHANGED changed; the handler gets it as an int.
enum TItemChange { ctText, ctImage, ctState };

using TLVChangeEvent = std::function<void(TObject* sender, TListItem* item, int change)>;

class TListColumn {
public:
    TListColumn(TListView& listView, int index) : listView_(listView), index_(index) {}
    TListColumn(const TListColumn&) = delete;
    TListColumn& operator=(const TListColumn&) = delete;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    int Width() const { return width_; }
    void SetWidth(int width);
    int Index() const { return index_; }

private:
    friend class TListView;
    friend class TListColumns;
    void InsertInto(HWND listWindow) const;

    TListView& listView_;
    int index_;
    std::string caption_;
    int width_ = 50;
};

class TListColumns {
public:
    explicit TListColumns(TListView& listView) : listView_(listView) {}
    TListColumns(const TListColumns&) = delete;
    TListColumns& operator=(const TListColumns&) = delete;

    TListColumn* Add();
    TListColumn* Add(const std::string& caption, int width);
    int Count() const { return int(columns_.size()); }
    TListColumn* operator[](int index) const { return columns_.at(size_t(index)).get(); }

private:
    friend class TListView;
    TListView& listView_;
    std::vector<std::unique_ptr<TListColumn>> columns_;
};

// The texts of a row after its caption, one per further column.
class TListSubItems {
public:
    explicit TListSubItems(TListItem& item) : item_(item) {}
    TListSubItems(const TListSubItems&) = delete;
    TListSubItems& operator=(const TListSubItems&) = delete;

    int Add(const std::string& text);
    void Set(int index, const std::string& text);
    const std::string& operator[](int index) const { return texts_.at(size_t(index)); }
    int Count() const { return int(texts_.size()); }

private:
    TListItem& item_;
    std::vector<std::string> texts_;
};

class TListItem {
public:
    explicit TListItem(TListView& listView) : SubItems(*this), listView_(listView) {}
    TListItem(const TListItem&) = delete;
    TListItem& operator=(const TListItem&) = delete;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool Checked() const;
    void SetChecked(bool checked);
    bool Selected() const;
    void SetSelected(bool selected);
    int Index() const;
    // Removes the row and frees this object.
    void Delete();
    TListView* ListView() const { return &listView_; }

    TListSubItems SubItems;
    intptr_t Data = 0;

private:
    friend class TListView;
    friend class TListItems;
    friend class TListSubItems;
    void PushText(int column, const std::string& text) const;
    void InsertInto(HWND listWindow, int index) const;

    TListView& listView_;
    std::string caption_;
    bool checked_ = false;
    bool selected_ = false;
};

class TListItems {
public:
    explicit TListItems(TListView& listView) : listView_(listView) {}
    TListItems(const TListItems&) = delete;
    TListItems& operator=(const TListItems&) = delete;

    // Appends an empty row.
    TListItem* Add();
    int Count() const { return int(items_.size()); }
    TListItem* Item(int index) const { return items_.at(size_t(index)).get(); }
    TListItem* operator[](int index) const { return Item(index); }
    int IndexOf(const TListItem* item) const;
    void Delete(int index);
    void Clear();
    // Between these the list does not redraw: many rows are added at the
    // cost of one paint. They nest.
    void BeginUpdate();
    void EndUpdate();

private:
    friend class TListView;
    TListView& listView_;
    std::vector<std::unique_ptr<TListItem>> items_;
    int updateDepth_ = 0;
};

class TListView : public TWinControl {
public:
    explicit TListView(TComponent* owner);
    ~TListView() override;

    TListColumns Columns;
    TListItems Items;

    bool Checkboxes() const { return checkboxes_; }
    void SetCheckboxes(bool checkboxes);
    bool RowSelect() const { return rowSelect_; }
    void SetRowSelect(bool rowSelect);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    TViewStyle ViewStyle() const { return viewStyle_; }
    void SetViewStyle(TViewStyle viewStyle);
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    // The first selected row, or none.
    TListItem* Selected() const;

    // A line shown inside the list while it has no rows: what to do first.
    void SetEmptyText(const std::string& text);
    // The first column is at least as wide as its widest caption (with its
    // check box), its own width the least; the last column takes the width
    // the others leave, or its widest text when that is wider. The list then
    // scrolls sideways only when its texts do not fit.
    void SetColumnsFitTexts(bool fit);

    // Every LVN_ITEMCHANGED of a row: check mark, selection and focus alike.
    TLVChangeEvent OnChange;

    LRESULT HandleNotify(NMHDR* header) override;
    LRESULT ControlMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void HandleCreated() override;

private:
    friend class TListColumn;
    friend class TListColumns;
    friend class TListItem;
    friend class TListItems;
    DWORD ExtendedStyle() const;
    void PushExtendedStyle();
    void PushColor();
    void ItemChanged(const NMLISTVIEW& change);
    LRESULT EndLabelEdit(const NMLVDISPINFOA& edit);
    void PaintEmptyText();
    // After rows came or went, or a text changed.
    void RowsChanged();
    void FitColumns();
    // The width the control itself finds its texts need.
    int NeededWidth(int column);
    void PutColumnWidth(int column, int width);

    std::string emptyText_;
    bool columnsFit_ = false;
    bool fitting_ = false;

    bool checkboxes_ = false;
    bool rowSelect_ = false;
    bool readOnly_ = false;
    TViewStyle viewStyle_ = vsIcon;
    TColor color_ = clWindow;
};
