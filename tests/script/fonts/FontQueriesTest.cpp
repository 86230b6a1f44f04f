// fontconfig functions: pattern values, substitution defaults and face matching over a store.
#include "TestFonts.h"
#include "FontQueries.h"
#include "vexo/FontStore.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

using vexo::FontStore;

namespace {

// Checks the fontconfig functions at three levels: patterns as stores of text values, the defaults
// filled in by substitution, and the choice of a face from a FontStore. Small helpers own patterns
// and stores, and read a value back either as raw text or as a number. The matching tests use a
// fixture whose stores hold one base font registered under several family and style names, so the
// name of the returned face shows which one was chosen. A FontStore is passed as the FcConfig
// pointer, and a null configuration stands for the global store. Live pattern and match counts are
// process-wide, so tests compare them with a starting value.
struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

struct StoreDeleter {
    void operator()(FontStore* s) const { FontStore::destroy(s); }
};
using StorePtr = std::unique_ptr<FontStore, StoreDeleter>;

const FcChar8* text(const char* s) { return reinterpret_cast<const FcChar8*>(s); }

// Returns the text exactly as the pattern holds it. The marker for a missing key keeps that case
// apart from a stored empty string.
std::string stored(const FcPattern* p, const char* key) {
    FcChar8* s = nullptr;
    if (FcPatternGetString(p, key, 0, &s) != FcResultMatch) return "<absent>";
    return reinterpret_cast<const char*>(s);
}

// Gives nullopt both for a missing key and for text that is not a number, so comparing the result
// with a plain double fails in either case.
std::optional<double> number(const FcPattern* p, const char* key) {
    double d = 0;
    if (FcPatternGetDouble(p, key, 0, &d) != FcResultMatch) return std::nullopt;
    return d;
}

// A numeric locale whose decimal point is a comma, when the test build could make one.
class CommaLocale {
public:
    CommaLocale() {
#ifdef VEXO_TEST_LOCPATH
        // Must come before setlocale, which consults LOCPATH when it looks for the locale's files.
        setenv("LOCPATH", VEXO_TEST_LOCPATH, 1);
        active_ = std::setlocale(LC_NUMERIC, VEXO_TEST_LOCALE) != nullptr;
        if (active_) {
            // A successful setlocale is not enough: the locale counts as active only if printf
            // really writes 1.5 with a comma.
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
            active_ = std::string(buffer) == "1,5";
        }
#endif
    }
    // Puts the process back on the "C" numeric locale even when the test skips or fails early, so
    // later tests do not inherit the comma.
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
    }
    bool active() const { return active_; }

private:
    // Stays false when the build provides no locale path, which makes the test using it skip.
    bool active_ = false;
};

}  // namespace

