// Drawing layer of the GUI toolkit: surfaces, images, colours, patterns and a painter over the
// cairo natives of the script binding. Every colour and every processed image goes through the
// binding's tone correction with the root globals gamma1_lev0, gamma1_lev1 and gamma1_fade.
//
// Methods name root globals and natives with `::`: a bare name inside a method of a class with
// property accessors would first run the accessor, which raises, before reaching the root table.

gamma1_lev0 := 0.0;
gamma1_lev1 := 1.0;
gamma1_fade := 0.0;

// True when v is an integer or a float.
function isNumeric(v) {
    var t = typeof v;
    return t == "integer" || t == "float";
}

// True when v is an instance of the class cls (instanceof raises for anything but instances).
function isInstanceOf(v, cls) {
    return typeof v == "instance" && v instanceof cls;
}

class Surface {
    id = null;
    static OBJ_ERR = "object not initialized";

    function destroy() {
        if (id != null) {
            ::autodelete(id, "");
            ::cairo_surface_destroy(id);
            id = null;
        }
    }
    function flush() {
        if (id == null) throw OBJ_ERR;
        ::cairo_surface_flush(id);
    }
    // Marks a rectangle dirty (after drawing into the pixels behind cairo's back).
    function invalidate(x, y, w, h) {
        if (id == null) throw OBJ_ERR;
        ::cairo_surface_mark_dirty_rectangle(id, x, y, w, h);
    }
    function setDeviceOffset(x, y) {
        if (id == null) throw OBJ_ERR;
        ::cairo_surface_set_device_offset(id, x, y);
    }
    function setDpi(xdpi, ydpi) {
        if (id == null) throw OBJ_ERR;
        ::cairo_surface_set_fallback_resolution(id, xdpi, ydpi);
    }
    // Metamethods are not members, so subclasses extend the properties through this method.
    function getProperty(name) {
        if (name == "valid") return id != null;
        if (id == null) throw OBJ_ERR;
        if (name == "status") return ::cairo_surface_status(id);
        if (name == "type") return ::cairo_surface_get_type(id);
        if (name == "content") return ::cairo_surface_get_content(id);
        throw "invalid property '" + name + "'";
    }
    function _get(name) {
        return getProperty(name);
    }
}

// A PDF surface; its native is not part of this product's binding.
class OutputPDF extends Surface {
    constructor(fname, width, height) {
        id = ::cairo_pdf_surface_create(fname, width, height);
        ::autodelete(id, "cairo_surface_t");
    }
}

class Image extends Surface {
    static ARGB32 = CAIRO_FORMAT_ARGB32;
    static RGB24 = CAIRO_FORMAT_RGB24;
    static A8 = CAIRO_FORMAT_A8;
    static A1 = CAIRO_FORMAT_A1;

