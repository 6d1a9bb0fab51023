// Small helpers for the graphics tests: colours compared with a tolerance
// and bitmaps of one colour.
#pragma once

#include "platform/Graphics.h"

#include <cstdlib>
#include <memory>

// Compares colours channel by channel and fills bitmaps. Red, green and blue must each lie within
// the tolerance, limits included: with 5, a channel expected at 100 may be 95 to 105. A new bitmap
// gets its size before it is filled, as the fill covers its current width and height.
inline bool ColorsNear(TColor actual, TColor expected, int tolerance)
{
    const auto within = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    return within(GetRValue(actual), GetRValue(expected)) && within(GetGValue(actual), GetGValue(expected)) &&
           within(GetBValue(actual), GetBValue(expected));
}

inline void FillWith(TBitmap& bitmap, TColor color)
{
    bitmap.Canvas()->Brush.Color = color;
    bitmap.Canvas()->Brush.Style = bsSolid;
    bitmap.Canvas()->FillRect(RECT{0, 0, bitmap.Width(), bitmap.Height()});
}

inline std::unique_ptr<TBitmap> SolidBitmap(int width, int height, TColor color)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(width, height);
    FillWith(*bitmap, color);
    return bitmap;
}
