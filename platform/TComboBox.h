// A combo box over the system's one: a list of strings and the selected one.
// Items and selection live in the object until the window exists and are
// read back from the window after that. Only a selection by the user raises
// OnChange; ItemIndex set from code stays quiet.
#pragma once

#include "platform/TWinControl.h"

#include <functional>
#include <string>
#include <vector>

class TComboBox;

enum TComboBoxStyle { csDropDown, csDropDownList };

class TComboBoxItems {
public:
    explicit TComboBoxItems(TComboBox& comboBox) : comboBox_(comboBox) {}
    TComboBoxItems(const TComboBoxItems&) = delete;
    TComboBoxItems& operator=(const TComboBoxItems&) = delete;

    int Add(const std::string& text);
    void Clear();
    int Count() const { return int(strings_.size()); }
    const std::string& operator[](int index) const { return strings_.at(size_t(index)); }
    int IndexOf(const std::string& text) const;

private:
    TComboBox& comboBox_;
    std::vector<std::string> strings_;
};

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* owner);

    TComboBoxItems Items;

    TComboBoxStyle Style() const { return style_; }
    // Takes effect when the window is made; the system cannot change it later.
    void SetStyle(TComboBoxStyle style) { style_ = style; }
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The selected item's text (in csDropDown, the edit field's text).
    std::string Text() const;
    // Selects the item with this text; csDropDown takes any text.
    void SetText(const std::string& text);
    // The height of the items in the list; 0 keeps the system's.
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);

    TControlNotifyEvent OnChange;

    void HandleCommand(WORD notifyCode) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void HandleCreated() override;
    // The window reaches down over the dropped list as well.
    void BoundsChanged() override;

private:
    friend class TComboBoxItems;
    int WindowHeight() const;
    void PushItemHeight();
    void FitDropDownList();

    TComboBoxStyle style_ = csDropDown;
    int itemIndex_ = -1;
    std::string text_;
    int itemHeight_ = 0;
};
