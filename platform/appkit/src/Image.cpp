// Images, bitmap representations and cursors.
#include "appkit/NSBitmapImageRep.h"
#include "appkit/NSCursor.h"

#include <algorithm>
#include <new>

// Holds images as lists of retained representations, builds bitmap representations over the
// caller's pixels or their own, and tracks one current cursor. Ownership is by reference count:
// containers retain what they are given and let go in dealloc, which ends in the base class's
// dealloc because that deletes the object. The bitmap initialiser checks its whole layout before
// it stores any of it, and the system cursors are shared objects made on demand.
const NSColorSpaceName NSDeviceRGBColorSpace = "NSDeviceRGBColorSpace";
const NSColorSpaceName NSCalibratedRGBColorSpace = "NSCalibratedRGBColorSpace";
const NSColorSpaceName NSDeviceWhiteColorSpace = "NSDeviceWhiteColorSpace";
const NSColorSpaceName NSCalibratedWhiteColorSpace = "NSCalibratedWhiteColorSpace";

namespace {

// The current cursor, retained while current.
NSCursor* current = nullptr;

}  // namespace

NSImage* NSImage::initWithSize(NSSize size) {
    imageSize = size;
    return this;
}

void NSImage::addRepresentation(NSImageRep* rep) {
    // A representation is held once however often it is added, so a single removal is enough to
    // drop it.
    if (rep == nullptr || std::find(reps.begin(), reps.end(), rep) != reps.end()) return;
    reps.push_back(objc_retain(rep));
}

void NSImage::removeRepresentation(NSImageRep* rep) {
    auto it = std::find(reps.begin(), reps.end(), rep);
    if (it == reps.end()) return;
    // Taken out of the list before the release, which may free the representation.
    reps.erase(it);
    rep->release();
}

void NSImage::dealloc() {
    for (NSImageRep* rep : reps) rep->release();
    reps.clear();
    NSObject::dealloc();
}

// Accepts only interleaved 8-bit integer samples in the four named colour spaces. On success every
// layout field is set; on failure the object has been released and the caller must use the null
// result, not the old pointer.
NSBitmapImageRep* NSBitmapImageRep::initWithBitmapDataPlanes(
    unsigned char** planes, NSInteger pixelsWide, NSInteger pixelsHigh, NSInteger bitsPerSample,
    NSInteger samplesPerPixel, BOOL hasAlpha, BOOL isPlanar, const NSColorSpaceName& colorSpaceName,
    NSBitmapFormat bitmapFormat, NSInteger bytesPerRow, NSInteger bitsPerPixel) {
    const bool rgb = colorSpaceName == NSDeviceRGBColorSpace || colorSpaceName == NSCalibratedRGBColorSpace;
    const bool white =
        colorSpaceName == NSDeviceWhiteColorSpace || colorSpaceName == NSCalibratedWhiteColorSpace;
    // A name that is neither RGB nor white also gets 1 here, but the check on both flags below
    // rejects it.
    const NSInteger colourSamples = rgb ? 3 : 1;
    // Sizes are capped so every product below stays far inside NSInteger.
    constexpr NSInteger kMaxSide = 1 << 15;
    bool ok = pixelsWide > 0 && pixelsHigh > 0 && pixelsWide <= kMaxSide && pixelsHigh <= kMaxSide &&
              bitsPerSample == 8 && !isPlanar && (rgb || white) &&
              (bitmapFormat & NSBitmapFormatFloatingPointSamples) == 0 &&
              samplesPerPixel == colourSamples + (hasAlpha ? 1 : 0);
    // Zero asks for tightly packed pixels: RGB with alpha gives 4 * 8 = 32 bits.
    if (ok && bitsPerPixel == 0) bitsPerPixel = samplesPerPixel * bitsPerSample;
    ok =
        ok && bitsPerPixel >= samplesPerPixel * bitsPerSample && bitsPerPixel % 8 == 0 && bitsPerPixel <= 128;
    // The shortest row that holds all pixels: 100 pixels of 32 bits need 400 bytes. A longer row
    // is accepted as padding, up to 1 << 20 extra bytes.
    const NSInteger minimumRow = ok ? pixelsWide * (bitsPerPixel / 8) : 0;
    if (ok && bytesPerRow == 0) bytesPerRow = minimumRow;
    ok = ok && bytesPerRow >= minimumRow && bytesPerRow <= minimumRow + (1 << 20);
    if (ok && (planes == nullptr || planes[0] == nullptr)) {
        // At the limits a row is 524288 + 1048576 bytes, and 32768 rows make about 5.2e10 bytes,
        // so the product fits but the allocation may fail; nothrow turns that into a null result.
        // The trailing parentheses clear the pixels to zero.
        owned = new (std::nothrow) unsigned char[static_cast<std::size_t>(bytesPerRow * pixelsHigh)]();
        ok = owned != nullptr;
        data = owned;
    } else if (ok) {
        // The caller's buffer is used in place, so it must outlive this object; owned is not set
        // here, and dealloc frees only owned.
        data = planes[0];
    }
    if (!ok) {
        // A failing initialiser releases the object and answers nil.
        release();
        return nullptr;
    }
    wide = pixelsWide;
    high = pixelsHigh;
    sampleBits = bitsPerSample;
    alpha = hasAlpha != NO;
    repSize = NSMakeSize(static_cast<CGFloat>(pixelsWide), static_cast<CGFloat>(pixelsHigh));
    rowBytes = bytesPerRow;
    pixelBits = bitsPerPixel;
    samples = samplesPerPixel;
    format = bitmapFormat;
    spaceName = colorSpaceName;
    return this;
}

