// Base of every control on a form: bounds in the form's client coordinates,
// visibility, mouse events and a hint. Windowless controls (pictures,
// labels) are painted by their form; windowed ones derive TWinControl.
#pragma once

#include "platform/TComponent.h"

#include <windows.h>

#include <functional>
#include <string>

class TForm;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
using TShiftState = unsigned;  // ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle | ssDouble
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64;

using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TControlNotifyEvent = std::function<void(TObject* sender)>;
using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState shift)>;

enum TAlign { alNone, alClient };

class TControl : public TComponent {
public:
    // The owner is the form the control lies on (or a component on it).
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TForm* Parent() const { return parent_; }

    void SetBounds(int left, int top, int width, int height);
    RECT BoundsRect() const { return RECT{Left, Top, Left + Width, Top + Height}; }
    bool ContainsFormPoint(POINT point) const;

    virtual void SetVisible(bool visible);
    virtual void SetEnabled(bool enabled);
    // Marks the control for repainting, or repaints it at once.
    virtual void Invalidate();
    void Refresh();
    virtual bool IsWindowed() const { return false; }
    // Paints a windowless control into the form's back buffer (form coordinates).
    virtual void Paint(HDC dc) { (void)dc; }

    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Visible = true;
    bool Enabled = true;
    TAlign Align = alNone;
    std::string Hint;
    bool ShowHint = false;

    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TControlNotifyEvent OnClick;
    TControlNotifyEvent OnDblClick;

protected:
    virtual void BoundsChanged() {}

private:
    TForm* parent_;
};
