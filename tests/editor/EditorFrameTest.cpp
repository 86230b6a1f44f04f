// The frame the editor shows: surfaces the script paints, the fallbacks, the reference that keeps
// a frame's pixels alive, and the loader and key names that feed the script.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "vexo/ScriptLoader.h"
#include "vexo/VirtualKeyNames.h"

using namespace vexo;
using namespace vexo::test;

namespace {

// paint() returns what `mode` says; each surface it makes is owned by its handle alone, so it is
// destroyed as soon as the script lets go of the handle.
const char* kPaintingScript =
    "mode := \"none\"\n"
    "keep := null\n"
    "function surface(w, h, format, r, g, b) {\n"
    "  var s = cairo_image_surface_create(format, w, h)\n"
    "  autodelete(s, \"cairo_surface_t\")\n"
    "  var cr = cairo_create(s)\n"
    "  cairo_set_source_rgb(cr, r, g, b)\n"
    "  cairo_paint(cr)\n"
    "  cairo_destroy(cr)\n"
    "  return s\n"
    "}\n"
    "function paint() {\n"
    "  if (mode == \"red\") return surface(20, 10, CAIRO_FORMAT_ARGB32, 1, 0, 0)\n"
    "  if (mode == \"blue\") return surface(30, 5, CAIRO_FORMAT_RGB24, 0, 0, 1)\n"
    "  if (mode == \"kept\") { keep = surface(4, 4, CAIRO_FORMAT_ARGB32, 0, 1, 0)\n return keep }\n"
    "  if (mode == \"a8\") return surface(8, 8, CAIRO_FORMAT_A8, 1, 1, 1)\n"
    "  if (mode == \"number\") return 5\n"
    "  if (mode == \"raise\") throw \"no frame\"\n"
    "  if (mode == \"strided\") {\n"
    "    keep = cairo_byteptr_create(64 * 3)\n"
    "    autodelete(keep, \"byteptr\")\n"
    "    var s = cairo_image_surface_create_for_data(keep, CAIRO_FORMAT_ARGB32, 10, 3, 64)\n"
    "    autodelete(s, \"cairo_surface_t\")\n"
    "    return s\n"
    "  }\n"
    "  return null\n"
    "}\n";

uint32_t pixelAt(const AudioPluginEditor& e, int x, int y) {
    uint32_t p;
    std::memcpy(&p, static_cast<const uint8_t*>(e.cachedPixels()) + y * e.getStride() + 4 * x, 4);
    return p;
}

}  // namespace

