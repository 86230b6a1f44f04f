// CGImageCreate and CGContextDrawImage over a B G R A canvas: channel orders, strides, flips,
// clipping and blending, with an asymmetric 3 x 2 image.
#include "CanvasSupport.h"
#include "Fixture3x2.h"
#include "coregraphics/StandinCG.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace {

// The fixture image in one memory layout, wrapped without copying.
class FixtureImage {
public:
    // The stride is 4 bytes longer than a row of pixels: "BGRA" gives 4 * 3 + 4 = 16 and "RGB" 3 *
    // 3 + 4 = 13. A reader that assumes tightly packed rows would take the second row from the
    // wrong place.
    FixtureImage(const std::string& layout, CGBitmapInfo info, bool straight = false)
        : stride(layout.size() * fixture::kWidth + 4), bytes(fixture::encode(layout, stride, straight)) {
        CGDataProviderRef provider =
            CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr);
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        image = CGImageCreate(fixture::kWidth, fixture::kHeight, 8, layout.size() * 8, stride, rgb, info,
                              provider, nullptr, false, kCGRenderingIntentDefault);
        // The image holds its own references to the colour space and provider, so the creator's
        // can go at once.
        CGColorSpaceRelease(rgb);
        CGDataProviderRelease(provider);
    }
    // The destructor body runs before the members are destroyed, so the image is released while
    // bytes still exists.
    ~FixtureImage() { CGImageRelease(image); }
    // A copy would release the same image a second time, and its image would still point into the
    // first object's bytes.
    FixtureImage(const FixtureImage&) = delete;
    FixtureImage& operator=(const FixtureImage&) = delete;

    // Must stay declared before bytes: members are initialised in declaration order, and encode()
    // is given the stride.
    std::size_t stride;
    std::vector<std::uint8_t> bytes;
    // Null when CGImageCreate refuses the layout, which the layout test asserts against before it
    // draws.
    CGImageRef image = nullptr;
};

// Pairs a bitmap info with the byte order it should mean. The length of the byte string also sets
// the bits per pixel: "BGRA" gives 32, "RGB" 24. An 'A' marks alpha, an 'x' a byte whose content
// must not matter.
struct Layout {
    const char* name;
    CGBitmapInfo info;
    const char* bytes;  // memory order of one pixel
    // True where the info names alpha that is not premultiplied. The test expects the same canvas
    // pixels either way, so drawing has to do the multiplication.
    bool straight;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const Layout& p, std::ostream* os) { *os << p.name; }

class DrawLayout : public ::testing::TestWithParam<Layout> {};

// Compares the whole canvas, not just the image area, so a draw that spills by one pixel fails as
// well as one with swapped channels.
TEST_P(DrawLayout, ImageLandsUprightWithItsChannels) {
    const Layout& l = GetParam();
    FixtureImage img(l.bytes, l.info, l.straight);
    ASSERT_NE(img.image, nullptr);
    // One column and one row larger than the image on each side once the rectangle starts at (1,
    // 1), which leaves a border that has to stay zero.
    Canvas canvas(5, 4);
    // Unflipped: the image's first row goes to the rectangle's top, device rows 2 of 0..3.
    CGContextDrawImage(canvas.context, CGRectMake(1, 1, 3, 2), img.image);
    const bool hasAlpha = std::string(l.bytes).find('A') != std::string::npos;
    for (int y = 0; y < canvas.h; ++y) {
        for (int x = 0; x < canvas.w; ++x) {
            // The rectangle spans y 1 to 3 counted from the bottom. On a canvas 4 high that is
            // device rows 4 - 3 = 1 and 2 counted from the top, so the same bounds serve both
            // directions.
            const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            std::uint32_t expected = 0;
            if (inside) {
                expected = fixture::pixel(x - 1, y - 1);
                // Without an alpha channel the colours must arrive fully opaque, whatever an 'x'
                // byte holds.
                if (!hasAlpha) expected = fixture::opaque(expected);
            }
            EXPECT_EQ(canvas.at(x, y), expected) << l.name << " at " << x << "," << y;
        }
    }
    EXPECT_TRUE(canvas.guardsIntact());
}

