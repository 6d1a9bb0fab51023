// Pictures: JPEG decoding, resources, bitmaps and the image list.
#include "platform/Exception.h"
#include "platform/Graphics.h"
#include "platform/TImageList.h"
#include "platform/TJPEGImage.h"
#include "platform/TResourceStream.h"
#include "tests/platform/PictureChecks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// An 8x8 JPEG of #336699, made with ImageMagick; also resource 101 (JPEG)
// of this program.
const unsigned char Blue8x8Jpeg[] = {
  0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01,
  0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43,
  0x00, 0x03, 0x02, 0x02, 0x03, 0x02, 0x02, 0x03, 0x03, 0x03, 0x03, 0x04,
  0x03, 0x03, 0x04, 0x05, 0x08, 0x05, 0x05, 0x04, 0x04, 0x05, 0x0a, 0x07,
  0x07, 0x06, 0x08, 0x0c, 0x0a, 0x0c, 0x0c, 0x0b, 0x0a, 0x0b, 0x0b, 0x0d,
  0x0e, 0x12, 0x10, 0x0d, 0x0e, 0x11, 0x0e, 0x0b, 0x0b, 0x10, 0x16, 0x10,
  0x11, 0x13, 0x14, 0x15, 0x15, 0x15, 0x0c, 0x0f, 0x17, 0x18, 0x16, 0x14,
  0x18, 0x12, 0x14, 0x15, 0x14, 0xff, 0xdb, 0x00, 0x43, 0x01, 0x03, 0x04,
  0x04, 0x05, 0x04, 0x05, 0x09, 0x05, 0x05, 0x09, 0x14, 0x0d, 0x0b, 0x0d,
  0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
  0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
  0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
  0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
  0x14, 0x14, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x08, 0x00, 0x08, 0x03,
  0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xc4, 0x00,
  0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0xff, 0xc4, 0x00, 0x14, 0x10,
  0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xc4, 0x00, 0x14, 0x01, 0x01, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x07, 0xff, 0xc4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x00, 0xff, 0xda, 0x00, 0x0c, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11,
  0x00, 0x3f, 0x00, 0x22, 0x2d, 0x8b, 0xdf, 0xff, 0xd9
};
// RGB puts red in the lowest byte, so this is 0x996633 as a number. JPEG is lossy, hence the tests
// compare decoded pixels through ColorsNear with 6 and not for equality.
const TColor Blue8x8Color = RGB(0x33, 0x66, 0x99);
const int JpegResource = 101;
// Three 4x4 cells: red, green, blue.
const int StripResource = 102;

// A null name gives the module of the running executable, where the test resources are linked in.
HINSTANCE ThisProgram()
{
    return GetModuleHandleA(nullptr);
}

std::vector<unsigned char> GoodJpeg()
{
    return {std::begin(Blue8x8Jpeg), std::end(Blue8x8Jpeg)};
}

// The count must not exceed the size of the array; nothing here checks it.
std::vector<unsigned char> FirstBytes(size_t count)
{
    return {std::begin(Blue8x8Jpeg), std::begin(Blue8x8Jpeg) + count};
}

// Draws the graphic over a whole new bitmap of the given size and reads one pixel back, so any
// TGraphic can be checked by what it paints. The right and bottom edges of a RECT are exclusive,
// so {0, 0, width, height} covers every pixel; x and y must lie below width and height.
TColor PixelOf(const TGraphic& graphic, int width, int height, int x, int y)
{
    TBitmap target;
    target.SetSize(width, height);
    target.Canvas()->StretchDraw(RECT{0, 0, width, height}, graphic);
    return target.Canvas()->Pixels(x, y);
}

}  // namespace

