// Rasterising into bitmap contexts: rectangles and images, sampled at device pixel centres.
#include "CGObjects.h"

#include <algorithm>
#include <cmath>

namespace {

using standin::cg::Rgba;

// Device pixels whose centres may fall inside a user rectangle: its transformed bounding box,
// clipped and limited to the bitmap. Rows count from the bottom (Quartz's device space).
struct PixelSpan {
    std::size_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

bool coveredPixels(const CGContext* c, CGRect user, PixelSpan* span) {
    const CGRect device = CGRectIntersection(CGRectApplyAffineTransform(user, c->state.ctm), c->state.clip);
    if (CGRectIsEmpty(device)) return false;
    const double w = static_cast<double>(c->width), h = static_cast<double>(c->height);
    // Clamping before the conversion keeps huge or non-finite coordinates out of size_t.
    auto clampTo = [](double v, double hi) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, hi); };
    span->x0 = static_cast<std::size_t>(clampTo(std::floor(device.origin.x), w));
    span->x1 = static_cast<std::size_t>(clampTo(std::ceil(device.origin.x + device.size.width), w));
    span->y0 = static_cast<std::size_t>(clampTo(std::floor(device.origin.y), h));
    span->y1 = static_cast<std::size_t>(clampTo(std::ceil(device.origin.y + device.size.height), h));
    return span->x0 < span->x1 && span->y0 < span->y1;
}

std::uint8_t scale8(std::uint8_t v, double factor) {
    return static_cast<std::uint8_t>(std::lround(static_cast<double>(v) * factor));
}

Rgba composite(Rgba s, Rgba d, CGBlendMode mode, double alpha) {
    if (mode == kCGBlendModeClear) return Rgba{0, 0, 0, 0};
    if (alpha < 1.0) s = Rgba{scale8(s.r, alpha), scale8(s.g, alpha), scale8(s.b, alpha), scale8(s.a, alpha)};
    if (mode == kCGBlendModeCopy) return s;
    // Source over on premultiplied colour.
    const unsigned keep = 255u - s.a;
    auto over = [keep](unsigned sc, unsigned dc) {
        return static_cast<std::uint8_t>(std::min(255u, sc + (dc * keep + 127) / 255));
    };
    return Rgba{over(s.r, d.r), over(s.g, d.g), over(s.b, d.b), over(s.a, d.a)};
}

// Calls paint(userPoint) for each covered device pixel whose centre lies inside rect (in user
// space, standardised) and writes what it returns.
template <class SourceAt>
void rasterise(CGContext* c, CGRect rect, SourceAt sourceAt) {
    rect = CGRectStandardize(rect);
    if (CGRectIsEmpty(rect)) return;
    const CGAffineTransform ctm = c->state.ctm;
    if (ctm.a * ctm.d - ctm.b * ctm.c == 0) return;
    const CGAffineTransform toUser = CGAffineTransformInvert(ctm);
    PixelSpan span;
    if (!coveredPixels(c, rect, &span)) return;
    const std::size_t bpp = static_cast<std::size_t>(c->format.bytesPerPixel);
    for (std::size_t row = span.y0; row < span.y1; ++row) {
        // Device row 0 is the bottom row, which is the last row in memory.
        std::uint8_t* line = c->data + (c->height - 1 - row) * c->bytesPerRow;
        for (std::size_t col = span.x0; col < span.x1; ++col) {
            const CGPoint centre{static_cast<CGFloat>(col) + 0.5, static_cast<CGFloat>(row) + 0.5};
            const CGPoint p = CGPointApplyAffineTransform(centre, toUser);
            if (!CGRectContainsPoint(rect, p)) continue;
            Rgba source;
            if (!sourceAt(rect, p, &source)) continue;
            std::uint8_t* px = line + col * bpp;
            const Rgba dest = standin::cg::readPixel(c->format, px);
            standin::cg::writePixel(c->format, px,
                                    composite(source, dest, c->state.blendMode, c->state.alpha));
        }
    }
}

}  // namespace

void CGContextFillRect(CGContextRef c, CGRect rect) {
    if (c == nullptr) return;
    const CGFloat* f = c->state.fill;
    auto channel = [a = f[3]](CGFloat v) { return static_cast<std::uint8_t>(std::lround(v * a * 255.0)); };
    const Rgba colour{channel(f[0]), channel(f[1]), channel(f[2]),
                      static_cast<std::uint8_t>(std::lround(f[3] * 255.0))};
    rasterise(c, rect, [colour](CGRect, CGPoint, Rgba* out) {
        *out = colour;
        return true;
    });
}

void CGContextClearRect(CGContextRef c, CGRect rect) {
    if (c == nullptr) return;
    const CGContext::GState keep = c->state;
    c->state.blendMode = kCGBlendModeClear;
    rasterise(c, rect, [](CGRect, CGPoint, Rgba* out) {
        *out = Rgba{0, 0, 0, 0};
        return true;
    });
    c->state = keep;
}

void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image) {
    if (c == nullptr || image == nullptr) return;
    const auto* bytes = static_cast<const std::uint8_t*>(image->provider->data);
    const double w = static_cast<double>(image->width), h = static_cast<double>(image->height);
    rasterise(c, rect, [&](CGRect r, CGPoint p, Rgba* out) {
        // The image's first row lies along the rectangle's maximum y.
        const double u = (p.x - r.origin.x) / r.size.width * w;
        const double t = (r.origin.y + r.size.height - p.y) / r.size.height * h;
        if (!(u >= 0 && u < w && t >= 0 && t < h)) return false;
        const auto ix = std::min(static_cast<std::size_t>(u), image->width - 1);
        const auto iy = std::min(static_cast<std::size_t>(t), image->height - 1);
        *out = standin::cg::readPixel(
            image->format,
            bytes + iy * image->bytesPerRow + ix * static_cast<std::size_t>(image->format.bytesPerPixel));
        return true;
    });
}
