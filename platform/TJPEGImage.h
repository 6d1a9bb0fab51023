// A JPEG picture, decoded once into a bitmap of its own, so the bytes it
// came from may go away.
#pragma once

#include "platform/Graphics.h"

#include <cstddef>
#include <memory>

class TResourceStream;

class TJPEGImage : public TGraphic {
public:
    TJPEGImage();

    // Decode a whole JPEG; a broken or truncated one throws EInvalidGraphic
    // and leaves the picture as it was.
    void LoadFromMemory(const void* data, size_t size);
    // The stream's bytes from its Position to its end.
    void LoadFromStream(TResourceStream& stream);

    int Width() const override { return pixels_->Width(); }
    int Height() const override { return pixels_->Height(); }
    void DrawStretched(HDC dc, const RECT& rect, bool transparent) const override;

private:
    std::unique_ptr<TBitmap> pixels_;
};
