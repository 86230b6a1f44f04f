// Showing the editor's bitmap in a Cocoa view: a Core Graphics image over the pixels in place,
// drawn unscaled with its first row at the top.
#pragma once

#include <cstdint>

#include "appkit/AppKit.h"

namespace vexo {

// An image of width x height premultiplied B, G, R, A pixels with rows stride bytes apart, read
// in place (never copied; the pixels must stay put until the image is released). Null for an
// empty bitmap (0 x 0, the editor's fallback), a null pointer or a stride too short for a row.
CGImageRef createEditorBitmapImage(const void* pixels, int32_t width, int32_t height, int32_t stride);

// Draws the image at origin in the coordinates of a flipped view: the CTM is flipped about the
// bitmap's height so the image's first row lands at the top, with no interpolation and the
// normal blend mode. Changes the context's state; callers that must keep it save it around.
void drawEditorBitmapImage(CGContextRef context, CGImageRef image, NSPoint origin, int32_t width,
                           int32_t height);

}  // namespace vexo