void NSBitmapImageRep::dealloc() {
    delete[] owned;
    owned = nullptr;
    data = nullptr;
    NSImageRep::dealloc();
}

NSCursor* NSCursor::initWithImage(NSImage* image, NSPoint hotSpot) {
    objc_release(cursorImage);
    cursorImage = objc_retain(image);
    spot = hotSpot;
    return this;
}

void NSCursor::set() {
    // Retaining first keeps the cursor alive when it is already the current one.
    objc_retain(this);
    objc_release(current);
    current = this;
}

NSCursor* NSCursor::currentCursor() { return current; }

void NSCursor::dealloc() {
    objc_release(cursorImage);
    cursorImage = nullptr;
    NSObject::dealloc();
}

NSCursor* NSCursor::system(const char* name) {
    auto* cursor = new NSCursor();
    cursor->name = name;
    return cursor;
}

// Shared system cursors, made on first use and never freed.
#define VEXO_SYSTEM_CURSOR(selector)                       \
    NSCursor* NSCursor::selector() {                       \
        static NSCursor* const cursor = system(#selector); \
        return cursor;                                     \
    }
// Each use defines one factory whose static cursor is created on the first call and returned by
// later ones, so pointers can be compared. The cursor's name is the selector's own spelling, such
// as arrowCursor.
VEXO_SYSTEM_CURSOR(arrowCursor)
VEXO_SYSTEM_CURSOR(IBeamCursor)
VEXO_SYSTEM_CURSOR(crosshairCursor)
VEXO_SYSTEM_CURSOR(closedHandCursor)
VEXO_SYSTEM_CURSOR(openHandCursor)
VEXO_SYSTEM_CURSOR(pointingHandCursor)
VEXO_SYSTEM_CURSOR(resizeLeftCursor)
VEXO_SYSTEM_CURSOR(resizeRightCursor)
VEXO_SYSTEM_CURSOR(resizeLeftRightCursor)
VEXO_SYSTEM_CURSOR(resizeUpCursor)
VEXO_SYSTEM_CURSOR(resizeDownCursor)
VEXO_SYSTEM_CURSOR(resizeUpDownCursor)
VEXO_SYSTEM_CURSOR(disappearingItemCursor)
VEXO_SYSTEM_CURSOR(operationNotAllowedCursor)
VEXO_SYSTEM_CURSOR(dragLinkCursor)
VEXO_SYSTEM_CURSOR(dragCopyCursor)
VEXO_SYSTEM_CURSOR(contextualMenuCursor)
#undef VEXO_SYSTEM_CURSOR