// Values are kept as text whatever type they were added with, and each getter parses that text on
// demand.
TEST(FcPattern, GettersParseTheStoredText) {
    PatternPtr p(FcPatternCreate());
    FcPatternAddString(p.get(), "family", text("Vera"));
    FcPatternAddDouble(p.get(), "size", 12.5);
    FcPatternAddInteger(p.get(), "weight", -200);
    FcPatternAddBool(p.get(), "antialias", FcTrue);
    // Leading white space and a plus sign are accepted and parsing stops at the x, which gives 42.
    // Two signs in a row are no number, and 99999999999 is above the 32-bit maximum of 2147483647.
    FcPatternAddString(p.get(), "spaced", text(" \t+42xyz"));
    FcPatternAddString(p.get(), "signs", text("+-5"));
    FcPatternAddString(p.get(), "huge", text("99999999999"));
    // Adding a key again replaces its value instead of appending a second one, so index 0 reads 2.
    FcPatternAddInteger(p.get(), "replaced", 1);
    FcPatternAddInteger(p.get(), "replaced", 2);

    // Doubles are written with a fixed 20 decimals.
    EXPECT_EQ(stored(p.get(), "size"), "12.50000000000000000000");
    EXPECT_EQ(stored(p.get(), "weight"), "-200");
    EXPECT_EQ(stored(p.get(), "replaced"), "2");

    // Each row runs through both the integer and the boolean getter. Only index 0 exists for a
    // key; 1, -1, a null pattern and a null key all give no match.
    struct Case {
        const FcPattern* pattern;
        const char* key;
        int id;
        FcResult result;
        int value;  // what the out location holds afterwards (it starts at 7)
    } ints[] = {
        {p.get(), "size", 0, FcResultMatch, 12},  // "%d" reads the integer prefix
        {p.get(), "weight", 0, FcResultMatch, -200}, {p.get(), "antialias", 0, FcResultMatch, 1},
        {p.get(), "spaced", 0, FcResultMatch, 42},   {p.get(), "family", 0, FcResultNoMatch, 7},
        {p.get(), "signs", 0, FcResultNoMatch, 7},   {p.get(), "huge", 0, FcResultNoMatch, 7},
        {p.get(), "missing", 0, FcResultNoMatch, 7}, {p.get(), "weight", 1, FcResultNoMatch, 7},
        {p.get(), "weight", -1, FcResultNoMatch, 7}, {nullptr, "weight", 0, FcResultNoMatch, 7},
        {p.get(), nullptr, 0, FcResultNoMatch, 7},
    };
    for (const Case& c : ints) {
        // Starting from 7, a value no row stores, shows that a failed read leaves the output
        // untouched.
        int out = 7;
        const char* label = c.key ? c.key : "(null key)";
        EXPECT_EQ(FcPatternGetInteger(c.pattern, c.key, c.id, &out), c.result) << label << c.id;
        EXPECT_EQ(out, c.value) << label << c.id;
        // FcBool is an integer type and the getter does not reduce it to 0 or 1: the text with 42
        // reads as 42.
        FcBool b = 7;
        EXPECT_EQ(FcPatternGetBool(c.pattern, c.key, c.id, &b), c.result) << label << c.id;
        EXPECT_EQ(b, c.value) << label << c.id;
    }
    // Without an out location only presence counts.
    EXPECT_EQ(FcPatternGetInteger(p.get(), "family", 0, nullptr), FcResultMatch);

    double d = 7;
    EXPECT_EQ(FcPatternGetDouble(p.get(), "size", 0, &d), FcResultMatch);
    EXPECT_EQ(d, 12.5);
    EXPECT_EQ(FcPatternGetDouble(p.get(), "weight", 0, &d), FcResultMatch);
    EXPECT_EQ(d, -200.0);
    // Reset so the final check can tell that neither failed read, one for text that is no number
    // and one for index 1, wrote to d.
    d = 7;
    EXPECT_EQ(FcPatternGetDouble(p.get(), "family", 0, &d), FcResultNoMatch);
    EXPECT_EQ(FcPatternGetDouble(p.get(), "size", 1, &d), FcResultNoMatch);
    EXPECT_EQ(d, 7);

    FcValue v{};
    EXPECT_EQ(FcPatternGet(p.get(), "family", 0, &v), FcResultMatch);
    EXPECT_EQ(v.type, FcTypeString);
    EXPECT_STREQ(reinterpret_cast<const char*>(v.u.s), "Vera");
    EXPECT_EQ(FcPatternGet(p.get(), "family", 1, &v), FcResultNoMatch);
    EXPECT_EQ(FcPatternGet(p.get(), "family", 0, nullptr), FcResultMatch);
    EXPECT_EQ(FcPatternGet(nullptr, "family", 0, &v), FcResultNoMatch);
    FcChar8* s = nullptr;
    EXPECT_EQ(FcPatternGetString(p.get(), "family", 1, &s), FcResultNoMatch);
    EXPECT_EQ(s, nullptr);

    EXPECT_EQ(FcPatternDel(p.get(), "family"), FcTrue);
    EXPECT_EQ(stored(p.get(), "family"), "<absent>");
}

