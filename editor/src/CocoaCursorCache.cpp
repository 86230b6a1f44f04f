// Building the custom cursor: the editor's B, G, R, A pixels permuted into an R, G, B, A bitmap
// representation, an image over it and a cursor with the hot spot.
#include "vexo/CocoaCursorCache.h"

#include "accelerate/vImage.h"

namespace vexo {

void CocoaCursorCache::clear() {
    objc_release(cursor);
    objc_release(cursorImage);
    objc_release(cursorImageRep);
    cursor = nullptr;
    cursorImage = nullptr;
    cursorImageRep = nullptr;
    cursorImageData = nullptr;
}

void CocoaCursorCache::setCursorImage(const char* pixels, int32_t width, int32_t height, int32_t offsetX,
                                      int32_t offsetY) {
    if (pixels != cursorImageData) {
        clear();
        if (pixels == nullptr || width <= 0 || height <= 0) return;
        const NSInteger rowBytes = NSInteger{width} * 4;
        auto* rep = new NSBitmapImageRep();
        // Planes null: the representation owns its buffer, so the cursor never reads the
        // editor's memory after this call.
        rep = rep->initWithBitmapDataPlanes(nullptr, width, height, 8, 4, YES, NO, NSDeviceRGBColorSpace, 0,
                                            rowBytes, 32);
        if (rep == nullptr) return;
        const vImage_Buffer src{const_cast<char*>(pixels), static_cast<vImagePixelCount>(height),
                                static_cast<vImagePixelCount>(width), static_cast<size_t>(rowBytes)};
        const vImage_Buffer dest{rep->bitmapData(), static_cast<vImagePixelCount>(height),
                                 static_cast<vImagePixelCount>(width),
                                 static_cast<size_t>(rep->bytesPerRow())};
        const uint8_t bgraToRgba[4] = {2, 1, 0, 3};
        if (vImagePermuteChannels_ARGB8888(&src, &dest, bgraToRgba, kvImageNoFlags) != kvImageNoError) {
            rep->release();
            return;
        }
        auto* image = new NSImage();
        image->initWithSize(NSMakeSize(width, height));
        image->addRepresentation(rep);
        auto* built = new NSCursor();
        built = built->initWithImage(image, NSMakePoint(offsetX, offsetY));
        if (built == nullptr) {
            image->release();
            rep->release();
            return;
        }
        cursorImageRep = rep;
        cursorImage = image;
        cursor = built;
        cursorImageData = pixels;
    }
    if (cursor != nullptr) cursor->set();
}

}  // namespace vexo
