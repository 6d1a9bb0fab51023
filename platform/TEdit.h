// A single-line edit box with a sunken border. The text and the settings
// live in the object until the window exists; the text is read back from
// the window after that.
#pragma once

#include "platform/TWinControl.h"

#include <string>

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* owner);

    // The text in the ANSI code page.
    std::string Text() const;
    void SetText(const std::string& text);
    // The text as UTF-8: letters of any language in a Unicode box.
    std::string Utf8Text() const;
    void SetUtf8Text(const std::string& text);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // The most characters the user can type; 0 sets no limit.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int maxLength);
    void SelectAll();

    // Selects the whole text when the box gets the focus from the keyboard.
    bool AutoSelect = true;
    // Set before the window is made: the box keeps letters of any language.
    bool Unicode = false;
    // EN_CHANGE: typing and SetText alike.
    TControlNotifyEvent OnChange;

    void HandleCommand(WORD notifyCode) override;
    LRESULT ControlMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void HandleCreated() override;

private:
    std::string text_;
    bool readOnly_ = false;
    int maxLength_ = 0;
};
