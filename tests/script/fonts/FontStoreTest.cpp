// Font store: classification, registration results, indexing of faces and ownership of bytes.
#include "TestFonts.h"
#include "vexo/FontStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

using vexo::FontFaceEntry;
using vexo::FontStore;

namespace {

// Sends release through FontStore::destroy, so a store made by a test is freed at scope end even
// when a failed ASSERT returns early.
struct StoreDeleter {
    void operator()(FontStore* s) const { FontStore::destroy(s); }
};
using StorePtr = std::unique_ptr<FontStore, StoreDeleter>;

// Gives a test its own store, so registrations don't carry over from one test to the next. The
// built-in font is already registered in it, which is why a store with no other usable font still
// has two family keys.
StorePtr freshStore() { return StorePtr(FontStore::create()); }

// Every list entry that refers to the given file, as (key, face index).
std::vector<std::pair<std::string, int>> entriesOf(const FontStore& store, const std::string& file) {
    std::vector<std::pair<std::string, int>> out;
    // Pairs come out grouped by key in map order, not in face order, so tests expecting several
    // entries sort the result first. A face listed under two keys gives two pairs.
    for (const auto& [key, list] : store.families()) {
        for (const FontFaceEntry& e : list) {
            if (e.file == file) out.emplace_back(key, e.faceIndex);
        }
    }
    return out;
}

// Whether the mapping holding `address` is writable, from /proc/self/maps.
bool writableMapping(const void* address) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    const auto at = reinterpret_cast<uintptr_t>(address);
    while (std::getline(maps, line)) {
        unsigned long long from = 0, to = 0;
        // Four permission characters plus the terminator, matching the %4s below.
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%llx-%llx %4s", &from, &to, perms) != 3) continue;
        // The end address of a mapping is exclusive. Permissions read like "r--p" or "rw-p", so
        // index 1 holds either 'w' or '-'.
        if (at >= from && at < to) return perms[1] == 'w';
    }
    // Reaching this point means no range held the address. The test is failed here, and returning
    // true also fails a caller that expects a read-only mapping.
    ADD_FAILURE() << "address not mapped";
    return true;
}

}  // namespace

TEST(FontStoreClassify, StyleWordsAndFlags) {
    struct Case {
        const char* style;
        // FreeType style bits: 1 is italic and 2 is bold, so 3 with the neutral word "Condensed"
        // gives weight 200 and slant 100.
        long flags;
        int weight;
        int slant;
    } cases[] = {
        {"Bold Italic", 0, 200, 100},
        {"Regular", 2, 80, 0},  // the keyword overrides the bold flag
        {"Extra Light", 0, 50, 0},
        {"ExtraLight", 0, 40, 0},
        {"ExtraBlack", 0, 215, 0},
        {"Demi", 0, 180, 0},
        {"Semi Bold", 0, 200, 0},
        {"SemiBold", 0, 180, 0},
        {"Oblique", 0, 80, 110},
        {"Roman", 0, 80, 0},
        {"Condensed", 0, 80, 0},
        {"Bold Thin", 0, 0, 0},          // table order decides, not position
        {"Condensed", 3, 200, 100},      // flags alone
        {"ITALIC OBLIQUE", 0, 80, 100},  // case folded; italic comes first in the table
        {"Bolder", 0, 80, 0},            // whole words only
        {nullptr, 0, 80, 0},
    };
    for (const Case& c : cases) {
        FontFaceEntry e;
        e.weight = -7;  // classification must not depend on what the entry held
        e.slant = -7;
        FontStore::classifyFace(e, c.style, c.flags);
        const char* label = c.style ? c.style : "(null)";
        EXPECT_EQ(e.weight, c.weight) << label;
        EXPECT_EQ(e.slant, c.slant) << label;
        // A null style must be stored as an empty string, so later readers of the entry need no
        // null case.
        EXPECT_EQ(e.style, c.style ? c.style : "") << label;
        EXPECT_EQ(e.styleFlags, c.flags) << label;
    }
}

