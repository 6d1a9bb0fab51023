/*
 * Cuts pictures out of one strip by index, reading Width and Height at each call, so changing them
 * later cuts the same strip differently.
 */
#include "platform/TImageList.h"

TImageList::TImageList(TComponent* owner) : TComponent(owner)
{
}

void TImageList::LoadStrip(HINSTANCE module, int resourceId)
{
    strip_.LoadFromResourceID(module, resourceId);
}

void TImageList::LoadStrip(const TBitmap& strip)
{
    strip_.Assign(strip);
}

int TImageList::Count() const
{
    // Also keeps the division below from a zero Width. A leftover narrower than a cell isn't
    // counted: 50 pixels at Width 16 give 3.
    if (Width <= 0 || Height <= 0 || strip_.Height() < Height)
        return 0;
    return strip_.Width() / Width;
}

RECT TImageList::Cell(int index) const
{
    return RECT{index * Width, 0, (index + 1) * Width, Height};
}

void TImageList::GetBitmap(int index, TBitmap* target) const
{
    if (!target || !Holds(index))
        return;
    target->SetSize(Width, Height);
    Draw(*target->Canvas(), 0, 0, index);
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index) const
{
    if (!Holds(index))
        return;
    canvas.CopyRect(RECT{x, y, x + Width, y + Height}, *strip_.Canvas(), Cell(index));
}
