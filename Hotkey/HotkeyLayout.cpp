// The main window's components, in creation order, with their settings.
#include "Hotkey/Hotkey.h"

#include "platform/Graphics.h"
#include "platform/TComboBox.h"
#include "platform/TImage.h"
#include "platform/TImageList.h"
#include "platform/TListView.h"
#include "platform/TPopupMenu.h"
#include "platform/TTimer.h"
#include "platform/TTrayIcon.h"
#include "resources/ResourceIds.h"

namespace {

// Gives a square picture of the given size with a hint that shows on hover. Tags 0 to 5 number the
// six command pictures, but both window buttons get 0, so a tag identifies a picture only within
// the command group.
TImage* MakePicture(TComponent* owner, int left, int top, int size, int tag, const char* hint)
{
    auto* picture = new TImage(owner);
    picture->SetBounds(left, top, size, size);
    picture->Tag = tag;
    picture->Hint = hint;
    picture->ShowHint = true;
    return picture;
}

using MouseButtonHandler = void (THotkeyForm::*)(TObject*, TMouseButton, TShiftState, int, int);
using MouseMoveHandler = void (THotkeyForm::*)(TObject*, TShiftState, int, int);

// Hands a picture's presses, moves and releases to three handlers of the form.
void RouteMouseTo(THotkeyForm* form, TImage* picture, MouseButtonHandler down, MouseMoveHandler move,
                  MouseButtonHandler up)
{
    // Each handler copies the form pointer and the member pointer, because this function's
    // parameters are gone by the time the mouse event arrives. The form must therefore outlive the
    // picture's handlers.
    picture->OnMouseDown = [form, down](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        (form->*down)(sender, button, shift, x, y);
    };
    picture->OnMouseMove = [form, move](TObject* sender, TShiftState shift, int x, int y) {
        (form->*move)(sender, shift, x, y);
    };
    picture->OnMouseUp = [form, up](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        (form->*up)(sender, button, shift, x, y);
    };
}

// Columns are appended, so the order of the calls is the order of the columns in the list.
void AddColumn(TListView* list, const char* caption, int width)
{
    TListColumn* column = list->Columns.Add();
    column->SetCaption(caption);
    column->SetWidth(width);
}

// Inside a list with no rows: the first thing to do.
const char* const EmptyListText = "No hotkeys yet: + adds one";

// Only the first caption differs between the two lists. "Action" and "Parameter" must keep this
// order, because FillRow writes the action as sub-item 0 and the parameter as sub-item 1. The
// widths add up to 500, more than the 441 the list itself has.
void AddColumns(TListView* list, const char* firstCaption)
{
    AddColumn(list, firstCaption, 100);
    AddColumn(list, "Action", 150);
    AddColumn(list, "Parameter", 250);
}

}  // namespace

// Builds the window in steps: background, pictures, kind selector, lists, then the parts without a
// place in the window. The form's fields hold no component until their step has run, so a step may
// use only what an earlier one made.
void THotkeyForm::CreateComponents()
{
    BkGndImage = new TImage(this);
    BkGndImage->SetBounds(0, 0, 500, 358);
    BkGndImage->Align = alClient;
    BkGndImage->Tag = 8;
    CreateCommandPictures();
    CreateWindowButtons();
    HotkeyKindComboBox = new TComboBox(this);
    HotkeyKindComboBox->SetBounds(356, 40, 129, 21);
    HotkeyKindComboBox->Tag = 6;
    HotkeyKindComboBox->SetStyle(csDropDownList);
    // The selector starts disabled; ShowNormalKindOffer enables it when the normal kind is offered
    // or the table already holds normal hotkeys.
    HotkeyKindComboBox->SetEnabled(false);
    HotkeyKindComboBox->SetItemHeight(13);
    // The order of these two items is a rule other methods rely on: index 0 is the Fn kind and
    // index 1 the normal kind. NormalKindShown, HotkeyKindComboBoxChange and ShowNormalKindOffer
    // all compare or set these numbers, so swapping the items would make the commands work on the
    // wrong list.
    HotkeyKindComboBox->Items.Add("Notebook Fn Hotkey");
    HotkeyKindComboBox->Items.Add("Normal Hotkey");
    HotkeyKindComboBox->TabOrder = 0;
    HotkeyKindComboBox->OnChange = [this](TObject* sender) { HotkeyKindComboBoxChange(sender); };
    CreateListViews();
    CreateNonVisualComponents();
}

