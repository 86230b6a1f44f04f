// The custom cursor of a Cocoa editor view, built from the editor's cursor image and cached by
// the image's pixel pointer.
#pragma once

#include <cstdint>

#include "appkit/AppKit.h"

namespace vexo {

// Holds its cursor, image and bitmap representation (retained) until clear. Main thread only.
class CocoaCursorCache {
public:
    CocoaCursorCache() = default;
    ~CocoaCursorCache() { clear(); }
    CocoaCursorCache(const CocoaCursorCache&) = delete;
    CocoaCursorCache& operator=(const CocoaCursorCache&) = delete;

    // pixels: premultiplied B, G, R, A, rows of 4 x width bytes, hot spot at the offsets. A new
    // pointer builds a new cursor; the pointer seen last reuses the cached one, even when the
    // pixels behind it changed (the cache is keyed on the pointer alone). Either way the cursor
    // is made current; nothing happens while none could be built.
    void setCursorImage(const char* pixels, int32_t width, int32_t height, int32_t offsetX, int32_t offsetY);
    // Releases the cursor and what it was built from.
    void clear();

    NSCursor* cursor = nullptr;
    NSImage* cursorImage = nullptr;
    NSBitmapImageRep* cursorImageRep = nullptr;
    const char* cursorImageData = nullptr;  // the cache key, not owned; null when no cursor
};

}  // namespace vexo
