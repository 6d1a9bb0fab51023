/*
 * Ties a control to the form that paints it and turns changes of its state into repaint requests
 * for its area.
 */
#include "platform/TControl.h"

#include "platform/TForm.h"

TControl::TControl(TComponent* owner) : TComponent(owner), parent_(nullptr)
{
    // The nearest form up the owner chain becomes the parent; with none, parent_ stays null and
    // repaint requests do nothing.
    for (TComponent* up = owner; up && !parent_; up = up->Owner())
        parent_ = dynamic_cast<TForm*>(up);
    if (parent_)
        parent_->InsertControl(this);
}

TControl::~TControl()
{
    if (parent_)
        parent_->RemoveControl(this);
}

bool TControl::ContainsFormPoint(POINT point) const
{
    const RECT bounds = BoundsRect();
    return PtInRect(&bounds, point) != 0;
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // Called before and after the change, so that both the old area and the new one are repainted.
    Invalidate();
    Left = left;
    Top = top;
    Width = width;
    Height = height;
    BoundsChanged();
    Invalidate();
}

void TControl::SetVisible(bool visible)
{
    if (Visible == visible)
        return;
    Visible = visible;
    Invalidate();
}

void TControl::SetEnabled(bool enabled)
{
    Enabled = enabled;
    Invalidate();
}

void TControl::Invalidate()
{
    if (parent_)
        parent_->InvalidateControlArea(BoundsRect());
}

void TControl::Refresh()
{
    Invalidate();
    if (parent_ && parent_->HandleAllocated())
        UpdateWindow(parent_->Handle());
}
