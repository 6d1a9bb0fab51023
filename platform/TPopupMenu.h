// A shortcut menu: items with a caption and a click handler (or a submenu
// of such items), shown at a screen point on a hidden window of its own (so
// it works for the tray icon too, with no form in front).
#pragma once

#include "platform/Seam.h"
#include "platform/TForm.h"

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// A window destroyed with its owner object.
struct WindowDestroyer {
    void operator()(HWND window) const { DestroyWindow(window); }
};
using TUniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

class TPopupMenu;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    // Runs OnClick.
    void Click();
    TPopupMenu* Menu() const { return menu_; }

    std::string Caption;  // "-" makes a separator line
    bool Checked = false;
    // A checked radio item shows a dot: one choice among its neighbours.
    bool RadioItem = false;
    // A hidden item is left out of the menu when it opens.
    bool Visible = true;
    TNotifyEvent OnClick;

    // The items of its submenu, in their order; owned by this item. An item
    // with any opens them instead of running OnClick.
    TMenuItem* AddSubItem(const std::string& caption, TNotifyEvent onClick = nullptr);
    int SubItemCount() const { return int(subItems_.size()); }
    TMenuItem* SubItem(int index) const { return subItems_.at(size_t(index)); }

private:
    friend class TMenuItems;
    TPopupMenu* menu_ = nullptr;
    std::vector<TMenuItem*> subItems_;
};

// The items of a menu in their order; an item freed by its owner leaves.
class TMenuItems {
public:
    explicit TMenuItems(TPopupMenu& menu) : menu_(menu) {}
    TMenuItems(const TMenuItems&) = delete;
    TMenuItems& operator=(const TMenuItems&) = delete;
    ~TMenuItems();

    // Appends an item; whoever owns the item frees it.
    void Add(TMenuItem* item);
    // Makes an item owned by the menu and appends it.
    TMenuItem* Add(const std::string& caption, TNotifyEvent onClick = nullptr);
    void Remove(TMenuItem* item);
    int Count() const { return int(items_.size()); }
    TMenuItem* operator[](int index) const { return items_.at(size_t(index)); }

private:
    TPopupMenu& menu_;
    std::vector<TMenuItem*> items_;
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* owner);

    TMenuItems Items;
    // Runs before the menu shows: the items' checks are set there.
    TNotifyEvent OnPopup;

    // Shows the menu at a screen point and runs the chosen item's OnClick.
    void Popup(int x, int y);
    // Runs the OnClick of the item with this command; false for 0 (nothing
    // chosen) and unknown commands. Commands number the items from 1 in
    // menu order, each item's submenu right after it.
    bool DispatchCommand(UINT command);
    // The hidden window the menu is shown on.
    HWND WindowHandle();

    // TrackPopupMenu; a test chooses without a mouse.
    static CallSeam<BOOL(HMENU, UINT, int, int, int, HWND, const RECT*)> TrackPopupMenuFunction;

private:
    // Every item in command order.
    std::vector<TMenuItem*> CommandItems() const;
    TUniqueWindow window_;
};
