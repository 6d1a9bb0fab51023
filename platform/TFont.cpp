/*
 * Describes a font and caches the GDI object made from it, which each TFont owns alone.
 */
#include "platform/TFont.h"

TFont& TFont::operator=(const TFont& other)
{
    // The handle is not copied, or two objects would delete the same one; Handle notices the
    // changed description later.
    Name = other.Name;
    Height = other.Height;
    Color = other.Color;
    Style = other.Style;
    return *this;
}

TFont::~TFont()
{
    Release();
}

void TFont::Release() const
{
    if (handle_)
        DeleteObject(handle_);
    handle_ = nullptr;
}

HFONT TFont::Handle() const
{
    // Color is not compared, as a GDI font carries none.
    if (handle_ && madeName_ == Name && madeHeight_ == Height && madeStyle_ == Style)
        return handle_;
    Release();
    LOGFONTA description{};
    description.lfHeight = Height;
    description.lfWeight = (Style & fsBold) ? FW_BOLD : FW_NORMAL;
    description.lfItalic = (Style & fsItalic) ? TRUE : FALSE;
    description.lfUnderline = (Style & fsUnderline) ? TRUE : FALSE;
    description.lfCharSet = DEFAULT_CHARSET;
    description.lfQuality = DEFAULT_QUALITY;
    lstrcpynA(description.lfFaceName, Name.c_str(), LF_FACESIZE);
    handle_ = CreateFontIndirectA(&description);
    madeName_ = Name;
    madeHeight_ = Height;
    madeStyle_ = Style;
    return handle_;
}
