// A windowless text control: the caption drawn in the label's font inside
// its bounds, optionally on a filled background.
#pragma once

#include "platform/Graphics.h"
#include "platform/TControl.h"
#include "platform/TFont.h"

#include <string>

enum TTextLayout { tlTop, tlCenter, tlBottom };

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);

    // Sets the text and repaints (resizing first when AutoSize is on).
    void SetCaption(const std::string& caption);
    // On: the bounds follow the text (the height only, with WordWrap).
    void SetAutoSize(bool autoSize);

    void Paint(HDC dc) override;
    // The height the caption takes at the label's width (wrapped with WordWrap).
    int TextHeight() const;

    std::string Caption;
    TAlignment Alignment = taLeftJustify;
    TTextLayout Layout = tlTop;
    bool WordWrap = false;
    // Off: the bounds are filled with Color before the text is drawn.
    bool Transparent = false;
    TColor Color = clBtnFace;
    TFont Font;
    bool AutoSize = true;
    // On: the caption is UTF-8 and drawn through the wide calls, so that a
    // name in any language shows as it is.
    bool Utf8 = false;

private:
    UINT TextFormat() const;
    RECT TextRect(HDC dc, const RECT& bounds) const;
    void FitBoundsToText();
};

// A transparent label of fixed bounds, as a skinned window lays its texts
// over its pictures.
TLabel* MakeLabel(TComponent* owner, int left, int top, int width, int height, const char* caption,
                  TAlignment alignment, TColor color);
