// Bitmap images over a data provider, with Quartz's bitmap-info flags.
//
// Modelled pixel forms: 8 bits per component, RGB, either 32 bits per pixel with any alpha
// placement (premultiplied, straight or skipped; first or last) in the default, 32-bit big or
// 32-bit little byte order, or 24 bits per pixel without alpha in the default order.
// CGImageCreate returns NULL for anything else, and for sizes or strides the provider cannot
// back, so a drawing never reads outside the provider's bytes.
#pragma once

#include "coregraphics/CGColorSpace.h"
#include "coregraphics/CGDataProvider.h"

using CGImageRef = struct CGImage*;

// Plain constants rather than enumerations, so the usual kCGImageAlpha... | kCGBitmapByteOrder...
// combination is an ordinary integer expression.
using CGImageAlphaInfo = std::uint32_t;
inline constexpr CGImageAlphaInfo kCGImageAlphaNone = 0;
inline constexpr CGImageAlphaInfo kCGImageAlphaPremultipliedLast = 1;   // R G B A, colour premultiplied
inline constexpr CGImageAlphaInfo kCGImageAlphaPremultipliedFirst = 2;  // A R G B, colour premultiplied
inline constexpr CGImageAlphaInfo kCGImageAlphaLast = 3;                // R G B A, straight colour
inline constexpr CGImageAlphaInfo kCGImageAlphaFirst = 4;               // A R G B, straight colour
inline constexpr CGImageAlphaInfo kCGImageAlphaNoneSkipLast = 5;        // R G B x
inline constexpr CGImageAlphaInfo kCGImageAlphaNoneSkipFirst = 6;       // x R G B
inline constexpr CGImageAlphaInfo kCGImageAlphaOnly = 7;

// The orders above are those of a 32-bit word read most significant byte first; the
// little-endian byte order stores that word with its bytes reversed (B G R A for
// kCGImageAlphaPremultipliedFirst).
using CGBitmapInfo = std::uint32_t;
inline constexpr CGBitmapInfo kCGBitmapAlphaInfoMask = 0x1F;
inline constexpr CGBitmapInfo kCGBitmapFloatComponents = 1u << 8;
inline constexpr CGBitmapInfo kCGBitmapByteOrderMask = 0x7000;
inline constexpr CGBitmapInfo kCGBitmapByteOrderDefault = 0u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Little = 1u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Little = 2u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Big = 3u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Big = 4u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder16Host = kCGBitmapByteOrder16Little;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Host = kCGBitmapByteOrder32Little;

enum CGColorRenderingIntent : std::int32_t {
    kCGRenderingIntentDefault = 0,
    kCGRenderingIntentAbsoluteColorimetric = 1,
    kCGRenderingIntentRelativeColorimetric = 2,
    kCGRenderingIntentPerceptual = 3,
    kCGRenderingIntentSaturation = 4,
};

// The image retains the colour space and the provider. decode must be NULL (decode arrays are
// not modelled).
CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                         std::size_t bitsPerPixel, std::size_t bytesPerRow, CGColorSpaceRef space,
                         CGBitmapInfo bitmapInfo, CGDataProviderRef provider, const CGFloat* decode,
                         bool shouldInterpolate, CGColorRenderingIntent intent);
CGImageRef CGImageRetain(CGImageRef image);
void CGImageRelease(CGImageRef image);
std::size_t CGImageGetWidth(CGImageRef image);
std::size_t CGImageGetHeight(CGImageRef image);
std::size_t CGImageGetBitsPerComponent(CGImageRef image);
std::size_t CGImageGetBitsPerPixel(CGImageRef image);
std::size_t CGImageGetBytesPerRow(CGImageRef image);
CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image);
CGImageAlphaInfo CGImageGetAlphaInfo(CGImageRef image);
CGColorSpaceRef CGImageGetColorSpace(CGImageRef image);
CGDataProviderRef CGImageGetDataProvider(CGImageRef image);
bool CGImageGetShouldInterpolate(CGImageRef image);
