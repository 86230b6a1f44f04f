// Images, bitmap representations and cursors, built as the editor views build a custom cursor.
#include "Tracked.h"
#include "accelerate/vImage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Converts a tiny B G R A image into a bitmap representation, wraps that in an image and a cursor,
// and follows the ownership of the chain. The current cursor stays alive after the test gives up
// its own references, and the live-object count must return to its start once another cursor is
// set. The remaining tests check that system cursors are shared, that unusable bitmap descriptions
// answer null without leaking, and that row and pixel sizes given as 0 are computed.
TEST(Cursor, CustomCursorFromBgraPixels) {
    NSCursor::arrowCursor()->set();  // the shared cursor exists before counting
    const std::int64_t live = standin::liveObjects();
    // 2 x 1 premultiplied B G R A.
    const std::uint8_t pixels[8] = {0x10, 0x20, 0x30, 0xFF, 0x01, 0x02, 0x03, 0x80};
    // Null planes make the representation provide its own pixel memory, which the permutation
    // below then fills.
    auto* rep = (new NSBitmapImageRep())
                    ->initWithBitmapDataPlanes(nullptr, 2, 1, 8, 4, YES, NO, NSDeviceRGBColorSpace, 0, 8, 32);
    ASSERT_NE(rep, nullptr);
    ASSERT_NE(rep->bitmapData(), nullptr);
    // vImage_Buffer takes height before width, so the 2 x 1 image is written 1, 2. The const_cast
    // is needed because its data pointer is not const; this buffer is only the source.
    const vImage_Buffer src{const_cast<std::uint8_t*>(pixels), 1, 2, 8};
    // The stride comes from the representation, so the copy follows the row size it really uses.
    const vImage_Buffer dst{rep->bitmapData(), 1, 2, static_cast<std::size_t>(rep->bytesPerRow())};
    const std::uint8_t map[4] = {2, 1, 0, 3};
    ASSERT_EQ(vImagePermuteChannels_ARGB8888(&src, &dst, map, kvImageNoFlags), kvImageNoError);
    const std::uint8_t rgba[8] = {0x30, 0x20, 0x10, 0xFF, 0x03, 0x02, 0x01, 0x80};
    EXPECT_EQ(std::memcmp(rep->bitmapData(), rgba, 8), 0);

    auto* image = (new NSImage())->initWithSize(NSMakeSize(2, 1));
    image->addRepresentation(rep);
    auto* cursor = (new NSCursor())->initWithImage(image, NSMakePoint(1, 0));
    cursor->set();
    EXPECT_EQ(NSCursor::currentCursor(), cursor);
    EXPECT_EQ(cursor->image()->representations().front(), rep);
    EXPECT_STREQ(cursor->standinName(), "");
    rep->release();
    image->release();
    cursor->release();
    // Still current, so still alive; another cursor lets it go.
    EXPECT_EQ(NSCursor::currentCursor(), cursor);
    NSCursor::arrowCursor()->set();
    EXPECT_STREQ(NSCursor::currentCursor()->standinName(), "arrowCursor");
    // Replacing the current cursor dropped the last reference, which must also free the image and
    // the representation it held.
    EXPECT_EQ(standin::liveObjects(), live);
}

TEST(Cursor, SystemCursorsAreSharedObjects) {
    EXPECT_EQ(NSCursor::crosshairCursor(), NSCursor::crosshairCursor());
    EXPECT_NE(NSCursor::crosshairCursor(), NSCursor::IBeamCursor());
    EXPECT_STREQ(NSCursor::resizeUpDownCursor()->standinName(), "resizeUpDownCursor");
}

struct BadRep {
    const char* name;
    NSInteger wide, high, bitsPerSample, samples;
    BOOL alpha, planar;
    const char* space;
    NSBitmapFormat format;
    NSInteger bytesPerRow, bitsPerPixel;
};