    // (png data), (png data, "noprocess"), (format, width, height) or
    // (buffer, format, width, height); any other form leaves the image without a handle.
    constructor(...) {
        if (vargc == 1 && typeof vargv[0] == "userdata") {
            adopt(::cairo_image_surface_create_from_png_data(::userdata_ptr(vargv[0]), ::userdata_size(vargv[0])), true);
        } else if (vargc == 2 && typeof vargv[0] == "userdata" && vargv[1] == "noprocess") {
            adopt(::cairo_image_surface_create_from_png_data(::userdata_ptr(vargv[0]), ::userdata_size(vargv[0])), false);
        } else if (vargc == 3 && vargv[0] != null && vargv[1] != null && vargv[2] != null) {
            adopt(::cairo_image_surface_create(vargv[0], vargv[1], vargv[2]), false);
        } else if (vargc == 4 && vargv[0] != null && vargv[1] != null && vargv[2] != null && vargv[3] != null) {
            adopt(::cairo_image_surface_create_for_data(vargv[0], vargv[1], vargv[2], vargv[3], vargv[2] * 4), false);
        }
    }
    // Takes a new surface handle: registers its release and applies the tone correction.
    function adopt(handle, process) {
        id = handle;
        ::autodelete(id, "cairo_surface_t");
        if (process) ::cairo_process_image_gamma1(id, ::gamma1_lev0, ::gamma1_lev1, ::gamma1_fade);
    }
    static fromFile = function(png) {
        var image = ::Image();
        image.load(png);
        return image;
    }
    function load(png) {
        destroy();
        adopt(::cairo_image_surface_create_from_png(png), true);
    }
    function loadBuf(ptr, size) {
        destroy();
        adopt(::cairo_image_surface_create_from_png_data(ptr, size), true);
    }
    function loadNoGamma(png) {
        destroy();
        adopt(::cairo_image_surface_create_from_png(png), false);
    }
    function save(png) {
        if (id == null) throw OBJ_ERR;
        return ::cairo_surface_write_to_png(id, png);
    }
    function pixel(x, y) {
        if (id == null) throw OBJ_ERR;
        return ::cairo_image_get_pixel(id, x, y);
    }
    // Per-channel pixel natives are not part of this product's binding.
    function getPixelRed(x, y) {
        return ::cairo_image_surface_get_pixel_red(id, x, y);
    }
    function getPixelGreen(x, y) {
        return ::cairo_image_surface_get_pixel_green(id, x, y);
    }
    function getPixelBlue(x, y) {
        return ::cairo_image_surface_get_pixel_blue(id, x, y);
    }
    function getPixelAlpha(x, y) {
        return ::cairo_image_surface_get_pixel_alpha(id, x, y);
    }
    function getProperty(name) {
        if (id != null) {
            if (name == "width") return ::cairo_image_surface_get_width(id);
            if (name == "height") return ::cairo_image_surface_get_height(id);
            if (name == "data") return ::cairo_image_surface_get_data(id);
            if (name == "format") return ::cairo_image_surface_get_format(id);
            if (name == "stride") return ::cairo_image_surface_get_stride(id);
        }
        return Surface.getProperty(name);
    }
}

// Colour shaping: an S-curve of strength g around the middle of 0..1.
function colorGamma(x, g) {
    if (x < 0.0) x = 0.0;
    if (x > 1.0) x = 1.0;
    var xn = pow(x, g);
    var xni = pow(1.0 - x, 1.0 / g);
    return xn + (1.0 - xni - xn) * (1.0 - x);
}

// Reshapes an [r, g, b] colour: luma curve, saturation, soft and deep colour; returns [r, g, b].
function colorProc(rgb, gamma, softcolor, sat, deepcolor) {
    var r = rgb[0], g = rgb[1], b = rgb[2];
    var y = 0.299 * r + 0.587 * g + 0.114 * b;
    var u = 0.0, v = 0.0;
    if (y > 0.0004) {
        u = (y - r) / y;
        v = (y - b) / y;
    }
    var k = sat * 2.0 * (softcolor + (1.0 - 2.0 * softcolor) * y);
    u = u * k;
    v = v * k;
    y = colorGamma(y, gamma);
    r = y - y * u;
    b = y - y * v;
    g = (y - (0.299 * r + 0.114 * b)) / 0.587;
    var d = (fabs(u) + fabs(v)) * deepcolor;
    if (d > 1.0) d = 1.0;
    return [r * (1.0 - d), g * (1.0 - d), b * (1.0 - d)];
}

// Registers a font file embedded in the script with the font store under fname.
function embedFont(fname, data) {
    if (typeof data != "userdata") throw "invalid syntax for embedFont";
    cairo_add_font(fname, userdata_ptr(data), userdata_size(data));
}

class Color {
    r = 1.0;
    g = 1.0;
    b = 1.0;
    a = 1.0;
    static STR_INTEGER = "integer";
    static D255 = 1.0 / 255.0;

