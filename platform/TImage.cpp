/*
 * Shows a picture at natural size, centred or stretched, and lends out its bitmap for drawing.
 * Changes to Picture come back through OnChange to PictureChanged, which resizes the control if
 * AutoSize is on and then repaints.
 */
#include "platform/TImage.h"

#include "platform/Exception.h"

TImage::TImage(TComponent* owner) : TControl(owner)
{
    Picture.OnChange = [this] { PictureChanged(); };
}

TCanvas* TImage::Canvas()
{
    TGraphic* graphic = Picture.Graphic();
    if (graphic && !dynamic_cast<TBitmap*>(graphic))
        throw Exception("Can only modify an image if it contains a bitmap");
    TBitmap* bitmap = Picture.Bitmap();
    // Only an empty bitmap is sized and filled; one that already has pixels keeps its size and
    // content, even if the control has been resized since.
    if (bitmap->Empty() && Width > 0 && Height > 0) {
        bitmap->SetSize(Width, Height);
        bitmap->SetTransparentColor(ImageKeyColor);
        bitmap->Transparent = true;
        // Not through the canvas brush: the caller's brush settings stay as they are.
        GdiObject key(CreateSolidBrush(ColorToRGB(ImageKeyColor)));
        const RECT all{0, 0, Width, Height};
        FillRect(bitmap->Canvas()->Handle(), &all, static_cast<HBRUSH>(key.Get()));
    }
    return bitmap->Canvas();
}

void TImage::SetTransparent(bool transparent)
{
    Transparent = transparent;
    Invalidate();
}

void TImage::SetStretch(bool stretch)
{
    Stretch = stretch;
    Invalidate();
}

void TImage::SetCenter(bool center)
{
    Center = center;
    Invalidate();
}

void TImage::SetAutoSize(bool autoSize)
{
    AutoSize = autoSize;
    if (AutoSize)
        TakePictureSize();
}

void TImage::PictureChanged()
{
    if (AutoSize)
        TakePictureSize();
    Invalidate();
}

void TImage::TakePictureSize()
{
    const int width = Picture.Width();
    const int height = Picture.Height();
    // An empty picture leaves the bounds alone, so the control doesn't shrink to nothing.
    if (width > 0 && height > 0 && (width != Width || height != Height))
        SetBounds(Left, Top, width, height);
}

RECT TImage::PictureRect() const
{
    if (Stretch)
        return BoundsRect();
    const int width = Picture.Width();
    const int height = Picture.Height();
    int left = Left;
    int top = Top;
    if (Center) {
        // The offset may be negative: a picture 140 wide in a control 100 wide starts 20 left of
        // it and sticks out equally on both sides.
        left += (Width - width) / 2;
        top += (Height - height) / 2;
    }
    return RECT{left, top, left + width, top + height};
}

void TImage::Paint(HDC dc)
{
    const TGraphic* graphic = Picture.Graphic();
    if (!graphic || graphic->Empty())
        return;
    graphic->DrawStretched(dc, PictureRect(), Transparent || graphic->Transparent);
}
