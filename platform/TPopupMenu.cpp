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

void TMenuItem::Click()
{
    if (OnClick) {
        TNotifyEvent handler = OnClick;  // the handler may replace itself
        handler(this);
    }
}

TMenuItems::~TMenuItems()
{
    for (TMenuItem* item : items_)
        item->menu_ = nullptr;
}

void TMenuItems::Add(TMenuItem* item)
{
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

void TPopupMenu::Popup(int x, int y)
{
    if (OnPopup)
        OnPopup(this);
    TUniqueMenu menu(CreatePopupMenu());
    for (int index = 0; index < Items.Count(); ++index) {
        const TMenuItem* item = Items[index];
        if (item->Caption == "-")
            AppendMenuA(menu.get(), MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuA(menu.get(), MF_STRING | (item->Checked ? MF_CHECKED : MF_UNCHECKED), UINT_PTR(index) + 1,
                        item->Caption.c_str());
    }
    HWND window = WindowHandle();
    // Without the foreground the menu would not close on a click elsewhere;
    // WM_NULL lets the menu loop see that it is over.
    SetForegroundWindow(window);
    const UINT command =
        UINT(TrackPopupMenuFunction(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, window, nullptr));
    PostMessageA(window, WM_NULL, 0, 0);
    DispatchCommand(command);
}

bool TPopupMenu::DispatchCommand(UINT command)
{
    if (command == 0 || command > UINT(Items.Count()))
        return false;
    Items[int(command) - 1]->Click();
    return true;
}
