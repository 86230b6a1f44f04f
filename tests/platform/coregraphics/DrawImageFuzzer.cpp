// Fuzzes image creation and drawing: odd sizes, strides, bitmap infos and CTMs must never read
// outside the image's provider or write outside the canvas.
#include "coregraphics/CoreGraphics.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Hands out values from the front of the input. When the bytes run out it keeps returning zeros,
// so even a short input drives every call below.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    template <class T>
    T take() {
        T v{};
        // With 1 byte left, a two-byte take copies that byte and leaves the other at zero.
        const std::size_t n = size < sizeof(T) ? size : sizeof(T);
        std::memcpy(&v, data, n);
        data += n;
        size -= n;
        return v;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    const std::size_t width = in.take<std::uint8_t>() % 40;
    const std::size_t height = in.take<std::uint8_t>() % 40;
    const std::size_t stride = in.take<std::uint8_t>();
    // Gives 0, 8, 16, 24 or 32.
    const std::size_t bitsPerPixel = (in.take<std::uint8_t>() % 5) * 8;
    const CGBitmapInfo info = in.take<std::uint16_t>();
    // Drawn independently of height and stride, so the provider may be shorter than the image
    // claims.
    const std::size_t providerBytes = in.take<std::uint16_t>() % 8192;
    const std::size_t canvasWidth = 1 + in.take<std::uint8_t>() % 32,
                      canvasHeight = 1 + in.take<std::uint8_t>() % 32;
    const CGBitmapInfo canvasInfo = in.take<std::uint16_t>();
    CGFloat numbers[10];
    for (CGFloat& n : numbers) n = static_cast<CGFloat>(in.take<std::int16_t>()) / 8.0;

    std::vector<std::uint8_t> pixels(providerBytes);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37);
    // Without a release callback pixels stays the owner; it must outlive the provider and the
    // image, and is destroyed only on return.
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, pixels.data(), pixels.size(), nullptr);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGImageRef image = CGImageCreate(width, height, 8, bitsPerPixel, stride, rgb, info, provider, nullptr,
                                     false, kCGRenderingIntentDefault);
    CGContextRef canvas = CGBitmapContextCreate(nullptr, canvasWidth, canvasHeight, 8, 0, rgb, canvasInfo);
    // A random canvasInfo may be refused; the fixed layout then keeps the drawing calls in play.
    if (canvas == nullptr)
        canvas = CGBitmapContextCreate(nullptr, canvasWidth, canvasHeight, 8, 0, rgb,
                                       kCGImageAlphaPremultipliedLast);
    CGContextConcatCTM(canvas, CGAffineTransformMake(numbers[0], numbers[1], numbers[2], numbers[3],
                                                     numbers[4], numbers[5]));
    // The remainder 0..27 covers the CGBlendMode constants.
    CGContextSetBlendMode(canvas, static_cast<CGBlendMode>(info % 28));
    // The image is null here when creation refused the parameters, so the call has to cope with
    // that too.
    CGContextDrawImage(canvas, CGRectMake(numbers[6], numbers[7], numbers[8], numbers[9]), image);
    CGContextFillRect(canvas, CGRectMake(numbers[9], numbers[8], numbers[7], numbers[6]));
    CGContextRelease(canvas);
    CGImageRelease(image);
    CGColorSpaceRelease(rgb);
    CGDataProviderRelease(provider);
    return 0;
}
