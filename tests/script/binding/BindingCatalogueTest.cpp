// The registered catalogue: names, order, constants, and counts and masks derived from cairo's headers.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BindingInternal.h"

#include "CatalogueExpected.inc"

namespace {

using vexo::binding::BindingSink;

// name and mask are copied into strings, so the record does not depend on the lifetime of the
// emitter's text. count and mask follow Squirrel's parameter check: both include the hidden `this`
// in front, written '.', which matches any type.
struct Recorded {
    std::string name;
    SQInteger count;
    std::string mask;
};

// Takes the place of a script engine: emitCatalogue reports each registration here, and the tests
// examine the two lists afterwards.
class RecordingSink final : public BindingSink {
public:
    void native(const char* name, SQFUNCTION fn, SQInteger count, const char* mask) override {
        // The function pointer is checked on the spot and then dropped, since the tests compare
        // only names, counts and masks.
        EXPECT_NE(fn, nullptr) << name;
        natives.push_back({name, count, mask});
    }
    void constant(const char* name, SQInteger value) override {
        // By the first constant all 257 natives must be recorded. This check runs while the
        // catalogue is being built, so a failure is reported in whichever test asks for the
        // catalogue first.
        EXPECT_TRUE(natives.size() == 257) << "constants come after all natives: " << name;
        constants.emplace_back(name, value);
    }
    std::vector<Recorded> natives;
    std::vector<std::pair<std::string, SQInteger>> constants;
};

// Built once on first use and then shared read-only, so every test sees the same emission and
// references into it stay valid for the rest of the run.
const RecordingSink& catalogue() {
    static RecordingSink sink = [] {
        RecordingSink s;
        vexo::binding::emitCatalogue(s);
        return s;
    }();
    return sink;
}

// Returns the first match in registration order, or null when the name is absent. The pointer
// leads into the static sink, so it may be kept.
const Recorded* find(const std::string& name) {
    for (const Recorded& r : catalogue().natives)
        if (r.name == name) return &r;
    return nullptr;
}

TEST(BindingCatalogue, NativesAreExactlyTheListInOrder) {
    const auto& got = catalogue().natives;
    // Fatal, because the loop indexes the expected list with positions from the emitted one.
    ASSERT_EQ(got.size(), std::size(kExpectedNatives));
    std::set<std::string> unique;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, kExpectedNatives[i]) << "at " << i;
        unique.insert(got[i].name);
    }
    // The position-by-position comparison would accept a name that is doubled in both lists; the
    // set would then hold fewer than 257 names.
    EXPECT_EQ(unique.size(), 257u);
}

// Order, name and value are compared per position, so a constant that moves fails even when its
// value is right. The set again catches duplicates that both lists share.
TEST(BindingCatalogue, ConstantsAreExactlyTheListWithCairosValues) {
    const auto& got = catalogue().constants;
    ASSERT_EQ(got.size(), std::size(kExpectedConstants));
    std::set<std::string> unique;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, kExpectedConstants[i].name) << "at " << i;
        EXPECT_EQ(got[i].second, kExpectedConstants[i].value) << got[i].first;
        unique.insert(got[i].first);
    }
    EXPECT_EQ(unique.size(), 127u);
}

