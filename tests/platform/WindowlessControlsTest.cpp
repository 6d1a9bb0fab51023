// The windowless controls: pictures and labels as they paint, alone and on
// a shown form.
#include "platform/Exception.h"
#include "platform/TApplication.h"
#include "platform/TForm.h"
#include "platform/TImage.h"
#include "platform/TJPEGImage.h"
#include "platform/TLabel.h"
#include "tests/platform/PictureChecks.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Controls are painted into memory bitmaps or onto a shown form, and the resulting pixels, sizes
// and tip window are compared with what their properties ask for. The tests without a form hand
// Paint the device context of a SolidBitmap backdrop, then read single pixels back or reduce a
// label's output to its InkBounds rectangle. FormPaintTest goes through a real window: the form is
// shown, messages are pumped until the expected colours appear, and pixels come from the window's
// own device context. The hint test looks for the tip among the thread's windows and questions it
// by messages.
const TColor Olive = 0x008080;
const TColor Body = RGB(0xEC, 0xE7, 0xD4);

// The smallest rectangle holding every pixel that is not the background;
// empty when there is none.
RECT InkBounds(const TBitmap& bitmap, TColor background)
{
    // Starts inside out, so the first ink pixel sets all four sides through min and max. A blank
    // 60 by 60 bitmap leaves {60, 60, 0, 0}, which NoInk recognises.
    RECT ink{bitmap.Width(), bitmap.Height(), 0, 0};
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.Canvas()->Pixels(x, y) != background) {
                ink.left = std::min<LONG>(ink.left, x);
                ink.top = std::min<LONG>(ink.top, y);
                // Right and bottom are exclusive: a single pixel at x = 5 gives left 5 and right
                // 6, so right - left is the width in pixels.
                ink.right = std::max<LONG>(ink.right, x + 1);
                ink.bottom = std::max<LONG>(ink.bottom, y + 1);
            }
    return ink;
}

bool NoInk(const RECT& ink)
{
    return ink.right <= ink.left;
}

}  // namespace

TEST(ImageCanvasTest, FramesInAnyColourShowOverWhatLiesBehind)
{
    TImage image(nullptr);
    image.SetBounds(5, 3, 73, 21);
    // The second pass must replace the white frame's pixels with its own colour.
    for (TColor pen : {clWhite, Olive}) {  // the same canvas, drawn over
        TCanvas* canvas = image.Canvas();
        canvas->Pen.Color = pen;
        canvas->Brush.Style = bsClear;
        canvas->RoundRect(0, 0, 73, 21, 9, 9);
        EXPECT_EQ(canvas->Pixels(36, 0), pen);
        // The clear brush leaves the inside unfilled, so it still holds the key colour that Paint
        // must leave out.
        EXPECT_EQ(canvas->Pixels(36, 10), ImageKeyColor);

        auto backdrop = SolidBitmap(80, 30, Body);
        image.Paint(backdrop->Canvas()->Handle());  // form coordinates: the frame starts at 5, 3
        const TCanvas& shown = *backdrop->Canvas();
        // RoundRect leaves out its right and bottom edge, so the frame's last column is 72 and its
        // last row 20. Moved by the image's 5, 3 these become 77 and 23, and the middle of the top
        // edge, 36, 0, becomes 41, 3.
        for (POINT outline : {POINT{41, 3}, POINT{41, 23}, POINT{5, 13}, POINT{77, 13}})
            EXPECT_EQ(shown.Pixels(outline.x, outline.y), pen) << outline.x << "," << outline.y;
        // The middle, two corners cut off by the rounding, and the pixel just left of the image:
        // the backdrop has to show at each.
        for (POINT behind : {POINT{41, 13}, POINT{5, 3}, POINT{77, 23}, POINT{4, 13}})
            EXPECT_EQ(shown.Pixels(behind.x, behind.y), Body) << behind.x << "," << behind.y;
    }
}

TEST(ImageCanvasTest, CanvasOfAJpegPictureIsRefused)
{
    TImage image(nullptr);
    image.SetBounds(0, 0, 10, 10);
    image.Picture.SetGraphic(std::make_unique<TJPEGImage>());
    EXPECT_THROW(image.Canvas(), Exception);
}

