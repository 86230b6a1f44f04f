// Drawing helpers of the panel image generator: an ARGB32 canvas, colours, shapes and text.
#pragma once

#include <cairo.h>

#include <string>

namespace guiimages {

struct Rgb {
    double r, g, b;
};

// 0xRRGGBB to a colour.
constexpr Rgb hex(unsigned v) {
    return Rgb{((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0};
}

// An image surface with its context; the surface is written out as an 8-bit RGBA PNG.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool writePng(const std::string& path);

private:
    int width_, height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

void setColor(cairo_t* cr, Rgb c, double alpha = 1.0);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

// A vertical linear gradient from `top` at y0 to `bottom` at y1, set as the source.
void setVerticalGradient(cairo_t* cr, double y0, Rgb top, double y1, Rgb bottom, double topAlpha = 1,
                         double bottomAlpha = 1);

// Text in a family from the font store, at `size` pixels; `spacing` adds pixels between letters.
// Returns the advance width drawn (or measured, with draw false).
double text(cairo_t* cr, const char* family, double size, double x, double baseline, const char* str,
            double spacing = 0, bool draw = true);

// The same text with a soft light halo under it, for labels on tinted ground.
void haloText(cairo_t* cr, const char* family, double size, double x, double baseline, const char* str,
              Rgb color, Rgb halo, double haloAlpha, double spacing = 0);

// The four images of the panel (sizes fixed by the panel's layout).
bool drawBackground(const std::string& path);
bool drawHandleH(const std::string& path);
bool drawHandleV(const std::string& path);
bool drawCheckMark(const std::string& path);

}  // namespace guiimages
