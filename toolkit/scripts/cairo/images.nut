// The drawing layer's surfaces and images (loaded from PNG data with or without the tone
// correction), the colour shaping helpers, the registration of embedded fonts, and the type tests
// the layer's argument checks use.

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