TEST(BindingCatalogue, TellingRowsAndOwnNatives) {
    // Hand-written expectations that do not depend on the header reading below, and the only mask
    // check here for the binding's own natives. Output parameters count as pointers:
    // cairo_get_current_point takes the context and two result pointers, which gives ".uuu" and,
    // with `this`, a count of 4.
    const std::map<std::string, std::pair<int, std::string>> rows = {
        {"cairo_set_dash", {5, ".uunn"}},
        {"cairo_user_to_device", {4, ".uuu"}},
        {"cairo_user_to_device_distance", {4, ".uuu"}},
        {"cairo_device_to_user", {4, ".uuu"}},
        {"cairo_device_to_user_distance", {4, ".uuu"}},
        {"cairo_get_current_point", {4, ".uuu"}},
        {"cairo_stroke_extents", {6, ".uuuuu"}},
        {"cairo_fill_extents", {6, ".uuuuu"}},
        {"cairo_clip_extents", {6, ".uuuuu"}},
        {"cairo_in_stroke", {4, ".unn"}},
        {"cairo_in_fill", {4, ".unn"}},
        {"cairo_font_options_equal", {3, ".uu"}},
        {"cairo_font_options_hash", {2, ".u"}},
        {"cairo_select_font_face", {5, ".usii"}},
        {"cairo_show_glyphs", {4, ".uun"}},
        {"cairo_glyph_path", {4, ".uun"}},
        {"cairo_glyph_extents", {5, ".uunu"}},
        {"cairo_scaled_font_glyph_extents", {5, ".uunu"}},
        {"cairo_text_extents", {4, ".usu"}},
        {"cairo_scaled_font_text_extents", {4, ".usu"}},
        {"cairo_status_to_string", {2, ".i"}},
        {"cairo_surface_create_similar", {5, ".uinn"}},
        {"cairo_surface_mark_dirty_rectangle", {6, ".unnnn"}},
        {"cairo_image_surface_create", {4, ".inn"}},
        {"cairo_image_surface_create_for_data", {6, ".uinnn"}},
        {"cairo_image_surface_get_data", {2, ".u"}},
        {"cairo_pattern_create_radial", {7, ".nnnnnn"}},
        {"cairo_pattern_get_color_stop_rgba", {8, ".unuuuuu"}},
        {"cairo_pattern_get_radial_circles", {8, ".uuuuuuu"}},
        {"cairo_matrix_invert", {2, ".u"}},
        {"cairo_surface_write_to_png", {3, ".us"}},
        {"cairo_recording_surface_create", {3, ".iu"}},
        {"cairo_recording_surface_get_extents", {3, ".uu"}},
        {"cairo_tee_surface_index", {3, ".un"}},
        {"cairo_font_options_create", {1, "."}},
        {"cairo_debug_reset_static_data", {1, "."}},
        {"cairo_get_tolerance", {2, ".u"}},
        {"cairo_get_line_width", {2, ".u"}},
        {"cairo_get_miter_limit", {2, ".u"}},
        {"cairo_set_line_width", {3, ".un"}},
        {"cairo_set_line_cap", {3, ".ui"}},
        {"cairo_set_user_data", {5, ".uuuu"}},
        {"cairo_surface_write_to_png_stream", {4, ".uuu"}},
        {"cairo_image_surface_create_from_png_stream", {3, ".uu"}},
        // the binding's own
        {"cairo_strstr", {3, ".ss"}},
        {"cairo_byteptr_create", {2, ".n"}},
        {"cairo_byteptr_size", {2, ".u"}},
        {"cairo_byteptr_destroy", {2, ".u"}},
        {"cairo_doubleptr_create", {2, ".n"}},
        {"cairo_doubleptr_length", {2, ".u"}},
        {"cairo_doubleptr_get_value", {3, ".un"}},
        {"cairo_doubleptr_set_value", {4, ".unn"}},
        {"cairo_doubleptr_destroy", {2, ".u"}},
        {"cairo_matrixptr_create", {1, "."}},
        {"cairo_matrixptr_get_xx", {2, ".u"}},
        {"cairo_matrixptr_get_yx", {2, ".u"}},
        {"cairo_matrixptr_get_xy", {2, ".u"}},
        {"cairo_matrixptr_get_yy", {2, ".u"}},
        {"cairo_matrixptr_get_x0", {2, ".u"}},
        {"cairo_matrixptr_get_y0", {2, ".u"}},
        {"cairo_matrixptr_set_xx", {3, ".un"}},
        {"cairo_matrixptr_set_yx", {3, ".un"}},
        {"cairo_matrixptr_set_xy", {3, ".un"}},
        {"cairo_matrixptr_set_yy", {3, ".un"}},
        {"cairo_matrixptr_set_x0", {3, ".un"}},
        {"cairo_matrixptr_set_y0", {3, ".un"}},
        {"cairo_matrixptr_destroy", {2, ".u"}},
        {"pixman_region32_t_create", {1, "."}},
        {"pixman_region32_reinit", {2, ".u"}},
        {"pixman_region32_add_rectangle", {6, ".unnnn"}},
        {"pixman_region32_overlaps", {6, ".unnnn"}},
        {"cairo_image_get_pixel", {4, ".unn"}},
        {"cairo_process_image_gamma1", {5, ".unnn"}},
        {"cairo_process_image_blur1", {2, ".u"}},
        {"cairo_image_surface_create_from_png_data", {3, ".un"}},
        {"cairo_add_font", {4, ".sun"}},
        {"cairo_set_source_rgb_gamma1", {8, ".unnnnnn"}},
        {"cairo_set_source_rgba_gamma1", {9, ".unnnnnnn"}},
        {"cairo_pattern_create_rgb_gamma1", {7, ".nnnnnn"}},
        {"cairo_pattern_create_rgba_gamma1", {8, ".nnnnnnn"}},
        {"cairo_pattern_add_color_stop_rgb_gamma1", {9, ".unnnnnnn"}},
        {"cairo_pattern_add_color_stop_rgba_gamma1", {10, ".unnnnnnnn"}},
        {"autodelete", {3, ".us"}},
        {"userdata_size", {2, ".u"}},
        {"userdata_ptr", {2, ".u"}},
    };
    for (const auto& [name, want] : rows) {
        const Recorded* r = find(name);
        // Fatal because r is dereferenced next; the first missing name ends the test.
        ASSERT_NE(r, nullptr) << name;
        EXPECT_EQ(r->count, want.first) << name;
        EXPECT_EQ(r->mask, want.second) << name;
    }
}