    // (Color), (r, g, b), (r, g, b, a) with numbers 0..1, or (0xRRGGBB [, alpha 0..255]).
    constructor(...) {
        if (vargc == 1 && ::isInstanceOf(vargv[0], ::Color)) {
            r = vargv[0].r;
            g = vargv[0].g;
            b = vargv[0].b;
            a = vargv[0].a;
        } else if (vargc == 3 && ::isNumeric(vargv[0]) && ::isNumeric(vargv[1]) && ::isNumeric(vargv[2])) {
            r = vargv[0];
            g = vargv[1];
            b = vargv[2];
        } else if (vargc == 4 && ::isNumeric(vargv[0]) && ::isNumeric(vargv[1]) && ::isNumeric(vargv[2]) &&
                   ::isNumeric(vargv[3])) {
            r = vargv[0];
            g = vargv[1];
            b = vargv[2];
            a = vargv[3];
        } else if ((vargc == 1 || vargc == 2) && typeof vargv[0] == STR_INTEGER) {
            var v = vargv[0];
            r = ((v >> 16) & 255) * D255;
            g = ((v >> 8) & 255) * D255;
            b = (v & 255) * D255;
            // A non-integer alpha is ignored: the colour stays opaque.
            if (vargc == 2 && typeof vargv[1] == STR_INTEGER) a = (vargv[1] & 255) * D255;
        } else {
            throw "setColor should be (r,g,b) or (r,g,b,a) with all parameters 0.0...0.1";
        }
    }
    function proc(gamma, soft, sat, deep) {
        var c = ::colorProc([r, g, b], gamma, soft, sat, deep);
        return ::Color(c[0], c[1], c[2], a);
    }
    function brighter(val) {
        return ::Color(r + val, g + val, b + val, a);
    }
}

// The colour arguments of Color's constructor as a Color, or null for any other form; used by
// the setters that take a colour after other arguments.
function colorOfArgs(args) {
    var n = args.len();
    if (n == 1 && isInstanceOf(args[0], Color)) return args[0];
    if (n == 3 && isNumeric(args[0]) && isNumeric(args[1]) && isNumeric(args[2])) return Color(args[0], args[1], args[2]);
    if (n == 4 && isNumeric(args[0]) && isNumeric(args[1]) && isNumeric(args[2]) && isNumeric(args[3]))
        return Color(args[0], args[1], args[2], args[3]);
    if ((n == 1 || n == 2) && typeof args[0] == "integer") return n == 1 ? Color(args[0]) : Color(args[0], args[1]);
    return null;
}

class Pattern {
    id = null;
    surface = null;
    setColorAt = null;
    static OBJ_ERR = "object not initialized";
    static STR_INTEGER = "integer";
    static D255 = 1.0 / 255.0;
    static SOLID = CAIRO_PATTERN_TYPE_SOLID;
    static SURFACE = CAIRO_PATTERN_TYPE_SURFACE;
    static LINEAR = CAIRO_PATTERN_TYPE_LINEAR;
    static RADIAL = CAIRO_PATTERN_TYPE_RADIAL;
    static NONE = CAIRO_EXTEND_NONE;
    static REPEAT = CAIRO_EXTEND_REPEAT;
    static REFLECT = CAIRO_EXTEND_REFLECT;
    static PAD = CAIRO_EXTEND_PAD;
    static MIRROR = CAIRO_EXTEND_REFLECT;
    static FAST = CAIRO_FILTER_FAST;
    static GOOD = CAIRO_FILTER_GOOD;
    static BEST = CAIRO_FILTER_BEST;
    static NEAREST = CAIRO_FILTER_NEAREST;
    static BILINEAR = CAIRO_FILTER_BILINEAR;
    static GAUSSIAN = CAIRO_FILTER_GAUSSIAN;

