#include "platform/TLabel.h"

#include "platform/FilePaths.h"

namespace {

void DrawCaption(HDC dc, const std::string& text, bool utf8, RECT& area, UINT format)
{
    if (utf8) {
        const std::wstring wide = WidePath(text);
        DrawTextW(dc, wide.c_str(), int(wide.size()), &area, format);
    } else {
        DrawTextA(dc, text.c_str(), int(text.size()), &area, format);
    }
}

// The size of a text in a font, as DrawText would lay it out.
RECT MeasureText(HDC dc, const std::string& text, bool utf8, UINT format, RECT area)
{
    DrawCaption(dc, text, utf8, area, format | DT_CALCRECT);
    return area;
}

}  // namespace

TLabel::TLabel(TComponent* owner) : TControl(owner)
{
}

void TLabel::SetCaption(const std::string& caption)
{
    Caption = caption;
    if (AutoSize)
        FitBoundsToText();
    Invalidate();
}

void TLabel::SetAutoSize(bool autoSize)
{
    AutoSize = autoSize;
    if (AutoSize)
        FitBoundsToText();
}

UINT TLabel::TextFormat() const
{
    // Captions are shown as written: "S1 & S2" keeps its ampersand.
    UINT format = DT_NOPREFIX | (WordWrap ? DT_WORDBREAK : DT_SINGLELINE);
    if (Alignment == taRightJustify)
        format |= DT_RIGHT;
    else if (Alignment == taCenter)
        format |= DT_CENTER;
    return format;
}

// Where the text goes: from the top of the bounds, or moved down by the free
// space for the other layouts (never above the top, so a long text is cut
// at the bottom rather than scrolled).
RECT TLabel::TextRect(HDC dc, const RECT& bounds) const
{
    RECT area = bounds;
    if (Layout == tlTop)
        return area;
    const RECT needed = MeasureText(dc, Caption, Utf8, TextFormat(), bounds);
    const int freeSpace = (bounds.bottom - bounds.top) - (needed.bottom - needed.top);
    if (freeSpace > 0)
        area.top += Layout == tlCenter ? freeSpace / 2 : freeSpace;
    return area;
}

void TLabel::FitBoundsToText()
{
    MemoryDC measuring;
    RECT needed;
    {
        SelectedObject useFont(measuring.Get(), Font.Handle());
        needed = MeasureText(measuring.Get(), Caption, Utf8, TextFormat(), RECT{0, 0, WordWrap ? Width : 0, 0});
    }
    SetBounds(Left, Top, WordWrap ? Width : needed.right, needed.bottom);
}

int TLabel::TextHeight() const
{
    MemoryDC measuring;
    SelectedObject useFont(measuring.Get(), Font.Handle());
    const RECT needed = MeasureText(measuring.Get(), Caption, Utf8, TextFormat(), RECT{0, 0, Width, 0});
    return needed.bottom - needed.top;
}

void TLabel::Paint(HDC dc)
{
    const RECT bounds = BoundsRect();
    if (!Transparent) {
        GdiObject background(CreateSolidBrush(ColorToRGB(Color)));
        FillRect(dc, &bounds, static_cast<HBRUSH>(background.Get()));
    }
    SelectedObject useFont(dc, Font.Handle());
    SetTextColor(dc, ColorToRGB(Font.Color));
    SetBkMode(dc, TRANSPARENT);
    RECT area = TextRect(dc, bounds);
    DrawCaption(dc, Caption, Utf8, area, TextFormat());
}

TLabel* MakeLabel(TComponent* owner, int left, int top, int width, int height, const char* caption,
                  TAlignment alignment, TColor color)
{
    auto* label = new TLabel(owner);
    label->SetBounds(left, top, width, height);
    label->SetAutoSize(false);
    label->Transparent = true;
    label->Alignment = alignment;
    label->Font.Color = color;
    label->SetCaption(caption);
    return label;
}