void PrintTo(const BadRep& r, std::ostream* os) { *os << r.name; }

class BitmapRepRefusal : public ::testing::TestWithParam<BadRep> {};

TEST_P(BitmapRepRefusal, AnswersNilAndFreesItself) {
    const BadRep& r = GetParam();
    const std::int64_t live = standin::liveObjects();
    // A failed init releases its receiver, as is the Cocoa convention. The caller gets null and
    // has nothing left to release, so the live count is what shows that the object is gone.
    auto* rep = (new NSBitmapImageRep())
                    ->initWithBitmapDataPlanes(nullptr, r.wide, r.high, r.bitsPerSample, r.samples, r.alpha,
                                               r.planar, r.space, r.format, r.bytesPerRow, r.bitsPerPixel);
    EXPECT_EQ(rep, nullptr);
    EXPECT_EQ(standin::liveObjects(), live);
}

// Each case spoils one property. RGB with alpha needs 4 samples, so 3 are too few; 2 pixels of 4
// bytes need 8 bytes, so a row of 7 is too short; 4 samples of 8 bits need 32 bits, so 24 are too
// few. The 16-bit case passes a matching 64 bits per pixel to leave the sample size as the only
// objection.
INSTANTIATE_TEST_SUITE_P(
    Arguments, BitmapRepRefusal,
    ::testing::Values(BadRep{"ZeroWidth", 0, 1, 8, 4, YES, NO, "NSDeviceRGBColorSpace", 0, 0, 32},
                      BadRep{"ZeroHeight", 1, 0, 8, 4, YES, NO, "NSDeviceRGBColorSpace", 0, 0, 32},
                      BadRep{"SixteenBitSamples", 1, 1, 16, 4, YES, NO, "NSDeviceRGBColorSpace", 0, 0, 64},
                      BadRep{"Planar", 1, 1, 8, 4, YES, YES, "NSDeviceRGBColorSpace", 0, 0, 32},
                      BadRep{"UnknownSpace", 1, 1, 8, 4, YES, NO, "NSPatternColorSpace", 0, 0, 32},
                      BadRep{"SamplesDoNotFit", 1, 1, 8, 3, YES, NO, "NSDeviceRGBColorSpace", 0, 0, 24},
                      BadRep{"RowTooShort", 2, 1, 8, 4, YES, NO, "NSDeviceRGBColorSpace", 0, 7, 32},
                      BadRep{"PixelTooSmall", 1, 1, 8, 4, YES, NO, "NSDeviceRGBColorSpace", 0, 0, 24},
                      BadRep{"FloatSamples", 1, 1, 8, 4, YES, NO, "NSDeviceRGBColorSpace",
                             NSBitmapFormatFloatingPointSamples, 0, 32}),
    [](const ::testing::TestParamInfo<BadRep>& info) { return std::string(info.param.name); });

TEST(BitmapRep, ComputesRowAndPixelSizesAndUsesCallerPlanes) {
    // 3 rows of 8 bytes. The zeros passed for row and pixel size are worked out as 4 * 8 = 32 bits
    // per pixel and 2 * 32 / 8 = 8 bytes per row.
    unsigned char memory[24] = {};
    unsigned char* planes[1] = {memory};
    auto* rep =
        (new NSBitmapImageRep())
            ->initWithBitmapDataPlanes(planes, 2, 3, 8, 4, YES, NO, NSCalibratedRGBColorSpace, 0, 0, 0);
    ASSERT_NE(rep, nullptr);
    // The representation points at the caller's memory and does not copy it, so that memory has to
    // outlive it.
    EXPECT_EQ(rep->bitmapData(), memory);
    EXPECT_EQ(rep->bytesPerRow(), 8);
    EXPECT_EQ(rep->bitsPerPixel(), 32);
    EXPECT_TRUE(NSEqualSizes(rep->size(), NSMakeSize(2, 3)));
    rep->release();
}

}  // namespace