TEST(EditorFrame, NullThenSurfaceThenNullThenAResizedSurface) {
    EditorOnScript e(kPaintingScript);
    AudioPluginEditor& ed = *e.editor;
    // First paint without a surface: the owned 0 x 0 fallback.
    EXPECT_NE(ed.cachedPixels(), nullptr);
    EXPECT_EQ(ed.getWidth(), 0);
    EXPECT_EQ(ed.getHeight(), 0);
    EXPECT_EQ(ed.getStride(), 0);

    e.eval("mode = \"red\"");
    ed.paint();  // the fallback is freed (LeakSanitizer watches) and the surface is shown
    ASSERT_EQ(ed.getWidth(), 20);
    EXPECT_EQ(ed.getHeight(), 10);
    EXPECT_EQ(ed.getStride(), 80);
    // The script's only handle is gone with the call; the frame's reference keeps the pixels.
    e.eval("collectgarbage()");
    EXPECT_EQ(pixelAt(ed, 19, 9), 0xFFFF0000u);

    void* pixels = ed.cachedPixels();
    e.eval("mode = \"none\"");
    ed.paint();  // white over the current frame, in place
    EXPECT_EQ(ed.cachedPixels(), pixels);
    EXPECT_EQ(pixelAt(ed, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(pixelAt(ed, 19, 9), 0xFFFFFFFFu);

    e.eval("mode = \"blue\"");
    ed.paint();
    EXPECT_EQ(ed.getWidth(), 30);
    EXPECT_EQ(ed.getHeight(), 5);
    EXPECT_EQ(ed.getStride(), 120);
    EXPECT_EQ(pixelAt(ed, 29, 4) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(e.os.windowUpdates, 0);  // painting never asks for a redraw
}

TEST(EditorFrame, OnlyThirtyTwoBitImageSurfacesAreShownAndAFailedPaintShowsWhite) {
    for (const char* mode : {"a8", "number", "raise"}) {
        SCOPED_TRACE(mode);
        EditorOnScript e(kPaintingScript);
        e.eval("mode = \"kept\"");
        e.editor->paint();
        ASSERT_EQ(e.editor->getWidth(), 4);
        e.eval(std::string("mode = \"") + mode + "\"");
        const SQInteger top = sq_gettop(e.vm());
        testing::internal::CaptureStdout();
        e.editor->paint();  // counts as no surface: white over the kept frame
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(sq_gettop(e.vm()), top);
        EXPECT_EQ(e.plugin->lockDepth, 0);
        EXPECT_EQ(e.editor->getWidth(), 4);
        EXPECT_EQ(pixelAt(*e.editor, 3, 3), 0xFFFFFFFFu);
    }
}

TEST(EditorFrame, ASurfaceKeepsItsOwnStride) {
    EditorOnScript e(kPaintingScript);
    e.eval("mode = \"strided\"");
    e.editor->paint();
    EXPECT_EQ(e.editor->getWidth(), 10);
    EXPECT_EQ(e.editor->getHeight(), 3);
    EXPECT_EQ(e.editor->getStride(), 64);
    e.eval("mode = \"none\"");
    e.editor->paint();  // the fill covers stride x height bytes, no more
    EXPECT_EQ(pixelAt(*e.editor, 9, 2), 0xFFFFFFFFu);
}

// The frame goes with the VM and with a new script; nothing of it is left to dangle or leak.
TEST(EditorFrame, TheFrameIsDroppedWithTheVm) {
    EditorOnScript e(std::string(kPaintingScript) + "mode = \"red\"\n");
    ASSERT_EQ(e.editor->getWidth(), 20);
    {
        const std::string blue = std::string(kPaintingScript) + "mode = \"blue\"\n";
        ScopedGuiScriptImage image(imageOf(blue));
        e.editor->initScript();
    }
    EXPECT_EQ(e.editor->getWidth(), 30);
    e.editor->closeVM();
    EXPECT_EQ(e.editor->getVM(), nullptr);
    EXPECT_EQ(e.editor->cachedPixels(), nullptr);
    EXPECT_EQ(e.editor->getWidth(), 0);
}

TEST(EditorFrame, MeasureBuildsAVmForTheSizeAndClosesIt) {
    const std::string source = std::string(kPaintingScript) + "mode = \"red\"\n";
    ScopedGuiScriptImage image(imageOf(source));
    AudioPluginEditor editor(nullptr);
    const EditorRect r = editor.measure();
    EXPECT_EQ(r.width, 20);
    EXPECT_EQ(r.height, 10);
    EXPECT_EQ(editor.getVM(), nullptr);
    editor.initScript();
    EXPECT_EQ(editor.measure().width, 20);
    EXPECT_NE(editor.getVM(), nullptr);
}

// ---- loader ----------------------------------------------------------------------------------

namespace {

struct Vm {
    HSQUIRRELVM vm = sq_open(1024);
    ~Vm() { sq_close(vm); }
    std::string lastError() {
        sq_getlasterror(vm);
        const SQChar* s = "";
        sq_getstring(vm, -1, &s);
        std::string e = s;
        sq_pop(vm, 1);
        return e;
    }
    // Runs the closure on top and gives its result as text.
    std::string run() {
        sq_pushroottable(vm);
        if (SQ_FAILED(sq_call(vm, 1, SQTrue, SQFalse))) return "raised";
        if (sq_gettype(vm, -1) == OT_NULL) return "null";
        sq_tostring(vm, -1);
        const SQChar* s = "";
        sq_getstring(vm, -1, &s);
        return s;
    }
};

SQInteger appendBytes(SQUserPointer out, SQUserPointer data, SQInteger size) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(out);
    bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    return size;
}

}  // namespace

TEST(ScriptLoader, RefusesNullAndTheByteOrderMark) {
    Vm v;
    EXPECT_TRUE(SQ_FAILED(loadScriptImage(v.vm, nullptr, 10)));
    EXPECT_EQ(v.lastError(), "invalid buffer passed");
    const unsigned char bom[] = {0xEF, 0xBB, 0xBF, 'r', 'e', 't', 'u', 'r', 'n', ' ', '1'};
    EXPECT_TRUE(SQ_FAILED(loadScriptImage(v.vm, bom, sizeof bom)));
    EXPECT_EQ(v.lastError(), "Unrecognized encoding");
    EXPECT_TRUE(SQ_FAILED(loadScriptImage(v.vm, bom, 2)));  // the two bytes are enough
    EXPECT_EQ(sq_gettop(v.vm), 0);
}

TEST(ScriptLoader, OneByteIsSourceAndAStreamRoundTrips) {
    Vm v;
    ASSERT_TRUE(SQ_SUCCEEDED(loadScriptImage(v.vm, "7", 1)));
    EXPECT_EQ(v.run(), "null");  // "7" is a statement; the body returns nothing
    sq_settop(v.vm, 0);

    const std::string source = "var a = [3, 4]\nreturn a[0] * a[1] + \"x\".len()\n";
    ASSERT_TRUE(SQ_SUCCEEDED(loadScriptImage(v.vm, source.data(), int32_t(source.size()))));
    std::vector<unsigned char> stream;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_writeclosure(v.vm, appendBytes, &stream)));
    sq_settop(v.vm, 0);
    ASSERT_GE(stream.size(), 2u);
    EXPECT_EQ(stream[0] | stream[1] << 8, SQ_BYTECODE_STREAM_TAG);
    ASSERT_TRUE(SQ_SUCCEEDED(loadScriptImage(v.vm, stream.data(), int32_t(stream.size()))));
    EXPECT_EQ(v.run(), "13");
    sq_settop(v.vm, 0);

    // A cut stream fails without reading past its end.
    for (size_t n : {size_t{2}, size_t{3}, stream.size() / 2, stream.size() - 1}) {
        std::vector<unsigned char> cut(stream.begin(), stream.begin() + n);
        EXPECT_TRUE(SQ_FAILED(loadScriptImage(v.vm, cut.data(), int32_t(cut.size())))) << n;
        EXPECT_EQ(sq_gettop(v.vm), 0);
    }
}

