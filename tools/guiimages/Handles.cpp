// The slider handles (15 x 33 horizontal, 21 x 20 vertical) and the check mark (27 x 53):
// glossy knobs and a blue tick, each with the faint reflection the panel's style uses.
#include "Canvas.h"

#include <cmath>

namespace guiimages {

namespace {

const Rgb kAccent = hex(0x3C97EB);
const Rgb kEdge = hex(0x7E8FA4);

// A knob body: shadow, light gradient face, edge and a blue grip line across the travel.
void knob(cairo_t* cr, double x, double y, double w, double h, bool gripVertical) {
    roundedRect(cr, x + 0.5, y + 1.5, w, h, 3);
    setColor(cr, hex(0x0F1A26), 0.18);
    cairo_fill(cr);
    roundedRect(cr, x, y, w, h, 3);
    setVerticalGradient(cr, y, hex(0xFFFFFF), y + h, hex(0xD5DEE8));
    cairo_fill_preserve(cr);
    setColor(cr, kEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    setColor(cr, kAccent);
    // Two pixels wide, centred on the knob (whose centre falls on a pixel edge).
    if (gripVertical) {
        cairo_rectangle(cr, std::round(x + w / 2) - 1, y + 3, 2, h - 6);
    } else {
        cairo_rectangle(cr, x + 3, std::round(y + h / 2) - 1, w - 6, 2);
    }
    cairo_fill(cr);
}

// Mirrors rows [0, axis) of the canvas below the axis, fading from `alpha` to nothing over
// `length` rows.
void reflect(Canvas& canvas, int axis, int length, double alpha) {
    cairo_t* cr = canvas.cr();
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, canvas.width(), axis);
    cairo_t* c = cairo_create(copy);
    cairo_set_source_surface(c, canvas.surface(), 0, 0);
    cairo_paint(c);
    cairo_destroy(c);

    cairo_save(cr);
    cairo_rectangle(cr, 0, axis, canvas.width(), length);
    cairo_clip(cr);
    cairo_translate(cr, 0, 2.0 * axis);
    cairo_scale(cr, 1, -1);
    cairo_set_source_surface(cr, copy, 0, 0);
    cairo_pattern_t* fade = cairo_pattern_create_linear(0, axis, 0, axis - length);
    cairo_pattern_add_color_stop_rgba(fade, 0, 0, 0, 0, alpha);
    cairo_pattern_add_color_stop_rgba(fade, 1, 0, 0, 0, 0);
    cairo_mask(cr, fade);
    cairo_pattern_destroy(fade);
    cairo_restore(cr);
    cairo_surface_destroy(copy);
}

}  // namespace

bool drawHandleH(const std::string& path) {
    // The slider draws the image 3 pixels left of the value's position and counts 12 pixels of
    // handle: the knob fills columns 3 to 14, so that it stays inside the slider at both ends.
    // The track rows are 6 to 12: the knob's centre sits on row 9.5.
    Canvas canvas(15, 33);
    knob(canvas.cr(), 3.5, 1.5, 11, 16, true);
    reflect(canvas, 20, 12, 0.22);
    return canvas.writePng(path);
}

bool drawHandleV(const std::string& path) {
    // The slider counts 16 rows of handle (at the bottom end only those are inside it): the knob
    // and its shadow fill rows 1 to 15, centred on row 8.
    Canvas canvas(21, 20);
    knob(canvas.cr(), 1.5, 1.5, 18, 13, false);
    return canvas.writePng(path);
}

bool drawCheckMark(const std::string& path) {
    // The tick fills the box in the top 27 rows; below it, its reflection.
    Canvas canvas(27, 53);
    cairo_t* cr = canvas.cr();
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 7.5, 14.5);
    cairo_line_to(cr, 12, 19.5);
    cairo_line_to(cr, 20.5, 8);
    setColor(cr, hex(0x1D6FC4), 0.35);
    cairo_set_line_width(cr, 5);
    cairo_stroke_preserve(cr);
    setColor(cr, kAccent);
    cairo_set_line_width(cr, 3.2);
    cairo_stroke(cr);
    reflect(canvas, 27, 16, 0.25);
    return canvas.writePng(path);
}

}  // namespace guiimages