// The pictures stand in one column, 40 apart, which leaves a gap of 8 below each one of 32. The
// top is 80 plus 40 times the tag: tag 3, Enable All, lies at 80 + 120 = 200. All six share one
// set of mouse handlers, which are told the picture through the sender.
void THotkeyForm::CreateCommandPictures()
{
    AddHotkeyImage = MakePicture(this, 8, 80, 32, 0, "Add a Hotkey");
    DeleteHotkeyImage = MakePicture(this, 8, 120, 32, 1, "Delete a Hotkey");
    EditHotkeyImage = MakePicture(this, 8, 160, 32, 2, "Edit Hotkey Content");
    EnableAlImage = MakePicture(this, 8, 200, 32, 3, "Enable All Hotkey");
    DisableAllmage = MakePicture(this, 8, 240, 32, 4, "Disable All Hotkey");
    DeleteAlImage = MakePicture(this, 8, 280, 32, 5, "Delete All Hotkey");
    for (TImage* picture : {AddHotkeyImage, DeleteHotkeyImage, EditHotkeyImage, EnableAlImage, DisableAllmage,
                            DeleteAlImage})
        RouteMouseTo(this, picture, &THotkeyForm::ImageMouseDown, &THotkeyForm::ImageMouseMove,
                     &THotkeyForm::ImageMouseUp);
}

// These two have mouse handlers of their own, apart from the command pictures. Since both carry
// tag 0, the shared handlers can tell them apart by the sender but not by the tag.
void THotkeyForm::CreateWindowButtons()
{
    MinimizeImage = MakePicture(this, 460, 8, 14, 0, "Minimize");
    CloseButtonImage = MakePicture(this, 476, 8, 14, 0, "Close Hotkey Program");
    for (TImage* picture : {MinimizeImage, CloseButtonImage})
        RouteMouseTo(this, picture, &THotkeyForm::MinimizeCloseButtonImageMouseDown,
                     &THotkeyForm::MinimizeCloseButtonImageMouseMove, &THotkeyForm::MinimizeCloseButtonImageMouseUp);
}

// Both lists cover the same rectangle, and switching the kind only changes which one lies in
// front. Each list keeps its rows while it is covered.
void THotkeyForm::CreateListViews()
{
    // One handler serves both lists, because it finds the slot through the row's data and does not
    // need to know the list. The commands that detach OnChange for a bulk change attach a handler
    // with the same call again, so a change here has to be made in AttachListChange too.
    auto onChange = [this](TObject* sender, TListItem* item, int change) {
        HotkeyTableListViewChange(sender, item, change);
    };
    HotkeyTableListView = new TListView(this);
    FnHotkeyTableListView = new TListView(this);
    // The Fn list comes last on purpose: the loop asks for the window handles in this order, so
    // the Fn list ends up in front, matching item 0 of the selector.
    const struct {
        TListView* list;
        const char* firstColumn;
        int tabOrder;
    } lists[] = {{HotkeyTableListView, "Hotkey", 1}, {FnHotkeyTableListView, "Fn Hotkey", 2}};
    for (const auto& entry : lists) {
        entry.list->SetBounds(44, 64, 441, 281);
        entry.list->SetCheckboxes(true);
        entry.list->SetReadOnly(true);
        entry.list->SetRowSelect(true);
        entry.list->SetViewStyle(vsReport);
        entry.list->TabOrder = entry.tabOrder;
        AddColumns(entry.list, entry.firstColumn);
        entry.list->SetEmptyText(EmptyListText);
        entry.list->SetColumnsFitTexts(true);
        entry.list->OnChange = onChange;
        entry.list->OnDblClick = [this](TObject* sender) { HotkeyTableListViewDblClick(sender); };
        entry.list->OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) {
            HotkeyTableListViewKeyDown(sender, key, shift);
        };
        entry.list->Handle();  // the later one lies in front
    }
}