// A null pattern must give a failure value, or nothing for the void functions, and never a crash.
// The three bare calls pass simply by returning.
TEST(FcPattern, NullPatternsAreRefusedQuietly) {
    EXPECT_EQ(FcPatternAddString(nullptr, "family", text("x")), FcFalse);
    EXPECT_EQ(FcPatternAddInteger(nullptr, "weight", 1), FcFalse);
    EXPECT_EQ(FcPatternAddBool(nullptr, "hinting", 1), FcFalse);
    EXPECT_EQ(FcPatternAddDouble(nullptr, "size", 1), FcFalse);
    EXPECT_EQ(FcPatternAddFTFace(nullptr, "ftface", nullptr), FcFalse);
    EXPECT_EQ(FcPatternDel(nullptr, "size"), FcFalse);
    EXPECT_EQ(FcPatternDuplicate(nullptr), nullptr);
    EXPECT_EQ(FcFontMatch(nullptr, nullptr, nullptr), nullptr);
    FcPatternReference(nullptr);
    FcPatternDestroy(nullptr);
    FcDefaultSubstitute(nullptr);
    FT_Face face = nullptr;
    EXPECT_EQ(FcPatternGetFTFace(nullptr, "ftface", 0, &face), FcResultNoMatch);
    EXPECT_EQ(FcFreeTypeCharIndex(nullptr, 'A'), 0u);
    // The constant name is not resolved, and the output keeps its 5.
    int constant = 5;
    EXPECT_EQ(FcNameConstant(text("rgb"), &constant), FcFalse);
    EXPECT_EQ(constant, 5);
    EXPECT_EQ(FcInitBringUptoDate(), FcTrue);
}

TEST(FcPattern, ReferenceCountsAndDuplicates) {
    const long before = vexoFcLivePatternCount();
    FcPattern* p = FcPatternCreate();
    FcPatternAddInteger(p, "weight", 200);
    // Adds a second owner without a second pattern. That is why the live count rises by two in
    // all, one for p and one for the copy, and why p needs two destroy calls.
    FcPatternReference(p);
    FcPattern* copy = FcPatternDuplicate(p);
    EXPECT_EQ(vexoFcLivePatternCount(), before + 2);
    FcPatternAddInteger(p, "weight", 80);
    EXPECT_EQ(stored(copy, "weight"), "200");  // a real copy
    FcPatternDestroy(p);
    EXPECT_EQ(stored(p, "weight"), "80");  // still held by the second reference
    FcPatternDestroy(p);
    FcPatternDestroy(copy);
    EXPECT_EQ(vexoFcLivePatternCount(), before);
}

// The face pointer is stored as text in the form of two signed 32-bit numbers, high half first,
// and must come back bit for bit.
TEST(FcPattern, FacePointerRoundTripsThroughTwoHalves) {
    // Several values have the top bit of the low half set, so that half is written as a negative
    // number. Joining the halves with sign extension would then spoil the high half.
    const uint64_t pointers[] = {
        0x00007f1234567890ull, 0x00007fff89abcdefull, 0xffffffff80000000ull, 0x0000000180000001ull, 1, 0,
        0xffffffffffffffffull};
    for (uint64_t bits : pointers) {
        PatternPtr p(FcPatternCreate());
        const auto face = reinterpret_cast<FT_Face>(static_cast<uintptr_t>(bits));
        ASSERT_EQ(FcPatternAddFTFace(p.get(), "ftface", face), FcTrue);
        FT_Face back = nullptr;
        EXPECT_EQ(FcPatternGetFTFace(p.get(), "ftface", 0, &back), FcResultMatch) << bits;
        EXPECT_EQ(back, face) << std::hex << bits;
    }
    PatternPtr p(FcPatternCreate());
    FcPatternAddFTFace(p.get(), "ftface",
                       reinterpret_cast<FT_Face>(static_cast<uintptr_t>(0x00007fff89abcdefull)));
    // 0x00007fff is 32767, and 0x89abcdef is 2309737967, which as a signed 32-bit number is
    // 2309737967 - 4294967296 = -1985229329.
    EXPECT_EQ(stored(p.get(), "ftface"), "32767 -1985229329");
    // Both halves must be readable: a lone number, letters, empty text and an unreadable second
    // half are all refused.
    for (const char* bad : {"12", "a b", "", "1 x"}) {
        FcPatternAddString(p.get(), "ftface", text(bad));
        FT_Face back = reinterpret_cast<FT_Face>(uintptr_t(8));
        EXPECT_EQ(FcPatternGetFTFace(p.get(), "ftface", 0, &back), FcResultNoMatch) << bad;
        EXPECT_EQ(FcPatternGetFTFace(p.get(), "ftface", 1, &back), FcResultNoMatch) << bad;
    }
}

