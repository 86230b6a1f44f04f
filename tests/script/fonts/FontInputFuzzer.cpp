// Fuzzer: arbitrary bytes as a font file and as pattern texts must never crash the store or queries.
#include "FontQueries.h"
#include "vexo/FontStore.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vexo::FontStore* store = vexo::FontStore::create();
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The bytes as a font file (copied, as the binding registers script fonts); the match
    // below opens its faces whenever their family key comes first or is the one asked for.
    vexo::FontStore::addMemoryFont(store, "fuzz.ttf", data, int32_t(size), 1);

    // The bytes as the text of every key the queries read.
    FcPattern* p = FcPatternCreate();
    const std::string value = text.substr(0, text.find('\0'));
    for (const char* key : {"family", "weight", "slant", "size", "scale", "dpi", "ftface"}) {
        FcPatternAddString(p, key, reinterpret_cast<const FcChar8*>(value.c_str()));
    }
    int i = 0;
    double d = 0;
    FT_Face face = nullptr;
    FcPatternGetInteger(p, "weight", 0, &i);
    FcPatternGetDouble(p, "size", 0, &d);
    FcPatternGetFTFace(p, "ftface", 0, &face);  // read only, never used
    FcPatternDel(p, "ftface");
    FcPatternDel(p, "dpi");
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern* match = FcFontMatch(reinterpret_cast<FcConfig*>(store), p, &result);
    if (match && FcPatternGetFTFace(match, "ftface", 0, &face) == FcResultMatch) {
        FcFreeTypeCharIndex(face, size ? data[0] : 'A');
        FT_Set_Pixel_Sizes(face, 0, 12);
        FT_Load_Char(face, 'g', FT_LOAD_RENDER);
    }
    FcPatternDestroy(match);
    FcPatternDestroy(p);
    vexo::FontStore::destroy(store);
    return 0;
}
