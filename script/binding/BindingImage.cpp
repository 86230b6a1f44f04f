// Image and colour natives: pixel reads, tone correction, blur, PNG files in memory and fonts.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "BindingOwn.h"
#include "vexo/CairoBinding.h"
#include "vexo/FontStore.h"

namespace vexo::binding {

namespace {

// Truncation toward zero that saturates instead of overflowing (levels far outside 0..1).
int32_t truncSaturated(double d) {
    // Comparisons with NaN are false, so it would slip past both limits into a cast that is
    // undefined for it.
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(d);
}

// The product is formed in 32-bit float, as the script's numbers are.
int32_t scaledLevel(float level, float scale) {
    const float product = level * scale;
    // The small addition makes up for products that land just under a whole number: 50.99995
    // becomes 51.00005 and truncates to 51 instead of 50.
    return truncSaturated(static_cast<double>(product) + 0.0001);
}

// Takes 64 bits so that the clamp happens before the value is narrowed.
int32_t clampByte(int64_t v) { return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int32_t>(v)); }

struct PixelImage {
    unsigned char* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
};

// The pixels of an ARGB32 or RGB24 image surface; false for anything else.
bool pixelImage(cairo_surface_t* surface, PixelImage& out) {
    if (surface == nullptr) return false;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    // Both formats use 4 bytes per pixel, which the x * 4 offsets in the callers depend on.
    // Surfaces that are not images report an invalid format and stop here.
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
    out.data = cairo_image_surface_get_data(surface);
    out.width = cairo_image_surface_get_width(surface);
    out.height = cairo_image_surface_get_height(surface);
    out.stride = cairo_image_surface_get_stride(surface);
    // A row must hold its full width, or the pixel loops would run past its end.
    return out.data != nullptr && out.stride >= 4 * out.width;
}

}  // namespace

// Returns false, leaving out untouched, when the settings change nothing: levels 0 and 1 with no
// fade, within 0.0001. The caller can then skip the image.
bool gamma1BytesFor(float lev0, float lev1, float fade, Gamma1Bytes& out) {
    if (std::fabs(lev0) < 0.0001f && std::fabs(lev1 - 1.0f) < 0.0001f && std::fabs(fade) < 0.0001f)
        return false;
    out.lo = scaledLevel(lev0, 255.0f);
    out.hi = scaledLevel(lev1, 255.0f);
    // Scaled by 256 and not 255 so that gamma1Byte can divide it out again with a shift by 8; a
    // fade of 0.5 becomes 128.
    out.fade = scaledLevel(fade, 256.0f);
    // 64-bit: with the levels one step apart the slope is 255 x 65536, and (c - lo) x k
    // would leave 32 bits.
    out.slope = out.lo < out.hi ? int64_t{16711680} / (int64_t{out.hi} - out.lo) : 1;
    return true;
}

uint8_t gamma1Byte(const Gamma1Bytes& g, int32_t c) {
    int64_t v = 0;
    // The slope is a 16.16 fixed-point factor. With lo 0 and hi 255 it is 65536, so c comes out
    // unchanged. When hi is not above lo the slope is 1, and differences below 65536 shift down to
    // 0.
    if (c > g.lo) v = clampByte(((int64_t{c} - g.lo) * g.slope) >> 16);
    // Pulls v toward v squared over 256. With v 128 and fade 128 the square gives 64, the
    // difference is -64, and (-64 x 128) >> 8 = -32 leaves 96.
    if (g.fade != 0) v = clampByte(v + (((((v * v) >> 8) - v) * g.fade) >> 8));
    return static_cast<uint8_t>(v);
}

// The floating-point counterpart of gamma1Byte for colours from 0 to 1. A fade of 0 keeps t and a
// fade of 1 gives t squared.
double gamma1Map(double c, double lev0, double lev1, double fade) {
    double t = c - lev0;
    // Written as a negation so that NaN also returns 0.
    if (!(t > 0)) return 0.0;
    // Levels that almost meet would make the quotient explode, so the difference from lev0 is then
    // used undivided.
    if (std::fabs(lev1 - lev0) > 0.001) t = t / (lev1 - lev0);
    t = std::min(t, 1.0);
    // For c 0.5 with levels 0 and 1 and fade 0.5 this is 0.5 + 0.5 x (0.25 - 0.5) = 0.375.
    const double u = t + fade * (t * t - t);
    return u > 1 ? 1.0 : std::max(u, 0.0);
}

