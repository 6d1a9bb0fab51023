// A windowless picture control: shows its Picture inside its bounds, and
// offers a canvas to draw frames on (a see-through bitmap of its own size).
#pragma once

#include "platform/Graphics.h"
#include "platform/TControl.h"

// The colour a drawing canvas starts with; it is drawn see-through, so
// lines in any other colour, white included, show over what lies behind.
constexpr TColor ImageKeyColor = 0x00FD02FE;

class TImage : public TControl {
public:
    explicit TImage(TComponent* owner);

    // The picture's bitmap to draw on. With no bitmap yet (or an empty one),
    // one of the control's size is made, all ImageKeyColor and transparent.
    // Throws for a picture that is not a bitmap (a JPEG).
    TCanvas* Canvas();

    void SetTransparent(bool transparent);
    void SetStretch(bool stretch);
    void SetCenter(bool center);
    void SetAutoSize(bool autoSize);

    void Paint(HDC dc) override;

    TPicture Picture;
    // Drawn with the bitmap's transparent colour see-through.
    bool Transparent = false;
    // Scaled to the bounds; otherwise drawn at natural size.
    bool Stretch = false;
    // At natural size, centred in the bounds rather than at the top left.
    bool Center = false;
    // The control takes the picture's size whenever the picture changes.
    bool AutoSize = false;

private:
    void PictureChanged();
    void TakePictureSize();
    RECT PictureRect() const;
};