// ---- an independent reading of cairo's public headers ------------------------------------

std::string readFile(const std::string& path) {
    // A file that cannot be opened gives an empty string without an error. The function count
    // asserted in PlainWrappersFollowCairosSignatures is what reveals it.
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// For text of blanks only, both searches find nothing, and the test on b avoids a substr with an
// invalid start. Otherwise e is at least b, and the + 1 keeps the last character.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\n");
    size_t e = s.find_last_not_of(" \t\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// What the tests need from the headers: the typedef names of the enums, to tell 'i' from 'n', and
// each function's raw parameter text, still unsplit.
struct HeaderModel {
    std::set<std::string> enums;
    std::map<std::string, std::string> params;  // function name -> its parameter list text
};

std::string withoutComments(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "/*") == 0) {
            size_t e = text.find("*/", i + 2);
            // An unterminated comment swallows the rest of the text.
            if (e == std::string::npos) break;
            // This is the closing slash; the loop's own increment then steps past it.
            i = e + 1;
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

// The cast is needed because isalnum is undefined for negative values, which a plain char can hold
// for non-ASCII bytes.
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The identifier that ends just before `end` (spaces skipped).
std::string identifierBefore(const std::string& text, size_t end) {
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    // Walking back from here finds the start of the word. If no identifier character precedes, b
    // stays at the end and the result is empty.
    size_t b = end;
    while (b > 0 && isIdentChar(text[b - 1])) --b;
    return text.substr(b, end - b);
}

// Two scans over each cleaned header text, one for enums and one for prototypes. Both work by
// searching for marker words and punctuation and do not parse C, so they rely on the plain style
// of cairo's declarations.
HeaderModel readCairoHeaders() {
    HeaderModel m;
    for (const char* file : {"cairo.h", "cairo-tee.h"}) {
        const std::string text = withoutComments(readFile(std::string(CAIRO_INCLUDE_DIR) + "/" + file));
        for (size_t at = text.find("typedef enum"); at != std::string::npos;
             at = text.find("typedef enum", at + 1)) {
            // The name wanted is the one after the closing brace: in "typedef enum _cairo_format {
            // ... } cairo_format_t;" it is the word before the semicolon.
            const size_t close = text.find('}', at);
            const size_t semi = text.find(';', close);
            // One check after both searches is enough, since a search that starts at npos finds
            // nothing either.
            if (close == std::string::npos || semi == std::string::npos) break;
            m.enums.insert(identifierBefore(text, semi));
        }
        for (size_t at = text.find("cairo_public"); at != std::string::npos;
             at = text.find("cairo_public", at + 1)) {
            // For "cairo_public void cairo_move_to (cairo_t *cr, double x, double y);" the word
            // before the bracket becomes the key and the text between the brackets the value.
            const size_t open = text.find('(', at);
            const size_t close = text.find(')', open);
            if (open == std::string::npos || close == std::string::npos) break;
            const size_t next = text.find_first_not_of(" \t\n", close + 1);
            // Only a closing bracket followed by a semicolon ends a plain prototype. Other uses of
            // the marker word, and lists with nested brackets, are skipped here rather than
            // recorded wrongly.
            if (next == std::string::npos || text[next] != ';') continue;
            m.params[identifierBefore(text, open)] = text.substr(open + 1, close - open - 1);
        }
    }
    return m;
}

// Removes all white space, so that "const char *" and "const char*" compare equal.
std::string squeezed(const std::string& s) {
    std::string out;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

// The mask a C parameter list calls for: pointers "u", strings "s", numbers "n", enums "i".
std::string maskFromParams(const HeaderModel& m, const std::string& list) {
    // The leading '.' is the slot for `this`, which no C signature mentions. A list of just "void"
    // therefore gives "." and a count of 1.
    std::string mask = ".";
    if (trim(list) == "void") return mask;
    std::stringstream ss(list);
    std::string p;
    // Splitting at commas is enough because callbacks appear in these lists as typedef names, not
    // as written-out function types with commas of their own.
    while (std::getline(ss, p, ',')) {
        p = trim(p);
        // The last word is taken as the parameter's name and cut off, so each parameter has to be
        // named: "cairo_t *cr" leaves the type "cairo_t *".
        const std::string name = identifierBefore(p, p.size());
        const std::string type = trim(p.substr(0, p.size() - name.size()));
        // Strings must be tested before pointers in general, or every const char* would become
        // 'u'. Traced for cairo_select_font_face: the context gives 'u', the family 's', and slant
        // and weight are known enums, so the mask is ".usii".
        if (squeezed(type) == "constchar*")
            mask += 's';
        else if (type.find('*') != std::string::npos || type.find("_func_t") != std::string::npos)
            mask += 'u';
        else
            mask += m.enums.count(type) ? 'i' : 'n';
    }
    return mask;
}

// Derives the expected mask from the header for each native that shares its name with a cairo
// function, so a wrapper that drifts from the C signature is caught without a hand-written row.
TEST(BindingCatalogue, PlainWrappersFollowCairosSignatures) {
    const HeaderModel m = readCairoHeaders();
    // Without this guard, unreadable headers would leave params empty and the loop would skip
    // every native.
    ASSERT_GT(m.params.size(), 200u) << "cairo headers not found under " << CAIRO_INCLUDE_DIR;
    int plain = 0;
    for (const Recorded& r : catalogue().natives) {
        auto it = m.params.find(r.name);
        if (it == m.params.end()) continue;  // one of the binding's own natives
        ++plain;
        const std::string want = maskFromParams(m, it->second);
        EXPECT_EQ(r.mask, want) << r.name << " (" << it->second << ")";
        // The mask has one character per parameter plus the one for `this`, so its length is also
        // the exact argument count.
        EXPECT_EQ(r.count, static_cast<SQInteger>(want.size())) << r.name;
    }
    // Natives missing from the headers are skipped silently above, so this total is what notices a
    // wrapper whose name no longer matches. Of the 257 natives, 216 are plain wrappers and 41 are
    // the binding's own.
    EXPECT_EQ(plain, 216);
}

}  // namespace