// The bitmap info describes a 32-bit word, and little-endian order reverses its bytes in memory:
// alpha first means A R G B in the word, so 32Little stores B G R A. The same reversal turns R G B
// x into x B G R. A new entry must keep info, byte string and the straight flag in step.
INSTANTIATE_TEST_SUITE_P(
    BitmapInfo, DrawLayout,
    ::testing::Values(
        Layout{"PremultipliedFirst32Little", kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little,
               "BGRA", false},
        Layout{"PremultipliedFirstDefault", kCGImageAlphaPremultipliedFirst, "ARGB", false},
        Layout{"PremultipliedFirst32Big", kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Big, "ARGB",
               false},
        Layout{"PremultipliedLastDefault", kCGImageAlphaPremultipliedLast, "RGBA", false},
        Layout{"PremultipliedLast32Little", kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Little,
               "ABGR", false},
        Layout{"SkipFirst32Little", kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little, "BGRx", false},
        Layout{"SkipFirstDefault", kCGImageAlphaNoneSkipFirst, "xRGB", false},
        Layout{"SkipLastDefault", kCGImageAlphaNoneSkipLast, "RGBx", false},
        Layout{"SkipLast32Little", kCGImageAlphaNoneSkipLast | kCGBitmapByteOrder32Little, "xBGR", false},
        Layout{"StraightLast", kCGImageAlphaLast, "RGBA", true},
        Layout{"StraightFirst32Little", kCGImageAlphaFirst | kCGBitmapByteOrder32Little, "BGRA", true},
        Layout{"Rgb24", kCGImageAlphaNone, "RGB", false}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// Where image pixel (x, y) lands on the canvas under a CTM set-up.
struct Placement {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*setUp)(CGContextRef);
    CGRect rect;
    // These two map an image column and row to the canvas column and row, both counted from the
    // top left. They state the expected result separately from the CTM under test.
    int (*canvasX)(int x);
    int (*canvasY)(int y);
};

void PrintTo(const Placement& p, std::ostream* os) { *os << p.name; }

class DrawPlacement : public ::testing::TestWithParam<Placement> {};

// Checks the six image pixels at their mapped places, then counts the non-zero canvas pixels. The
// count equals the number drawn only if nothing landed elsewhere, which relies on no fixture pixel
// being zero.
TEST_P(DrawPlacement, FollowsTheCtm) {
    const Placement& p = GetParam();
    FixtureImage img("BGRA", kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    Canvas canvas(5, 4);
    p.setUp(canvas.context);
    CGContextDrawImage(canvas.context, p.rect, img.image);
    int drawn = 0;
    for (int y = 0; y < fixture::kHeight; ++y) {
        for (int x = 0; x < fixture::kWidth; ++x) {
            EXPECT_EQ(canvas.at(p.canvasX(x), p.canvasY(y)), fixture::pixel(x, y))
                << p.name << " pixel " << x << "," << y;
            ++drawn;
        }
    }
    // Nothing else was touched.
    int nonZero = 0;
    // Each comparison adds 0 or 1 to the count.
    for (int y = 0; y < canvas.h; ++y)
        for (int x = 0; x < canvas.w; ++x) nonZero += canvas.at(x, y) != 0;
    EXPECT_EQ(nonZero, drawn);
    EXPECT_TRUE(canvas.guardsIntact());
}

INSTANTIATE_TEST_SUITE_P(
    Ctm, DrawPlacement,
    ::testing::Values(
        // A flipped view's context, and the drawing code flipping back by the image height:
        // upright at the top left.
        Placement{"FlippedViewFlippedBack",
                  [](CGContextRef c) {
                      // The first pair maps y to 4 - y and the second puts 2 - y in its place,
                      // giving 4 - (2 - y) = y + 2. The rectangle 0..2 becomes 2..4 from the
                      // bottom, which is device rows 0 and 1, upright.
                      CGContextTranslateCTM(c, 0, 4);
                      CGContextScaleCTM(c, 1, -1);
                      CGContextTranslateCTM(c, 0, 2);
                      CGContextScaleCTM(c, 1, -1);
                  },
                  CGRectMake(0, 0, 3, 2), [](int x) { return x; }, [](int y) { return y; }},
        // The same context without flipping back: Quartz draws the image upside down.
        Placement{"FlippedViewNotFlippedBack",
                  [](CGContextRef c) {
                      // With y mapped to 4 - y, the rectangle's top edge at 2 stays at height 2
                      // while its bottom edge 0 moves up to 4. Image row 0 therefore lands on
                      // device row 1 and row 1 on row 0.
                      CGContextTranslateCTM(c, 0, 4);
                      CGContextScaleCTM(c, 1, -1);
                  },
                  CGRectMake(0, 0, 3, 2), [](int x) { return x; }, [](int y) { return 1 - y; }},
        Placement{"MirroredHorizontally",
                  [](CGContextRef c) {
                      // x becomes 5 - x, so image column 0, spanning 0 to 1, covers 4 to 5 and
                      // lands on canvas column 4.
                      CGContextTranslateCTM(c, 5, 0);
                      CGContextScaleCTM(c, -1, 1);
                  },
                  CGRectMake(0, 0, 3, 2), [](int x) { return 4 - x; }, [](int y) { return 2 + y; }},
        // A restored state takes back the translation made after the save.
        Placement{"RestoredTranslation",
                  [](CGContextRef c) {
                      // After the restore the CTM is the initial one again, so the image sits at
                      // the bottom left, in device rows 2 and 3.
                      CGContextSaveGState(c);
                      CGContextTranslateCTM(c, 2, 1);
                      CGContextRestoreGState(c);
                      CGContextRestoreGState(c);  // unbalanced: ignored
                  },
                  CGRectMake(0, 0, 3, 2), [](int x) { return x; }, [](int y) { return 2 + y; }},
        Placement{"Translated", [](CGContextRef c) { CGContextTranslateCTM(c, 2, 2); },
                  CGRectMake(0, 0, 3, 2), [](int x) { return 2 + x; }, [](int y) { return y; }}),
    [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

// Doubling 3 x 2 to 6 x 4 turns each image pixel into a 2 x 2 block. Canvas pixel (5, 3), for
// example, must show image pixel (5 / 2, 3 / 2) = (2, 1).
TEST(DrawImage, ScalesByNearestPixel) {
    FixtureImage img("BGRA", kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    Canvas canvas(6, 4);
    // Other qualities may mix neighbouring pixels, and the exact comparison below would then fail.
    CGContextSetInterpolationQuality(canvas.context, kCGInterpolationNone);
    CGContextDrawImage(canvas.context, CGRectMake(0, 0, 6, 4), img.image);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(canvas.at(x, y), fixture::pixel(x / 2, y / 2)) << x << "," << y;
}

TEST(DrawImage, ClipsToTheClipRectAndTheCanvas) {
    FixtureImage img("BGRA", kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    {
        Canvas canvas(5, 4);
        // The clip leaves only canvas column 1 open, at full height. The image covers columns 0..2
        // of the bottom two rows, so just its middle column may appear.
        CGContextClipToRect(canvas.context, CGRectMake(1, 0, 1, 4));
        CGContextDrawImage(canvas.context, CGRectMake(0, 0, 3, 2), img.image);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(canvas.at(x, y), x == 1 && y >= 2 ? fixture::pixel(1, y - 2) : 0u) << x << "," << y;
    }
    {
        // Hanging over the top left corner: only the image's bottom row, from its second pixel.
        Canvas canvas(5, 4);
        // The rectangle spans x -1 to 2 and y 3 to 5 on a canvas 4 high. Image row 0 falls on
        // device row -1 and is lost, row 1 falls on row 0, and image column 1 comes to canvas
        // column 0.
        CGContextDrawImage(canvas.context, CGRectMake(-1, 3, 3, 2), img.image);
        EXPECT_EQ(canvas.at(0, 0), fixture::pixel(1, 1));
        EXPECT_EQ(canvas.at(1, 0), fixture::pixel(2, 1));
        // The rectangle ends at x 2 and reaches down only to device row 0, so the neighbours to
        // the right and below stay empty.
        EXPECT_EQ(canvas.at(2, 0), 0u);
        EXPECT_EQ(canvas.at(0, 1), 0u);
        EXPECT_TRUE(canvas.guardsIntact());
    }
}

TEST(DrawImage, BlendsSourceOverOrCopies) {
    FixtureImage img("BGRA", kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    // An opaque, non-zero background, so a blended pixel, a copied one and an untouched one can be
    // told apart.
    constexpr std::uint32_t kBackground = 0xFF204060;
    // This pixel separates the two modes: normal blending lets the background through it, while
    // copying stores it as it is.
    const std::uint32_t half = fixture::pixel(2, 1);
    {
        Canvas canvas(3, 2, kBackground);
        CGContextSetBlendMode(canvas.context, kCGBlendModeNormal);
        CGContextDrawImage(canvas.context, CGRectMake(0, 0, 3, 2), img.image);
        EXPECT_EQ(canvas.at(2, 1), fixture::over(half, kBackground));
        // Even under normal blending this pixel is expected unchanged, as source over leaves an
        // opaque source.
        EXPECT_EQ(canvas.at(0, 0), fixture::pixel(0, 0));
    }
    {
        Canvas canvas(3, 2, kBackground);
        CGContextSetBlendMode(canvas.context, kCGBlendModeCopy);
        CGContextDrawImage(canvas.context, CGRectMake(0, 0, 3, 2), img.image);
        // Copy replaces the destination's alpha as well, so the background must leave no trace.
        EXPECT_EQ(canvas.at(2, 1), half);
    }
}

// One canvas takes the whole series of calls, so the single check at the end covers them together.
TEST(DrawImage, NullArgumentsDrawNothing) {
    FixtureImage img("BGRA", kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    Canvas canvas(3, 2);
    CGContextDrawImage(nullptr, CGRectMake(0, 0, 3, 2), img.image);
    CGContextDrawImage(canvas.context, CGRectMake(0, 0, 3, 2), nullptr);
    CGContextDrawImage(canvas.context, CGRectMake(0, 0, 0, 2), img.image);
    // A scale of 0 has no inverse, so canvas pixels cannot be mapped back to the image. The CTM
    // stays singular from here on, which is why this case comes last.
    CGContextScaleCTM(canvas.context, 0, 1);  // singular
    CGContextDrawImage(canvas.context, CGRectMake(0, 0, 3, 2), img.image);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(canvas.at(x, y), 0u);
}

// One set of arguments for CGImageCreate and the verdict expected of it. The refused rows each
// spoil one aspect of the valid row, so a failure points to the check concerned.
struct Creation {
    const char* name;
    std::size_t width, height, bitsPerComponent, bitsPerPixel, bytesPerRow;
    CGBitmapInfo info;
    std::size_t providerBytes;
    bool withSpace;
    bool withDecode;
    bool accepted;
};

void PrintTo(const Creation& p, std::ostream* os) { *os << p.name; }

class ImageCreation : public ::testing::TestWithParam<Creation> {};

TEST_P(ImageCreation, AcceptsOnlyWhatItCanRead) {
    const Creation& c = GetParam();
    // The vector holds one byte more than the provider is told of; the verdict must rest on the
    // declared size.
    std::vector<std::uint8_t> bytes(c.providerBytes + 1);
    CGDataProviderRef provider =
        CGDataProviderCreateWithData(nullptr, bytes.data(), c.providerBytes, nullptr);
    CGColorSpaceRef rgb = c.withSpace ? CGColorSpaceCreateDeviceRGB() : nullptr;
    // Four pairs of 0 and 1 leave the components as they are, yet creation is expected to refuse
    // even this harmless array.
    const CGFloat decode[8] = {0, 1, 0, 1, 0, 1, 0, 1};
    CGImageRef image =
        CGImageCreate(c.width, c.height, c.bitsPerComponent, c.bitsPerPixel, c.bytesPerRow, rgb, c.info,
                      provider, c.withDecode ? decode : nullptr, false, kCGRenderingIntentDefault);
    EXPECT_EQ(image != nullptr, c.accepted) << c.name;
    // For a refused image, or a row without a colour space, these releases receive null, which
    // Core Graphics accepts.
    CGImageRelease(image);
    CGColorSpaceRelease(rgb);
    CGDataProviderRelease(provider);
}

constexpr CGBitmapInfo kBgra = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little;

// The valid image needs one stride plus one row of pixels, 16 + 3 * 4 = 28 bytes, so 28 passes and
// 27 fails. A row is 12 bytes, so a stride of 11 is too short. In StrideOverflow the height times
// 16 exceeds SIZE_MAX, so the size check must not trust a wrapped product.
INSTANTIATE_TEST_SUITE_P(
    Parameters, ImageCreation,
    ::testing::Values(Creation{"Valid", 3, 2, 8, 32, 16, kBgra, 32, true, false, true},
                      // The last row needs only its pixels, not a whole stride.
                      Creation{"ShortLastRow", 3, 2, 8, 32, 16, kBgra, 28, true, false, true},
                      Creation{"ProviderOneByteShort", 3, 2, 8, 32, 16, kBgra, 27, true, false, false},
                      Creation{"ZeroWidth", 0, 2, 8, 32, 16, kBgra, 32, true, false, false},
                      Creation{"ZeroHeight", 3, 0, 8, 32, 16, kBgra, 32, true, false, false},
                      Creation{"StrideBelowRow", 3, 2, 8, 32, 11, kBgra, 32, true, false, false},
                      Creation{"SixteenBitComponents", 3, 2, 16, 64, 32, kBgra, 64, true, false, false},
                      Creation{"FloatComponents", 3, 2, 8, 32, 16, kBgra | kCGBitmapFloatComponents, 32, true,
                               false, false},
                      Creation{"NoAlphaIn32Bits", 3, 2, 8, 32, 16, kCGImageAlphaNone, 32, true, false, false},
                      Creation{"SixteenBitByteOrder", 3, 2, 8, 32, 16,
                               kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder16Little, 32, true, false,
                               false},
                      Creation{"AlphaOnly", 3, 2, 8, 8, 4, kCGImageAlphaOnly, 8, true, false, false},
                      Creation{"NoColourSpace", 3, 2, 8, 32, 16, kBgra, 32, false, false, false},
                      Creation{"DecodeArray", 3, 2, 8, 32, 16, kBgra, 32, true, true, false},
                      Creation{"StrideOverflow", 3, SIZE_MAX / 8, 8, 32, 16, kBgra, 32, true, false, false}),
    [](const ::testing::TestParamInfo<Creation>& info) { return std::string(info.param.name); });

TEST(ImageLifetime, ProviderOutlivesItsCreatorsReleaseUntilTheImageGoes) {
    // Static because the release callback is a plain function pointer and its lambda cannot
    // capture a local. The reset below is needed when the test is run repeatedly in one process.
    static int released;
    released = 0;
    FixtureImage source("BGRA", kBgra);
    // Taken after source is built, since its image stays alive until the end of the test and
    // belongs to the baseline.
    const std::int64_t live = standin::cgLiveObjects();
    {
        CGDataProviderRef provider =
            CGDataProviderCreateWithData(nullptr, source.bytes.data(), source.bytes.size(),
                                         [](void*, const void*, std::size_t) { ++released; });
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        CGImageRef image = CGImageCreate(3, 2, 8, 32, source.stride, rgb, kBgra, provider, nullptr, false,
                                         kCGRenderingIntentDefault);
        // From here on only the image keeps the provider alive; the draw below still reads the
        // pixels through it.
        CGDataProviderRelease(provider);
        CGColorSpaceRelease(rgb);
        EXPECT_EQ(released, 0);
        Canvas canvas(3, 2);
        CGContextDrawImage(canvas.context, CGRectMake(0, 0, 3, 2), image);
        EXPECT_EQ(canvas.at(0, 0), fixture::pixel(0, 0));
        // Drops the last reference to the image, and with it the one to the provider. The canvas
        // follows at the closing brace, before the live objects are counted.
        CGImageRelease(image);
    }
    // Exactly one call: 0 would mean a leaked provider, 2 a double release.
    EXPECT_EQ(released, 1);
    EXPECT_EQ(standin::cgLiveObjects(), live);
}

}  // namespace