    constructor() {
        setColorAt = addColor;
    }
    function adopt(handle) {
        destroy();
        id = handle;
        ::autodelete(id, "cairo_pattern_t");
        return this;
    }
    // A solid pattern in any of Color's forms.
    function createColor(...) {
        var args = [];
        for (var i = 0; i < vargc; i++) args.append(vargv[i]);
        var c = ::colorOfArgs(args);
        if (c == null) throw "cannot create pattern with these params";
        if (c.a == 1.0)
            return adopt(::cairo_pattern_create_rgb_gamma1(c.r, c.g, c.b, ::gamma1_lev0, ::gamma1_lev1, ::gamma1_fade));
        return adopt(::cairo_pattern_create_rgba_gamma1(c.r, c.g, c.b, c.a, ::gamma1_lev0, ::gamma1_lev1, ::gamma1_fade));
    }
    function createForSurface(surf) {
        if (!::isInstanceOf(surf, ::Surface) || surf.id == null) throw OBJ_ERR;
        adopt(::cairo_pattern_create_for_surface(surf.id));
        surface = surf;
        return this;
    }
    function createPopGroup(painter) {
        if (!::isInstanceOf(painter, ::Painter) || painter.id == null) throw OBJ_ERR;
        return adopt(::cairo_pop_group(painter.id));
    }
    function createLinear(x0, y0, x1, y1) {
        return adopt(::cairo_pattern_create_linear(x0, y0, x1, y1));
    }
    function createRadial(cx0, cy0, radius0, cx1, cy1, radius1) {
        return adopt(::cairo_pattern_create_radial(cx0, cy0, radius0, cx1, cy1, radius1));
    }
    // A colour stop at offset, the colour in any of Color's forms.
    function addColor(offset, ...) {
        if (id == null) throw OBJ_ERR;
        var args = [];
        for (var i = 0; i < vargc; i++) args.append(vargv[i]);
        var c = ::colorOfArgs(args);
        if (c == null) throw "cannot add color with these params";
        ::cairo_pattern_add_color_stop_rgba_gamma1(id, offset, c.r, c.g, c.b, c.a, ::gamma1_lev0, ::gamma1_lev1,
                                                   ::gamma1_fade);
    }
    function destroy() {
        if (id != null) {
            ::autodelete(id, "");
            ::cairo_pattern_destroy(id);
            id = null;
        }
        surface = null;
    }
    function _get(name) {
        if (name == "valid") return id != null;
        if (id == null) throw OBJ_ERR;
        if (name == "status") return ::cairo_pattern_status(id);
        if (name == "type") return ::cairo_pattern_get_type(id);
        if (name == "extend") return ::cairo_pattern_get_extend(id);
        if (name == "filter") return ::cairo_pattern_get_filter(id);
        throw "invalid property '" + name + "'";
    }
    function _set(name, value) {
        if (id == null) throw OBJ_ERR;
        if (name == "extend") {
            ::cairo_pattern_set_extend(id, value);
        } else if (name == "filter") {
            ::cairo_pattern_set_filter(id, value);
        } else {
            throw "invalid property '" + name + "'";
        }
        return value;
    }
}

class Painter {
    id = null;
    surface = null;
    tmpdptr = null;
    stk = 0;
    static OBJ_ERR = "object not initialized";
    static STR_INTEGER = "integer";
    static D255 = 1.0 / 255.0;
    // The reference string whose height above the baseline every text placement uses.
    static ASCENT_REF = "AWHQI.,igjypq012345679";

    static CLEAR = CAIRO_OPERATOR_CLEAR;
    static SRC = CAIRO_OPERATOR_SOURCE;
    static SRCOVER = CAIRO_OPERATOR_OVER;
    static SRCIN = CAIRO_OPERATOR_IN;
    static SRCOUT = CAIRO_OPERATOR_OUT;
    static SRCATOP = CAIRO_OPERATOR_ATOP;
    static DEST = CAIRO_OPERATOR_DEST;
    static DESTOVER = CAIRO_OPERATOR_DEST_OVER;
    static DESTIN = CAIRO_OPERATOR_DEST_IN;
    static DESTOUT = CAIRO_OPERATOR_DEST_OUT;
    static DESTATOP = CAIRO_OPERATOR_DEST_ATOP;
    static XOR = CAIRO_OPERATOR_XOR;
    static ADD = CAIRO_OPERATOR_ADD;
    static SATURATE = CAIRO_OPERATOR_SATURATE;
    static MULTIPLY = CAIRO_OPERATOR_MULTIPLY;
    static SCREEN = CAIRO_OPERATOR_SCREEN;
    static OVERLAY = CAIRO_OPERATOR_OVERLAY;
    static DARKEN = CAIRO_OPERATOR_DARKEN;
    static LIGHTEN = CAIRO_OPERATOR_LIGHTEN;
    static COLOR_DODGE = CAIRO_OPERATOR_COLOR_DODGE;
    static COLOR_BURN = CAIRO_OPERATOR_COLOR_BURN;
    static HARD_LIGHT = CAIRO_OPERATOR_HARD_LIGHT;
    static SOFT_LIGHT = CAIRO_OPERATOR_SOFT_LIGHT;
    static DIFFERENCE = CAIRO_OPERATOR_DIFFERENCE;
    static EXCLUSION = CAIRO_OPERATOR_EXCLUSION;
    static HSL_HUE = CAIRO_OPERATOR_HSL_HUE;
    static HSL_SATURATION = CAIRO_OPERATOR_HSL_SATURATION;
    static HSL_COLOR = CAIRO_OPERATOR_HSL_COLOR;
    static HSL_LUMINOSITY = CAIRO_OPERATOR_HSL_LUMINOSITY;
    static DEFAULT = CAIRO_ANTIALIAS_DEFAULT;
    static NONE = CAIRO_ANTIALIAS_NONE;
    static GRAY = CAIRO_ANTIALIAS_GRAY;
    static SUBPIXEL = CAIRO_ANTIALIAS_SUBPIXEL;
    static WINDING = CAIRO_FILL_RULE_WINDING;
    static EVEN_ODD = CAIRO_FILL_RULE_EVEN_ODD;
    static BUTT = CAIRO_LINE_CAP_BUTT;
    static ROUND = CAIRO_LINE_CAP_ROUND;
    static SQUARE = CAIRO_LINE_CAP_SQUARE;
    static MITER = CAIRO_LINE_JOIN_MITER;
    static BEVEL = CAIRO_LINE_JOIN_BEVEL;

