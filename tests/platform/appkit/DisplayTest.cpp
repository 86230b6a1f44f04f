// NSWindow::display drawing views through drawRect: into the window's B G R A canvas, with the
// drawing recipe of the editor views: the editor's bitmap wrapped in a CGImage and drawn flipped.
#include "Fixture3x2.h"
#include "Tracked.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kBackground = 0xFFECECEC;

// Shows the 3 x 2 fixture as the editor views show the editor's bitmap.
class BitmapView : public NSView {
public:
    explicit BitmapView(bool flippedView) : flipped(flippedView), bytes(fixture::encode("BGRA", kStride)) {}
    BOOL isFlipped() const override { return flipped ? YES : NO; }
    BOOL isOpaque() const override { return YES; }
    void drawRect(NSRect) override {
        NSGraphicsContext* g = NSGraphicsContext::currentContext();
        contextWasFlipped = g != nullptr && g->isFlipped();
        const std::size_t w = fixture::kWidth, h = fixture::kHeight;
        CGDataProviderRef provider =
            CGDataProviderCreateWithData(nullptr, bytes.data(), h * kStride, nullptr);
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        CGImageRef image = CGImageCreate(w, h, 8, 32, kStride, rgb, 0x2002, provider, nullptr, false,
                                         kCGRenderingIntentDefault);
        CGDataProviderRelease(provider);
        CGColorSpaceRelease(rgb);
        auto* c = static_cast<CGContextRef>(g->graphicsPort());
        CGContextSaveGState(c);
        CGContextTranslateCTM(c, 0, static_cast<CGFloat>(h));
        CGContextScaleCTM(c, 1, -1);
        CGContextSetInterpolationQuality(c, kCGInterpolationNone);
        CGContextSetBlendMode(c, kCGBlendModeNormal);
        const NSRect b = bounds();
        CGContextDrawImage(
            c, CGRectMake(b.origin.x, b.origin.y, static_cast<CGFloat>(w), static_cast<CGFloat>(h)), image);
        CGImageRelease(image);
        CGContextRestoreGState(c);
        ++draws;
        if (frame().size.width != w || frame().size.height != h)
            setFrameSize(NSMakeSize(static_cast<CGFloat>(w), static_cast<CGFloat>(h)));
    }

    static constexpr std::size_t kStride = 16;  // 12 bytes of pixels and 4 of junk per row
    bool flipped;
    bool contextWasFlipped = false;
    int draws = 0;
    std::vector<std::uint8_t> bytes;
};

std::uint32_t shown(int x, int y) { return fixture::over(fixture::pixel(x, y), kBackground); }

// An 8 x 6 window; the view starts at (1, 1, 6, 4) in the unflipped content view, so its top
// left is the canvas pixel (1, 1).
class Display : public ::testing::Test {
protected:
    void SetUp() override {
        pool = new NSAutoreleasePool();
        window = makeWindow(8, 6);
    }
    void TearDown() override {
        window->close();
        pool->release();
    }
    BitmapView* add(bool flipped) {
        auto* view = new BitmapView(flipped);
        view->initWithFrame(NSMakeRect(1, 1, 6, 4));
        window->contentView()->addSubview(view);
        view->release();
        return view;
    }
    // Canvas pixels outside the given rectangle (x, y from the top left) are background.
    void expectBackgroundOutside(int x0, int y0, int w, int h) {
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                if (x < x0 || x >= x0 + w || y < y0 || y >= y0 + h) {
                    EXPECT_EQ(standin::canvasPixel(window, x, y), kBackground) << x << "," << y;
                }
            }
        }
    }

    NSAutoreleasePool* pool = nullptr;
    NSWindow* window = nullptr;
};

TEST_F(Display, FlippedViewShowsTheBitmapUprightAtItsTopLeft) {
    BitmapView* view = add(true);
    window->display();
    EXPECT_EQ(view->draws, 1);
    EXPECT_TRUE(view->contextWasFlipped);
    for (int y = 0; y < fixture::kHeight; ++y)
        for (int x = 0; x < fixture::kWidth; ++x)
            EXPECT_EQ(standin::canvasPixel(window, 1 + x, 1 + y), shown(x, y)) << x << "," << y;
    expectBackgroundOutside(1, 1, 3, 2);
    // The frame followed the bitmap; in the unflipped content view its top edge came down.
    EXPECT_TRUE(NSEqualRects(view->frame(), NSMakeRect(1, 1, 3, 2)));
    EXPECT_TRUE(window->viewsNeedDisplay());
    window->displayIfNeeded();
    EXPECT_EQ(view->draws, 2);
    for (int y = 0; y < fixture::kHeight; ++y)
        for (int x = 0; x < fixture::kWidth; ++x)
            EXPECT_EQ(standin::canvasPixel(window, 1 + x, 3 + y), shown(x, y)) << x << "," << y;
    expectBackgroundOutside(1, 3, 3, 2);
    window->displayIfNeeded();
    EXPECT_EQ(view->draws, 2);  // nothing asked for display since
}

TEST_F(Display, UnflippedViewWithTheSameRecipeShowsItUpsideDownAtItsBottom) {
    add(false);
    window->display();
    // The view's bottom left is the canvas row 4; the image's first row lands there.
    for (int y = 0; y < fixture::kHeight; ++y)
        for (int x = 0; x < fixture::kWidth; ++x)
            EXPECT_EQ(standin::canvasPixel(window, 1 + x, 4 - y), shown(x, y)) << x << "," << y;
    expectBackgroundOutside(1, 3, 3, 2);
}

// Fills far beyond its own bounds; the window clips it to the parent's visible part.
class Spill : public NSView {
public:
    void drawRect(NSRect) override {
        auto* c = static_cast<CGContextRef>(NSGraphicsContext::currentContext()->graphicsPort());
        CGContextSetRGBFillColor(c, 1, 0, 0, 1);
        CGContextFillRect(c, CGRectMake(-100, -100, 200, 200));
    }
};

TEST_F(Display, SubviewsAreClippedToTheirAncestorsAndHiddenOnesSkipped) {
    auto* parent = (new NSView())->initWithFrame(NSMakeRect(2, 2, 2, 2));
    window->contentView()->addSubview(parent);
    parent->release();
    auto* child = (new Spill())->initWithFrame(NSMakeRect(-1, -1, 8, 8));
    parent->addSubview(child);
    child->release();
    window->display();
    expectBackgroundOutside(2, 2, 2, 2);
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 4; ++x) EXPECT_EQ(standin::canvasPixel(window, x, y), 0xFFFF0000u);
    child->setHidden(YES);
    window->displayIfNeeded();
    expectBackgroundOutside(8, 6, 0, 0);
    EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr);  // only current while drawing
}

}  // namespace