TEST(FcPattern, NumbersIgnoreTheProcessLocale) {
    // Constructed first so the comma locale is in force for all formatting and parsing below.
    CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no comma-decimal locale could be made";
    PatternPtr p(FcPatternCreate());
    FcPatternAddDouble(p.get(), "size", 12.5);
    EXPECT_EQ(stored(p.get(), "size"), "12.50000000000000000000");
    FcPatternAddString(p.get(), "scale", text("0.25"));
    EXPECT_EQ(number(p.get(), "scale"), 0.25);
    FcPatternAddString(p.get(), "dpi", text("72,5"));
    EXPECT_EQ(number(p.get(), "dpi"), 72.0);  // a comma ends the number as in "C"
    FcDefaultSubstitute(p.get());
    // dpi times scaled size over 72 points per inch: 72 * (12.5 * 0.25) / 72, about 3.125. The
    // factors are grouped this way because the comparison is exact and another order could round
    // differently.
    EXPECT_EQ(number(p.get(), "pixelsize"), 72.0 * (12.5 * 0.25) * 0.013888888888888888);
}

// DBL_MAX has 309 digits before the point, so with a sign, the point and 20 decimals the text
// reaches 331 characters, all of which must be kept.
TEST(FcPattern, ExtremeDoublesFitAndReadBack) {
    PatternPtr p(FcPatternCreate());
    for (double value : {DBL_MAX, -DBL_MAX, 1e-7, 123456789.125, 0.0}) {
        FcPatternAddDouble(p.get(), "size", value);
        const std::string s = stored(p.get(), "size");
        const auto point = s.find('.');
        ASSERT_NE(point, std::string::npos) << s;
        EXPECT_EQ(s.size() - point - 1, 20u) << s;
        // A fixed number of decimals leaves tiny values few significant digits, so an exact
        // read-back is not asked for below this bound; 1e-7 and 0.0 are checked for their format
        // only.
        if (std::fabs(value) >= 1e-6) {
            EXPECT_EQ(number(p.get(), "size"), value) << s;
        }
    }
}

// When pixelsize is missing it is worked out as dpi * (size * scale) / 72. An empty pattern gets
// 75 * (12 * 1) / 72 = 12.5. When pixelsize is given, size, scale and dpi are not filled in at
// all.
TEST(FcSubstitute, DefaultsFillOnlyAbsentKeys) {
    struct Case {
        const char* name;
        // Text that does not parse counts as missing: a size of "large" is replaced by 12, and
        // with scale 2 the pixel size becomes 75 * 24 / 72 = 25.
        std::vector<std::pair<const char*, const char*>> given;  // key, text
        std::vector<std::pair<const char*, double>> expected;
        std::vector<const char*> absent;
    } cases[] = {
        {"size and dpi",
         {{"size", "10"}, {"dpi", "72"}},
         {{"size", 10},
          {"dpi", 72},
          {"scale", 1},
          {"pixelsize", 10},
          {"weight", 80},
          {"slant", 0},
          {"hinting", 1},
          {"verticallayout", 0},
          {"autohint", 0},
          {"hintstyle", 3}},
         {}},
        {"empty",
         {},
         {{"size", 12}, {"scale", 1}, {"dpi", 75}, {"pixelsize", 12.5}, {"weight", 80}, {"hintstyle", 3}},
         {}},
        {"pixel size given",
         {{"pixelsize", "7"}, {"weight", "200"}, {"hintstyle", "1"}, {"hinting", "0"}},
         {{"pixelsize", 7}, {"weight", 200}, {"hintstyle", 1}, {"hinting", 0}, {"slant", 0}},
         {"size", "scale", "dpi"}},
        {"unreadable size",
         {{"size", "large"}, {"scale", "2"}},
         {{"size", 12}, {"scale", 2}, {"dpi", 75}, {"pixelsize", 75 * (12 * 2) * 0.013888888888888888}},
         {}},
    };
    for (const Case& c : cases) {
        PatternPtr p(FcPatternCreate());
        for (const auto& [key, value] : c.given) FcPatternAddString(p.get(), key, text(value));
        FcDefaultSubstitute(p.get());
        for (const auto& [key, value] : c.expected) {
            EXPECT_EQ(number(p.get(), key), value) << c.name << ": " << key;
        }
        for (const char* key : c.absent) {
            EXPECT_EQ(stored(p.get(), key), "<absent>") << c.name << ": " << key;
        }
    }
    // Unlike the defaults above, FcConfigSubstitute overwrites what is there: hintstyle 3 and
    // antialias 0 both end up as 1.
    PatternPtr p(FcPatternCreate());
    FcPatternAddInteger(p.get(), "hintstyle", 3);
    FcPatternAddInteger(p.get(), "antialias", 0);
    EXPECT_EQ(FcConfigSubstitute(nullptr, p.get(), FcMatchPattern), FcTrue);
    for (const char* key : {"hinting", "hintstyle", "rgba", "antialias"}) {
        EXPECT_EQ(stored(p.get(), key), "1") << key;
    }
}

