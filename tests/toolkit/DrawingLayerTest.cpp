// The drawing layer (toolkit/scripts/cairo.nut) on the binding, drawing into small images.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ToolkitVm.h"

namespace {

using toolkittest::ToolkitVm;

// Runs script statements in a VM that has loaded the drawing layer, then checks the outcome as
// numbers, as pixel words or through cairo's own getters. Objects such as img and pt are script
// globals made in one run call, and they live on for the reads that follow. Tests that draw flush
// the image before reading its pixels. Statements meant to fail leave their reports in the VM's
// captured output, which takeOutput empties.
class DrawingLayer : public ::testing::Test {
protected:
    // The asserts are fatal, so googletest skips the test body when the layer does not load or
    // prints something while loading.
    void SetUp() override {
        ASSERT_TRUE(vm.runFile("scripts/cairo.nut")) << vm.takeOutput();
        ASSERT_EQ(vm.takeOutput(), "");
    }
    // The pixel word of an image's (x, y), read through the layer.
    int64_t pixel(const std::string& image, int x, int y) {
        // The word is widened to int64_t, so an opaque pixel such as 0xFFFFFFFF stays positive
        // when compared with unsigned literals.
        return static_cast<uint32_t>(
            vm.number(image + ".pixel(" + std::to_string(x) + ", " + std::to_string(y) + ")"));
    }
    // Tells that the statement failed, not why; where the message matters, tests call run with an
    // error string instead.
    bool raises(const std::string& statement) { return !vm.run(statement); }

