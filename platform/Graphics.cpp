/*
 * Draws on GDI device contexts and keeps pictures in memory. TCanvas turns its pen, brush and font
 * settings into GDI objects for the length of one call, and the ownership helpers deselect and
 * delete them afterwards. TBitmap joins a memory DC, a DIB section and a canvas over the same
 * pixels, so they can be reached by drawing or by ScanLine. Change notices travel upwards: the
 * canvas tells its bitmap, the bitmap tells the TPicture holding it, and the picture tells its
 * user.
 */
#include "platform/Graphics.h"

#include "platform/Exception.h"

#include <utility>

// ---------------------------------------------------------------- GDI ownership

GdiObject& GdiObject::operator=(GdiObject&& other) noexcept
{
    // The other object gives up its handle before this one takes it, so a handle has one owner and
    // is deleted once.
    if (this != &other)
        Reset(other.Release());
    return *this;
}

HGDIOBJ GdiObject::Release() noexcept
{
    return std::exchange(object_, nullptr);
}

void GdiObject::Reset(HGDIOBJ object) noexcept
{
    // The old handle is deleted after the new one is stored, so the object passed in must not be
    // the one already held.
    HGDIOBJ old = std::exchange(object_, object);
    if (old)
        DeleteObject(old);
}

// ---------------------------------------------------------------- canvas

GdiObject TCanvas::MakePen() const
{
    // A null pen draws nothing, which leaves Rectangle and RoundRect without an outline.
    if (Pen.Style == psClear)
        return GdiObject(CreatePen(PS_NULL, 0, 0));
    return GdiObject(CreatePen(PS_SOLID, Pen.Width, ColorToRGB(Pen.Color)));
}

GdiObject TCanvas::MakeBrush() const
{
    LOGBRUSH description{};
    description.lbStyle = Brush.Style == bsClear ? BS_NULL : BS_SOLID;
    description.lbColor = ColorToRGB(Brush.Color);
    return GdiObject(CreateBrushIndirect(&description));
}

void TCanvas::Changed()
{
    if (OnChange)
        OnChange();
}