    constructor(surf) {
        if (!::isInstanceOf(surf, ::Surface)) throw "Painter should be created with Surface object";
        if (surf.id == null) throw "surface is not initialized";
        id = ::cairo_create(surf.id);
        ::autodelete(id, "cairo_t");
        surface = surf;
        tmpdptr = ::cairo_doubleptr_create(8);
        ::autodelete(tmpdptr, "double*");
        stk = 0;
    }
    function destroy() {
        if (tmpdptr != null) {
            ::autodelete(tmpdptr, "");
            ::cairo_doubleptr_destroy(tmpdptr);
            tmpdptr = null;
        }
        if (id != null) {
            ::autodelete(id, "");
            ::cairo_destroy(id);
            id = null;
        }
    }

    // State.
    function push() {
        if (id == null) throw OBJ_ERR;
        ::cairo_save(id);
        stk++;
    }
    function pop() {
        if (id == null) throw OBJ_ERR;
        ::cairo_restore(id);
        stk--;
    }
    function pushGroup() {
        if (id == null) throw OBJ_ERR;
        ::cairo_push_group(id);
    }
    function popGroupToSource() {
        if (id == null) throw OBJ_ERR;
        ::cairo_pop_group_to_source(id);
    }
    function translate(tx, ty) {
        if (id == null) throw OBJ_ERR;
        ::cairo_translate(id, tx, ty);
    }
    function scale(sx, sy) {
        if (id == null) throw OBJ_ERR;
        ::cairo_scale(id, sx, sy);
    }
    function rotate(a) {
        if (id == null) throw OBJ_ERR;
        ::cairo_rotate(id, a);
    }
    function resetTransform() {
        if (id == null) throw OBJ_ERR;
        ::cairo_identity_matrix(id);
    }

    // Source: a Pattern, a Color, or the colour forms of Color.
    function setColor(...) {
        if (id == null) throw OBJ_ERR;
        if (vargc == 1) {
            var c = vargv[0];
            var t = typeof c;
            if (t == "instance") {
                if (c instanceof ::Pattern) return setPattern(c);
                if (c instanceof ::Color) {
                    ::cairo_set_source_rgba_gamma1(id, c.r, c.g, c.b, c.a, ::gamma1_lev0, ::gamma1_lev1, ::gamma1_fade);
                    return;
                }
            } else if (t == STR_INTEGER) {
                ::cairo_set_source_rgb_gamma1(id, ((c >> 16) & 255) * D255, ((c >> 8) & 255) * D255, (c & 255) * D255,
                                              ::gamma1_lev0, ::gamma1_lev1, ::gamma1_fade);
                return;
            }
        } else if (vargc == 2 && typeof vargv[0] == STR_INTEGER) {
            var v = vargv[0];
            var alpha = typeof vargv[1] == STR_INTEGER ? (vargv[1] & 255) * D255 : 1.0;
            ::cairo_set_source_rgba_gamma1(id, ((v >> 16) & 255) * D255, ((v >> 8) & 255) * D255, (v & 255) * D255, alpha,
                                           ::gamma1_lev0, ::gamma1_lev1, ::gamma1_fade);
            return;
        } else if (vargc == 3 && ::isNumeric(vargv[0]) && ::isNumeric(vargv[1]) && ::isNumeric(vargv[2])) {
            ::cairo_set_source_rgb_gamma1(id, vargv[0], vargv[1], vargv[2], ::gamma1_lev0, ::gamma1_lev1, ::gamma1_fade);
            return;
        } else if (vargc == 4 && ::isNumeric(vargv[0]) && ::isNumeric(vargv[1]) && ::isNumeric(vargv[2]) &&
                   ::isNumeric(vargv[3])) {
            ::cairo_set_source_rgba_gamma1(id, vargv[0], vargv[1], vargv[2], vargv[3], ::gamma1_lev0, ::gamma1_lev1,
                                           ::gamma1_fade);
            return;
        }
        throw "setColor should be (r,g,b) or (r,g,b,a) with all parameters 0.0...0.1";
    }
    function setPattern(pat) {
        if (id == null || !::isInstanceOf(pat, ::Pattern) || pat.id == null) throw OBJ_ERR;
        ::cairo_set_source(id, pat.id);
    }
    function setSurface(surf, x, y) {
        if (id == null || surf.id == null) throw OBJ_ERR;
        ::cairo_set_source_surface(id, surf.id, x, y);
    }

