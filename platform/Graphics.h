// Drawing as the form library offers it: pens, brushes, a canvas over a
// device context, and pictures (bitmaps, JPEGs) held by a TPicture. Also the
// small GDI ownership helpers the other picture classes share.
#pragma once

#include "platform/Colors.h"
#include "platform/TFont.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// ---------------------------------------------------------------- GDI ownership

// Owns one GDI object (pen, brush, bitmap, font) and deletes it.
class GdiObject {
public:
    explicit GdiObject(HGDIOBJ object = nullptr) noexcept : object_(object) {}
    ~GdiObject() { Reset(); }
    GdiObject(GdiObject&& other) noexcept : object_(other.Release()) {}
    GdiObject& operator=(GdiObject&& other) noexcept;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    HGDIOBJ Get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    HGDIOBJ Release() noexcept;
    void Reset(HGDIOBJ object = nullptr) noexcept;

private:
    HGDIOBJ object_;
};

// Selects an object into a DC for a scope and puts the previous one back, so
// an object is never deleted while still selected.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~SelectedObject() { SelectObject(dc_, previous_); }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// A memory DC compatible with the screen (or the DC given), deleted with the object.
class MemoryDC {
public:
    explicit MemoryDC(HDC compatibleWith = nullptr) : dc_(CreateCompatibleDC(compatibleWith)) {}
    ~MemoryDC()
    {
        if (dc_)
            DeleteDC(dc_);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;

    HDC Get() const { return dc_; }

private:
    HDC dc_;
};

// A window's painting for a scope: BeginPaint now, EndPaint at its end.
class WindowPaint {
public:
    explicit WindowPaint(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
    ~WindowPaint() { EndPaint(window_, &paint_); }
    WindowPaint(const WindowPaint&) = delete;
    WindowPaint& operator=(const WindowPaint&) = delete;

    HDC Get() const { return dc_; }
    const RECT& Area() const { return paint_.rcPaint; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// A DC's state saved for a scope and restored at its end.
class SavedDC {
public:
    explicit SavedDC(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
    ~SavedDC() { RestoreDC(dc_, saved_); }
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;

private:
    HDC dc_;
    int saved_;
};

// ---------------------------------------------------------------- pens, brushes, canvas

enum TPenStyle { psSolid, psClear };
enum TBrushStyle { bsSolid, bsClear };
// Horizontal placement of text (labels, list columns).
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

class TGraphic;

// Drawing on a DC that someone else owns (a bitmap's memory DC). The pen,
// brush and font are made from the settings at each call, so changing a
// setting needs no further step. Every drawing call raises OnChange.
class TCanvas {
public:
    explicit TCanvas(HDC dc = nullptr) : dc_(dc) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    HDC Handle() const { return dc_; }

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    // Outlined with the pen, filled with the brush; right and bottom
    // exclusive, as in GDI.
    void Rectangle(int x1, int y1, int x2, int y2);
    void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);
    // The brush only, no outline.
    void FillRect(const RECT& rect);
    // In the font's colour, on the brush colour unless the brush is clear.
    void TextOut(int x, int y, const std::string& text);
    void Draw(int x, int y, const TGraphic& graphic);
    void StretchDraw(const RECT& rect, const TGraphic& graphic);
    void CopyRect(const RECT& dest, const TCanvas& source, const RECT& sourceRect);
    // The colour at a point; -1 outside the drawing surface.
    TColor Pixels(int x, int y) const;

    TPen Pen;
    TBrush Brush;
    TFont Font;
    std::function<void()> OnChange;

private:
    GdiObject MakePen() const;
    GdiObject MakeBrush() const;
    void Changed();

    HDC dc_;
};

// ---------------------------------------------------------------- pictures

// A picture of some kind. Draw stretches it onto a rectangle.
class TGraphic {
public:
    TGraphic() = default;
    virtual ~TGraphic() = default;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    bool Empty() const { return Width() <= 0 || Height() <= 0; }
    void Draw(HDC dc, const RECT& rect) const { DrawStretched(dc, rect, Transparent); }
    virtual void DrawStretched(HDC dc, const RECT& rect, bool transparent) const = 0;

    bool Transparent = false;
    // Raised when the picture's pixels or size change.
    std::function<void()> OnChange;

protected:
    void Changed();
};

// A 24-bit top-down DIB section selected into a memory DC of its own.
class TBitmap : public TGraphic {
public:
    TBitmap();

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // A new black picture of that size; the old pixels are dropped.
    void SetSize(int width, int height);
    TCanvas* Canvas() { return &canvas_; }
    const TCanvas* Canvas() const { return &canvas_; }

    // The colour drawn as see-through when Transparent: a fixed one once set,
    // otherwise the bottom-left pixel.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor color) { fixedTransparentColor_ = color; }

    // Throws EResNotFound when the module has no such BITMAP resource.
    void LoadFromResourceID(HINSTANCE module, int id);
    void Assign(const TBitmap& source);

    // Row y of the pixels, blue-green-red, rows padded to 4 bytes.
    uint8_t* ScanLine(int y);
    int Stride() const { return (width_ * 3 + 3) & ~3; }

    void DrawStretched(HDC dc, const RECT& rect, bool transparent) const override;

private:
    MemoryDC dc_;
    GdiObject dib_;
    std::optional<SelectedObject> selection_;  // after dib_: deselects before the DIB goes
    uint8_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::optional<TColor> fixedTransparentColor_;
    TCanvas canvas_;
};

// Holds one graphic of any kind and tells its user when it changes.
class TPicture {
public:
    TPicture() = default;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    TGraphic* Graphic() const { return graphic_.get(); }
    void SetGraphic(std::unique_ptr<TGraphic> graphic);
    // The picture's bitmap; any other graphic is replaced by an empty one.
    TBitmap* Bitmap();
    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }

    std::function<void()> OnChange;

private:
    void Changed();

    std::unique_ptr<TGraphic> graphic_;
};
