// cairo's toy text reaches our fontconfig functions and draws with the store's fonts.
#include "TestFonts.h"
#include "FontQueries.h"
#include "vexo/FontStore.h"

#include <cairo.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// cairo-ft.h pulls in the system's fontconfig header, so the one function needed is declared here.
extern "C" cairo_font_face_t* cairo_ft_font_face_create_for_ft_face(FT_Face face, int load_flags);

using vexo::FontStore;

namespace {

// Draws one sample string through cairo in two ways and requires equal metrics and pixels: toy
// selects a font by family name, which goes through the fontconfig functions linked into the test,
// while direct hands cairo a FreeType face opened from the font bytes. Both draw on a fresh Canvas
// with identical font options, and expectSame compares the results. Other tests check that the
// fontconfig symbols and cairo live in the same binary, that no system font gets mapped, and that
// patterns and open faces stay bounded over many draws. The tests share the process-wide font
// store and cairo's caches, so counters are compared with a baseline taken in the same test.
constexpr const char* sample = "Hamburgefonstiv 0123 AVAWfi";

// Owns one reference to the surface and one to the context, both released in the destructor. A
// copy would release them a second time.
struct Canvas {
    Canvas() {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 60);
        cr = cairo_create(surface);
        // The options our substitution gives every toy face, so direct faces compare alike.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_SUBPIXEL);
        cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_RGB);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
    }
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    struct Result {
        cairo_text_extents_t text;
        cairo_font_extents_t font;
        cairo_font_type_t type;
        std::vector<unsigned char> pixels;
    };
    // Measures the sample and then draws it at the given size with whatever face is selected on
    // cr, so the face must be set first. The result holds its own copy of the pixels because the
    // surface goes away with the Canvas.
    Result draw(double size) {
        Result r{};
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, sample, &r.text);
        cairo_font_extents(cr, &r.font);
        // Records which backend served the face, so expectSame can insist on a FreeType face on
        // both sides.
        r.type = cairo_scaled_font_get_type(cairo_get_scaled_font(cr));
        // Fills the whole surface with opaque white first, so subpixel antialiasing blends against
        // a known background.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, 4, 44);
        cairo_show_text(cr, sample);
        // Pending drawing must reach the image before its memory is read directly.
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // The 60 is the surface height from the constructor. At 400 pixels of 4 bytes, a stride of
        // 1600 gives 96000 bytes.
        r.pixels.assign(data, data + cairo_image_surface_get_stride(surface) * 60);
        EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
        return r;
    }
    cairo_surface_t* surface;
    cairo_t* cr;
};

Canvas::Result toy(const char* family, cairo_font_weight_t weight, double size) {
    Canvas c;
    cairo_select_font_face(c.cr, family, CAIRO_FONT_SLANT_NORMAL, weight);
    return c.draw(size);
}