    // Images.
    function drawImage(surf, x, y) {
        push();
        setSurface(surf, x, y);
        ::cairo_paint(id);
        pop();
    }
    // The w x h part of surf at (x0, y0), drawn at (x, y).
    function drawImageRect(surf, x, y, w, h, x0, y0) {
        push();
        setSurface(surf, x - x0, y - y0);
        ::cairo_rectangle(id, x, y, w, h);
        ::cairo_clip(id);
        ::cairo_paint(id);
        pop();
    }
    function drawImageWithAlpha(surf, x, y, alpha) {
        push();
        setSurface(surf, x, y);
        ::cairo_paint_with_alpha(id, alpha);
        pop();
    }

    // Paths.
    function newPath() {
        if (id == null) throw OBJ_ERR;
        ::cairo_new_path(id);
    }
    function newSubPath() {
        if (id == null) throw OBJ_ERR;
        ::cairo_new_sub_path(id);
    }
    function moveTo(x, y) {
        if (id == null) throw OBJ_ERR;
        ::cairo_move_to(id, x, y);
    }
    function lineTo(x, y) {
        if (id == null) throw OBJ_ERR;
        ::cairo_line_to(id, x, y);
    }
    function line(x1, y1, x2, y2) {
        moveTo(x1, y1);
        lineTo(x2, y2);
    }
    function curveTo(x1, y1, x2, y2, x3, y3) {
        if (id == null) throw OBJ_ERR;
        ::cairo_curve_to(id, x1, y1, x2, y2, x3, y3);
    }
    function arc(xc, yc, radius, a1, a2) {
        if (id == null) throw OBJ_ERR;
        ::cairo_arc(id, xc, yc, radius, a1, a2);
    }
    function arc2(xc, yc, radius, a1, a2) {
        if (id == null) throw OBJ_ERR;
        ::cairo_arc_negative(id, xc, yc, radius, a1, a2);
    }
    function circle(xc, yc, radius) {
        arc(xc, yc, radius, 0, 2 * 3.1415927);
    }
    function moveToRel(dx, dy) {
        if (id == null) throw OBJ_ERR;
        ::cairo_rel_move_to(id, dx, dy);
    }
    function lineToRel(dx, dy) {
        if (id == null) throw OBJ_ERR;
        ::cairo_rel_line_to(id, dx, dy);
    }
    function curveToRel(dx1, dy1, dx2, dy2, dx3, dy3) {
        if (id == null) throw OBJ_ERR;
        ::cairo_rel_curve_to(id, dx1, dy1, dx2, dy2, dx3, dy3);
    }
    function rect(x, y, w, h) {
        if (id == null) throw OBJ_ERR;
        ::cairo_rectangle(id, x, y, w, h);
    }
    // Inset by half the line width, so that a stroke stays inside (x, y, w, h) on whole pixels.
    function recti(x, y, w, h) {
        if (id == null) throw OBJ_ERR;
        var d = ::cairo_get_line_width(id);
        ::cairo_rectangle(id, x + d / 2, y + d / 2, w - d, h - d);
    }
    // Left open: callers close, fill or stroke it.
    function roundRect(x, y, w, h, r) {
        var pi = 3.1415927;
        var x2 = x + w, y2 = y + h;
        moveTo(x + r, y);
        lineTo(x2 - r, y);
        arc(x2 - r, y + r, r, -pi / 2, 0);
        lineTo(x2, y2 - r);
        arc(x2 - r, y2 - r, r, 0, pi / 2);
        lineTo(x + r, y2);
        arc(x + r, y2 - r, r, pi / 2, pi);
        lineTo(x, y + r);
        arc(x + r, y + r, r, pi, 3 * pi / 2);
    }
    function roundRecti(x, y, w, h, r) {
        if (id == null) throw OBJ_ERR;
        var d = ::cairo_get_line_width(id);
        roundRect(x + d / 2, y + d / 2, w - d, h - d, r);
    }
    function closePath() {
        if (id == null) throw OBJ_ERR;
        ::cairo_close_path(id);
    }

