// Bitmap contexts, the CTM and the graphics-state stack of the Core Graphics stand-in.
#include "CanvasSupport.h"
#include "coregraphics/StandinCG.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

namespace {

TEST(AffineTransform, CtmCallsApplyTheNewStepFirst) {
    Canvas canvas(1, 1);
    CGContextTranslateCTM(canvas.context, 10, 0);
    CGContextScaleCTM(canvas.context, 2, 3);
    const CGAffineTransform ctm = CGContextGetCTM(canvas.context);
    // The point is scaled first, to (2, 3), and then moved, to (12, 3). The opposite order would
    // give (22, 3).
    const CGPoint p = CGPointApplyAffineTransform(CGPointMake(1, 1), ctm);
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 3);
    const CGPoint back = CGPointApplyAffineTransform(p, CGAffineTransformInvert(ctm));
    EXPECT_DOUBLE_EQ(back.x, 1);
    EXPECT_DOUBLE_EQ(back.y, 1);
    // A singular transform has no inverse and comes back unchanged.
    const CGAffineTransform singular = CGAffineTransformMakeScale(0, 1);
    EXPECT_TRUE(CGAffineTransformEqualToTransform(CGAffineTransformInvert(singular), singular));
}

TEST(GState, SaveAndRestoreCoverEveryStateValue) {
    Canvas canvas(4, 4);
    CGContextRef c = canvas.context;
    // Must come before the four changes below, since restoring brings back the state as it was at
    // this call.
    CGContextSaveGState(c);
    CGContextTranslateCTM(c, 1, 2);
    CGContextSetInterpolationQuality(c, kCGInterpolationNone);
    CGContextSetBlendMode(c, kCGBlendModeCopy);
    CGContextClipToRect(c, CGRectMake(0, 0, 1, 1));
    EXPECT_EQ(CGContextGetInterpolationQuality(c), kCGInterpolationNone);
    // The clip box is reported in user space, so it reads as it was set although the translation
    // has moved it on the canvas.
    EXPECT_TRUE(CGRectEqualToRect(CGContextGetClipBoundingBox(c), CGRectMake(0, 0, 1, 1)));
    CGContextRestoreGState(c);
    EXPECT_TRUE(CGAffineTransformIsIdentity(CGContextGetCTM(c)));
    EXPECT_EQ(CGContextGetInterpolationQuality(c), kCGInterpolationDefault);
    EXPECT_TRUE(CGRectEqualToRect(CGContextGetClipBoundingBox(c), CGRectMake(0, 0, 4, 4)));
    // The blend mode came back too: a half-transparent fill now blends.
    CGContextSetRGBFillColor(c, 1, 0, 0, 0.5);
    CGContextFillRect(c, CGRectMake(0, 0, 4, 4));
    CGContextFillRect(c, CGRectMake(0, 0, 4, 4));
    // The first fill gives alpha 0x80 and the second adds half of what is left: 0.5 + 0.5 x 0.5 =
    // 0.75, or 0xC0, with red premultiplied to match. Copy mode would have left 0x80. This pixel
    // also lies outside the earlier clip, so it shows that the clip is gone.
    EXPECT_EQ(canvas.at(0, 0), 0xC0C00000u);
}

TEST(Fill, CoversPixelCentresInsideTheRectangle) {
    Canvas canvas(4, 3);
    CGContextSetRGBFillColor(canvas.context, 0, 0, 1, 1);
    // The rectangle spans x 0.6 to 2.6 and y 0.6 to 1.6, so centres at 0.5 fall outside. The
    // middle row of three is the same counted from the top or the bottom.
    CGContextFillRect(canvas.context, CGRectMake(0.6, 0.6, 2, 1));  // centres (1.5, 1.5) and (2.5, 1.5)
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(canvas.at(x, y), (y == 1 && (x == 1 || x == 2)) ? 0xFF0000FFu : 0u) << x << "," << y;
    // Clears columns 0 and 1 only, so the blue pixel in column 2 stays.
    CGContextClearRect(canvas.context, CGRectMake(0, 0, 2, 3));
    EXPECT_EQ(canvas.at(1, 1), 0u);
    EXPECT_EQ(canvas.at(2, 1), 0xFF0000FFu);
}

