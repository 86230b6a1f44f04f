// An asymmetric 3 x 2 image for drawing tests: every pixel and every channel differs, so a
// flip, a mirrored row, a wrong stride or swapped channels all show in the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

constexpr int kWidth = 3;
constexpr int kHeight = 2;

// Premultiplied 0xAARRGGBB, top row first. The last pixel is half transparent.
constexpr std::uint32_t kPixels[kHeight][kWidth] = {
    {0xFF102030, 0xFF405060, 0xFF708090},
    {0xFFA0B0C0, 0xFFD0E0F0, 0x80402010},
};

inline std::uint32_t pixel(int x, int y) { return kPixels[y][x]; }

// The pixel as an alpha-less layout shows it: the colour bytes with full alpha.
inline std::uint32_t opaque(std::uint32_t argb) { return argb | 0xFF000000u; }

// Source over on premultiplied 0xAARRGGBB values, rounded as Quartz's 8-bit path rounds.
inline std::uint32_t over(std::uint32_t s, std::uint32_t d) {
    const unsigned keep = 255 - (s >> 24);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        unsigned v = sc + (dc * keep + 127) / 255;
        out |= (v > 255 ? 255u : v) << shift;
    }
    return out;
}

// The image in memory: layout names the byte order of one pixel with the letters A, R, G, B
// and x (a skipped byte, filled with junk), e.g. "BGRA". Rows are stride bytes apart and the
// bytes past each row are junk too, so a reader that ignores the stride picks them up.
// straight stores colour divided by alpha instead of premultiplied.
inline std::vector<std::uint8_t> encode(const std::string& layout, std::size_t stride,
                                        bool straight = false) {
    std::vector<std::uint8_t> bytes(stride * kHeight, 0xEE);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t p = pixel(x, y);
            const unsigned a = p >> 24;
            auto channel = [&](int shift) {
                unsigned c = (p >> shift) & 0xFF;
                if (straight && a != 0 && a != 255) c = (c * 255 + a / 2) / a;
                return static_cast<std::uint8_t>(c > 255 ? 255 : c);
            };
            std::uint8_t* out = bytes.data() + static_cast<std::size_t>(y) * stride +
                                static_cast<std::size_t>(x) * layout.size();
            for (std::size_t i = 0; i < layout.size(); ++i) {
                switch (layout[i]) {
                    case 'A': out[i] = static_cast<std::uint8_t>(a); break;
                    case 'R': out[i] = channel(16); break;
                    case 'G': out[i] = channel(8); break;
                    case 'B': out[i] = channel(0); break;
                    default: out[i] = 0x5A; break;
                }
            }
        }
    }
    return bytes;
}

}  // namespace fixture