TEST(ImagePaintTest, PlacesThePictureAsStretchCenterAndAutoSizeSay)
{
    // A 4 by 4 picture in a 12 by 12 image. At natural size it covers 0 to 3; centred it starts at
    // (12 - 4) / 2 = 4 and covers 4 to 7; stretched it covers 0 to 11, so 12, 12 is the first
    // pixel outside.
    const struct {
        const char* name;
        bool stretch;
        bool center;
        POINT red;
        POINT white;
    } cases[] = {
        {"natural size, top left", false, false, {3, 3}, {6, 6}},
        {"centred", false, true, {6, 6}, {3, 3}},
        {"stretched", true, false, {11, 11}, {12, 12}},
    };
    for (const auto& placing : cases) {
        TImage image(nullptr);
        image.SetBounds(0, 0, 12, 12);
        image.Picture.SetGraphic(SolidBitmap(4, 4, clRed));
        image.Stretch = placing.stretch;
        image.Center = placing.center;
        // Larger than the image, so that paint spilling over the bounds can be seen.
        auto backdrop = SolidBitmap(16, 16, clWhite);
        image.Paint(backdrop->Canvas()->Handle());
        EXPECT_EQ(backdrop->Canvas()->Pixels(placing.red.x, placing.red.y), clRed) << placing.name;
        EXPECT_EQ(backdrop->Canvas()->Pixels(placing.white.x, placing.white.y), clWhite) << placing.name;
    }

    TImage sized(nullptr);
    sized.SetBounds(7, 8, 100, 100);
    // Set before the picture arrives, so SetGraphic itself has to shrink the 100 by 100 bounds.
    // Width and height differ to show up a mix-up of the two.
    sized.AutoSize = true;
    sized.Picture.SetGraphic(SolidBitmap(6, 5, clRed));
    EXPECT_EQ(sized.Left, 7);
    EXPECT_EQ(sized.Top, 8);
    EXPECT_EQ(sized.Width, 6) << "the picture's size";
    EXPECT_EQ(sized.Height, 5);
}

namespace {

// A label painted alone on a white bitmap of its own size and more.
class LabelPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Automatic sizing would let each new caption change the bounds that the tests measure
        // against.
        label_.AutoSize = false;
        // Without a background fill, whatever is not white in the bitmap is text.
        label_.Transparent = true;
        label_.Font.Color = clBlack;
        label_.SetBounds(0, 0, 60, 20);
    }

    RECT PaintedInk(int width = 60, int height = 60)
    {
        // A fresh bitmap for each call keeps ink of an earlier caption out of the result. Its
        // default height of 60 exceeds the label's 20, so text running out at the bottom would be
        // measured too.
        auto canvas = SolidBitmap(width, height, clWhite);
        label_.Paint(canvas->Canvas()->Handle());
        return InkBounds(*canvas, clWhite);
    }

    int LineHeight()
    {
        auto canvas = SolidBitmap(1, 1, clWhite);
        // GetTextMetricsA reports on the font selected in the device context, so the label's font
        // must be selected first. The bitmap's size plays no part, hence 1 by 1.
        SelectedObject useFont(canvas->Canvas()->Handle(), label_.Font.Handle());
        TEXTMETRICA metrics{};
        GetTextMetricsA(canvas->Canvas()->Handle(), &metrics);
        return metrics.tmHeight;
    }

    TLabel label_{nullptr};
};

}  // namespace

TEST_F(LabelPaintTest, AmpersandIsShownNotTakenAsAnAccelerator)
{
    label_.SetCaption("S1  S2");  // what an accelerator prefix would leave of "S1 & S2"
    const RECT prefixed = PaintedInk();
    label_.SetCaption("S1 & S2");
    const RECT shown = PaintedInk();
    // A blank result has a width of 0 - 60 = -60, and against that the comparison below would pass
    // for any caption that paints.
    ASSERT_FALSE(NoInk(prefixed));
    // Both captions contain the same two spaces, so the difference in width is the ampersand
    // itself.
    EXPECT_GT(shown.right - shown.left, prefixed.right - prefixed.left + 3) << "the ampersand takes room";
}

TEST_F(LabelPaintTest, AlignmentPlacesTheTextInTheBounds)
{
    label_.SetCaption("Mid");
    const struct {
        TAlignment alignment;
        const char* name;
    } cases[] = {{taLeftJustify, "left"}, {taRightJustify, "right"}, {taCenter, "centre"}};
    for (const auto& aligned : cases) {
        label_.Alignment = aligned.alignment;
        const RECT ink = PaintedInk();
        // Gaps count the empty columns on each side: ink from 20 to 41 leaves 20 and 19. The
        // tolerance of 2 allows for such an odd remainder and for the blank edge within a glyph.
        const int leftGap = ink.left;
        const int rightGap = 60 - ink.right;
        if (aligned.alignment == taLeftJustify)
            EXPECT_LE(leftGap, 2) << aligned.name;
        else if (aligned.alignment == taRightJustify)
            EXPECT_LE(rightGap, 2) << aligned.name;
        else
            EXPECT_LE(std::abs(leftGap - rightGap), 2) << aligned.name;
    }
}

