/*
 * Builds a system popup menu from a tree of item objects each time it is shown, and clicks the
 * item the user picked. Popup numbers the items while filling the menu, waits for the chosen
 * number and hands it to DispatchCommand, which looks it up by position in CommandItems. Both
 * walks must visit the tree in the same order, parent before children, or a choice would click the
 * wrong item. Top-level items point back to their menu and take themselves off its list when
 * destroyed.
 */
#include "platform/TPopupMenu.h"

#include <algorithm>

namespace {

const char* const MenuWindowClass = "TPopupMenuWindow";

struct MenuDestroyer {
    void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using TUniqueMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDestroyer>;

}  // namespace

CallSeam<BOOL(HMENU, UINT, int, int, int, HWND, const RECT*)> TPopupMenu::TrackPopupMenuFunction{TrackPopupMenu};

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner)
{
}

TMenuItem::~TMenuItem()
{
    if (menu_)
        menu_->Items.Remove(this);
}

TMenuItem* TMenuItem::AddSubItem(const std::string& caption, TNotifyEvent onClick)
{
    auto* item = new TMenuItem(this);
    item->Caption = caption;
    item->OnClick = std::move(onClick);
    subItems_.push_back(item);
    return item;
}

void TMenuItem::Click()
{
    if (OnClick) {
        TNotifyEvent handler = OnClick;  // the handler may replace itself
        handler(this);
    }
}

TMenuItems::~TMenuItems()
{
    // Items can outlive this list; without this their destructors would call Remove on a list that
    // is gone.
    for (TMenuItem* item : items_)
        item->menu_ = nullptr;
}

void TMenuItems::Add(TMenuItem* item)
{
    // An item is in one menu's list at a time. Adding it again to the same menu moves it to the
    // end instead of listing it twice.
    if (item->menu_)
        item->menu_->Items.Remove(item);
    item->menu_ = &menu_;
    items_.push_back(item);
}

TMenuItem* TMenuItems::Add(const std::string& caption, TNotifyEvent onClick)
{
    auto* item = new TMenuItem(&menu_);
    item->Caption = caption;
    item->OnClick = std::move(onClick);
    Add(item);
    return item;
}

void TMenuItems::Remove(TMenuItem* item)
{
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
    if (item->menu_ == &menu_)
        item->menu_ = nullptr;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), Items(*this)
{
}

HWND TPopupMenu::WindowHandle()
{
    // It must come to the foreground for the menu to close when the user
    // clicks elsewhere.
    if (!window_)
        window_.reset(CreateHiddenWindow(MenuWindowClass, nullptr));
    return window_.get();
}

namespace {

void AppendItem(HMENU menu, const TMenuItem& item, UINT command)
{
    // A separator carries no command in the menu, yet the number passed for it stays used up.
    if (item.Caption == "-") {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        return;
    }
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_FTYPE;
    info.fType = item.RadioItem ? MFT_RADIOCHECK : MFT_STRING;
    info.fState = item.Checked ? MFS_CHECKED : MFS_UNCHECKED;
    info.wID = command;
    info.dwTypeData = const_cast<char*>(item.Caption.c_str());
    InsertMenuItemA(menu, UINT(GetMenuItemCount(menu)), TRUE, &info);
}

void CollectItems(const TMenuItem& item, std::vector<TMenuItem*>& items)
{
    for (int i = 0; i < item.SubItemCount(); ++i) {
        items.push_back(item.SubItem(i));
        CollectItems(*item.SubItem(i), items);
    }
}

// Appends the items, their submenus within; `command` is the next command number.
void AppendItems(HMENU menu, const std::vector<TMenuItem*>& items, UINT& command)
{
    for (TMenuItem* item : items) {
        // A parent is numbered before its children, and they before its next sibling: A, B with B1
        // and B2, then C get 1, 2, 3, 4 and 5. With B hidden, 2 to 4 are skipped and C is still 5.
        const UINT own = command++;
        if (!item->Visible) {
            std::vector<TMenuItem*> hidden;  // its submenu's numbers stay taken, so the others keep theirs
            CollectItems(*item, hidden);
            command += UINT(hidden.size());
            continue;
        }
        AppendItem(menu, *item, own);
        if (item->SubItemCount() == 0)
            continue;
        HMENU submenu = CreatePopupMenu();
        std::vector<TMenuItem*> subItems;
        for (int i = 0; i < item->SubItemCount(); ++i)
            subItems.push_back(item->SubItem(i));
        AppendItems(submenu, subItems, command);
        // The menu owns the submenu from here and destroys it with itself.
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_SUBMENU;
        info.hSubMenu = submenu;
        SetMenuItemInfoA(menu, own, FALSE, &info);
    }
}

}  // namespace

std::vector<TMenuItem*> TPopupMenu::CommandItems() const
{
    std::vector<TMenuItem*> items;
    for (int index = 0; index < Items.Count(); ++index) {
        items.push_back(Items[index]);
        CollectItems(*Items[index], items);
    }
    return items;
}

void TPopupMenu::Popup(int x, int y)
{
    // Runs before the menu is built, so the handler can still change the items.
    if (OnPopup)
        OnPopup(this);
    TUniqueMenu menu(CreatePopupMenu());
    std::vector<TMenuItem*> topItems;
    for (int index = 0; index < Items.Count(); ++index)
        topItems.push_back(Items[index]);
    UINT nextCommand = 1;
    AppendItems(menu.get(), topItems, nextCommand);
    HWND window = WindowHandle();
    // Without the foreground the menu would not close on a click elsewhere;
    // WM_NULL lets the menu loop see that it is over.
    SetForegroundWindow(window);
    // TPM_RETURNCMD gives back the chosen number itself, or 0 when the menu closes without a
    // choice.
    const UINT command =
        UINT(TrackPopupMenuFunction(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, window, nullptr));
    PostMessageA(window, WM_NULL, 0, 0);
    DispatchCommand(command);
}

bool TPopupMenu::DispatchCommand(UINT command)
{
    // The tree is walked afresh, so a number fits only if no item was added, removed or moved
    // since the menu was built. Command 3 means items[2]; 0 and numbers past the end return false.
    const std::vector<TMenuItem*> items = CommandItems();
    if (command == 0 || command > UINT(items.size()))
        return false;
    items[command - 1]->Click();
    return true;
}