void TCanvas::MoveTo(int x, int y)
{
    MoveToEx(dc_, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y)
{
    // The pen is declared before its selection and so destroyed after it: the DC has its previous
    // pen back by the time this one is deleted. The other drawing methods rely on the same order.
    GdiObject pen = MakePen();
    SelectedObject usePen(dc_, pen.Get());
    ::LineTo(dc_, x, y);
    Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    GdiObject pen = MakePen();
    GdiObject brush = MakeBrush();
    SelectedObject usePen(dc_, pen.Get());
    SelectedObject useBrush(dc_, brush.Get());
    ::Rectangle(dc_, x1, y1, x2, y2);
    Changed();
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight)
{
    GdiObject pen = MakePen();
    GdiObject brush = MakeBrush();
    SelectedObject usePen(dc_, pen.Get());
    SelectedObject useBrush(dc_, brush.Get());
    ::RoundRect(dc_, x1, y1, x2, y2, cornerWidth, cornerHeight);
    Changed();
}

void TCanvas::FillRect(const RECT& rect)
{
    // Nothing is drawn with a clear brush, so OnChange is not raised either.
    if (Brush.Style == bsClear)
        return;
    GdiObject brush = MakeBrush();
    ::FillRect(dc_, &rect, static_cast<HBRUSH>(brush.Get()));
    Changed();
}

void TCanvas::TextOut(int x, int y, const std::string& text)
{
    SelectedObject useFont(dc_, Font.Handle());
    SetTextColor(dc_, ColorToRGB(Font.Color));
    // The background colour matters only in OPAQUE mode; with a clear brush the next line switches
    // to TRANSPARENT and the ground shows through.
    SetBkColor(dc_, ColorToRGB(Brush.Color));
    SetBkMode(dc_, Brush.Style == bsClear ? TRANSPARENT : OPAQUE);
    ::TextOutA(dc_, x, y, text.c_str(), int(text.size()));
    Changed();
}

void TCanvas::Draw(int x, int y, const TGraphic& graphic)
{
    StretchDraw(RECT{x, y, x + graphic.Width(), y + graphic.Height()}, graphic);
}

void TCanvas::StretchDraw(const RECT& rect, const TGraphic& graphic)
{
    graphic.Draw(dc_, rect);
    Changed();
}

void TCanvas::CopyRect(const RECT& dest, const TCanvas& source, const RECT& sourceRect)
{
    // When shrinking, this mode drops rows and columns, where the default mode would combine their
    // bits and spoil the colours. The old mode is put back because the DC belongs to someone else.
    const int oldMode = SetStretchBltMode(dc_, COLORONCOLOR);
    StretchBlt(dc_, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, source.Handle(),
               sourceRect.left, sourceRect.top, sourceRect.right - sourceRect.left,
               sourceRect.bottom - sourceRect.top, SRCCOPY);
    SetStretchBltMode(dc_, oldMode);
    Changed();
}

TColor TCanvas::Pixels(int x, int y) const
{
    // Outside the surface GetPixel returns CLR_INVALID, 0xFFFFFFFF, which becomes -1 as a TColor.
    return TColor(GetPixel(dc_, x, y));
}

// ---------------------------------------------------------------- pictures

void TGraphic::Changed()
{
    if (OnChange)
        OnChange();
}

TBitmap::TBitmap() : canvas_(dc_.Get())
{
    // The lambda keeps this bitmap's address, which stays valid because a TGraphic can be neither
    // copied nor moved.
    canvas_.OnChange = [this] { Changed(); };
}

namespace {

// A 24-bit top-down DIB section, so that row 0 is the top row.
GdiObject CreateDib24(HDC dc, int width, int height, void*& bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // The negative height is what asks GDI for top-down rows.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // The memory behind bits belongs to the DIB section and goes with it, so the pointer must not
    // outlive the returned object.
    GdiObject dib(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib)
        throw Exception("Out of system resources for a " + std::to_string(width) + "x" + std::to_string(height) +
                        " bitmap");
    return dib;
}

}  // namespace

void TBitmap::SetSize(int width, int height)
{
    // The order matters: GDI does not delete a bitmap that is still selected, so the selection
    // ends first. The fields are cleared before the new DIB is made, so if CreateDib24 throws, an
    // empty bitmap remains and not a dangling bits_.
    selection_.reset();
    dib_.Reset();
    bits_ = nullptr;
    width_ = 0;
    height_ = 0;
    if (width > 0 && height > 0) {
        void* bits = nullptr;
        dib_ = CreateDib24(dc_.Get(), width, height, bits);
        selection_.emplace(dc_.Get(), dib_.Get());
        bits_ = static_cast<uint8_t*>(bits);
        width_ = width;
        height_ = height;
    }
    Changed();
}

TColor TBitmap::TransparentColor() const
{
    if (fixedTransparentColor_)
        return *fixedTransparentColor_;
    // Without a fixed colour the pixel is read anew at each call, so drawing over the bottom-left
    // corner changes what is see-through.
    return canvas_.Pixels(0, height_ - 1);
}

void TBitmap::LoadFromResourceID(HINSTANCE module, int id)
{
    GdiObject loaded(LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!loaded)
        throw EResNotFound("Resource " + std::to_string(id) + " not found");
    BITMAP description{};
    GetObjectA(loaded.Get(), sizeof description, &description);
    SetSize(description.bmWidth, description.bmHeight < 0 ? -description.bmHeight : description.bmHeight);
    MemoryDC source;
    SelectedObject useLoaded(source.Get(), loaded.Get());
    // The copy converts the resource to 24 bits, whatever its own colour depth.
    BitBlt(dc_.Get(), 0, 0, width_, height_, source.Get(), 0, 0, SRCCOPY);
    // SetSize has already raised OnChange for the blank picture; this second notice comes when the
    // pixels are in place.
    Changed();
}

void TBitmap::Assign(const TBitmap& source)
{
    // Assigning a bitmap to itself would lose the picture, as SetSize drops the pixels before they
    // are copied.
    if (&source == this)
        return;
    SetSize(source.width_, source.height_);
    BitBlt(dc_.Get(), 0, 0, width_, height_, source.dc_.Get(), 0, 0, SRCCOPY);
    Transparent = source.Transparent;
    fixedTransparentColor_ = source.fixedTransparentColor_;
    Changed();
}

// The pointer holds until the next SetSize. Writing through it raises no OnChange.
uint8_t* TBitmap::ScanLine(int y)
{
    if (!bits_ || y < 0 || y >= height_)
        throw Exception("Scan line index out of range");
    GdiFlush();  // GDI may still be drawing into the bits
    // Rows lie Stride() bytes apart, padding included: a width of 5 gives (15 + 3) & ~3 = 16, so
    // row 2 starts at byte 32.
    return bits_ + size_t(y) * size_t(Stride());
}

void TBitmap::DrawStretched(HDC dc, const RECT& rect, bool transparent) const
{
    if (Empty())
        return;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (transparent) {
        // gdi32's own: no extra image library loaded at start-up for it.
        GdiTransparentBlt(dc, rect.left, rect.top, width, height, dc_.Get(), 0, 0, width_, height_,
                          ColorToRGB(TransparentColor()));
        return;
    }
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, rect.left, rect.top, width, height, dc_.Get(), 0, 0, width_, height_, SRCCOPY);
    SetStretchBltMode(dc, oldMode);
}

void TPicture::Changed()
{
    if (OnChange)
        OnChange();
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic)
{
    // The previous graphic is destroyed here, so pointers got earlier from Graphic() or Bitmap()
    // are no longer valid. A null graphic empties the picture.
    graphic_ = std::move(graphic);
    // The picture takes over the graphic's single OnChange slot, replacing a handler set there
    // before.
    if (graphic_)
        graphic_->OnChange = [this] { Changed(); };
    Changed();
}

TBitmap* TPicture::Bitmap()
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get()))
        return bitmap;
    // Asking for the bitmap can thus change the picture: SetGraphic discards the other graphic and
    // raises OnChange.
    SetGraphic(std::make_unique<TBitmap>());
    return static_cast<TBitmap*>(graphic_.get());
}
