// A font description and the GDI font made from it on demand.
#pragma once

#include "platform/Colors.h"

#include <windows.h>

#include <string>

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4 };

class TFont {
public:
    TFont() = default;
    TFont(const TFont& other) : Name(other.Name), Height(other.Height), Color(other.Color), Style(other.Style) {}
    TFont& operator=(const TFont& other);
    ~TFont();

    // The GDI font for the current description (kept until it changes).
    HFONT Handle() const;

    std::string Name = "MS Sans Serif";
    int Height = -11;
    TColor Color = clWindowText;
    unsigned Style = 0;

private:
    void Release() const;
    mutable HFONT handle_ = nullptr;
    mutable std::string madeName_;
    mutable int madeHeight_ = 0;
    mutable unsigned madeStyle_ = 0;
};