TEST(JpegImageTest, DecodesSizeAndColourAndStretchesWhenDrawn)
{
    TJPEGImage jpeg;
    jpeg.LoadFromMemory(Blue8x8Jpeg, sizeof Blue8x8Jpeg);
    EXPECT_EQ(jpeg.Width(), 8);
    EXPECT_EQ(jpeg.Height(), 8);
    EXPECT_TRUE(ColorsNear(PixelOf(jpeg, 8, 8, 4, 4), Blue8x8Color, 6)) << std::hex << PixelOf(jpeg, 8, 8, 4, 4);
    // Pixel (15, 15) is painted only if the 8x8 picture is really stretched; drawn at its own size
    // it would end at 7.
    EXPECT_TRUE(ColorsNear(PixelOf(jpeg, 16, 16, 15, 15), Blue8x8Color, 6)) << "drawn stretched to the rect";
}

TEST(JpegImageTest, KeepsItsOwnCopyOfThePixels)
{
    std::vector<unsigned char> bytes = GoodJpeg();
    TJPEGImage jpeg;
    jpeg.LoadFromMemory(bytes.data(), bytes.size());
    // Overwritten before it is freed, so a picture still pointing into the buffer would show a
    // wrong colour even if the freed memory were not reused.
    std::fill(bytes.begin(), bytes.end(), 0);
    bytes.clear();
    bytes.shrink_to_fit();
    EXPECT_TRUE(ColorsNear(PixelOf(jpeg, 8, 8, 2, 2), Blue8x8Color, 6));
}

TEST(JpegImageTest, BrokenPicturesThrowAndLeaveThePictureAsItWas)
{
    const std::string garbage = "this is no picture at all, only some text";
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"empty", {}},
        {"garbage", {garbage.begin(), garbage.end()}},
        {"start marker only", FirstBytes(2)},
        {"cut in the tables", FirstBytes(sizeof Blue8x8Jpeg / 2)},
        {"end marker missing", FirstBytes(sizeof Blue8x8Jpeg - 2)},
    };
    for (const auto& broken : cases) {
        TJPEGImage jpeg;
        // A good picture goes in first, so the failed load has a size and pixels to leave
        // untouched.
        jpeg.LoadFromMemory(Blue8x8Jpeg, sizeof Blue8x8Jpeg);
        EXPECT_THROW(jpeg.LoadFromMemory(broken.bytes.data(), broken.bytes.size()), EInvalidGraphic) << broken.name;
        EXPECT_EQ(jpeg.Width(), 8) << broken.name;
        EXPECT_TRUE(ColorsNear(PixelOf(jpeg, 8, 8, 4, 4), Blue8x8Color, 6)) << broken.name;
    }
}

TEST(ResourceStreamTest, CopiesTheResourceAndFeedsTheJpegLoader)
{
    TResourceStream stream(ThisProgram(), JpegResource, "JPEG");
    // Must hold before the comparison below, which reads this many bytes from the stream's memory.
    ASSERT_EQ(stream.Size(), sizeof Blue8x8Jpeg);
    EXPECT_EQ(std::memcmp(stream.Memory(), Blue8x8Jpeg, sizeof Blue8x8Jpeg), 0);

    TJPEGImage jpeg;
    jpeg.LoadFromStream(stream);
    EXPECT_EQ(jpeg.Width(), 8);
    // The loader consumes the stream to its end; a second load from it would need the position set
    // back.
    EXPECT_EQ(stream.Position(), stream.Size());
}

TEST(ResourceStreamTest, ReadStopsAtTheEnd)
{
    TResourceStream stream(ThisProgram(), JpegResource, "JPEG");
    // Two bytes are left and eight are asked for: Read returns 2, the JPEG end marker, and then 0
    // at the end instead of failing.
    stream.SetPosition(stream.Size() - 2);
    unsigned char tail[8] = {};
    EXPECT_EQ(stream.Read(tail, sizeof tail), 2u);
    EXPECT_EQ(tail[0], 0xFF);
    EXPECT_EQ(tail[1], 0xD9);
    EXPECT_EQ(stream.Read(tail, sizeof tail), 0u);
}

