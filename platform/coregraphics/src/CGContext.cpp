// Bitmap contexts, the graphics-state stack and the CTM calls of the Core Graphics stand-in.
#include "CGObjects.h"

#include <cmath>
#include <new>

namespace {

// Creates and reference-counts bitmap contexts and keeps their drawing state.
// CGBitmapContextCreate checks size, colour space, pixel format and stride before it allocates
// anything. The CTM calls go through concat, while the setters write c->state, which save and
// restore copy to and from a stack; the bitmap's layout and memory lie outside that state. The
// clip is kept in device space, so later CTM changes do not move it. A null context makes calls do
// nothing or return a fixed fallback value.
CGContextRef retainContext(CGContextRef c) {
    if (c != nullptr) c->refs.fetch_add(1, std::memory_order_relaxed);
    return c;
}

// The new transform goes in front of the old CTM, so it acts in current user space. After a
// translation by 10, a scale by 2 sends x = 3 to 6 and then to 16; the opposite order would give
// 26.
void concat(CGContextRef c, CGAffineTransform t) {
    if (c != nullptr) c->state.ctm = CGAffineTransformConcat(t, c->state.ctm);
}

}  // namespace

CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height,
                                   std::size_t bitsPerComponent, std::size_t bytesPerRow,
                                   CGColorSpaceRef space, CGBitmapInfo bitmapInfo) {
    if (width == 0 || height == 0 || space == nullptr || space->model != kCGColorSpaceModelRGB)
        return nullptr;
    standin::cg::PixelFormat format;
    if (!standin::cg::destinationFormat(bitsPerComponent, 32, bitmapInfo, &format)) return nullptr;
    std::size_t rowBytes = 0;
    // A wrapped product would look like a short row and pass the stride check below.
    if (__builtin_mul_overflow(width, std::size_t{4}, &rowBytes)) return nullptr;
    if (bytesPerRow == 0) {
        if (data != nullptr) return nullptr;  // caller memory needs a stated stride
        // Adding 15 and clearing the low four bits rounds up: width 5 needs 20 bytes and gets a
        // stride of 32.
        if (__builtin_add_overflow(rowBytes, std::size_t{15}, &bytesPerRow)) return nullptr;
        bytesPerRow &= ~std::size_t{15};
    }
    if (bytesPerRow < rowBytes) return nullptr;

    std::unique_ptr<std::uint8_t[]> owned;
    if (data == nullptr) {
        std::size_t total = 0;
        if (__builtin_mul_overflow(bytesPerRow, height, &total)) return nullptr;
        // The trailing parentheses zero the pixels. The nothrow form turns an allocation that
        // cannot be met into a NULL result instead of an exception.
        owned.reset(new (std::nothrow) std::uint8_t[total]());
        if (!owned) return nullptr;
        data = owned.get();
    }
    auto* c = new CGContext();
    // Stays empty for caller memory, which the context therefore does not free. For its own rows,
    // data already holds the address, and moving the owner does not change it.
    c->ownedData = std::move(owned);
    c->data = static_cast<std::uint8_t*>(data);
    c->width = width;
    c->height = height;
    c->bytesPerRow = bytesPerRow;
    c->bitsPerComponent = bitsPerComponent;
    c->bitmapInfo = bitmapInfo;
    // This reference is given back in CGContextRelease.
    c->space = CGColorSpaceRetain(space);
    c->format = format;
    c->state.clip = CGRectMake(0, 0, static_cast<CGFloat>(width), static_cast<CGFloat>(height));
    return c;
}