// With ownMemory set, the context is given no buffer and allocates its own; only then may
// bytesPerRow be 0, which leaves the stride to the context.
struct Destination {
    const char* name;
    std::size_t width, height, bitsPerComponent, bytesPerRow;
    CGBitmapInfo info;
    bool ownMemory;
    bool accepted;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside the
// type; without it, failures would print the raw bytes of the struct.
void PrintTo(const Destination& p, std::ostream* os) { *os << p.name; }

class BitmapContextCreation : public ::testing::TestWithParam<Destination> {};

TEST_P(BitmapContextCreation, AcceptsOnlyRenderableFormats) {
    const Destination& d = GetParam();
    // Ample for the rows that pass caller memory: the accepted ones need 3 rows of 20 bytes.
    std::vector<std::uint8_t> memory(d.ownMemory ? 0 : 4096);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGContextRef c = CGBitmapContextCreate(d.ownMemory ? nullptr : memory.data(), d.width, d.height,
                                           d.bitsPerComponent, d.bytesPerRow, rgb, d.info);
    CGColorSpaceRelease(rgb);
    EXPECT_EQ(c != nullptr, d.accepted) << d.name;
    // Five pixels need 20 bytes, so the smallest stride that meets both checks is 32.
    if (c != nullptr && d.ownMemory && d.bytesPerRow == 0) {
        EXPECT_NE(CGBitmapContextGetData(c), nullptr);
        EXPECT_EQ(CGBitmapContextGetBytesPerRow(c) % 16, 0u);
        EXPECT_GE(CGBitmapContextGetBytesPerRow(c), d.width * 4);
    }
    // Also reached with null for the refused rows, which the release call tolerates.
    CGContextRelease(c);
}

// A row of five pixels takes 20 bytes, so a stride of 19 is one short. In the huge case, width
// times 4 still fits in size_t but the product with the height does not, so the size calculation
// must notice the overflow.
INSTANTIATE_TEST_SUITE_P(
    Formats, BitmapContextCreation,
    ::testing::Values(
        Destination{"Bgra", 5, 3, 8, 20, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little, false,
                    true},
        Destination{"Rgba", 5, 3, 8, 20, kCGImageAlphaPremultipliedLast, false, true},
        Destination{"Xrgb", 5, 3, 8, 20, kCGImageAlphaNoneSkipFirst, false, true},
        Destination{"OwnMemoryAlignedStride", 5, 3, 8, 0, kCGImageAlphaPremultipliedLast, true, true},
        Destination{"CallerMemoryNeedsStride", 5, 3, 8, 0, kCGImageAlphaPremultipliedLast, false, false},
        Destination{"StraightAlpha", 5, 3, 8, 20, kCGImageAlphaLast, false, false},
        Destination{"NoAlpha", 5, 3, 8, 20, kCGImageAlphaNone, false, false},
        Destination{"StrideTooShort", 5, 3, 8, 19, kCGImageAlphaPremultipliedLast, false, false},
        Destination{"ZeroSize", 0, 3, 8, 20, kCGImageAlphaPremultipliedLast, false, false},
        Destination{"HugeOwnMemory", SIZE_MAX / 8, SIZE_MAX / 8, 8, 0, kCGImageAlphaPremultipliedLast, true,
                    false}),
    [](const ::testing::TestParamInfo<Destination>& info) { return std::string(info.param.name); });

TEST(Lifetime, EveryObjectIsFreedByItsLastRelease) {
    const std::int64_t live = standin::cgLiveObjects();
    {
        Canvas canvas(2, 2);
        // This pair cancels out and leaves the Canvas holding the last reference, which its
        // destructor gives up at the end of the block.
        CGContextRetain(canvas.context);
        CGContextRelease(canvas.context);
        EXPECT_GT(standin::cgLiveObjects(), live);
    }
    CGColorSpaceRelease(nullptr);
    CGImageRelease(nullptr);
    CGContextRelease(nullptr);
    CGDataProviderRelease(nullptr);
    EXPECT_EQ(standin::cgLiveObjects(), live);
}

}  // namespace