// The same bytes drawn through a face that cairo is handed directly; cairo closes it when it
// lets the font face go.
Canvas::Result direct(const void* bytes, size_t length, double size) {
    // Made on first use and kept for the rest of the process, since cairo may still hold faces
    // that belong to it after a test ends.
    static FT_Library library = nullptr;
    static const cairo_user_data_key_t faceKey{};
    if (!library) {
        EXPECT_EQ(0, FT_Init_FreeType(&library));
    }
    FT_Face face = nullptr;
    // FreeType reads from the caller's memory instead of copying it, so the bytes must outlive the
    // face.
    EXPECT_EQ(0, FT_New_Memory_Face(library, static_cast<const FT_Byte*>(bytes), FT_Long(length), 0, &face));
    Canvas c;
    cairo_font_face_t* ff = cairo_ft_font_face_create_for_ft_face(face, 0);
    // Ties the FreeType face to the cairo face: FT_Done_Face runs when the last cairo reference
    // goes, which can be long after this function returns. The address of faceKey is what
    // identifies the entry.
    cairo_font_face_set_user_data(ff, &faceKey, face, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
    cairo_set_font_face(c.cr, ff);
    // Drops only the local reference; the context keeps its own.
    cairo_font_face_destroy(ff);
    return c.draw(size);
}

// Compares metrics exactly, with no tolerance, since both sides should run the same rasteriser on
// the same outlines. The check for a positive width keeps two blank drawings from passing as
// equal.
void expectSame(const Canvas::Result& a, const Canvas::Result& b, const char* label) {
    EXPECT_EQ(a.type, CAIRO_FONT_TYPE_FT) << label;
    EXPECT_EQ(b.type, CAIRO_FONT_TYPE_FT) << label;
    EXPECT_EQ(a.text.x_bearing, b.text.x_bearing) << label;
    EXPECT_EQ(a.text.y_bearing, b.text.y_bearing) << label;
    EXPECT_EQ(a.text.width, b.text.width) << label;
    EXPECT_EQ(a.text.height, b.text.height) << label;
    EXPECT_EQ(a.text.x_advance, b.text.x_advance) << label;
    EXPECT_EQ(a.font.ascent, b.font.ascent) << label;
    EXPECT_EQ(a.font.descent, b.font.descent) << label;
    EXPECT_EQ(a.font.height, b.font.height) << label;
    EXPECT_GT(a.text.width, 0) << label;
    // Compared inside EXPECT_TRUE so that a failure prints the label and not the contents of two
    // pixel buffers.
    EXPECT_TRUE(a.pixels == b.pixels) << label << ": rendered pixels differ";
}

}  // namespace

TEST(CairoLinkage, OurFontconfigFunctionsAreTheOnesInTheProcess) {
    // Every fontconfig function Debian's static cairo imports, and the rest of ours.
#define OURS(f) \
    { #f, reinterpret_cast < void*>(&f) }
    // Pairs each function's name with the address this test was linked against; OURS builds both
    // from one identifier, so they cannot drift apart.
    const struct {
        const char* name;
        void* ours;
    } names[] = {
        OURS(FcConfigGetCurrent),  OURS(FcConfigSubstitute),  OURS(FcDefaultSubstitute),
        OURS(FcFontMatch),         OURS(FcFreeTypeCharIndex), OURS(FcInitBringUptoDate),
        OURS(FcNameConstant),      OURS(FcPatternAddBool),    OURS(FcPatternAddDouble),
        OURS(FcPatternAddInteger), OURS(FcPatternAddString),  OURS(FcPatternCreate),
        OURS(FcPatternDel),        OURS(FcPatternDestroy),    OURS(FcPatternDuplicate),
        OURS(FcPatternGet),        OURS(FcPatternGetBool),    OURS(FcPatternGetFTFace),
        OURS(FcPatternGetInteger), OURS(FcPatternGetString),  OURS(FcPatternAddFTFace),
        OURS(FcPatternGetDouble),  OURS(FcPatternReference),
    };
#undef OURS
    // Looks each name up in the global symbol scope. A shared fontconfig found earlier would give
    // a different address, and a symbol that is not exported would give null.
    for (const auto& n : names) {
        EXPECT_EQ(dlsym(RTLD_DEFAULT, n.name), n.ours) << n.name;
    }
    // dladdr names the binary that contains an address, so equal file names mean that cairo and
    // FcFontMatch were linked into the same one.
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&cairo_toy_font_face_create), &info), 0);
    Dl_info self{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&FcFontMatch), &self), 0);
    EXPECT_STREQ(info.dli_fname, self.dli_fname) << "cairo is not linked statically";
}