TEST_F(LabelPaintTest, LongTextStartsAtTheTopAndIsCutAtTheBottomEdge)
{
    const int line = LineHeight();
    // With a line height of 13 the label is 13 + 6 = 19 high. Wrapped text must then end between
    // 14 and 19, unwrapped text at 13 or less.
    label_.SetBounds(0, 0, 60, line + line / 2);  // a line and a half
    label_.SetCaption("one two three four five six seven eight nine ten");
    for (bool wordWrap : {false, true}) {
        label_.WordWrap = wordWrap;
        const RECT ink = PaintedInk();
        EXPECT_LE(ink.top, 3) << "wrap " << wordWrap << ": the first line at the top";
        EXPECT_LE(ink.right, 60) << "wrap " << wordWrap;
        EXPECT_LE(ink.bottom, line + line / 2) << "wrap " << wordWrap << ": cut at the bottom edge";
        if (wordWrap)
            EXPECT_GT(ink.bottom, line) << "a second line begins";
        else
            EXPECT_LE(ink.bottom, line) << "one line only";
    }
}

TEST_F(LabelPaintTest, OpaqueLabelFillsItsBoundsWithItsColour)
{
    label_.Color = clGreen;
    for (bool transparent : {false, true}) {
        label_.Transparent = transparent;
        auto canvas = SolidBitmap(70, 30, clWhite);
        label_.Paint(canvas->Canvas()->Handle());
        // Bounds of 60 by 20 end at pixel 59, 19; the next one diagonally, 60, 20, must stay white
        // in both modes.
        EXPECT_EQ(canvas->Canvas()->Pixels(59, 19), transparent ? clWhite : clGreen) << transparent;
        EXPECT_EQ(canvas->Canvas()->Pixels(60, 20), clWhite) << "outside the bounds";
    }
}

TEST(LabelSizeTest, AutoSizeFollowsTheTextAndOffKeepsTheBounds)
{
    TLabel label(nullptr);
    label.SetBounds(10, 10, 5, 5);
    label.SetCaption("A longer caption");
    EXPECT_GT(label.Width, 40);
    EXPECT_GT(label.Height, 8);
    // Kept as the measure for the wrapped caption, which must come out taller.
    const int oneLine = label.Height;

    label.WordWrap = true;
    // The first caption has widened the label, so the width to wrap at is set again before the new
    // text arrives.
    label.SetBounds(10, 10, 40, 5);
    label.SetCaption("A longer caption that wraps");
    EXPECT_EQ(label.Width, 40) << "a wrapped label keeps its width";
    EXPECT_GT(label.Height, oneLine);

    // Has to come before the bounds and the caption, or the long text would resize the label
    // again.
    label.SetAutoSize(false);
    label.SetBounds(10, 10, 30, 12);
    label.SetCaption("A caption far longer than the bounds");
    // Left 10 plus width 30.
    EXPECT_EQ(label.BoundsRect().right, 40);
    EXPECT_EQ(label.Height, 12);
}

namespace {

// Four different colours, so that a pixel tells which control, if any, painted it.
const TColor FormColor = RGB(40, 90, 120);
const TColor ImageColor = RGB(200, 30, 30);
const TColor LabelColor = RGB(30, 160, 60);
const TColor HiddenColor = RGB(230, 220, 20);

// A shown borderless form with windowless controls on it; pixels are read
// back from its window.
class FormPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_.Initialize();
        form_ = new TForm(&app_, "TGraphicsTestForm");
        form_->BorderStyle = bsNone;
        form_->Left = 60;
        form_->Top = 60;
        form_->ClientWidth = 200;
        form_->ClientHeight = 120;
        form_->Color = FormColor;
    }

    // Runs before the fixture's members are destroyed, so the form goes while its owner app_ still
    // exists.
    void TearDown() override { form_->Free(); }

    TColor FormPixel(int x, int y)
    {
        // GetDC covers the client area, so x and y are form coordinates. Each GetDC needs its
        // ReleaseDC.
        HDC dc = GetDC(form_->Handle());
        const TColor color = TColor(GetPixel(dc, x, y));
        ReleaseDC(form_->Handle(), dc);
        return color;
    }

    bool ShowsAt(int x, int y, TColor color) { return FormPixel(x, y) == color; }

    int CountPixels(const RECT& area, TColor color)
    {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                count += FormPixel(x, y) == color;
        return count;
    }

    TApplication app_;
    TForm* form_ = nullptr;
};

}  // namespace