class FcMatch : public ::testing::Test {
protected:
    void SetUp() override {
        const testfonts::Bytes base = testfonts::dejavu("DejaVuSans.ttf");
        ASSERT_FALSE(base.empty());
        store_.reset(FontStore::create());
        // The order of registration matters, since the first of two equally near faces wins.
        // TestFam therefore goes in as Regular, Medium, Bold.
        add(*store_, base, "TestFam", "Regular");
        add(*store_, base, "TestFam", "Medium");
        add(*store_, base, "TestFam", "Bold");
        add(*store_, base, "SlantFam", "Regular");
        add(*store_, base, "SlantFam", "Bold Italic");
        // Separate stores with a single added family each, used to see which face answers when the
        // requested family is unknown or missing.
        withArial_.reset(FontStore::create());
        add(*withArial_, base, "Arial", "Regular");
        withAardvark_.reset(FontStore::create());
        add(*withAardvark_, base, "Aardvark", "Regular");
    }

    static void add(FontStore& store, const testfonts::Bytes& base, const std::string& family,
                    const std::string& style) {
        // Every face comes from the same font bytes and differs in its family and style names,
        // which match later reads back from the opened face.
        const testfonts::Bytes font = testfonts::renamed(base, family, style);
        ASSERT_EQ(1, store.registerFont(family + "-" + style, font.data(), int32_t(font.size()), true));
    }

    // "family/style" of the face matched, or "none".
    static std::string match(FontStore& store, const char* family, const char* weight, const char* slant) {
        PatternPtr p(FcPatternCreate());
        if (family) FcPatternAddString(p.get(), "family", text(family));
        if (weight) FcPatternAddString(p.get(), "weight", text(weight));
        if (slant) FcPatternAddString(p.get(), "slant", text(slant));
        // Starts with a value that is neither expected outcome, so a match that does not write its
        // result is noticed.
        FcResult result = FcResultOutOfMemory;
        PatternPtr m(FcFontMatch(reinterpret_cast<FcConfig*>(&store), p.get(), &result));
        if (!m) return result == FcResultNoMatch ? "none" : "bad result";
        // The answer must be a new pattern: the request gains no ftface, and the answer keeps the
        // family as requested even when a fallback face was chosen.
        EXPECT_NE(m.get(), p.get());
        EXPECT_EQ(result, FcResultMatch);
        EXPECT_EQ(stored(p.get(), "ftface"), "<absent>");
        EXPECT_EQ(stored(m.get(), "family"), family ? family : "<absent>");
        FT_Face face = nullptr;
        if (FcPatternGetFTFace(m.get(), "ftface", 0, &face) != FcResultMatch || !face) {
            return "no face";
        }
        return std::string(face->family_name) + "/" + face->style_name;
    }

    StorePtr store_, withArial_, withAardvark_;
};

