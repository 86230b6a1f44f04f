// A B G R A destination canvas in test-owned memory, with guard bytes past every row.
#pragma once

#include "coregraphics/CoreGraphics.h"

#include <cstdint>
#include <vector>

class Canvas {
public:
    static constexpr std::uint8_t kGuard = 0xCD;

    // Rows of width x 4 bytes plus 12 guard bytes; every pixel starts as fill (0xAARRGGBB).
    Canvas(int width, int height, std::uint32_t fill = 0)
        : w(width),
          h(height),
          stride(static_cast<std::size_t>(width) * 4 + 12),
          bytes(stride * static_cast<std::size_t>(height), kGuard) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) put(x, y, fill);
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        context =
            CGBitmapContextCreate(bytes.data(), static_cast<std::size_t>(w), static_cast<std::size_t>(h), 8,
                                  stride, rgb, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
        CGColorSpaceRelease(rgb);
    }
    ~Canvas() { CGContextRelease(context); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // x from the left, y from the top, as 0xAARRGGBB.
    std::uint32_t at(int x, int y) const {
        const std::uint8_t* p =
            bytes.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4;
        return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    }

    bool guardsIntact() const {
        for (int y = 0; y < h; ++y)
            for (std::size_t i = static_cast<std::size_t>(w) * 4; i < stride; ++i)
                if (bytes[static_cast<std::size_t>(y) * stride + i] != kGuard) return false;
        return true;
    }

    CGContextRef context = nullptr;
    const int w, h;

private:
    void put(int x, int y, std::uint32_t argb) {
        std::uint8_t* p =
            bytes.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4;
        p[0] = argb & 0xFF;
        p[1] = (argb >> 8) & 0xFF;
        p[2] = (argb >> 16) & 0xFF;
        p[3] = argb >> 24;
    }
    std::size_t stride;
    std::vector<std::uint8_t> bytes;
};
