// Colours (components 0..1, built from a packed RGB word or from components) and patterns
// (solid, surface, linear and radial, with their colour stops, extend and filter).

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