void blurPixels(unsigned char* data, int32_t width, int32_t height, int32_t stride) {
    if (data == nullptr || width <= 0 || height <= 0) return;
    // One sweep forward then back along a line of `n` bytes spaced `step` apart.
    auto sweep = [](unsigned char* first, int32_t n, ptrdiff_t step) {
        // Starting from the first byte averages it with itself, so the edge does not darken.
        int prev = first[0];
        for (int32_t i = 0; i < n; ++i) {
            unsigned char& b = first[i * step];
            // Averages with the result just written, not the original neighbour, so a value trails
            // on along the line. The bytes 0, 0, 255, 0 become 0, 0, 127, 63 here, and the way
            // back turns them into 23, 47, 95, 63.
            b = static_cast<unsigned char>((prev + b) >> 1);
            prev = b;
        }
        // The return sweep spreads values in the other direction, which the forward one alone
        // would leave untouched.
        prev = first[(n - 1) * step];
        for (int32_t i = n - 1; i >= 0; --i) {
            unsigned char& b = first[i * step];
            b = static_cast<unsigned char>((prev + b) >> 1);
            prev = b;
        }
    };
    // Channels are swept separately, 4 bytes apart, so colours do not mix. Offsets use ptrdiff_t
    // because row times stride can exceed 32 bits.
    for (int32_t y = 0; y < height; ++y)
        for (int ch = 0; ch < 4; ++ch) sweep(data + ptrdiff_t{y} * stride + ch, width, 4);
    // Columns work on the result of the row pass, which makes the blur two-dimensional.
    for (int32_t x = 0; x < width; ++x)
        for (int ch = 0; ch < 4; ++ch) sweep(data + ptrdiff_t{x} * 4 + ch, height, stride);
}