TEST(ResourceStreamTest, MissingResourcesThrowResNotFound)
{
    // Caught by hand because the message is checked as well as the type; FAIL covers the case
    // where nothing is thrown.
    try {
        TResourceStream stream(ThisProgram(), 999, "JPEG");
        FAIL() << "no exception";
    } catch (const EResNotFound& error) {
        EXPECT_STREQ(error.what(), "Resource 999 not found");
    }
    // A resource is found by number and type together: 102 exists, but not as JPEG, and 101
    // exists, but not as a bitmap.
    EXPECT_THROW(TResourceStream(ThisProgram(), StripResource, "JPEG"), EResNotFound) << "other type";
    TBitmap bitmap;
    EXPECT_THROW(bitmap.LoadFromResourceID(ThisProgram(), JpegResource), EResNotFound) << "not a BITMAP";
}

TEST(BitmapTest, TransparentDrawingLeavesTheKeyColourOut)
{
    auto picture = SolidBitmap(4, 4, clWhite);
    picture->Canvas()->Brush.Color = clRed;
    // Fills pixels 1 and 2 in each direction, leaving a white border one pixel wide. The
    // bottom-left pixel (0, 3) is therefore white and serves as the key.
    picture->Canvas()->FillRect(RECT{1, 1, 3, 3});
    auto target = SolidBitmap(4, 4, clNavy);

    picture->Transparent = true;  // the key is the bottom-left pixel: white
    target->Canvas()->Draw(0, 0, *picture);
    EXPECT_EQ(target->Canvas()->Pixels(0, 0), clNavy);
    EXPECT_EQ(target->Canvas()->Pixels(1, 1), clRed);

    // A key set by hand takes the place of the corner pixel, so the white border is now painted
    // over the navy.
    picture->SetTransparentColor(clRed);
    target->Canvas()->Draw(0, 0, *picture);
    EXPECT_EQ(target->Canvas()->Pixels(0, 0), clWhite);
    EXPECT_EQ(target->Canvas()->Pixels(1, 1), clRed) << "red left out: what was there stays";

    picture->Transparent = false;
    // The border is white from the draw before; navy again, it can turn white only through the
    // opaque draw that follows.
    FillWith(*target, clNavy);
    target->Canvas()->Draw(0, 0, *picture);
    EXPECT_EQ(target->Canvas()->Pixels(0, 0), clWhite);
}

TEST(BitmapTest, AssignCopiesPixelsAndSettings)
{
    auto source = SolidBitmap(5, 3, clGreen);
    source->Transparent = true;
    TBitmap copy;
    copy.Assign(*source);
    // Repainting the source after the copy shows whether the two share pixels: the copy must still
    // be green.
    FillWith(*source, clRed);
    EXPECT_EQ(copy.Width(), 5);
    EXPECT_EQ(copy.Height(), 3);
    // (4, 2) is the last pixel of a 5x3 bitmap, so the copy is checked to its far corner.
    EXPECT_EQ(copy.Canvas()->Pixels(4, 2), clGreen);
    EXPECT_TRUE(copy.Transparent);
}

TEST(BitmapTest, PictureBitmapReplacesAnotherGraphic)
{
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&] { ++changes; };
    auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->LoadFromMemory(Blue8x8Jpeg, sizeof Blue8x8Jpeg);
    picture.SetGraphic(std::move(jpeg));
    EXPECT_EQ(picture.Width(), 8);

    // Asking for the bitmap while a JPEG is held drops the JPEG and puts an empty bitmap in its
    // place. Once a bitmap is there, further calls return the same one, so the pointer stays good
    // for the steps below.
    TBitmap* bitmap = picture.Bitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(picture.Graphic(), bitmap);
    EXPECT_TRUE(bitmap->Empty());
    EXPECT_EQ(picture.Bitmap(), bitmap) << "a bitmap is kept";

    // Only a rise is checked, not by how much, so one operation may notify more than once.
    int before = changes;
    bitmap->SetSize(2, 2);
    EXPECT_GT(changes, before) << "a new size reaches the picture";
    before = changes;
    bitmap->Canvas()->LineTo(1, 1);
    EXPECT_GT(changes, before) << "drawing reaches the picture";
}