TEST(FontStore, BuiltInFontIsRegisteredWithoutCopyAndKeepsFirstRegistration) {
    // This store is shared by the whole process, so whatever a test adds to it stays for later
    // tests. The one addition tried below uses a taken name and must leave the store unchanged.
    FontStore* store = FontStore::instance();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store, FontStore::instance());
    const auto& file = store->files().at("vera.ttf");
    // Comparing the pointers, not the contents, is what shows that no copy was made.
    EXPECT_EQ(file.data, vexo::builtinFontData);
    EXPECT_EQ(file.size, 65932);
    EXPECT_FALSE(file.owned);
    const testfonts::Bytes onDisk = testfonts::readFile(testfonts::veraPath);
    // The size must match before the memcmp, which would otherwise read past the end of a shorter
    // file.
    ASSERT_EQ(onDisk.size(), 65932u);
    EXPECT_EQ(0, std::memcmp(vexo::builtinFontData, onDisk.data(), onDisk.size()));
    EXPECT_FALSE(writableMapping(vexo::builtinFontData)) << "built-in font is not read-only";

    // A face is listed under its family name and under family, space, style: "Bitstream Vera Sans"
    // with style "Roman" gives these two keys.
    for (const char* key : {"bitstream vera sans", "bitstream vera sans roman"}) {
        const auto& list = store->families().at(key);
        ASSERT_EQ(list.size(), 1u) << key;
        EXPECT_EQ(list[0].file, "vera.ttf");
        EXPECT_EQ(list[0].style, "Roman");
        EXPECT_EQ(list[0].faceIndex, 0);
        EXPECT_EQ(list[0].weight, 80);
        EXPECT_EQ(list[0].slant, 0);
    }

    const testfonts::Bytes other = testfonts::dejavu("DejaVuSans-Bold.ttf");
    ASSERT_FALSE(other.empty());
    const size_t familiesBefore = store->families().size();
    // Different bytes under a taken name: the answer must be 0, and the checks below confirm that
    // the data pointer, the number of families and the two original entries are unchanged.
    EXPECT_EQ(0, FontStore::addMemoryFont(nullptr, "vera.ttf", other.data(), int32_t(other.size()), 1));
    EXPECT_EQ(store->files().at("vera.ttf").data, vexo::builtinFontData);
    EXPECT_EQ(store->families().size(), familiesBefore);
    EXPECT_EQ(entriesOf(*store, "vera.ttf").size(), 2u);
}

TEST(FontStore, RegistrationResultsForBadInput) {
    auto store = freshStore();
    const unsigned char garbage[64] = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
    struct Case {
        const char* name;
        const void* data;
        int32_t size;
        int copy;
        int32_t result;
        // Whether the name is present after the call, which differs from success: the last row
        // answers 0, yet its name is there from the first row. The rows share one store, so their
        // order matters.
        bool registered;
    } cases[] = {
        {"garbage", garbage, sizeof garbage, 1, 1, true},  // kept, but no faces
        {"garbage-nocopy", garbage, sizeof garbage, 0, 1, true},
        {"empty", garbage, 0, 1, 1, true},
        {"truncated", vexo::builtinFontData, 100, 1, 1, true},
        {"null-data", nullptr, 10, 1, -1, false},
        {"negative", garbage, -5, 1, -1, false},
        {nullptr, garbage, sizeof garbage, 1, -1, false},
        {"garbage", nullptr, -1, 1, 0, true},  // a taken name answers 0 whatever the data
    };
    for (const Case& c : cases) {
        const char* label = c.name ? c.name : "(null name)";
        EXPECT_EQ(FontStore::addMemoryFont(store.get(), c.name, c.data, c.size, c.copy), c.result) << label;
        // A null name can't be looked up, because building the std::string key from a null pointer
        // is undefined.
        if (!c.name) continue;
        EXPECT_EQ(store->files().count(c.name), c.registered ? 1u : 0u) << label;
        EXPECT_TRUE(entriesOf(*store, c.name).empty()) << label;
    }
    EXPECT_EQ(store->files().at("garbage").owned, true);
    // With copy set the store must hold its own buffer, while the nocopy row must keep the very
    // pointer it was given.
    EXPECT_NE(store->files().at("garbage").data, garbage);
    EXPECT_EQ(store->files().at("garbage-nocopy").data, garbage);
    // Only the built-in font has faces.
    EXPECT_EQ(store->families().size(), 2u);
}