namespace own {

int32_t cairo_image_get_pixel(cairo_surface_t* surface, int32_t x, int32_t y) {
    PixelImage img;
    if (!pixelImage(surface, img)) return 0;
    // The 0 returned here looks the same as a fully transparent black pixel.
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return 0;
    uint32_t word = 0;
    std::memcpy(&word, img.data + ptrdiff_t{y} * img.stride + ptrdiff_t{x} * 4, 4);
    // The word is in native order with alpha on top, so opaque white, 0xFFFFFFFF, reaches the
    // script as -1.
    return static_cast<int32_t>(word);
}

void cairo_process_image_gamma1(cairo_surface_t* surface, double lev0, double lev1, double fade) {
    Gamma1Bytes g;
    if (!gamma1BytesFor(static_cast<float>(lev0), static_cast<float>(lev1), static_cast<float>(fade), g))
        return;
    PixelImage img;
    if (!pixelImage(surface, img)) return;
    // One result per byte value, so the pixel loop only does lookups.
    uint8_t map[256];
    for (int c = 0; c < 256; ++c) map[c] = gamma1Byte(g, c);
    for (int32_t y = 0; y < img.height; ++y) {
        unsigned char* p = img.data + ptrdiff_t{y} * img.stride;
        for (int32_t x = 0; x < img.width; ++x, p += 4) {
            // The three colour bytes share one table, so their order does not matter. The fourth
            // byte, alpha on little-endian machines, is left alone.
            p[0] = map[p[0]];
            p[1] = map[p[1]];
            p[2] = map[p[2]];
        }
    }
}

void cairo_process_image_blur1(cairo_surface_t* surface) {
    PixelImage img;
    if (pixelImage(surface, img)) blurPixels(img.data, img.width, img.height, img.stride);
}

namespace {

// A length the binding can vouch for: never past the end of a block it made.
int32_t readableLength(const void* data, int32_t length) {
    if (data == nullptr || length < 0) return 0;
    const size_t known = knownBytes(data);
    // An unknown pointer reports SIZE_MAX, so the caller's length stands. A 100-byte block with a
    // claimed length of 250 gives 100.
    return known < static_cast<size_t>(length) ? static_cast<int32_t>(known) : length;
}

}  // namespace

cairo_surface_t* cairo_image_surface_create_from_png_data(void* data, int32_t length) {
    MemoryReadCursor cursor{static_cast<const unsigned char*>(data), readableLength(data, length)};
    // The cursor may live on the stack because cairo finishes reading before it returns. With null
    // data nothing remains, so the first read fails and cairo returns a surface in an error state.
    return cairo_image_surface_create_from_png_stream(&readPngFromMemory, &cursor);
}

void cairo_add_font(const char* name, void* data, int32_t size) {
    if (data == nullptr || size < 0) return;
    FontStore::addMemoryFont(nullptr, name, data, readableLength(data, size), 1);
}

// Takes lev0, lev1 and fade from the function it is used in, so those parameter names must stay.
#define VEXO_G(c) gamma1Map(c, lev0, lev1, fade)

void cairo_set_source_rgb_gamma1(cairo_t* cr, double r, double g, double b, double lev0, double lev1,
                                 double fade) {
    cairo_set_source_rgb(cr, VEXO_G(r), VEXO_G(g), VEXO_G(b));
}

void cairo_set_source_rgba_gamma1(cairo_t* cr, double r, double g, double b, double a, double lev0,
                                  double lev1, double fade) {
    // Only the colour parts are corrected; alpha passes through unchanged.
    cairo_set_source_rgba(cr, VEXO_G(r), VEXO_G(g), VEXO_G(b), a);
}

cairo_pattern_t* cairo_pattern_create_rgb_gamma1(double r, double g, double b, double lev0, double lev1,
                                                 double fade) {
    return cairo_pattern_create_rgb(VEXO_G(r), VEXO_G(g), VEXO_G(b));
}

cairo_pattern_t* cairo_pattern_create_rgba_gamma1(double r, double g, double b, double a, double lev0,
                                                  double lev1, double fade) {
    return cairo_pattern_create_rgba(VEXO_G(r), VEXO_G(g), VEXO_G(b), a);
}

void cairo_pattern_add_color_stop_rgb_gamma1(cairo_pattern_t* p, double offset, double r, double g, double b,
                                             double lev0, double lev1, double fade) {
    cairo_pattern_add_color_stop_rgb(p, offset, VEXO_G(r), VEXO_G(g), VEXO_G(b));
}

void cairo_pattern_add_color_stop_rgba_gamma1(cairo_pattern_t* p, double offset, double r, double g, double b,
                                              double a, double lev0, double lev1, double fade) {
    cairo_pattern_add_color_stop_rgba(p, offset, VEXO_G(r), VEXO_G(g), VEXO_G(b), a);
}

#undef VEXO_G

}  // namespace own
}  // namespace vexo::binding

cairo_status_t readPngFromMemory(void* closure, unsigned char* destination, unsigned int length) {
    // An empty request succeeds even when the data is used up.
    if (length == 0) return CAIRO_STATUS_SUCCESS;
    auto* cursor = static_cast<MemoryReadCursor*>(closure);
    if (cursor == nullptr || cursor->remaining <= 0) return CAIRO_STATUS_READ_ERROR;
    unsigned int copied = length;
    // A request that runs past the end still succeeds, with zeros after the real bytes: 10 wanted
    // with 4 left copies 4 and leaves 6 zeros. The next request then gets the read error.
    if (length > static_cast<unsigned int>(cursor->remaining)) {
        std::memset(destination, 0, length);
        copied = static_cast<unsigned int>(cursor->remaining);
    }
    std::memcpy(destination, cursor->data, copied);
    cursor->data += copied;
    cursor->remaining -= static_cast<int32_t>(copied);
    return CAIRO_STATUS_SUCCESS;
}
