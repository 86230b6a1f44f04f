// Colour spaces, data providers and images, their reference counts, and the modelled pixel forms.
#include "CGObjects.h"
#include "coregraphics/StandinCG.h"

namespace standin {
namespace cg {
namespace {

// Implements the reference-counted objects and the translation between bitmap descriptions and
// byte offsets within a pixel. An object starts with one reference, owned by its creator; an image
// takes its own references to its colour space and provider and gives them back when its last one
// goes. CGImageCreate resolves the format and checks the provider's size once, so drawing can
// compute pixel addresses without repeating those checks. readPixel and writePixel then move
// colours between stored bytes and premultiplied RGBA.
std::atomic<std::int64_t> liveObjects{0};

// sourceFormat refuses a description with a bit outside this mask. The float flag is in the mask
// but is refused there by its own test.
constexpr CGBitmapInfo kKnownInfoBits =
    kCGBitmapAlphaInfoMask | kCGBitmapFloatComponents | kCGBitmapByteOrderMask;

// Channel offsets of a 32-bit pixel as the word reads most significant byte first; the 32-bit
// little-endian order mirrors them.
bool format32(CGImageAlphaInfo alpha, CGBitmapInfo order, PixelFormat* out) {
    int offsets[4];  // red, green, blue, alpha-or-pad in logical order positions
    bool alphaFirst;
    switch (alpha) {
        case kCGImageAlphaPremultipliedFirst:
        case kCGImageAlphaFirst:
        case kCGImageAlphaNoneSkipFirst: alphaFirst = true; break;
        case kCGImageAlphaPremultipliedLast:
        case kCGImageAlphaLast:
        case kCGImageAlphaNoneSkipLast: alphaFirst = false; break;
        // A 32-bit pixel needs a place for its fourth byte, so kCGImageAlphaNone ends up here too.
        default: return false;
    }
    if (alphaFirst) {
        offsets[0] = 1, offsets[1] = 2, offsets[2] = 3, offsets[3] = 0;
    } else {
        offsets[0] = 0, offsets[1] = 1, offsets[2] = 2, offsets[3] = 3;
    }
    if (order == kCGBitmapByteOrder32Little) {
        // Reversing the four bytes turns offset o into 3 - o. Alpha first with red, green, blue at
        // 1, 2, 3 and alpha at 0 becomes 2, 1, 0 and 3, which is B, G, R, A in memory.
        for (int& o : offsets) o = 3 - o;
    } else if (order != kCGBitmapByteOrderDefault && order != kCGBitmapByteOrder32Big) {
        return false;
    }
    PixelFormat f;
    f.bytesPerPixel = 4;
    f.red = offsets[0], f.green = offsets[1], f.blue = offsets[2];
    const bool skipped = alpha == kCGImageAlphaNoneSkipFirst || alpha == kCGImageAlphaNoneSkipLast;
    // The fourth byte is recorded as either alpha or pad. An alpha of -1 makes readPixel treat the
    // pixel as opaque.
    f.alpha = skipped ? -1 : offsets[3];
    f.pad = skipped ? offsets[3] : -1;
    // Skipped-alpha forms count as premultiplied, since opaque colour needs no scaling.
    f.premultiplied = alpha != kCGImageAlphaFirst && alpha != kCGImageAlphaLast;
    *out = f;
    return true;
}

// Multiplies two 0 to 255 values as fractions of 255, rounding to nearest: 100 and 129 give (12900
// + 127) / 255 = 51. With both inputs at most 255 the result fits a byte, and a = 255 returns x
// unchanged.
std::uint8_t mul255(unsigned x, unsigned a) { return static_cast<std::uint8_t>((x * a + 127) / 255); }

}  // namespace

// Relaxed order is enough because the counter is a plain tally and guards no other data.
Object::Object() { liveObjects.fetch_add(1, std::memory_order_relaxed); }
Object::~Object() { liveObjects.fetch_sub(1, std::memory_order_relaxed); }

// Accepts 8-bit components in 32-bit pixels, or 24-bit R, G, B without alpha in the default byte
// order. *out is written only on success.
bool sourceFormat(std::size_t bitsPerComponent, std::size_t bitsPerPixel, CGBitmapInfo info,
                  PixelFormat* out) {
    if (bitsPerComponent != 8 || (info & ~kKnownInfoBits) != 0 || (info & kCGBitmapFloatComponents) != 0)
        return false;
    const auto alpha = (info & kCGBitmapAlphaInfoMask);
    const CGBitmapInfo order = info & kCGBitmapByteOrderMask;
    if (bitsPerPixel == 32) return format32(alpha, order, out);
    if (bitsPerPixel == 24 && alpha == kCGImageAlphaNone && order == kCGBitmapByteOrderDefault) {
        PixelFormat f;
        f.bytesPerPixel = 3;
        f.red = 0, f.green = 1, f.blue = 2, f.alpha = -1;
        *out = f;
        return true;
    }
    return false;
}

// Narrower than sourceFormat: 24-bit and straight-alpha pixels can be read from an image but not
// drawn into.
bool destinationFormat(std::size_t bitsPerComponent, std::size_t bitsPerPixel, CGBitmapInfo info,
                       PixelFormat* out) {
    const auto alpha = (info & kCGBitmapAlphaInfoMask);
    // Quartz renders only into premultiplied or alpha-less destinations.
    if (bitsPerPixel != 32 || alpha == kCGImageAlphaFirst || alpha == kCGImageAlphaLast) return false;
    return sourceFormat(bitsPerComponent, bitsPerPixel, info, out);
}

// The result is premultiplied whatever the stored form. Straight (200, 100, 0, 128) becomes (100,
// 50, 0, 128), while a pixel without alpha gets 255. p must point at a whole pixel of format f.
Rgba readPixel(const PixelFormat& f, const std::uint8_t* p) {
    Rgba v{p[f.red], p[f.green], p[f.blue], f.alpha >= 0 ? p[f.alpha] : std::uint8_t{255}};
    if (!f.premultiplied) {
        v.r = mul255(v.r, v.a);
        v.g = mul255(v.g, v.a);
        v.b = mul255(v.b, v.a);
    }
    return v;
}

// Stores premultiplied values as they are and does not consult f.premultiplied; the straight
// forms, which would need dividing back, are refused by destinationFormat. Without an alpha
// channel v.a is dropped.
void writePixel(const PixelFormat& f, std::uint8_t* p, Rgba v) {
    p[f.red] = v.r;
    p[f.green] = v.g;
    p[f.blue] = v.b;
    if (f.alpha >= 0) p[f.alpha] = v.a;
    if (f.pad >= 0) p[f.pad] = 0xFF;
}

}  // namespace cg

std::int64_t cgLiveObjects() { return cg::liveObjects.load(std::memory_order_relaxed); }

}  // namespace standin

