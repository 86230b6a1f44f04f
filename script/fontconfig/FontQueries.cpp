// fontconfig functions called by cairo's FreeType backend, answered from the in-memory font store.
#include "FontQueries.h"

#include "vexo/FontStore.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <system_error>

// Every value is kept as text, as fontconfig's callers here never need the stored type.
struct _FcPattern {
    // The creator owns the first reference and gives it up with FcPatternDestroy.
    int refcount = 1;
    // One value per name: adding again replaces the old value, where fontconfig would append to a
    // list.
    std::map<std::string, std::string> values;
};

namespace {

unsigned long matchCount = 0;
// Raised in newPattern and lowered when the last reference goes, so it shows patterns that were
// never released.
long livePatterns = 0;

FcPattern* newPattern() {
    FcPattern* p = new (std::nothrow) FcPattern;
    if (p) ++livePatterns;
    return p;
}

// Text forms are written and read with <charconv>: independent of the process locale, and
// the fixed 20-decimal form of any double (up to 309 integer digits) fits the buffer.
struct NumberText {
    // Not null-terminated; length must go along with it. The longest double takes a sign, 309
    // digits, a point and 20 decimals, 331 characters in all.
    char text[400];
    size_t length = 0;
};

NumberText formatInt(int value) {
    NumberText out;
    out.length = size_t(std::to_chars(out.text, out.text + sizeof out.text, value).ptr - out.text);
    return out;
}

NumberText formatDouble(double value) {
    NumberText out;
    const auto [end, ec] =
        std::to_chars(out.text, out.text + sizeof out.text, value, std::chars_format::fixed, 20);
    // A failed conversion is stored as "0", so the text is never left empty.
    if (ec != std::errc()) {
        out.text[0] = '0';
        out.length = 1;
    } else {
        out.length = size_t(end - out.text);
    }
    return out;
}

bool isCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Leading white space and one optional sign, as scanf accepts them; '+' is not taken by
// from_chars, so it is stepped over when a digit-like character follows.
const char* numberStart(const char* p, const char* end) {
    while (p < end && isCSpace(*p)) ++p;
    // In "+-5" the plus is left in place, so from_chars rejects the text instead of reading -5.
    if (p + 1 < end && *p == '+' && p[1] != '+' && p[1] != '-') ++p;
    return p;
}

// scanf "%d": reads a decimal prefix; sets `next` past it.
bool parseInt(const char* p, const char* end, int& out, const char** next = nullptr) {
    p = numberStart(p, end);
    int value = 0;
    // Stops at the first character that doesn't fit, so "12.50" reads as 12 and a value stored as
    // a double can be fetched as an integer. A number too large for int fails and leaves out
    // unchanged.
    const auto [stop, ec] = std::from_chars(p, end, value);
    if (ec != std::errc()) return false;
    out = value;
    if (next) *next = stop;
    return true;
}

bool parseInt(const std::string& text, int& out) {
    return parseInt(text.data(), text.data() + text.size(), out);
}

bool parseDouble(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    const char* p = numberStart(text.data(), end);
    double value = 0;
    // The general format takes both plain and exponent notation. As with integers, trailing text
    // is ignored and out-of-range values fail.
    const auto [stop, ec] = std::from_chars(p, end, value, std::chars_format::general);
    if (ec != std::errc()) return false;
    out = value;
    return true;
}

const std::string* find(const FcPattern* p, const char* object, int id) {
    // With a single value per name, any id but 0 is past the end. The pointer returned refers to
    // the pattern's own string, so it lasts only until that value is removed or the pattern is
    // freed.
    if (!p || !object || id != 0) return nullptr;
    const auto it = p->values.find(object);
    return it == p->values.end() ? nullptr : &it->second;
}

// Exceptions must not unwind into cairo's C frames; running out of memory is a plain failure.
FcBool set(FcPattern* p, const char* object, const char* value, size_t length) {
    if (!p || !object || !value) return FcFalse;
    try {
        p->values[object].assign(value, length);
    } catch (...) {
        return FcFalse;
    }
    return FcTrue;
}

FcBool set(FcPattern* p, const char* object, const NumberText& number) {
    return set(p, object, number.text, number.length);
}

bool has(const FcPattern* p, const char* object) { return find(p, object, 0) != nullptr; }

FcPattern* matchFace(FcConfig* config, FcPattern* p, FcResult* result);

vexo::FontStore* storeOf(FcConfig* config) {
    // An FcConfig is never a real object here: the pointer is a FontStore in disguise, as
    // FcConfigGetCurrent hands it out. Null selects the shared store.
    return config ? reinterpret_cast<vexo::FontStore*>(config) : vexo::FontStore::instance();
}

}  // namespace