TEST_F(FormPaintTest, PaintsVisibleControlsInCreationOrderAndRepaintsOnChange)
{
    auto* image = new TImage(form_);
    image->SetBounds(10, 10, 60, 40);
    image->Picture.SetGraphic(SolidBitmap(60, 40, ImageColor));

    auto* label = new TLabel(form_);  // made later: lies over the image where they overlap
    label->AutoSize = false;
    label->SetBounds(50, 20, 80, 30);
    label->Color = LabelColor;
    label->Font.Color = clBlack;
    label->Font.Style = fsBold;
    label->SetCaption("S1 & S2");

    auto* hidden = new TImage(form_);
    hidden->SetBounds(140, 60, 40, 40);
    hidden->Picture.SetGraphic(SolidBitmap(40, 40, HiddenColor));
    hidden->SetVisible(false);

    form_->Show();
    // Painting happens as messages are handled, so the first two colours are waited for; the
    // checks after that read the finished picture directly.
    ASSERT_TRUE(PumpUntil([&] { return ShowsAt(5, 5, FormColor) && ShowsAt(20, 20, ImageColor); }, 5000))
        << std::hex << FormPixel(5, 5) << " " << FormPixel(20, 20);
    // The image covers x 10 to 69 and the label x 50 to 129, both down to y 49, so 65, 45 lies in
    // both.
    EXPECT_EQ(FormPixel(65, 45), LabelColor) << "the label over the image";
    EXPECT_EQ(FormPixel(125, 45), LabelColor);
    EXPECT_EQ(FormPixel(135, 45), FormColor) << "right of the label";
    EXPECT_EQ(FormPixel(160, 80), FormColor) << "the hidden picture is not painted";
    const RECT textArea{50, 20, 130, 50};
    EXPECT_GT(CountPixels(textArea, clBlack), 20) << "the caption is drawn";

    // Nothing here asks for a repaint; the canvas change must cause it. The image's square 0 to 9
    // is 10 to 19 on the form, which takes in 12, 12.
    image->Canvas()->Brush.Color = clWhite;
    image->Canvas()->FillRect(RECT{0, 0, 10, 10});
    label->SetCaption("");
    EXPECT_TRUE(PumpUntil([&] { return ShowsAt(12, 12, clWhite); }, 5000)) << "a canvas change repaints";
    EXPECT_TRUE(PumpUntil([&] { return CountPixels(textArea, clBlack) == 0; }, 5000)) << "a new caption repaints";
}

namespace {

// Handed through EnumThreadWindows: owner goes in, tips comes out and stays null when no window
// matches.
struct FoundTips {
    HWND owner;
    HWND tips;
};

BOOL CALLBACK FindTips(HWND window, LPARAM data)
{
    auto* found = reinterpret_cast<FoundTips*>(data);
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    // Window class names ignore case. The owner check passes over tips that belong to other
    // windows.
    if (lstrcmpiA(className, TOOLTIPS_CLASSA) == 0 && GetWindow(window, GW_OWNER) == found->owner) {
        found->tips = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// A picture with a hint shows it as a tip when the pointer rests on it, in
// the form's own font; a picture without one has none.
TEST(HintTest, APictureWithAHintHasATipInTheFormsFont)
{
    TApplication app;
    app.Initialize();
    auto* form = new TForm(&app, "THintTestForm");
    form->SetClientSize(200, 100);
    auto* withHint = new TImage(form);
    withHint->SetBounds(8, 8, 32, 32);
    withHint->Hint = "Add a Hotkey";
    withHint->ShowHint = true;
    auto* without = new TImage(form);
    without->SetBounds(60, 8, 32, 32);
    form->Show();
    // Sent, not posted: the form has handled the move when the call returns, so the tip window can
    // be looked for without pumping messages. The point 20, 20 lies within the first picture.
    SendMessageA(form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));

    FoundTips found{form->Handle(), nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindTips, reinterpret_cast<LPARAM>(&found));
    ASSERT_NE(found.tips, nullptr) << "no tip window";
    // Only the picture with a hint may be registered.
    EXPECT_EQ(SendMessageA(found.tips, TTM_GETTOOLCOUNT, 0, 0), 1);
    char text[80] = "";
    TOOLINFOA tool{};
    // The shorter structure size is accepted by older common controls too, which reject the full
    // one.
    tool.cbSize = TTTOOLINFOA_V1_SIZE;
    tool.lpszText = text;
    ASSERT_TRUE(SendMessageA(found.tips, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_STREQ(text, "Add a Hotkey");
    // The tool's rectangle must match the picture's bounds: 8 + 32 = 40.
    const RECT picture{8, 8, 40, 40};
    EXPECT_TRUE(EqualRect(&tool.rect, &picture));
    // The tip keeps a font made like the one it was given.
    LOGFONTA tipFont{};
    LOGFONTA formFont{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(found.tips, WM_GETFONT, 0, 0)), sizeof tipFont, &tipFont);
    GetObjectA(form->Font.Handle(), sizeof formFont, &formFont);
    EXPECT_STREQ(tipFont.lfFaceName, formFont.lfFaceName);
    EXPECT_EQ(tipFont.lfHeight, formFont.lfHeight);
}