    // googletest builds a new fixture object for each test, so globals changed in one test, such
    // as gamma1_lev0, do not reach the next.
    ToolkitVm vm;
};

// The binding's colour correction, as the colour natives apply it.
double gamma1Map(double c, double lev0, double lev1, double fade) {
    // With levels 0.1 and 1.0 and fade 0.1, an input of 0.5 gives t = 0.4 / 0.9 = 0.444, then
    // 0.444 - 0.1 * 0.247 = 0.420, which is 107 of 255.
    double t = c - lev0;
    // Written as a negated comparison, so NaN gives 0 as well.
    if (!(t > 0)) return 0;
    // Levels closer than 0.001 leave t undivided, which keeps a zero range from dividing by zero.
    if (std::fabs(lev1 - lev0) > 0.001) t /= lev1 - lev0;
    t = std::fmin(t, 1.0);
    // The bend term t * t - t is zero at 0 and at 1, so fade moves the middle tones and leaves the
    // ends in place.
    const double u = t + fade * (t * t - t);
    // A strong fade can leave the range: at t = 0.5 a fade of 3 gives -0.25 and a fade of -3 gives
    // 1.25.
    return u > 1 ? 1 : std::fmax(u, 0.0);
}

// The number of arguments picks the form: one or two take the first as a packed integer colour,
// three or four are channels from 0 to 1, even when some are written as integers like 0 and 1.
TEST_F(DrawingLayer, ColorForms) {
    struct Case {
        const char* args;
        double r, g, b, a;
    } cases[] = {
        {"0x457DD0", 0x45 / 255.0, 0x7D / 255.0, 0xD0 / 255.0, 1.0},
        {"0x457DD0, 128", 0x45 / 255.0, 0x7D / 255.0, 0xD0 / 255.0, 128 / 255.0},
        {"0x457DD0, 0.5", 0x45 / 255.0, 0x7D / 255.0, 0xD0 / 255.0, 1.0},  // a float alpha is ignored
        {"0x1FF0000, 0x1FF", 1.0, 0.0, 0.0, 1.0},                          // only the low 24 and 8 bits
        {"0.25, 0.5, 0.75", 0.25, 0.5, 0.75, 1.0},
        {"0, 1, 0.5, 0.25", 0.0, 1.0, 0.5, 0.25},
        {"Color(0.1, 0.2, 0.3, 0.4)", 0.1, 0.2, 0.3, 0.4},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(vm.run(std::string("c := Color(") + c.args + ");")) << c.args << vm.takeOutput();
        EXPECT_NEAR(vm.number("c.r"), c.r, 1e-6) << c.args;
        EXPECT_NEAR(vm.number("c.g"), c.g, 1e-6) << c.args;
        EXPECT_NEAR(vm.number("c.b"), c.b, 1e-6) << c.args;
        EXPECT_NEAR(vm.number("c.a"), c.a, 1e-6) << c.args;
    }
    // Argument lists that fit no form end in one shared message, whether the count is wrong, a
    // type is wrong or there are no arguments.
    for (const char* bad :
         {"Color(0.5, 0.5)", "Color(0.5)", "Color(\"red\")", "Color(1, 2, \"3\")", "Color()"}) {
        std::string error;
        EXPECT_FALSE(vm.run(std::string("c := ") + bad + ";", &error)) << bad;
        EXPECT_EQ(error, "setColor should be (r,g,b) or (r,g,b,a) with all parameters 0.0...0.1") << bad;
    }
    // Drops the error reports of the failing runs above.
    vm.takeOutput();
    // The argument is added to the channels: 0.3 + 0.7 gives 1.0 for green and 0.2 + 0.7 gives 0.9
    // for red.
    EXPECT_NEAR(vm.number("Color(0.2, 0.3, 0.4, 0.5).brighter(0.7).g"), 1.0, 1e-6);  // not clamped below 1
    EXPECT_NEAR(vm.number("Color(0.2, 0.3, 0.4, 0.5).brighter(0.7).r"), 0.9, 1e-6);
    EXPECT_NEAR(vm.number("Color(0.2, 0.3, 0.4, 0.5).proc(1.0, 0.5, 1.0, 0.0).a"), 0.5, 1e-6);
}

TEST_F(DrawingLayer, ColorShaping) {
    // colorGamma clamps and bends around the middle; colorProc with neutral settings keeps greys.
    EXPECT_NEAR(vm.number("colorGamma(0.5, 1.0)"), 0.5, 1e-6);
    EXPECT_NEAR(vm.number("colorGamma(-1, 2.0)"), 0.0, 1e-6);
    EXPECT_NEAR(vm.number("colorGamma(2, 2.0)"), 1.0, 1e-6);
    // The expected value lies halfway between 0.5 squared, 0.25, and 1 - sqrt(0.5), about 0.293,
    // so it is about 0.271.
    EXPECT_NEAR(vm.number("colorGamma(0.5, 2)"), 0.25 + (1 - 0.70710678 - 0.25) * 0.5, 1e-5);
    EXPECT_NEAR(vm.number("colorProc([0.4, 0.4, 0.4], 1.0, 0.5, 1.0, 0.0)[1]"), 0.4, 1e-5);
}

TEST_F(DrawingLayer, FillFollowsTheGammaCorrection) {
    ASSERT_TRUE(
        vm.run("gamma1_lev0 = 0.1; gamma1_lev1 = 1.0; gamma1_fade = 0.1;"
               "img := Image(Image.RGB24, 4, 4); pt := Painter(img);"
               "pt.setColor(0.5, 0.25, 0.75); pt.paint(); img.flush();"));
    // In an RGB24 image the top byte of the word is unused, so the loop below looks at the low 24
    // bits only.
    const uint32_t word = static_cast<uint32_t>(pixel("img", 1, 1));
    const double expected[3] = {0.5, 0.25, 0.75};
    const int shift[3] = {16, 8, 0};
    for (int i = 0; i < 3; i++) {
        // The channels come to 107, 39 and 179. One step of tolerance leaves room for rounding
        // between the double colour and the 8 bit pixel.
        const double want = std::round(gamma1Map(expected[i], 0.1, 1.0, 0.1) * 255);
        EXPECT_NEAR((word >> shift[i]) & 255, want, 1.0) << "channel " << i;
    }
    // An integer colour goes the same way.
    ASSERT_TRUE(vm.run("pt.setColor(0x808080); pt.paint(); img.flush();"));
    // 0x80 is 128 / 255, slightly above one half, and maps to 108 where 0.5 mapped to 107.
    EXPECT_NEAR(static_cast<uint32_t>(pixel("img", 0, 0)) & 255,
                std::round(gamma1Map(128 / 255.0, 0.1, 1.0, 0.1) * 255), 1.0);
}

// cairo centres a stroke on its path, so a one pixel line along whole coordinates would half cover
// the pixels on both sides. A recti of 10 by 10 has to put its line fully on rows and columns 0
// and 9.
TEST_F(DrawingLayer, RectiStrokesStayInsideOnWholePixels) {
    ASSERT_TRUE(
        vm.run("img := Image(Image.ARGB32, 12, 12); pt := Painter(img); pt.lineWidth = 1;"
               "pt.setColor(0xFFFFFF); pt.recti(0, 0, 10, 10); pt.stroke(); img.flush();"));
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(pixel("img", i, 0), 0xFFFFFFFFu) << i;  // every edge pixel fully covered
        EXPECT_EQ(pixel("img", 0, i), 0xFFFFFFFFu) << i;
        EXPECT_EQ(pixel("img", i, 9), 0xFFFFFFFFu) << i;
        EXPECT_EQ(pixel("img", 9, i), 0xFFFFFFFFu) << i;
        EXPECT_EQ(pixel("img", 10, i), 0u) << i;  // nothing bleeds outside
    }
    // An untouched middle shows that the outline was stroked and not filled.
    EXPECT_EQ(pixel("img", 5, 5), 0u);
}

