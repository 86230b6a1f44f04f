// Internal layout of the Core Graphics stand-in's objects and of the pixel forms they read and write.
#pragma once

#include "coregraphics/CGBitmapContext.h"

#include <atomic>
#include <memory>
#include <vector>

namespace standin::cg {

// Reference count shared by every object; the counter of live objects follows it.
struct Object {
    Object();
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    std::atomic<std::int32_t> refs{1};
};

// Byte offsets of the channels inside one pixel; alpha -1 when the pixel has none (or skips it).
struct PixelFormat {
    int bytesPerPixel = 0;
    int red = 0, green = 0, blue = 0, alpha = -1;
    int pad = -1;  // the skipped byte of an alpha-less 32-bit pixel, written as 0xFF
    bool premultiplied = true;
};

// The formats the stand-in reads (images) and writes (bitmap contexts); false for the others.
bool sourceFormat(std::size_t bitsPerComponent, std::size_t bitsPerPixel, CGBitmapInfo info,
                  PixelFormat* out);
bool destinationFormat(std::size_t bitsPerComponent, std::size_t bitsPerPixel, CGBitmapInfo info,
                       PixelFormat* out);

// One pixel as premultiplied 8-bit R, G, B, A.
struct Rgba {
    std::uint8_t r, g, b, a;
};
Rgba readPixel(const PixelFormat& format, const std::uint8_t* p);
void writePixel(const PixelFormat& format, std::uint8_t* p, Rgba value);

}  // namespace standin::cg

struct CGColorSpace : standin::cg::Object {
    CGColorSpaceModel model = kCGColorSpaceModelRGB;
    std::size_t components = 3;
};

struct CGDataProvider : standin::cg::Object {
    void* info = nullptr;
    const void* data = nullptr;
    std::size_t size = 0;
    CGDataProviderReleaseDataCallback releaseData = nullptr;
};

struct CGImage : standin::cg::Object {
    std::size_t width = 0, height = 0, bitsPerComponent = 0, bitsPerPixel = 0, bytesPerRow = 0;
    CGBitmapInfo bitmapInfo = 0;
    CGColorSpaceRef space = nullptr;
    CGDataProviderRef provider = nullptr;
    bool shouldInterpolate = false;
    standin::cg::PixelFormat format;
};

struct CGContext : standin::cg::Object {
    struct GState {
        CGAffineTransform ctm = CGAffineTransformIdentity;
        CGRect clip = CGRectZero;  // device space
        CGInterpolationQuality interpolation = kCGInterpolationDefault;
        CGBlendMode blendMode = kCGBlendModeNormal;
        CGFloat alpha = 1.0;
        CGFloat fill[4] = {0, 0, 0, 1};
    };
    std::uint8_t* data = nullptr;
    std::unique_ptr<std::uint8_t[]> ownedData;
    std::size_t width = 0, height = 0, bytesPerRow = 0, bitsPerComponent = 0;
    CGBitmapInfo bitmapInfo = 0;
    CGColorSpaceRef space = nullptr;
    standin::cg::PixelFormat format;
    GState state;
    std::vector<GState> saved;
};