TEST(CairoText, ToyTextMatchesDrawingTheFontBytesDirectly) {
    // Static: cairo may keep the direct faces, which read these bytes, cached after the test.
    static const testfonts::Bytes bold = testfonts::dejavu("DejaVuSans-Bold.ttf");
    static const testfonts::Bytes book = testfonts::dejavu("DejaVuSans.ttf");
    ASSERT_FALSE(bold.empty());
    ASSERT_FALSE(book.empty());
    FontStore::addMemoryFont(nullptr, "test-dejavu-sans-bold.ttf", bold.data(), int32_t(bold.size()), 1);
    FontStore::addMemoryFont(nullptr, "test-dejavu-sans.ttf", book.data(), int32_t(book.size()), 1);

    // Taken before the first toy drawing, so a rise in the count proves that cairo resolved the
    // family through FcFontMatch.
    const unsigned long before = vexoFcMatchCount();
    expectSame(toy("DejaVu Sans", CAIRO_FONT_WEIGHT_BOLD, 21), direct(bold.data(), bold.size(), 21),
               "DejaVu Sans bold");
    EXPECT_GT(vexoFcMatchCount(), before) << "cairo did not call our FcFontMatch";
    expectSame(toy("DejaVu Sans", CAIRO_FONT_WEIGHT_NORMAL, 17), direct(book.data(), book.size(), 17),
               "DejaVu Sans");

    // One drawing of the built-in font serves three checks: asking for it by name, an unknown
    // family and an empty one must all give the same picture.
    const Canvas::Result vera = direct(vexo::builtinFontData, size_t(vexo::builtinFontSize), 19);
    expectSame(toy("Bitstream Vera Sans", CAIRO_FONT_WEIGHT_NORMAL, 19), vera, "Bitstream Vera Sans");
    expectSame(toy("NoSuchFamily", CAIRO_FONT_WEIGHT_NORMAL, 19), vera, "NoSuchFamily");
    expectSame(toy("", CAIRO_FONT_WEIGHT_NORMAL, 19), vera, "empty family");
}

TEST(CairoText, NoSystemFontIsEverRead) {
    // Generic names that a system fontconfig would normally map to installed fonts.
    toy("Sans", CAIRO_FONT_WEIGHT_NORMAL, 12);
    toy("Serif", CAIRO_FONT_WEIGHT_BOLD, 12);
    // The kernel lists every file mapped into the process here, which reveals both a loaded
    // fontconfig library and a mapped font file.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    bool fontconfigLoaded = false;
    bool fontFileMapped = false;
    while (std::getline(maps, line)) {
        if (line.find("libfontconfig") != std::string::npos) fontconfigLoaded = true;
        if (line.find("/usr/share/fonts") != std::string::npos) fontFileMapped = true;
    }
    EXPECT_FALSE(fontconfigLoaded);
    EXPECT_FALSE(fontFileMapped);
}

TEST(CairoText, LongRunKeepsPatternsAndFacesBounded) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 24);
    FontStore* store = FontStore::instance();
    // Opens the fallback face before the baselines are taken, so that first opening does not count
    // as growth.
    toy("SoakWarmUp", CAIRO_FONT_WEIGHT_NORMAL, 10);
    const long patterns = vexoFcLivePatternCount();
    const int faces = store->openFaceCount();
    const unsigned long matches = vexoFcMatchCount();
    constexpr int draws = 10000;
    for (int i = 0; i < draws; ++i) {
        cairo_t* cr = cairo_create(surface);
        // A new family every time: each is a new toy face that cairo resolves afresh.
        const std::string family = "Soak" + std::to_string(i);
        cairo_select_font_face(cr, family.c_str(), CAIRO_FONT_SLANT_NORMAL,
                               (i & 1) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        // Sizes cycle from 8 to 14 while the weight alternates, so the scaled fonts vary as well
        // as the family names.
        cairo_set_font_size(cr, 8 + i % 7);
        cairo_move_to(cr, 1, 18);
        cairo_show_text(cr, "Ag");
        ASSERT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
        cairo_destroy(cr);
    }
    cairo_surface_destroy(surface);
    // Each new family must cause at least one match. Fewer than 10000 would mean that cairo
    // answered from a cache and the loop tested less than it seems to.
    EXPECT_GE(vexoFcMatchCount() - matches, static_cast<unsigned long>(draws));
    EXPECT_EQ(store->openFaceCount(), faces);  // every family falls back to the same face
    // cairo keeps a bounded cache of recently used fonts; the rest must have been released.
    EXPECT_LT(vexoFcLivePatternCount() - patterns, 1000);
}