    // Drawing.
    function paint() {
        if (id == null) throw OBJ_ERR;
        ::cairo_paint(id);
    }
    function paintWithAlpha(alpha) {
        if (id == null) throw OBJ_ERR;
        ::cairo_paint_with_alpha(id, alpha);
    }
    function mask(pat) {
        if (id == null) throw OBJ_ERR;
        if (!::isInstanceOf(pat, ::Pattern)) throw "invalid pattern";
        ::cairo_mask(id, pat.id);
    }
    function maskSurface(surf, x, y) {
        if (id == null) throw OBJ_ERR;
        if (!::isInstanceOf(surf, ::Surface)) throw "invalid surface";
        ::cairo_mask_surface(id, surf.id, x, y);
    }
    function stroke() {
        if (id == null) throw OBJ_ERR;
        ::cairo_stroke(id);
    }
    function strokePreserve() {
        if (id == null) throw OBJ_ERR;
        ::cairo_stroke_preserve(id);
    }
    function fill() {
        if (id == null) throw OBJ_ERR;
        ::cairo_fill(id);
    }
    function fillPreserve() {
        if (id == null) throw OBJ_ERR;
        ::cairo_fill_preserve(id);
    }
    function copyPage() {
        if (id == null) throw OBJ_ERR;
        ::cairo_copy_page(id);
    }
    function showPage() {
        if (id == null) throw OBJ_ERR;
        ::cairo_show_page(id);
    }
    function resetClip() {
        if (id == null) throw OBJ_ERR;
        ::cairo_reset_clip(id);
    }
    function clip() {
        if (id == null) throw OBJ_ERR;
        ::cairo_clip(id);
    }
    function clipPreserve() {
        if (id == null) throw OBJ_ERR;
        ::cairo_clip_preserve(id);
    }

