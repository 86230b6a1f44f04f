// The editor's bitmap as a Core Graphics image, and the flipped draw that shows it upright.
#include "vexo/EditorBitmapImage.h"

namespace vexo {

CGImageRef createEditorBitmapImage(const void* pixels, int32_t width, int32_t height, int32_t stride) {
    if (pixels == nullptr || width <= 0 || height <= 0 || stride / 4 < width) return nullptr;
    const size_t bytes = static_cast<size_t>(height) * static_cast<size_t>(stride);
    // No release callback: the editor owns the pixels and keeps them for the frame.
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, pixels, bytes, nullptr);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    // 0x2002: 32-bit little-endian words with premultiplied alpha first, the bytes B, G, R, A.
    CGImageRef image = CGImageCreate(static_cast<size_t>(width), static_cast<size_t>(height), 8, 32,
                                     static_cast<size_t>(stride), rgb,
                                     kCGBitmapByteOrder32Little | kCGImageAlphaPremultipliedFirst, provider,
                                     nullptr, false, kCGRenderingIntentDefault);
    CGDataProviderRelease(provider);
    CGColorSpaceRelease(rgb);
    return image;
}

void drawEditorBitmapImage(CGContextRef context, CGImageRef image, NSPoint origin, int32_t width,
                           int32_t height) {
    CGContextTranslateCTM(context, 0, height);
    CGContextScaleCTM(context, 1, -1);
    CGContextSetInterpolationQuality(context, kCGInterpolationNone);
    CGContextSetBlendMode(context, kCGBlendModeNormal);
    CGContextDrawImage(context, CGRectMake(origin.x, origin.y, width, height), image);
}

}  // namespace vexo