namespace {

template <class T>
T* retainObject(T* object) {
    // The caller already holds a reference, so the object cannot vanish meanwhile and the
    // increment needs no ordering.
    if (object != nullptr) object->refs.fetch_add(1, std::memory_order_relaxed);
    return object;
}

// True when the caller held the last reference.
bool dropReference(standin::cg::Object* object) {
    // fetch_sub returns the count before the decrement, so 1 marks the last holder. The
    // acquire-release order makes other threads' earlier writes visible before the object is
    // destroyed. Deleting is left to the caller, because Object has no virtual destructor and must
    // be deleted through its concrete type.
    return object != nullptr && object->refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

}  // namespace

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() { return new CGColorSpace(); }
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space) { return retainObject(space); }
void CGColorSpaceRelease(CGColorSpaceRef space) {
    if (dropReference(space)) delete space;
}
std::size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space) {
    return space != nullptr ? space->components : 0;
}
CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space) {
    return space != nullptr ? space->model : kCGColorSpaceModelUnknown;
}

// Keeps the pointer without copying, so the bytes must stay valid until releaseData runs, or until
// the last release if there is no callback. When null is returned, releaseData has not been called
// and the caller still has the data.
CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, std::size_t size,
                                               CGDataProviderReleaseDataCallback releaseData) {
    if (data == nullptr && size != 0) return nullptr;
    auto* provider = new CGDataProvider();
    provider->info = info;
    provider->data = data;
    provider->size = size;
    provider->releaseData = releaseData;
    return provider;
}
CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider) { return retainObject(provider); }
void CGDataProviderRelease(CGDataProviderRef provider) {
    if (!dropReference(provider)) return;
    // The callback runs once, on the thread that drops the last reference, and before the delete
    // because its arguments are read from the provider.
    if (provider->releaseData != nullptr)
        provider->releaseData(provider->info, provider->data, provider->size);
    delete provider;
}