    // Text.
    function showText(text) {
        if (id == null) throw OBJ_ERR;
        ::cairo_show_text(id, text);
    }
    // y is the baseline.
    function drawText(x, y, text) {
        push();
        ::cairo_move_to(id, x, y);
        ::cairo_show_text(id, text);
        pop();
    }
    // [advance width with leading and trailing blanks, height of the font above the baseline].
    function textSize(text) {
        push();
        ::cairo_text_extents(id, "A" + text + "A", tmpdptr);
        var tw = ::cairo_doubleptr_get_value(tmpdptr, 2);
        ::cairo_text_extents(id, "AA", tmpdptr);
        tw -= ::cairo_doubleptr_get_value(tmpdptr, 2);
        ::cairo_text_extents(id, ASCENT_REF, tmpdptr);
        var asc = -::cairo_doubleptr_get_value(tmpdptr, 1);
        pop();
        return [tw, asc];
    }
    // The text placed in the box: px and py share the free room (0 left or top, 1 right or bottom).
    function drawTextRectPos(text, x, y, w, h, px, py) {
        var size = textSize(text);
        push();
        ::cairo_move_to(id, x + (w - size[0]) * px, y + (h - size[1]) * py + size[1]);
        ::cairo_show_text(id, text);
        pop();
    }
    function drawTextRect(text, x, y, w, h) {
        drawTextRectPos(text, x, y, w, h, 0.5, 0.5);
    }
    // (face [, style letters i, o, b [, size or [x, y] [, y size]]]); the face defaults to Arial.
    function setFont(...) {
        if (id == null) throw OBJ_ERR;
        var face = "Arial";
        var slant = ::CAIRO_FONT_SLANT_NORMAL;
        var weight = ::CAIRO_FONT_WEIGHT_NORMAL;
        if (vargc >= 1) face = vargv[0];
        if (vargc >= 2 && typeof vargv[1] == "string") {
            var style = vargv[1];
            if (style.find("i") != null || style.find("I") != null) slant = ::CAIRO_FONT_SLANT_ITALIC;
            if (style.find("o") != null || style.find("O") != null) slant = ::CAIRO_FONT_SLANT_OBLIQUE;
            if (style.find("b") != null || style.find("B") != null) weight = ::CAIRO_FONT_WEIGHT_BOLD;
        }
        ::cairo_select_font_face(id, face, slant, weight);
        if (vargc == 3) {
            if (typeof vargv[2] == "array") {
                setFontSize(vargv[2][0], vargv[2][1]);
            } else {
                setFontSize(vargv[2]);
            }
        } else if (vargc == 4) {
            setFontSize(vargv[2], vargv[3]);
        }
    }
    // (size), or (x, y): size 1 scaled by x and y.
    function setFontSize(...) {
        if (id == null) throw OBJ_ERR;
        if (vargc == 1) {
            ::cairo_set_font_size(id, vargv[0]);
        } else if (vargc == 2) {
            ::cairo_set_font_size(id, 1.0);
            scaleFont(vargv[0], vargv[1]);
        } else {
            throw "invalid number of parameters to setFontSize";
        }
    }
    function scaleFont(x, y) {
        if (id == null) throw OBJ_ERR;
        ::cairo_get_font_matrix(id, tmpdptr);
        ::cairo_doubleptr_set_value(tmpdptr, 0, ::cairo_doubleptr_get_value(tmpdptr, 0) * x);
        ::cairo_doubleptr_set_value(tmpdptr, 3, ::cairo_doubleptr_get_value(tmpdptr, 3) * y);
        ::cairo_set_font_matrix(id, tmpdptr);
    }
    function setFontHinting(p1, p2) {
        var options = ::cairo_font_options_create();
        ::cairo_get_font_options(id, options);
        ::cairo_font_options_set_hint_style(options, p1);
        ::cairo_font_options_set_hint_metrics(options, p2);
        ::cairo_set_font_options(id, options);
        ::cairo_font_options_destroy(options);
    }
    function turnOffHinting() {
        setFontHinting(::CAIRO_HINT_STYLE_NONE, ::CAIRO_HINT_METRICS_OFF);
    }

    function _get(name) {
        if (name == "valid") return id != null;
        if (id == null) throw OBJ_ERR;
        switch (name) {
            case "operator": return ::cairo_get_operator(id);
            case "tolerance": return ::cairo_get_tolerance(id);
            case "antialias": return ::cairo_get_antialias(id);
            case "fillrule":
            case "fillRule": return ::cairo_get_fill_rule(id);
            case "lineWidth":
            case "linewidth": return ::cairo_get_line_width(id);
            case "cap": return ::cairo_get_line_cap(id);
            case "join": return ::cairo_get_line_join(id);
            case "miterLimit": return ::cairo_get_miter_limit(id);
        }
        throw "invalid property '" + name + "'";
    }
    function _set(name, value) {
        if (id == null) throw OBJ_ERR;
        switch (name) {
            case "operator": ::cairo_set_operator(id, value); return value;
            case "color": setColor(value); return value;
            case "pattern": setPattern(value); return value;
            case "tolerance": ::cairo_set_tolerance(id, value); return value;
            case "antialias":
            case "antiAlias": ::cairo_set_antialias(id, value); return value;
            case "fillRule":
            case "fillrule": ::cairo_set_fill_rule(id, value); return value;
            case "lineWidth":
            case "linewidth": ::cairo_set_line_width(id, value); return value;
            case "cap": ::cairo_set_line_cap(id, value); return value;
            case "join": ::cairo_set_line_join(id, value); return value;
            case "miterLimit": ::cairo_set_miter_limit(id, value); return value;
        }
        throw "invalid property '" + name + "'";
    }
}
