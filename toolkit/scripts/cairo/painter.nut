// The painter: a cairo context on a surface, with its state stack, paths, fills and strokes,
// text, images, groups and its properties.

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