extern "C" {

FcBool FcInitBringUptoDate(void) { return FcTrue; }

FcConfig* FcConfigGetCurrent(void) { return reinterpret_cast<FcConfig*>(vexo::FontStore::instance()); }

FcPattern* FcPatternCreate(void) { return newPattern(); }

FcPattern* FcPatternDuplicate(const FcPattern* p) {
    if (!p) return nullptr;
    // The copy starts with its own single reference, whatever the count of the source.
    FcPattern* copy = newPattern();
    if (!copy) return nullptr;
    try {
        copy->values = p->values;
    } catch (...) {
        // Goes through FcPatternDestroy and not delete, so that livePatterns stays right.
        FcPatternDestroy(copy);
        return nullptr;
    }
    return copy;
}

void FcPatternReference(FcPattern* p) {
    if (p) ++p->refcount;
}

void FcPatternDestroy(FcPattern* p) {
    if (!p) return;
    if (--p->refcount <= 0) {
        --livePatterns;
        delete p;
    }
}

FcBool FcPatternDel(FcPattern* p, const char* object) {
    if (!p || !object) return FcFalse;
    // Removing a name that isn't there still counts as success.
    p->values.erase(object);
    return FcTrue;
}

FcBool FcPatternAddString(FcPattern* p, const char* object, const FcChar8* s) {
    // Checked here because strlen runs before set() can refuse a null.
    if (!s) return FcFalse;
    const char* text = reinterpret_cast<const char*>(s);
    return set(p, object, text, std::strlen(text));
}

FcBool FcPatternAddInteger(FcPattern* p, const char* object, int i) { return set(p, object, formatInt(i)); }

FcBool FcPatternAddBool(FcPattern* p, const char* object, FcBool b) {
    // Booleans share the integer text form, which is why FcPatternGetBool can simply read an
    // integer.
    return FcPatternAddInteger(p, object, b);
}

FcBool FcPatternAddDouble(FcPattern* p, const char* object, double d) {
    return set(p, object, formatDouble(d));
}

FcBool FcPatternAddFTFace(FcPattern* p, const char* object, const FT_Face f) {
    // Two signed 32-bit halves; the conversions are modular, so no half overflows.
    const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(f));
    // For example, 0x7F0080001000 splits into 0x7F00 and 0x80001000 and is stored as "32512
    // -2147479552". Only the address is kept; no reference to the face is taken.
    const auto high = static_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
    const auto low = static_cast<int32_t>(static_cast<uint32_t>(bits));
    const NumberText h = formatInt(high);
    const NumberText l = formatInt(low);
    char both[32];
    const int length =
        std::snprintf(both, sizeof both, "%.*s %.*s", int(h.length), h.text, int(l.length), l.text);
    return set(p, object, both, size_t(length));
}

FcResult FcPatternGet(const FcPattern* p, const char* object, int id, FcValue* v) {
    const std::string* text = find(p, object, id);
    if (!text) return FcResultNoMatch;
    if (v) {
        // Reported as a string even for values added as numbers, since the original type is not
        // kept. The text still belongs to the pattern.
        v->type = FcTypeString;
        v->u.s = reinterpret_cast<const FcChar8*>(text->c_str());
    }
    return FcResultMatch;
}

FcResult FcPatternGetString(const FcPattern* p, const char* object, int n, FcChar8** s) {
    const std::string* text = find(p, object, n);
    if (!text) return FcResultNoMatch;
    // The caller gets the pattern's own buffer and must neither write to it nor free it.
    if (s) *s = reinterpret_cast<FcChar8*>(const_cast<char*>(text->c_str()));
    return FcResultMatch;
}

FcResult FcPatternGetInteger(const FcPattern* p, const char* object, int n, int* i) {
    const std::string* text = find(p, object, n);
    if (!text) return FcResultNoMatch;
    // A null i only asks whether the value exists, so the text isn't parsed. Text that is no
    // number gives FcResultNoMatch and leaves *i as it was.
    if (i) {
        int value = 0;
        if (!parseInt(*text, value)) return FcResultNoMatch;
        *i = value;
    }
    return FcResultMatch;
}

FcResult FcPatternGetBool(const FcPattern* p, const char* object, int n, FcBool* b) {
    return FcPatternGetInteger(p, object, n, b);
}

FcResult FcPatternGetDouble(const FcPattern* p, const char* object, int n, double* d) {
    const std::string* text = find(p, object, n);
    if (!text) return FcResultNoMatch;
    // Same contract as FcPatternGetInteger: null only tests presence, and *d changes only on
    // success.
    if (d) {
        double value = 0;
        if (!parseDouble(*text, value)) return FcResultNoMatch;
        *d = value;
    }
    return FcResultMatch;
}