TEST(FontStore, CollectionOfThreeFacesGivesTwoEntriesPerFace) {
    auto store = freshStore();
    const testfonts::Bytes ttc =
        testfonts::collection({testfonts::dejavu("DejaVuSans.ttf"), testfonts::dejavu("DejaVuSans-Bold.ttf"),
                               testfonts::dejavu("DejaVuSans-Oblique.ttf")});
    ASSERT_EQ(1, store->registerFont("three.ttc", ttc.data(), int32_t(ttc.size()), true));

    auto entries = entriesOf(*store, "three.ttc");
    std::sort(entries.begin(), entries.end());
    // Three faces times two keys gives six entries. The plain family key is shared by faces 0, 1
    // and 2, and the style key is different for each.
    const std::vector<std::pair<std::string, int>> expected = {
        {"dejavu sans", 0},      {"dejavu sans", 1},      {"dejavu sans", 2},
        {"dejavu sans bold", 1}, {"dejavu sans book", 0}, {"dejavu sans oblique", 2}};
    EXPECT_EQ(entries, expected);

    const auto& list = store->families().at("dejavu sans");
    // The list keeps the order of the faces in the collection, so positions 0, 1 and 2 below are
    // Book, Bold and Oblique. The size is asserted first because indexing a shorter list would be
    // undefined.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].weight, 75);  // Book
    EXPECT_EQ(list[1].weight, 200);
    EXPECT_EQ(list[2].slant, 110);

    // The face found opens from the collection at its own index.
    FT_Face bold = store->openBestFace("dejavu sans", 200, 0);
    ASSERT_NE(bold, nullptr);
    // Bold was the second font passed to the collection, so a face opened at index 0 would show up
    // here as the wrong one.
    EXPECT_EQ(bold->face_index, 1);
    EXPECT_STREQ(bold->style_name, "Bold");
}

TEST(FontStore, CopiedBytesOutliveTheCallersBuffer) {
    auto store = freshStore();
    {
        // Held on the heap by a pointer local to this block, so the buffer is really released
        // before the face is opened.
        auto bytes = std::make_unique<testfonts::Bytes>(testfonts::dejavu("DejaVuSans-Bold.ttf"));
        ASSERT_FALSE(bytes->empty());
        ASSERT_EQ(
            1, FontStore::addMemoryFont(store.get(), "bold.ttf", bytes->data(), int32_t(bytes->size()), 1));
        // Overwriting before the release means a kept pointer would find 0xEE bytes instead of a
        // font that still looks valid.
        std::fill(bytes->begin(), bytes->end(), 0xEE);
    }  // freed: a store that kept the caller's pointer now reads freed memory
    FT_Face face = store->openBestFace("dejavu sans bold", 200, 0);
    ASSERT_NE(face, nullptr);
    EXPECT_STREQ(face->family_name, "DejaVu Sans");
    EXPECT_EQ(0, FT_Set_Pixel_Sizes(face, 0, 40));
    // Rendering a glyph reads outline data as well as the names, so more of the stored bytes are
    // exercised after the caller's buffer has gone.
    EXPECT_EQ(0, FT_Load_Char(face, 'g', FT_LOAD_RENDER));
    EXPECT_GT(face->glyph->bitmap.width, 0u);
}