// Validates first and retains afterwards, so a null result leaves no reference behind. The
// rendering intent is ignored and a decode array is refused.
CGImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                         std::size_t bitsPerPixel, std::size_t bytesPerRow, CGColorSpaceRef space,
                         CGBitmapInfo bitmapInfo, CGDataProviderRef provider, const CGFloat* decode,
                         bool shouldInterpolate, CGColorRenderingIntent /*intent*/) {
    if (width == 0 || height == 0 || space == nullptr || provider == nullptr || decode != nullptr)
        return nullptr;
    if (space->model != kCGColorSpaceModelRGB) return nullptr;
    standin::cg::PixelFormat format;
    if (!standin::cg::sourceFormat(bitsPerComponent, bitsPerPixel, bitmapInfo, &format)) return nullptr;
    // The provider must back every byte a draw can read: (height - 1) strides and one last row.
    std::size_t rowBytes = 0, lastRowStart = 0, needed = 0;
    if (__builtin_mul_overflow(width, static_cast<std::size_t>(format.bytesPerPixel), &rowBytes))
        return nullptr;
    // A stride may include padding but may not be shorter than the pixels of a row, or rows would
    // overlap.
    if (bytesPerRow < rowBytes) return nullptr;
    // The zero-height test above keeps height - 1 from wrapping around. For 10 by 3 pixels of 4
    // bytes with a stride of 64, the last row starts at 128 and 168 bytes are needed, not 192, as
    // padding after the last row is not required.
    if (__builtin_mul_overflow(height - 1, bytesPerRow, &lastRowStart)) return nullptr;
    if (__builtin_add_overflow(lastRowStart, rowBytes, &needed)) return nullptr;
    if (provider->data == nullptr || provider->size < needed) return nullptr;

    auto* image = new CGImage();
    image->width = width;
    image->height = height;
    image->bitsPerComponent = bitsPerComponent;
    image->bitsPerPixel = bitsPerPixel;
    image->bytesPerRow = bytesPerRow;
    image->bitmapInfo = bitmapInfo;
    // The image holds its own references, so the caller may release the space and provider right
    // after creation.
    image->space = CGColorSpaceRetain(space);
    image->provider = CGDataProviderRetain(provider);
    // Kept for the getter; CGContextDrawImage picks a single source pixel whatever its value.
    image->shouldInterpolate = shouldInterpolate;
    image->format = format;
    return image;
}

CGImageRef CGImageRetain(CGImageRef image) { return retainObject(image); }
// The last release also drops the image's references, which may in turn run the provider's
// releaseData. Both must go before the delete, since the pointers are read from the image.
void CGImageRelease(CGImageRef image) {
    if (!dropReference(image)) return;
    CGDataProviderRelease(image->provider);
    CGColorSpaceRelease(image->space);
    delete image;
}
// This getter and those below accept null and answer zero, null, false or kCGImageAlphaNone.
std::size_t CGImageGetWidth(CGImageRef image) { return image != nullptr ? image->width : 0; }
std::size_t CGImageGetHeight(CGImageRef image) { return image != nullptr ? image->height : 0; }
std::size_t CGImageGetBitsPerComponent(CGImageRef image) {
    return image != nullptr ? image->bitsPerComponent : 0;
}
std::size_t CGImageGetBitsPerPixel(CGImageRef image) { return image != nullptr ? image->bitsPerPixel : 0; }
std::size_t CGImageGetBytesPerRow(CGImageRef image) { return image != nullptr ? image->bytesPerRow : 0; }
CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image) { return image != nullptr ? image->bitmapInfo : 0; }
CGImageAlphaInfo CGImageGetAlphaInfo(CGImageRef image) {
    return image != nullptr ? (image->bitmapInfo & kCGBitmapAlphaInfoMask) : kCGImageAlphaNone;
}
// Returns the image's own reference without adding one, as CGImageGetDataProvider does. A caller
// that keeps the object beyond the image's life must retain it.
CGColorSpaceRef CGImageGetColorSpace(CGImageRef image) { return image != nullptr ? image->space : nullptr; }
CGDataProviderRef CGImageGetDataProvider(CGImageRef image) {
    return image != nullptr ? image->provider : nullptr;
}
bool CGImageGetShouldInterpolate(CGImageRef image) { return image != nullptr && image->shouldInterpolate; }