void* CGBitmapContextGetData(CGContextRef c) { return c != nullptr ? c->data : nullptr; }
std::size_t CGBitmapContextGetWidth(CGContextRef c) { return c != nullptr ? c->width : 0; }
std::size_t CGBitmapContextGetHeight(CGContextRef c) { return c != nullptr ? c->height : 0; }
std::size_t CGBitmapContextGetBytesPerRow(CGContextRef c) { return c != nullptr ? c->bytesPerRow : 0; }
std::size_t CGBitmapContextGetBitsPerComponent(CGContextRef c) {
    return c != nullptr ? c->bitsPerComponent : 0;
}
// Constant because creation passes 32 to the format check for every context.
std::size_t CGBitmapContextGetBitsPerPixel(CGContextRef c) { return c != nullptr ? 32 : 0; }
CGBitmapInfo CGBitmapContextGetBitmapInfo(CGContextRef c) { return c != nullptr ? c->bitmapInfo : 0; }
CGImageAlphaInfo CGBitmapContextGetAlphaInfo(CGContextRef c) {
    return c != nullptr ? (c->bitmapInfo & kCGBitmapAlphaInfoMask) : kCGImageAlphaNone;
}

CGContextRef CGContextRetain(CGContextRef c) { return retainContext(c); }
void CGContextRelease(CGContextRef c) {
    // fetch_sub returns the count before the decrement, so 1 means the last reference.
    // Acquire-release ordering makes other threads' earlier writes visible before the delete.
    if (c == nullptr || c->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    CGColorSpaceRelease(c->space);
    delete c;
}

void CGContextSaveGState(CGContextRef c) {
    if (c != nullptr) c->saved.push_back(c->state);
}
void CGContextRestoreGState(CGContextRef c) {
    if (c == nullptr || c->saved.empty()) return;
    c->state = c->saved.back();
    c->saved.pop_back();
}

void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty) {
    concat(c, CGAffineTransformMakeTranslation(tx, ty));
}
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy) {
    concat(c, CGAffineTransformMakeScale(sx, sy));
}
void CGContextRotateCTM(CGContextRef c, CGFloat angle) { concat(c, CGAffineTransformMakeRotation(angle)); }
void CGContextConcatCTM(CGContextRef c, CGAffineTransform t) { concat(c, t); }
CGAffineTransform CGContextGetCTM(CGContextRef c) {
    return c != nullptr ? c->state.ctm : CGAffineTransformIdentity;
}

void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality quality) {
    if (c != nullptr) c->state.interpolation = quality;
}
CGInterpolationQuality CGContextGetInterpolationQuality(CGContextRef c) {
    return c != nullptr ? c->state.interpolation : kCGInterpolationDefault;
}
void CGContextSetBlendMode(CGContextRef c, CGBlendMode mode) {
    if (c != nullptr) c->state.blendMode = mode;
}
void CGContextSetAlpha(CGContextRef c, CGFloat alpha) {
    // NaN fails both comparisons in the clamp and would be stored, so it is ignored and the
    // previous alpha stays.
    if (c == nullptr || std::isnan(alpha)) return;
    c->state.alpha = alpha < 0 ? 0 : (alpha > 1 ? 1 : alpha);
}

void CGContextClipToRect(CGContextRef c, CGRect rect) {
    if (c == nullptr) return;
    const CGRect device = CGRectIntersection(c->state.clip, CGRectApplyAffineTransform(rect, c->state.ctm));
    // The null rectangle has its origin at infinity. Storing a zero rectangle keeps the clip empty
    // but finite for later intersections and transforms.
    c->state.clip = CGRectIsNull(device) ? CGRectZero : device;
}

CGRect CGContextGetClipBoundingBox(CGContextRef c) {
    if (c == nullptr) return CGRectNull;
    // The inverse CTM takes the device clip back to user space: a 100 x 100 clip under a scale of
    // 2 reads as 50 x 50.
    return CGRectApplyAffineTransform(c->state.clip, CGAffineTransformInvert(c->state.ctm));
}

void CGContextSetRGBFillColor(CGContextRef c, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    if (c == nullptr) return;
    const CGFloat in[4] = {red, green, blue, alpha};
    // Clamps each component to 0..1. NaN becomes 0 here, whereas CGContextSetAlpha keeps its old
    // value.
    for (int i = 0; i < 4; ++i)
        c->state.fill[i] = std::isnan(in[i]) ? 0 : (in[i] < 0 ? 0 : (in[i] > 1 ? 1 : in[i]));
}

void CGContextFlush(CGContextRef) {}