TEST_F(DrawingLayer, SetFontStyleLetters) {
    ASSERT_TRUE(vm.run("img := Image(Image.ARGB32, 8, 8); pt := Painter(img);"));
    // The painter's raw cairo context lets cairo's getters check the state independently of the
    // layer. The pointer is borrowed: the script object pt keeps the handle, so nothing is
    // destroyed here.
    cairo_t* cr = static_cast<cairo_t*>(vm.pointer("pt.id"));
    ASSERT_NE(cr, nullptr);
    // Style letters are found anywhere in the string, so "xBx" is bold, while a call without
    // arguments falls back to a plain Arial.
    struct Case {
        const char* call;
        cairo_font_slant_t slant;
        cairo_font_weight_t weight;
        const char* family;
    } cases[] = {
        {"pt.setFont(\"F\", \"Bold\", 12)", CAIRO_FONT_SLANT_OBLIQUE, CAIRO_FONT_WEIGHT_BOLD,
         "F"},  // "o" of Bold
        {"pt.setFont(\"F\", \"\", 12)", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL, "F"},
        {"pt.setFont(\"F\", \"I\", 12)", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_NORMAL, "F"},
        {"pt.setFont(\"F\", \"xBx\", 12)", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD, "F"},
        {"pt.setFont()", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL, "Arial"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(vm.run(std::string(c.call) + ";")) << c.call;
        // The returned face is owned by the context and is not released here. It is fetched again
        // after each call because setFont may have replaced it.
        cairo_font_face_t* face = cairo_get_font_face(cr);
        // These getters work on cairo's toy faces, so the checks also rely on setFont selecting
        // fonts that way.
        EXPECT_EQ(cairo_toy_font_face_get_slant(face), c.slant) << c.call;
        EXPECT_EQ(cairo_toy_font_face_get_weight(face), c.weight) << c.call;
        EXPECT_STREQ(cairo_toy_font_face_get_family(face), c.family) << c.call;
    }
    // A size of [x, y] scales the font matrix.
    ASSERT_TRUE(vm.run("pt.setFont(\"F\", \"\", [12, 6]);"));
    cairo_matrix_t m;
    cairo_get_font_matrix(cr, &m);
    EXPECT_DOUBLE_EQ(m.xx, 12);
    EXPECT_DOUBLE_EQ(m.yy, 6);
    std::string error;
    EXPECT_FALSE(vm.run("pt.setFontSize(1, 2, 3);", &error));
    EXPECT_EQ(error, "invalid number of parameters to setFontSize");
    vm.takeOutput();
}

TEST_F(DrawingLayer, TextSizeCountsBlanks) {
    ASSERT_TRUE(
        vm.run("img := Image(Image.ARGB32, 8, 8); pt := Painter(img); pt.setFont(\"Vera\", \"\", 12);"));
    // cairo's text extents give a blank no ink width, so a size taken from the ink alone would be
    // 0 here.
    EXPECT_GT(vm.number("pt.textSize(\" \")[0]"), 1.0);
    EXPECT_NEAR(vm.number("pt.textSize(\"\")[0]"), 0.0, 1e-6);
    // Leading and trailing blanks must count too: the padded text is as wide as the letter plus
    // two blanks, within half a pixel.
    EXPECT_NEAR(vm.number("pt.textSize(\" x \")[0]"),
                vm.number("pt.textSize(\"x\")[0] + 2 * pt.textSize(\" \")[0]"), 0.5);
    // The height above the baseline is the font's, whatever the text.
    EXPECT_GT(vm.number("pt.textSize(\"\")[1]"), 6.0);
    EXPECT_NEAR(vm.number("pt.textSize(\".\")[1]"), vm.number("pt.textSize(\"W\")[1]"), 1e-6);
}

// A 4 x 1 opaque grey PNG with the given levels, made with cairo.
std::vector<unsigned char> greyPng(const std::vector<int>& levels) {
    // The width follows the number of levels. With a single row the pixel index needs no stride.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(levels.size()), 1);
    unsigned char* data = cairo_image_surface_get_data(s);
    for (size_t i = 0; i < levels.size(); i++) {
        const uint32_t v = static_cast<uint32_t>(levels[i]);
        // Full alpha matters: ARGB32 holds premultiplied colour, and at alpha 255 the levels reach
        // the PNG unchanged.
        reinterpret_cast<uint32_t*>(data)[i] = 0xFF000000u | (v << 16) | (v << 8) | v;
    }
    // The pixels were written behind cairo's back, so it has to be told before it reads the
    // surface again.
    cairo_surface_mark_dirty(s);
    std::vector<unsigned char> png;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* bytes, unsigned int length) {
            // cairo hands over the PNG in pieces, so each call appends. The vector travels as the
            // closure because a lambda that captures could not become a C function pointer.
            auto* out = static_cast<std::vector<unsigned char>*>(closure);
            out->insert(out->end(), bytes, bytes + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(s);
    return png;
}

TEST_F(DrawingLayer, ImagesAreToneCorrectedUnlessNoprocess) {
    vm.setBytes("png", greyPng({25, 26, 128, 255}));
    ASSERT_TRUE(
        vm.run("gamma1_lev0 = 0.1; gamma1_lev1 = 1.0; gamma1_fade = 0.1;"
               "processed := Image(png); plain := Image(png, \"noprocess\");"));
    // These are fixed results of the image path, not values of gamma1Map, which would keep 255 at
    // 255 where 253 is expected here. Level 25 is 0.098, below the black level of 0.1, so it turns
    // black.
    const int processed[4] = {0, 0, 107, 253};
    const int plain[4] = {25, 26, 128, 255};
    for (int x = 0; x < 4; x++) {
        // Multiplying by 0x010101 copies the level into the three colour bytes: 107 is 0x6B and
        // gives 0x6B6B6B.
        EXPECT_EQ(pixel("processed", x, 0), 0xFF000000u | processed[x] * 0x010101u) << x;
        EXPECT_EQ(pixel("plain", x, 0), 0xFF000000u | plain[x] * 0x010101u) << x;
    }
    EXPECT_EQ(vm.number("processed.width"), 4);
    EXPECT_EQ(vm.number("processed.height"), 1);
}

TEST_F(DrawingLayer, ObjectsWithoutHandles) {
    // An object loses its handle through destroy, or never gets one: Image(1, 2) still returns an
    // object instead of raising. img is left intact as the counterexample.
    ASSERT_TRUE(vm.run(
        "img := Image(Image.ARGB32, 2, 2); pt := Painter(img); pat := Pattern().createLinear(0, 0, 1, 1);"
        "img2 := Image(Image.ARGB32, 2, 2); img2.destroy(); pt.destroy(); pat.destroy();"
        "none := Image(1, 2);"));
    // valid has to answer false here without raising, unlike the other properties tried below.
    for (const char* object : {"img2", "pt", "pat", "none"}) {
        EXPECT_FALSE(vm.truth(std::string(object) + ".valid")) << object;
    }
    EXPECT_TRUE(vm.truth("img.valid"));
    // Every other property, and the operations, fail without a handle.
    for (const char* statement : {"img2.width;", "img2.status;", "pt.lineWidth;", "pat.extend;",
                                  "pt.paint();", "pt.moveTo(0, 0);", "img2.flush();", "pt.lineWidth = 2;"}) {
        EXPECT_TRUE(raises(statement)) << statement;
    }
    std::string error;
    EXPECT_FALSE(vm.run("pt.push();", &error));
    EXPECT_EQ(error, "object not initialized");
    // img2 is still an image object, just without a handle, so it gets a different message from
    // the plain number 5.
    EXPECT_FALSE(vm.run("Painter(img2);", &error));
    EXPECT_EQ(error, "surface is not initialized");
    EXPECT_FALSE(vm.run("Painter(5);", &error));
    EXPECT_EQ(error, "Painter should be created with Surface object");
    EXPECT_FALSE(vm.run("embedFont(\"x.ttf\", \"not a file\");", &error));
    EXPECT_EQ(error, "invalid syntax for embedFont");
    vm.takeOutput();
}

TEST_F(DrawingLayer, PainterProperties) {
    ASSERT_TRUE(vm.run(
        "img := Image(Image.ARGB32, 2, 2); pt := Painter(img);"
        "pt.lineWidth = 3; pt.cap = Painter.ROUND; pt.operator = Painter.ADD; pt.fillrule = Painter.EVEN_ODD;"
        "pt.antiAlias = Painter.NONE; pt.miterLimit = 4;"));
    // Names are accepted in more than one spelling: lineWidth is read back as linewidth, fillrule
    // as fillRule and antiAlias as antialias.
    EXPECT_EQ(vm.number("pt.linewidth"), 3);
    // Comparing with cairo's enums ties the script's constants to the library's values.
    EXPECT_EQ(vm.number("pt.cap"), CAIRO_LINE_CAP_ROUND);
    EXPECT_EQ(vm.number("pt.operator"), CAIRO_OPERATOR_ADD);
    EXPECT_EQ(vm.number("pt.fillRule"), CAIRO_FILL_RULE_EVEN_ODD);
    EXPECT_EQ(vm.number("pt.antialias"), CAIRO_ANTIALIAS_NONE);
    EXPECT_EQ(vm.number("pt.miterLimit"), 4);
    EXPECT_TRUE(raises("pt.nonsense;"));
    EXPECT_TRUE(raises("pt.nonsense = 1;"));
    // push and pop keep count, and restore the state.
    ASSERT_TRUE(vm.run("pt.push(); pt.lineWidth = 7; pt.push(); pt.pop();"));
    // Two pushes and one pop leave one saved state.
    EXPECT_EQ(vm.number("pt.stk"), 1);
    ASSERT_TRUE(vm.run("pt.pop();"));
    // The width of 7 was set after the first push, so the last pop brings back 3.
    EXPECT_EQ(vm.number("pt.lineWidth"), 3);
    EXPECT_EQ(vm.number("Pattern.MIRROR"), CAIRO_EXTEND_REFLECT);
    vm.takeOutput();
}

TEST_F(DrawingLayer, PatternsAndImageParts) {
    // A gradient with stops in two colour forms; a part of an image drawn elsewhere.
    ASSERT_TRUE(
        vm.run("src := Image(Image.ARGB32, 4, 4); sp := Painter(src); sp.setColor(0xFF0000); sp.paint();"
               "sp.setColor(0x0000FF); sp.rect(2, 2, 2, 2); sp.fill(); src.flush();"
               "dst := Image(Image.ARGB32, 4, 4); dp := Painter(dst);"
               "dp.drawImageRect(src, 0, 0, 2, 2, 2, 2); dst.flush();"
               "pat := Pattern().createLinear(0, 0, 4, 0); pat.addColor(0, 0x000000); pat.setColorAt(1, 1.0, "
               "1.0, 1.0);"
               "grad := Image(Image.ARGB32, 4, 1); gp := Painter(grad); gp.pattern = pat; gp.paint(); "
               "grad.flush();"));
    // The source is red with a blue lower right quarter. The call takes the 2 by 2 part at (2, 2)
    // and draws it at (0, 0), so blue arrives there.
    EXPECT_EQ(pixel("dst", 0, 0), 0xFF0000FFu);
    EXPECT_EQ(pixel("dst", 1, 1), 0xFF0000FFu);
    // Pixels outside the copied part stay transparent.
    EXPECT_EQ(pixel("dst", 2, 2), 0u);
    // Only the direction from black to white is checked, as exact levels would depend on
    // interpolation and colour correction.
    EXPECT_LT(pixel("grad", 0, 0) & 255, pixel("grad", 3, 0) & 255);
    std::string error;
    // A string, or two lone numbers as in the next call, fits no colour form, and each method
    // raises its own message.
    EXPECT_FALSE(vm.run("pat.addColor(0.5, \"red\");", &error));
    EXPECT_EQ(error, "cannot add color with these params");
    EXPECT_FALSE(vm.run("Pattern().createColor(0.5, 0.5);", &error));
    EXPECT_EQ(error, "cannot create pattern with these params");
    vm.takeOutput();
}

}  // namespace