namespace {

// The strip's cells as resource 102 has them.
const TColor StripColors[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};

using StripLoader = std::function<void(TImageList&)>;

// Same three cells as LoadStripBitmap, but taken from the program's resources, so one test body
// can check both ways in.
void LoadStripResource(TImageList& list)
{
    list.LoadStrip(ThisProgram(), StripResource);
}

void LoadStripBitmap(TImageList& list)
{
    // The strip dies when this function returns while the list is read afterwards, so the list has
    // to keep its own pixels.
    TBitmap strip;
    strip.SetSize(12, 4);
    for (int cell = 0; cell < 3; ++cell) {
        strip.Canvas()->Brush.Color = StripColors[cell];
        // Cell 1, for example, fills {4, 0, 8, 4}: columns 4 to 7, right beside cell 0 with no
        // gap.
        strip.Canvas()->FillRect(RECT{cell * 4, 0, cell * 4 + 4, 4});
    }
    list.LoadStrip(strip);
}

}  // namespace

TEST(ImageListTest, GetBitmapResizesTheTargetAndCopiesTheEntry)
{
    for (const StripLoader& load : {StripLoader(LoadStripResource), StripLoader(LoadStripBitmap)}) {
        TImageList list(nullptr);
        // The cell size is given before the load, since a strip does not say where its cells end:
        // 12 pixels at 4 per cell make the 3 entries expected below.
        list.Width = 4;
        list.Height = 4;
        load(list);
        ASSERT_EQ(list.Count(), 3);
        for (int index = 0; index < 3; ++index) {
            // Neither side matches the 4x4 cell: one is too large, the other too small, so
            // GetBitmap has to shrink the width and grow the height. Pixel (3, 3) would not exist
            // at the old height of 2.
            auto target = SolidBitmap(10, 2, clWhite);
            list.GetBitmap(index, target.get());
            ASSERT_EQ(target->Width(), 4);
            ASSERT_EQ(target->Height(), 4);
            EXPECT_EQ(target->Canvas()->Pixels(0, 0), StripColors[index]) << index;
            EXPECT_EQ(target->Canvas()->Pixels(3, 3), StripColors[index]) << index;
        }
    }
}

TEST(ImageListTest, OutOfRangeLeavesTheTargetAndDrawPlacesTheEntry)
{
    TImageList list(nullptr);
    list.Width = 4;
    list.Height = 4;
    LoadStripResource(list);

    auto target = SolidBitmap(10, 2, clWhite);
    // Valid entries are 0 to 2, so these are the nearest indices on either side; both must return
    // without resizing or painting the target.
    for (int index : {-1, 3})
        list.GetBitmap(index, target.get());
    EXPECT_EQ(target->Width(), 10);
    EXPECT_EQ(target->Canvas()->Pixels(0, 0), clWhite);

    auto canvasTarget = SolidBitmap(10, 10, clWhite);
    // Entry 2 drawn at (5, 2) covers x 5 to 8 and y 2 to 5. The probes are its first and last
    // pixel, one pixel to the left of it and one diagonally past its far corner.
    list.Draw(*canvasTarget->Canvas(), 5, 2, 2);
    EXPECT_EQ(canvasTarget->Canvas()->Pixels(4, 2), clWhite);
    EXPECT_EQ(canvasTarget->Canvas()->Pixels(5, 2), StripColors[2]);
    EXPECT_EQ(canvasTarget->Canvas()->Pixels(8, 5), StripColors[2]);
    EXPECT_EQ(canvasTarget->Canvas()->Pixels(9, 6), clWhite);
}
