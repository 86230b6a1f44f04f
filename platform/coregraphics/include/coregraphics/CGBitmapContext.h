// Bitmap contexts: drawing into caller memory (or memory the context allocates).
//
// Modelled destinations: 8 bits per component, 32 bits per pixel RGB with alpha premultiplied
// first or last or skipped first or last, in the default, 32-bit big or 32-bit little byte
// order (kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little is the B G R A canvas of a
// window). Anything else, a zero size or a stride shorter than a row gives NULL.
#pragma once

#include "coregraphics/CGContext.h"

// With data NULL the context allocates zeroed rows; bytesPerRow 0 then picks width x 4 rounded
// up to 16 bytes.
CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height,
                                   std::size_t bitsPerComponent, std::size_t bytesPerRow,
                                   CGColorSpaceRef space, CGBitmapInfo bitmapInfo);
void* CGBitmapContextGetData(CGContextRef c);
std::size_t CGBitmapContextGetWidth(CGContextRef c);
std::size_t CGBitmapContextGetHeight(CGContextRef c);
std::size_t CGBitmapContextGetBytesPerRow(CGContextRef c);
std::size_t CGBitmapContextGetBitsPerComponent(CGContextRef c);
std::size_t CGBitmapContextGetBitsPerPixel(CGContextRef c);
CGBitmapInfo CGBitmapContextGetBitmapInfo(CGContextRef c);
CGImageAlphaInfo CGBitmapContextGetAlphaInfo(CGContextRef c);