TEST(ScriptLoader, ReadersStopAtTheEnd) {
    const unsigned char bytes[] = {0xFF, 'a', 'b'};
    MemoryReadCursor lex{bytes, 2};
    EXPECT_EQ(memoryLexRead(&lex), 255);  // unsigned
    EXPECT_EQ(memoryLexRead(&lex), 'a');
    EXPECT_EQ(memoryLexRead(&lex), 0);
    MemoryReadCursor stream{bytes, 3};
    unsigned char out[8] = {};
    EXPECT_EQ(memoryStreamRead(&stream, out, 2), 2);
    EXPECT_EQ(memoryStreamRead(&stream, out, 8), 1);
    EXPECT_EQ(out[0], 'b');
    EXPECT_EQ(memoryStreamRead(&stream, out, 8), -1);
}

// ---- key names -------------------------------------------------------------------------------

TEST(VirtualKeyNames, ByCode) {
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {0x141, "A"},  {21, "kana"},       {25, "hanja"},  {3, "cancel"},    {0x103, "cancel"},
        {0, ""},       {13, "return"},     {27, "escape"}, {8, "backspace"}, {135, "f24"},
        {112, "f1"},   {254, "oem_clear"}, {48, "0"},      {90, "Z"},        {97, "numpad1"},
        {255, "\xFF"}, {-1, "\xFF"},       {94, "^"},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(virtualKeyName(code), name) << code;
    EXPECT_EQ(VirtualKeyNameTable[kVirtualKeyNameRows].name, nullptr);
}

TEST(VirtualKeyNames, NamesBackToCodes) {
    EXPECT_EQ(virtualKeyCode("return"), 13);
    EXPECT_EQ(virtualKeyCode("A"), 65);
    EXPECT_EQ(virtualKeyCode("kana"), 21);
    EXPECT_EQ(virtualKeyCode("kanji"), -1);  // 25 is named "hanja"
    EXPECT_EQ(virtualKeyCode("cancel"), 3);
    EXPECT_EQ(virtualKeyCode("a"), -1);  // 97 is numpad1
    EXPECT_EQ(virtualKeyCode(""), -1);
    EXPECT_EQ(virtualKeyCode("nosuch"), -1);
    for (int32_t code = 1; code < 256; ++code)
        EXPECT_EQ(virtualKeyName(virtualKeyCode(virtualKeyName(code))), std::string(virtualKeyName(code)));
}