void THotkeyForm::CreateNonVisualComponents()
{
    WindowTimer = new TTimer(this);
    // The timer is off before its interval and handler are set, and stays off until other code
    // enables it.
    WindowTimer->SetEnabled(false);
    WindowTimer->Interval = 10;
    WindowTimer->OnTimer = [this](TObject* sender) { WindowTimerTimer(sender); };
    ImageList = new TImageList(this);
    // The image size is set before the strip is loaded and equals the size of the command
    // pictures, 32. The second list does the same with 14 for the window buttons.
    ImageList->Width = 32;
    ImageList->Height = 32;
    ImageList->LoadStrip(GetModuleHandleA(nullptr), CommandButtonsBitmapId);
    MinimizeCloseImageList = new TImageList(this);
    MinimizeCloseImageList->Width = 14;
    MinimizeCloseImageList->Height = 14;
    MinimizeCloseImageList->LoadStrip(GetModuleHandleA(nullptr), WindowButtonsBitmapId);
    // The menu is built before the tray icon, which takes a pointer to it below. Items whose check
    // mark, caption or visibility changes later are kept in fields.
    MainPopupMenu = new TPopupMenu(this);
    ShowHotkeyProgram1 = MainPopupMenu->Items.Add("Show Hotkey Program",
                                                  [this](TObject* sender) { ShowHotkeyProgram1Click(sender); });
    StartWithWindows1 = MainPopupMenu->Items.Add("Start with Windows",
                                                 [this](TObject* sender) { StartWithWindows1Click(sender); });
    PauseHotkeys1 = MainPopupMenu->Items.Add("Pause hotkeys", [this](TObject* sender) { PauseHotkeys1Click(sender); });
    FnKey1 = MainPopupMenu->Items.Add("Fn key");
    // One sub-item for each entry of FnKeyChoices, in the same order and with nothing added
    // between: ShowOptionChecks pairs sub-item i with entry i, so sub-item 3 must be "Caps Lock".
    // The choice is captured by value, and a click hands on its StandIn, not the caption.
    for (const FnKeyChoice& choice : FnKeyChoices)
        FnKey1->AddSubItem(choice.Caption, [this, choice](TObject*) { FnKeyChoiceClick(choice.StandIn); })->RadioItem =
            true;
    NormalHotkeys1 = MainPopupMenu->Items.Add("Normal hotkeys",
                                              [this](TObject* sender) { NormalHotkeys1Click(sender); });
    KeysToFullScreen1 = MainPopupMenu->Items.Add("Keys to full-screen programs",
                                                 [this](TObject* sender) { KeysToFullScreen1Click(sender); });
    // This caption is only a start value; ShowPassThroughChecks puts in the name of the program in
    // front and hides the item when there is none.
    KeysToProgram1 = MainPopupMenu->Items.Add("Keys to the program in front",
                                              [this](TObject* sender) { KeysToProgram1Click(sender); });
    MainPopupMenu->Items.Add("-");
    ExitHotkeyProgram1 = MainPopupMenu->Items.Add("Exit Hotkey Program",
                                                  [this](TObject* sender) { ExitHotkeyProgram1Click(sender); });
    MainPopupMenu->OnPopup = [this](TObject* sender) { MainPopupMenuPopup(sender); };
    MainFormTrayIcon = new TTrayIcon(this);
    MainFormTrayIcon->PopupMenu = MainPopupMenu;
    MainFormTrayIcon->Hide = true;
    MainFormTrayIcon->RestoreOn = imDoubleClick;
    // The right button (and the keyboard's menu key on the icon) opens the menu.
    MainFormTrayIcon->PopupMenuOn = imRightClickUp;
    MainFormTrayIcon->OnClick = [this](TObject* sender) { MainFormTrayIconClick(sender); };
    MainFormTrayIcon->SetHint("Hotkey");
    // Added once the shown window is idle (AddTrayIconOnce): the shell's
    // round trip need not hold up the window.
}