FcResult FcPatternGetFTFace(const FcPattern* p, const char* object, int n, FT_Face* f) {
    const std::string* text = find(p, object, n);
    if (!text) return FcResultNoMatch;
    const char* end = text->data() + text->size();
    const char* next = nullptr;
    int high = 0;
    int low = 0;
    // The second read starts where the first stopped; parseInt skips the space between the halves.
    if (!parseInt(text->data(), end, high, &next) || !parseInt(next, end, low)) {
        return FcResultNoMatch;
    }
    // Each half goes through uint32_t first. A negative low half widened directly would be
    // sign-extended and overwrite the high half with ones.
    const uint64_t bits =
        (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | static_cast<uint32_t>(low);
    if (f) *f = reinterpret_cast<FT_Face>(static_cast<uintptr_t>(bits));
    return FcResultMatch;
}

FcBool FcConfigSubstitute(FcConfig*, FcPattern* p, FcMatchKind) {
    // These replace values the caller set earlier. As hintstyle is then present, the 3 in
    // FcDefaultSubstitute applies only to patterns that skipped this call. A null pattern is
    // ignored by each add.
    FcPatternAddInteger(p, "hinting", 1);
    FcPatternAddInteger(p, "hintstyle", 1);
    FcPatternAddInteger(p, "rgba", 1);
    FcPatternAddInteger(p, "antialias", 1);
    return FcTrue;
}

void FcDefaultSubstitute(FcPattern* p) {
    if (!p) return;
    static const struct {
        const char* key;
        int value;
    } defaults[] = {{"weight", 80}, {"slant", 0}, {"hinting", 1}, {"verticallayout", 0}, {"autohint", 0}};
    for (const auto& d : defaults) {
        // Only missing names are filled in, so values from the caller or FcConfigSubstitute win.
        if (!has(p, d.key)) FcPatternAddInteger(p, d.key, d.value);
    }
    // An explicit pixelsize is kept, and size, scale and dpi are then neither read nor filled in.
    if (!has(p, "pixelsize")) {
        auto read = [p](const char* key, double fallback) {
            double value = 0;
            if (FcPatternGetDouble(p, key, 0, &value) == FcResultMatch) return value;
            // A missing or unreadable value is replaced by the fallback in the pattern too, so
            // later queries see the number used here.
            FcPatternDel(p, key);
            FcPatternAddDouble(p, key, fallback);
            return fallback;
        };
        const double size = read("size", 12);
        const double scale = read("scale", 1);
        const double dpi = read("dpi", 75);
        // The factor is 1/72, so the fallbacks give 75 * (12 * 1) / 72 = 12.5.
        FcPatternAddDouble(p, "pixelsize", dpi * (size * scale) * 0.013888888888888888);
    }
    if (!has(p, "hintstyle")) FcPatternAddInteger(p, "hintstyle", 3);
}

FcPattern* FcFontMatch(FcConfig* config, FcPattern* p, FcResult* result) {
    ++matchCount;
    if (!p) return nullptr;
    try {
        return matchFace(config, p, result);
    } catch (...) {
        return nullptr;  // out of memory: cairo falls back to its own font
    }
}

}  // extern "C"

namespace {

FcPattern* matchFace(FcConfig* config, FcPattern* p, FcResult* result) {
    // Set first, so that each early return below already reports no match.
    if (result) *result = FcResultNoMatch;
    vexo::FontStore* store = storeOf(config);
    // Without a store or a FreeType library nothing can match; none lets cairo fall back to
    // its built-in font instead of failing every later draw with a face-less pattern.
    if (!store || !store->ensureLibrary()) return nullptr;

    int weight = 80;
    int slant = 0;
    if (FcPatternGetInteger(p, "weight", 0, &weight) != FcResultMatch) weight = 80;
    if (FcPatternGetInteger(p, "slant", 0, &slant) != FcResultMatch) slant = 0;

    const std::string* familyText = find(p, "family", 0);
    // Only a missing family becomes Arial; one made of spaces alone is trimmed to an empty name.
    std::string family = familyText ? *familyText : "Arial";
    const auto first = family.find_first_not_of(' ');
    // Trims spaces at both ends: in "  Sans  " first is 2 and the last kept index is 5, giving 4
    // characters.
    family = first == std::string::npos ? std::string()
                                        : family.substr(first, family.find_last_not_of(' ') - first + 1);

    FT_Face face = store->openBestFace(vexo::asciiLower(family.c_str()), weight, slant);
    if (!face) return nullptr;

    // A separate pattern: cairo releases a match result only when it differs from the
    // pattern it passed, so handing back the same one with an extra reference would leak it.
    FcPattern* match = FcPatternDuplicate(p);
    // Also covers a failed duplicate: set() refuses a null pattern and FcPatternDestroy ignores
    // one.
    if (!FcPatternAddFTFace(match, "ftface", face)) {
        FcPatternDestroy(match);
        return nullptr;
    }
    if (result) *result = FcResultMatch;
    return match;
}

}  // namespace

extern "C" {

// Glyph 0 is FreeType's answer for a character the face lacks, so a null face looks like a face
// without that character.
FT_UInt FcFreeTypeCharIndex(FT_Face face, FcChar32 ucs4) { return face ? FT_Get_Char_Index(face, ucs4) : 0; }

FcBool FcNameConstant(const FcChar8*, int*) { return FcFalse; }

unsigned long vexoFcMatchCount(void) { return matchCount; }

long vexoFcLivePatternCount(void) { return livePatterns; }

}  // extern "C"