// The face with the smallest sum of weight distance and slant distance wins. The expected results
// fit 80 for Regular, 100 for Medium and 200 for Bold, with slant 100 for Italic. Asking SlantFam
// for 0 and 100 gives Regular 80 + 100 = 180 against 200 + 0 for Bold Italic.
TEST_F(FcMatch, NearestWeightAndSlantWithFallbacks) {
    struct Case {
        FontStore* store;
        // Matched without regard to case and with surrounding spaces removed, but a tab is not
        // trimmed and makes the name unknown. Family plus style is also accepted and then limits
        // the choice to that style, even if the weight asks for another.
        const char* family;
        // Unreadable text falls back to weight 80, just as a missing key does. The extreme pair
        // has distances that add up to more than 4 billion, beyond a signed 32-bit sum, yet Bold
        // must still come out nearest.
        const char* weight;
        const char* slant;
        // For an unknown, blank or missing family, each store here answers with the family that
        // sorts first: Bitstream Vera Sans before SlantFam and TestFam, but after Arial and
        // Aardvark.
        const char* expected;
    } cases[] = {
        {store_.get(), "TestFam", "100", "0", "TestFam/Medium"},
        {store_.get(), "TestFam", "150", "0", "TestFam/Medium"},  // 70, 50, 50: earlier wins
        {store_.get(), "TestFam", "90", "0", "TestFam/Regular"},  // 10, 10: earlier wins
        {store_.get(), "TestFam", "200", "0", "TestFam/Bold"},
        {store_.get(), "TestFam", nullptr, nullptr, "TestFam/Regular"},  // 80 and 0 assumed
        {store_.get(), "TestFam", "heavy", "x", "TestFam/Regular"},
        {store_.get(), "TestFam", "2147483647", "-2147483648", "TestFam/Bold"},
        {store_.get(), "testfam BOLD", "80", "0", "TestFam/Bold"},         // the style's faces only
        {store_.get(), "SlantFam", "0", "100", "SlantFam/Regular"},        // 180 against 200
        {store_.get(), "SlantFam", "200", "100", "SlantFam/Bold Italic"},  // 220 against 0
        {store_.get(), "  BitStream VERA sans  ", "80", "0", "Bitstream Vera Sans/Roman"},
        {store_.get(), "bitstream vera sans roman", "200", "100", "Bitstream Vera Sans/Roman"},
        {store_.get(), "NoSuchFamily", "80", "0", "Bitstream Vera Sans/Roman"},
        {store_.get(), nullptr, "80", "0", "Bitstream Vera Sans/Roman"},
        {store_.get(), "   ", "80", "0", "Bitstream Vera Sans/Roman"},
        {store_.get(), " TestFam\t", "200", "0", "Bitstream Vera Sans/Roman"},  // ' ' only
        {withArial_.get(), nullptr, "80", "0", "Arial/Regular"},
        {withArial_.get(), "NoSuchFamily", "80", "0", "Arial/Regular"},
        {withAardvark_.get(), nullptr, "80", "0", "Aardvark/Regular"},  // first in byte order
        {withAardvark_.get(), "NoSuchFamily", "80", "0", "Aardvark/Regular"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(match(*c.store, c.family, c.weight, c.slant), c.expected)
            << (c.family ? c.family : "(no family)") << " " << (c.weight ? c.weight : "-") << " "
            << (c.slant ? c.slant : "-");
    }
}

TEST_F(FcMatch, ResultsAreSeparatePatternsAndFacesAreShared) {
    const long patterns = vexoFcLivePatternCount();
    const unsigned long matches = vexoFcMatchCount();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(match(*store_, "TestFam", "200", "0"), "TestFam/Bold");
    }
    // Each FcFontMatch call counts exactly once, while the live pattern count is back at its start
    // because match releases both of its patterns.
    EXPECT_EQ(vexoFcMatchCount(), matches + 50);
    EXPECT_EQ(vexoFcLivePatternCount(), patterns);
    // Fifty matches share one open face, and the faces that were registered but not chosen have
    // not been opened.
    EXPECT_EQ(store_->openFaceCount(), 1);

    // No result location is fine; the default configuration is the global store.
    PatternPtr p(FcPatternCreate());
    PatternPtr m(FcFontMatch(nullptr, p.get(), nullptr));
    ASSERT_NE(m, nullptr);
    FT_Face face = nullptr;
    ASSERT_EQ(FcPatternGetFTFace(m.get(), "ftface", 0, &face), FcResultMatch);
    EXPECT_EQ(FcFreeTypeCharIndex(face, 'A'), FT_Get_Char_Index(face, 'A'));
    // Equal indices alone could both be 0, the missing glyph, so this makes sure that a real glyph
    // was found.
    EXPECT_NE(FcFreeTypeCharIndex(face, 'A'), 0u);
    EXPECT_EQ(reinterpret_cast<FontStore*>(FcConfigGetCurrent()), FontStore::instance());
}