TEST(FontStore, FamilyKeysAreLowerCase) {
    auto store = freshStore();
    const testfonts::Bytes font =
        testfonts::renamed(testfonts::dejavu("DejaVuSans.ttf"), "MiXed NAME", "Semi BOLD");
    ASSERT_EQ(1, store->registerFont("mixed.ttf", font.data(), int32_t(font.size()), true));
    auto entries = entriesOf(*store, "mixed.ttf");
    std::sort(entries.begin(), entries.end());
    const std::vector<std::pair<std::string, int>> expected = {{"mixed name", 0},
                                                               {"mixed name semi bold", 0}};
    EXPECT_EQ(entries, expected);
    // "BOLD" matches as a whole word whatever its case, giving 200. The key is folded to lower
    // case, but the entry keeps the style text as the font spells it.
    EXPECT_EQ(store->families().at("mixed name")[0].weight, 200);
    EXPECT_EQ(store->families().at("mixed name")[0].style, "Semi BOLD");
    // Only ASCII letters change; other bytes (UTF-8 from scripts) pass through untouched.
    EXPECT_EQ(vexo::asciiLower("AbZ@[`{\xC4\xD6\xFF"), "abz@[`{\xC4\xD6\xFF");
    EXPECT_EQ(vexo::asciiLower(nullptr), "");
}

TEST(FontStore, FacesWithoutNamesCountAsEmptyNames) {
    auto store = freshStore();
    const testfonts::Bytes base = testfonts::dejavu("DejaVuSans-Bold.ttf");
    // Empty texts leave the name records out, so the font has no family or style name at all,
    // rather than blank ones.
    const testfonts::Bytes nameless = testfonts::renamed(base, "", "");
    const testfonts::Bytes styleless = testfonts::renamed(base, "OnlyFamily", "");
    ASSERT_EQ(1, store->registerFont("nameless.ttf", nameless.data(), int32_t(nameless.size()), true));
    ASSERT_EQ(1, store->registerFont("styleless.ttf", styleless.data(), int32_t(styleless.size()), true));
    auto entries = entriesOf(*store, "nameless.ttf");
    std::sort(entries.begin(), entries.end());
    // The second key is family, space, style, so two empty names leave a single space. For the
    // same reason the styleless font below gets "onlyfamily " with a trailing space.
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, int>>{{"", 0}, {" ", 0}}));
    entries = entriesOf(*store, "styleless.ttf");
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, int>>{{"onlyfamily", 0}, {"onlyfamily ", 0}}));
    // The bold flag still classifies a face that has no style name.
    EXPECT_EQ(store->families().at("onlyfamily")[0].weight, 200);
    EXPECT_EQ(store->families().at("onlyfamily")[0].style, "");
    // The empty key is the first in byte order, so unknown families now resolve to it.
    FT_Face face = store->openBestFace("no such family", 80, 0);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->family_name, nullptr);
}

TEST(FontStore, AddFontFileReadsOnceAndOwnsTheImage) {
    auto store = freshStore();
    // The full path serves as the name in the store, so adding the same path again answers 0 and
    // files() is looked up by path.
    const std::string path = std::string(testfonts::dejavuDir) + "DejaVuSerif.ttf";
    EXPECT_EQ(-1, FontStore::addFontFile(store.get(), "/nonexistent/font.ttf"));
    EXPECT_EQ(-1, FontStore::addFontFile(store.get(), nullptr));
    EXPECT_EQ(-1, FontStore::addFontFile(store.get(), testfonts::dejavuDir));  // a folder
    EXPECT_EQ(1, FontStore::addFontFile(store.get(), path.c_str()));
    EXPECT_EQ(0, FontStore::addFontFile(store.get(), path.c_str()));
    EXPECT_TRUE(store->files().at(path).owned);
    EXPECT_NE(store->openBestFace("dejavu serif", 80, 0), nullptr);
    EXPECT_EQ(0, FontStore::addFontFile(store.get(), "vera.ttf"));  // name taken, file not read
}

TEST(FontStore, FacesAreOpenedOncePerFileAndIndex) {
    auto store = freshStore();
    // Creating the store registers the built-in font without opening it; a face is opened on first
    // request.
    EXPECT_FALSE(store->hasOpenFaces());
    FT_Face a = store->openBestFace("bitstream vera sans", 80, 0);
    FT_Face b = store->openBestFace("no such family", 200, 100);  // falls back to the same face
    // Needed before the comparison, since two failed lookups would both be null and count as
    // equal.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // The two requests differ in family, weight and slant but end at the same file and face index,
    // so one open face serves both.
    EXPECT_EQ(store->openFaceCount(), 1);
    FontStore::destroy(nullptr);  // nothing happens
}
