// A row of equal pictures cut from one horizontal strip bitmap.
#pragma once

#include "platform/Graphics.h"
#include "platform/TComponent.h"

class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* owner);

    // The strip holds Count pictures of Width x Height side by side, from
    // the left; set Width and Height before loading.
    void LoadStrip(HINSTANCE module, int resourceId);
    void LoadStrip(const TBitmap& strip);
    int Count() const;

    // Sizes the target to Width x Height and copies picture `index` into it
    // opaquely; an index out of range leaves the target as it is.
    void GetBitmap(int index, TBitmap* target) const;
    // Copies picture `index` opaquely with its top left at x, y.
    void Draw(TCanvas& canvas, int x, int y, int index) const;

    int Width = 16;
    int Height = 16;

private:
    bool Holds(int index) const { return index >= 0 && index < Count(); }
    RECT Cell(int index) const;

    TBitmap strip_;
};
