// Canvas, colour, shape and text helpers of the panel image generator.
#include "Canvas.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace guiimages {

// Wraps a cairo image surface, draws shapes and text on it through its context and encodes the
// pixels as a PNG with libpng. The drawing helpers take the bare context and share its state: the
// colour or gradient set last paints the next fill, stroke or text, and roundedRect only adds a
// path for the caller to paint. writePng comes after the drawing and turns cairo's premultiplied
// pixels into straight RGBA before encoding. A cairo error sticks to the context, so a failed
// drawing call goes unnoticed until writePng returns false.
Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {
    // Grey antialiasing: the images are composited later onto any ground, where colour fringes
    // of subpixel text would show.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    // Advances stay fractional instead of being rounded to whole pixels, so the widths text()
    // returns can be fractional too.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

namespace {

// Premultiplied native-endian ARGB words to straight R, G, B, A bytes.
std::vector<unsigned char> straightRgba(cairo_surface_t* surface) {
    const int width = cairo_image_surface_get_width(surface),
              height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; y++) {
        // Rows are stepped by the stride, in bytes, because cairo may pad them beyond width * 4.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < width; x++) {
            const uint32_t p = row[x];
            const unsigned a = p >> 24;
            unsigned char* out = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            for (int c = 0; c < 3; c++) {
                const unsigned v = (p >> (16 - 8 * c)) & 255;
                // Undoes the premultiplication, rounding to nearest: v 64 at alpha 128 gives
                // (16320 + 64) / 128 = 128. Alpha 0 has no colour to recover and would divide by
                // zero.
                out[c] = a == 0 ? 0 : static_cast<unsigned char>((v * 255 + a / 2) / a);
            }
            out[3] = static_cast<unsigned char>(a);
        }
    }
    return rgba;
}

// libpng reports errors by longjmp: nothing here may need its destructor run or keep a value
// changed after the setjmp.
bool encodePng(png_structp png, png_infop info, FILE* file, const std::vector<unsigned char>& rgba, int width,
               int height) {
    // A libpng error in any call below lands here a second time with a nonzero value; the caller
    // still owns the file and both structs and releases them.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; y++) png_write_row(png, &rgba[static_cast<size_t>(y) * width * 4]);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

// Written with libpng rather than cairo: cairo stores an opaque image as RGB, and the panel's
// images are 8-bit RGBA whatever their content. No time chunk, so the bytes depend on the
// drawing alone.
bool Canvas::writePng(const std::string& path) {
    cairo_surface_flush(surface_);
    // Checked before the file is opened, so a failed drawing leaves an existing image untouched.
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return false;
    const std::vector<unsigned char> rgba = straightRgba(surface_);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool ok = info != nullptr && encodePng(png, info, file, rgba, width_, height_);
    // Reached on success and failure alike; it accepts structs that are null because their
    // creation failed.
    png_destroy_write_struct(&png, &info);
    // fclose comes first so that the file is closed even when encoding failed; its result also
    // catches buffered bytes that could not be written.
    return std::fclose(file) == 0 && ok;
}

void setColor(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    const double pi = M_PI;
    // Starts without a current point, so no line is drawn from an earlier path to the first
    // corner. The straight edges come from cairo_arc joining each arc to the previous one.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void setVerticalGradient(cairo_t* cr, double y0, Rgb top, double y1, Rgb bottom, double topAlpha,
                         double bottomAlpha) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, topAlpha);
    cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, bottomAlpha);
    cairo_set_source(cr, g);
    // The context keeps its own reference to the pattern, so only the local one is dropped.
    cairo_pattern_destroy(g);
}

double text(cairo_t* cr, const char* family, double size, double x, double baseline, const char* str,
            double spacing, bool draw) {
    cairo_select_font_face(cr, family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    if (spacing == 0) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, str, &e);
        if (draw) {
            cairo_move_to(cr, x, baseline);
            cairo_show_text(cr, str);
        }
        return e.x_advance;
    }
    // Letter by letter, for spaced capitals.
    double pen = x;
    // Holds one byte at a time, so spaced text must be ASCII; a multi-byte UTF-8 character has to
    // go through the unspaced branch.
    char one[2] = {0, 0};
    for (size_t i = 0; str[i] != 0; i++) {
        one[0] = str[i];
        cairo_text_extents_t e;
        cairo_text_extents(cr, one, &e);
        if (draw) {
            cairo_move_to(cr, pen, baseline);
            cairo_show_text(cr, one);
        }
        // No spacing after the last letter: three letters of advance 6 with spacing 1.2 measure
        // 20.4, not 21.6.
        pen += e.x_advance + (str[i + 1] != 0 ? spacing : 0);
    }
    return pen - x;
}

void haloText(cairo_t* cr, const char* family, double size, double x, double baseline, const char* str,
              Rgb color, Rgb halo, double haloAlpha, double spacing) {
    setColor(cr, halo, haloAlpha);
    // Eight copies, each one pixel off, form the halo; where translucent copies overlap it grows
    // denser. The text itself goes on last, to stay on top.
    for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
            if (dx != 0 || dy != 0) text(cr, family, size, x + dx, baseline + dy, str, spacing);
        }
    }
    setColor(cr, color);
    text(cr, family, size, x, baseline, str, spacing);
}

}  // namespace guiimages
