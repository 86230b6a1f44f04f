// The binding inside a script VM: registration, masks through the engine, boxing, hooks, blocks, drawing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "BindingInternal.h"
#include "ScriptRunner.h"
#include "vexo/CairoBinding.h"
#include "vexo/FontStore.h"

namespace {

using namespace vexo::binding;

// Stores what the catalogue reports instead of registering it in a VM, so the tests have a list to
// hold against what the engine really contains. Both maps are keyed by name, so a name emitted
// twice keeps its last entry and the total comes out too small.
class RecordingSink final : public BindingSink {
public:
    // The function pointer is dropped, since the tests reach natives by name through scripts. The
    // mask is copied into a std::string and does not depend on the lifetime of the argument.
    void native(const char* name, SQFUNCTION, SQInteger count, const char* mask) override {
        natives[name] = {count, mask};
    }
    void constant(const char* name, SQInteger value) override { constants[name] = value; }
    std::map<std::string, std::pair<SQInteger, std::string>> natives;
    std::map<std::string, SQInteger> constants;
};

// The catalogue is emitted once, on first use, and then shared read-only by all tests. A
// function-local static also keeps it out of start-up order questions.
const RecordingSink& catalogue() {
    static RecordingSink sink = [] {
        RecordingSink s;
        emitCatalogue(s);
        return s;
    }();
    return sink;
}

// Gives each test its own VM with the binding registered, and helpers that run a script and fetch
// its result from the stack. Each helper call starts by emptying the stack, so only values stored
// in the root table with :: live from one call to the next.
class BindingVm : public ::testing::Test {
protected:
    void SetUp() override {
        v = sq_open(1024);
        ASSERT_NE(v, nullptr);
        // The names have to be collected before registration, as the difference to a later list is
        // what shows what the binding added.
        baseNames = rootNames();
        const SQInteger top = sq_gettop(v);
        registerCairoBinding(v);
        EXPECT_EQ(sq_gettop(v), top) << "registration leaves the stack as it found it";
    }
    void TearDown() override { close(); }

    // Can be called twice. Tests close the VM early to look at what closing released, and TearDown
    // then finds null and does nothing.
    void close() {
        if (v != nullptr) sq_close(v);
        v = nullptr;
    }

    std::set<std::string> rootNames() {
        std::set<std::string> names;
        // sq_next takes the table with an iterator above it, and a null iterator means start. Each
        // step pushes key and value, so the key is at -2 and both must be popped before the next
        // step. The final pop removes the iterator and the table.
        sq_pushroottable(v);
        sq_pushnull(v);
        while (SQ_SUCCEEDED(sq_next(v, -2))) {
            const SQChar* key = nullptr;
            if (SQ_SUCCEEDED(sq_getstring(v, -2, &key))) names.insert(key);
            sq_pop(v, 2);
        }
        sq_pop(v, 2);
        return names;
    }

    // Runs a script body; true on success with its result left on the stack for `take*`.
    bool run(const std::string& body) {
        // Emptying the stack also lets go of the previous result. A handle that was held only
        // there is released at this point, and its release hook runs, so a pointer taken from such
        // a result may be dead after the next run.
        error.clear();
        sq_settop(v, 0);
        return vexo::test::ScriptRunner(v).push(body, &error);
    }

    // Evaluates an expression and insists on an integer result. The type is checked apart from the
    // value, so a float is reported even where the getter would convert it. The start value -12345
    // makes a result that was never fetched easy to spot.
    SQInteger integer(const std::string& expr) {
        EXPECT_TRUE(run("return " + expr + ";")) << expr << ": " << error;
        SQInteger i = -12345;
        EXPECT_EQ(sq_gettype(v, -1), OT_INTEGER) << expr;
        sq_getinteger(v, -1, &i);
        return i;
    }
    // The counterpart for floats. Script numbers are single precision, so callers compare with
    // literals such as 0.1f and not 0.1.
    SQFloat number(const std::string& expr) {
        EXPECT_TRUE(run("return " + expr + ";")) << expr << ": " << error;
        SQFloat f = -12345;
        EXPECT_EQ(sq_gettype(v, -1), OT_FLOAT) << expr;
        sq_getfloat(v, -1, &f);
        return f;
    }
    // Copies the characters into a std::string, because the engine's buffer need not outlive the
    // value on the stack.
    std::string text(const std::string& expr) {
        EXPECT_TRUE(run("return " + expr + ";")) << expr << ": " << error;
        const SQChar* s = "";
        sq_getstring(v, -1, &s);
        return s;
    }
    // Returns the native pointer stored in a handle, not the address of the handle. No reference
    // is taken, so a caller that wants to use the object after the VM closes must add one first.
    void* pointer(const std::string& expr) {
        EXPECT_TRUE(run("return " + expr + ";")) << expr << ": " << error;
        return scriptHandlePointer(v, -1);
    }
    // ASSERT in a helper leaves only the helper. The test is marked as failed but carries on with
    // the next statement.
    void exec(const std::string& body) { ASSERT_TRUE(run(body)) << body << "\n" << error; }

    HSQUIRRELVM v = nullptr;
    std::set<std::string> baseNames;
    std::string error;
};

// Compares two sets for equality, so both a catalogue entry that was not registered and a stray
// name left in the root table make it fail.
TEST_F(BindingVm, RootTableGainsExactlyTheCatalogue) {
    std::set<std::string> added;
    for (const std::string& n : rootNames())
        if (!baseNames.count(n)) added.insert(n);
    std::set<std::string> want;
    for (const auto& [n, _] : catalogue().natives) want.insert(n);
    for (const auto& [n, _] : catalogue().constants) want.insert(n);
    // 257 functions and 127 constants. The names go into one set, so a name used for both, or
    // emitted twice, would also lower the count. Adding a native or a constant means changing
    // these numbers.
    EXPECT_EQ(want.size(), 257u + 127u);
    EXPECT_EQ(added, want);
    // Reading each constant through a script checks its value as well as its name.
    for (const auto& [n, value] : catalogue().constants) EXPECT_EQ(integer(n), value) << n;
    EXPECT_EQ(integer("CAIRO_CONTENT_COLOR_ALPHA"), integer("CAIRO_CONTENT_COLOR + CAIRO_CONTENT_ALPHA"));
    EXPECT_EQ(text("typeof cairo_create"), "function");
}

// The engine's own check reports the accepted types of the first argument it refuses; probing
// with nulls after arguments that pass reads every letter of the mask back.
std::string probeValue(char letter) {
    // Gives script text for a value that passes the given mask letter. The integer 0 serves both
    // 'i' and 'n', as a numeric parameter accepts integers too.
    switch (letter) {
        case 'u': return "userdata_ptr(__probe)";
        case 's': return "\"\"";
        default: return "0";
    }
}

TEST_F(BindingVm, CountsAndMasksReadBackThroughTheEngine) {
    // A userdata that passes "u" without reaching any native body.
    sq_pushroottable(v);
    sq_pushstring(v, "__probe", -1);
    // The slot holds a handle to null. Wrapping it with userdata_ptr gives a value of type
    // userdata, which is all the parameter check looks at.
    pushScriptHandle(v, nullptr);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    // Translates the type text in the engine's error message back to the letter used in the mask.
    const std::map<std::string, char> letterOf = {
        {"'userdata'", 'u'}, {"'string'", 's'}, {"'integer|float'", 'n'}, {"'integer'", 'i'}};
    for (const auto& [name, want] : catalogue().natives) {
        const auto& [count, mask] = want;
        // The engine reports what sq_setparamscheck was given.
        sq_pushroottable(v);
        sq_pushstring(v, name.c_str(), -1);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2))) << name;
        SQInteger nparams = 0, ntypes = 0;
        // Both numbers include the implicit this, so a native with two script arguments has a
        // count of 3 and a mask of three letters.
        ASSERT_TRUE(SQ_SUCCEEDED(sq_getnativeparamscheck(v, -1, &nparams, &ntypes))) << name;
        EXPECT_EQ(nparams, count) << name;
        EXPECT_EQ(ntypes, count) << name;
        sq_pop(v, 2);
        if (count > 1) {
            std::string extra;
            // Builds one argument too many. For a count of 3, two are accepted, and the loop with
            // the final null makes three.
            for (int i = 1; i < count; ++i) extra += "null,";
            extra += "null";
            EXPECT_FALSE(run(name + "(" + extra + ");")) << name;
            EXPECT_NE(error.find("wrong number of parameters"), std::string::npos) << name << ": " << error;
        }
        // The first letter stands for this, which a script call does not list, so it is taken as
        // given and the probing starts at parameter 1.
        std::string read = ".";
        // Finds one letter per round. For the mask .un the first call passes null, null and is
        // told that parameter 1 wants userdata. The second passes a handle and null and is told
        // that parameter 2 wants integer|float. Parameter i is null in every round, so the check
        // always refuses the call and the native body does not run.
        for (int i = 1; i < count; ++i) {
            std::string args;
            for (int j = 1; j < count; ++j) {
                if (j > 1) args += ",";
                args += j < i ? probeValue(read[size_t(j)]) : "null";
            }
            ASSERT_FALSE(run(name + "(" + args + ");")) << name;
            const std::string head =
                "parameter " + std::to_string(i) + " has an invalid type 'null' ; expected: ";
            // rfind with position 0 is a test for a prefix, and what follows the prefix is the
            // list of accepted types.
            ASSERT_EQ(error.rfind(head, 0), 0u) << name << ": " << error;
            auto it = letterOf.find(error.substr(head.size()));
            ASSERT_NE(it, letterOf.end()) << name << ": " << error;
            read += it->second;
        }
        EXPECT_EQ(read, mask) << name;
    }
}

TEST_F(BindingVm, MaskRefusalsAreScriptErrors) {
    exec("::s := cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4); ::cr := cairo_create(s);");
    exec("cairo_set_line_width(cr, 3);");
    // The width was set with the integer 3, which a numeric parameter accepts, and it comes back
    // as a float.
    EXPECT_EQ(number("cairo_get_line_width(cr)"), 3.0f);
    // Enumerations are stricter than measurements: the float 1.0 is refused although its value is
    // a whole number. The engine does not count this in its parameter numbers, so the cap is
    // parameter 2.
    EXPECT_FALSE(run("cairo_set_line_cap(cr, 1.0);"));
    EXPECT_EQ(error, "parameter 2 has an invalid type 'float' ; expected: 'integer'");
    EXPECT_FALSE(run("cairo_set_line_cap(cr);"));
    EXPECT_EQ(error, "wrong number of parameters");
    EXPECT_FALSE(run("cairo_pdf_surface_create(\"x\", 1, 1);"));
    exec("cairo_destroy(cr); cairo_surface_destroy(s);");
}

TEST_F(BindingVm, ResultBoxing) {
    exec(
        "::s := cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10); ::cr := cairo_create(s);"
        "cairo_rectangle(cr, 0, 0, 5, 5);");
    // cairo's own truth values are plain C ints and stay integers 0 and 1 in the script, while the
    // region and string functions below return real bools.
    EXPECT_EQ(integer("cairo_in_fill(cr, 2, 2)"), 1);
    EXPECT_EQ(integer("cairo_in_fill(cr, 7, 7)"), 0);
    exec(
        "::o1 := cairo_font_options_create(); ::o2 := cairo_font_options_create();"
        "::reg := pixman_region32_t_create(); autodelete(reg, \"pixman_region32_t\");");
    EXPECT_EQ(integer("cairo_font_options_equal(o1, o2)"), 1);
    EXPECT_EQ(text("typeof pixman_region32_overlaps(reg, 0, 0, 1, 1)"), "bool");
    exec("cairo_font_options_destroy(o1); cairo_font_options_destroy(o2);");
    EXPECT_EQ(text("typeof cairo_strstr(\"ab\", \"b\")"), "bool");
    exec("cairo_set_line_width(cr, 0.1);");
    // The float is widened to a double for cairo and narrowed again on the way back. That round
    // trip is exact, so comparing with 0.1f needs no tolerance.
    EXPECT_EQ(number("cairo_get_line_width(cr)"), 0.1f);
    EXPECT_EQ(text("cairo_status_to_string(999)"), "<unknown error status>");
    EXPECT_EQ(text("cairo_status_to_string(CAIRO_STATUS_NO_MEMORY)"), "out of memory");

    // Pointers: every result is a new handle, null included.
    exec("::a := cairo_get_target(cr); ::b := cairo_get_target(cr);");
    // Comparing handles compares userdata objects, and each call makes a new one. The same surface
    // therefore gives unequal handles, and only the pointers inside are equal.
    EXPECT_EQ(integer("a == b ? 1 : 0"), 0);
    EXPECT_EQ(pointer("a"), pointer("b"));
    // Nothing was attached under this key, so cairo returns null. The script gets a userdata whose
    // 8 bytes hold that null, which is why a comparison with the script's null cannot detect a
    // failed call.
    exec("::nul := cairo_get_user_data(cr, a);");
    EXPECT_EQ(text("typeof nul"), "userdata");
    EXPECT_EQ(integer("userdata_size(nul)"), 8);
    EXPECT_EQ(pointer("nul"), nullptr);
    // The null surface reaches cairo and comes back as a context in an error state, which can be
    // queried and destroyed as usual.
    exec("::bad := cairo_create(nul);");
    EXPECT_EQ(integer("cairo_status(bad)"), integer("CAIRO_STATUS_NULL_POINTER"));
    exec("cairo_destroy(bad); cairo_destroy(cr); cairo_surface_destroy(s);");
}

TEST_F(BindingVm, NumberArraysThroughCairo) {
    exec(
        "::s := cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20); ::cr := cairo_create(s);"
        "cairo_select_font_face(cr, \"Bitstream Vera Sans\", CAIRO_FONT_SLANT_NORMAL, "
        "CAIRO_FONT_WEIGHT_NORMAL);"
        "cairo_set_font_size(cr, 12);"
        "::e := cairo_doubleptr_create(8);"
        "cairo_doubleptr_set_value(e, 6, 42); cairo_doubleptr_set_value(e, 7, 43);"
        "cairo_text_extents(cr, \"Hello\", e);");
    EXPECT_GT(number("cairo_doubleptr_get_value(e, 2)"), 10.0f);  // width
    EXPECT_GT(number("cairo_doubleptr_get_value(e, 4)"), 10.0f);  // x advance
    // The extents fill the first six doubles of the array of eight. The marks 42 and 43 right
    // behind them must survive, which shows that nothing was written past the record.
    EXPECT_EQ(number("cairo_doubleptr_get_value(e, 6)"), 42.0f);
    EXPECT_EQ(number("cairo_doubleptr_get_value(e, 7)"), 43.0f);
    // Too small for the record: refused, nothing written.
    exec("::small := cairo_doubleptr_create(5); cairo_text_extents(cr, \"Hello\", small);");
    EXPECT_EQ(number("cairo_doubleptr_get_value(small, 2)"), 0.0f);
    // Coordinates through one-element arrays, after transforms.
    exec(
        "cairo_translate(cr, 10, 20); cairo_scale(cr, 2, 3);"
        "::x := cairo_doubleptr_create(1); ::y := cairo_doubleptr_create(1);"
        "cairo_doubleptr_set_value(x, 0, 1); cairo_doubleptr_set_value(y, 0, 1);"
        "cairo_user_to_device(cr, x, y);");
    // One-element arrays stand in for cairo's in-out pointers. The point 1, 1 is scaled first and
    // then moved, because the scale was added after the translation: 10 + 2 x 1 = 12 and 20 + 3 x
    // 1 = 23.
    EXPECT_EQ(number("cairo_doubleptr_get_value(x, 0)"), 12.0f);
    EXPECT_EQ(number("cairo_doubleptr_get_value(y, 0)"), 23.0f);
    exec("::m := cairo_matrixptr_create(); cairo_get_matrix(cr, m);");
    EXPECT_EQ(number("cairo_matrixptr_get_yy(m)"), 3.0f);
    EXPECT_EQ(number("cairo_matrixptr_get_y0(m)"), 20.0f);
    exec(
        "cairo_rectangle(cr, 1, 1, 2, 2);"
        "::r := []; for (var i = 0; i < 4; i++) r.append(cairo_doubleptr_create(1));"
        "cairo_fill_extents(cr, r[0], r[1], r[2], r[3]);");
    // The extents are reported before the transform. The rectangle ends at 1 + 2 = 3, whereas in
    // device space the edge would be at 10 + 2 x 3 = 16.
    EXPECT_EQ(number("cairo_doubleptr_get_value(r[2], 0)"), 3.0f);  // user space
    exec("cairo_doubleptr_set_value(e, 0, 0.1);");
    EXPECT_EQ(number("cairo_doubleptr_get_value(e, 0)"), 0.1f);
    // The array has eight elements, so index 8 is the first one outside and reads as 0.
    EXPECT_EQ(number("cairo_doubleptr_get_value(e, 8)"), 0.0f);
    exec(
        "foreach (h in [e, small, x, y, r[0], r[1], r[2], r[3]]) cairo_doubleptr_destroy(h);"
        "cairo_matrixptr_destroy(m); cairo_destroy(cr); cairo_surface_destroy(s);");
}

TEST_F(BindingVm, TextUsesTheProjectsFontStore) {
    exec(
        "::s := cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 20); ::cr := cairo_create(s);"
        "cairo_select_font_face(cr, \"Bitstream Vera Sans\", CAIRO_FONT_SLANT_NORMAL, "
        "CAIRO_FONT_WEIGHT_NORMAL);"
        "cairo_set_font_size(cr, 14); cairo_move_to(cr, 2, 15); cairo_show_text(cr, \"Vexo\");");
    EXPECT_EQ(integer("cairo_status(cr)"), 0);
    EXPECT_EQ(integer("cairo_scaled_font_get_type(cairo_get_scaled_font(cr))"),
              integer("CAIRO_FONT_TYPE_FT"));
    // The pointer is used on the following lines, so a missing store must end the test here.
    ASSERT_NE(vexo::FontStore::instance(), nullptr);
    // Drawing the text has to open a face in the project's store. If cairo picked a font some
    // other way, the text could still appear but this would be false.
    EXPECT_TRUE(vexo::FontStore::instance()->hasOpenFaces());
    exec("cairo_destroy(cr); cairo_surface_destroy(s);");

    // A font file held by a userdata reaches the store as a copy.
    sq_pushroottable(v);
    sq_pushstring(v, "fontfile", -1);
    // sq_newuserdata leaves the new object on the stack and returns its payload address, so the
    // font bytes are copied in before the object is put in its slot.
    void* bytes = sq_newuserdata(v, SQUnsignedInteger(vexo::builtinFontSize));
    std::memcpy(bytes, vexo::builtinFontData, size_t(vexo::builtinFontSize));
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    exec(
        "cairo_add_font(\"binding-copy.ttf\", userdata_ptr(fontfile), userdata_size(fontfile));"
        "::fontfile := null;");
    EXPECT_EQ(vexo::FontStore::instance()->files().count("binding-copy.ttf"), 1u);
}

TEST_F(BindingVm, ScriptCannotHandCodeToCairo) {
    exec("::s := cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4); ::cr := cairo_create(s);");
    // The handles given as callback and closure point to a surface, which is data. Calling them
    // would jump into that data, so the expected result is the ordinary stream error of each
    // direction, returned without using them.
    EXPECT_EQ(integer("cairo_surface_write_to_png_stream(s, s, s)"), integer("CAIRO_STATUS_WRITE_ERROR"));
    EXPECT_EQ(integer("cairo_surface_status(cairo_image_surface_create_from_png_stream(s, s))"),
              integer("CAIRO_STATUS_READ_ERROR"));
    // A "destroy function" handle that points at data: cairo must never call it.
    exec(
        "cairo_set_user_data(cr, s, s, s); cairo_surface_set_user_data(s, cr, s, cr);"
        "cairo_destroy(cr); cairo_surface_destroy(s);");
}

// ---- hooks -------------------------------------------------------------------------------

TEST_F(BindingVm, ReleaseHooksRunOnceOnReleaseAndAtClose) {
    // The test keeps a reference of its own next to the script's. It can then read the count after
    // the script has let go, and it sees exactly one release: 2 goes to 1.
    cairo_surface_t* kept = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
    sq_pushroottable(v);
    sq_pushstring(v, "kept", -1);
    pushScriptHandle(v, cairo_surface_reference(kept));  // the script's own reference
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    exec("autodelete(kept, \"cairo_surface_t\");");
    EXPECT_EQ(cairo_surface_get_reference_count(kept), 2u);
    exec("::kept := null;");  // the last reference goes: the hook runs now
    EXPECT_EQ(cairo_surface_get_reference_count(kept), 1u);

    exec(
        "::p := cairo_pattern_create_rgb(1, 0, 0); autodelete(p, \"cairo_pattern_t\");"
        "::cancelled := cairo_pattern_create_rgb(0, 1, 0); autodelete(cancelled, \"cairo_pattern_t\");"
        "autodelete(cancelled, \"\");");
    // Pointers have to be fetched while the VM is open, because afterwards there is no handle left
    // to read them from.
    auto* p = static_cast<cairo_pattern_t*>(pointer("p"));
    auto* cancelled = static_cast<cairo_pattern_t*>(pointer("cancelled"));
    // The extra reference keeps the pattern alive through the hook at close. Without it the count
    // would be read from freed memory. A hook that ran twice would use up this reference as well.
    cairo_pattern_reference(p);
    // The last pointer() call left its handle on the stack, and this drops it before closing.
    sq_settop(v, 0);
    close();
    EXPECT_EQ(cairo_pattern_get_reference_count(p), 1u);          // hook ran once at close
    EXPECT_EQ(cairo_pattern_get_reference_count(cancelled), 1u);  // no hook: still alive
    cairo_pattern_destroy(p);
    // No hook released this one, so the test has to, or the pattern would leak.
    cairo_pattern_destroy(cancelled);
    cairo_surface_destroy(kept);
}

TEST_F(BindingVm, LaterAutodeleteReplacesAndUnknownKindsKeepTheHook) {
    exec(
        "::s := cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2); autodelete(s, \"cairo_surface_t\");"
        "::cr := cairo_create(s); autodelete(cr, \"cairo_surface_t\"); autodelete(cr, \"cairo_t\");");
    // The context was first given the surface hook and then the context hook. If the first stayed
    // active, closing would hand a cairo_t to the surface's destroy function.
    auto* cr = static_cast<cairo_t*>(pointer("cr"));
    cairo_reference(cr);
    // An unknown kind is not a script error. The call succeeds, writes this message to stderr and
    // leaves the earlier hook in place. Kind names are case-sensitive.
    testing::internal::CaptureStderr();
    exec("autodelete(s, \"Cairo_Surface_T\");");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "autodelete(id,kind) call: Unknown destructor kind: Cairo_Surface_T\n");
    auto* s = static_cast<cairo_surface_t*>(pointer("s"));
    cairo_surface_reference(s);
    // Puts hooks on a handle that holds null, and replaces one of them, so that closing the VM
    // also runs a hook with nothing to release.
    exec("::n := cairo_get_user_data(cr, s); autodelete(n, \"cairo_t\"); autodelete(n, \"byteptr\");");
    sq_settop(v, 0);
    close();
    EXPECT_EQ(cairo_get_reference_count(cr), 1u);  // the context hook, not the surface one
    // The context holds a reference to its target surface, so it has to go before the surface's
    // count is checked. Only then is the test's own reference the last one, and 1 proves that the
    // hook ran.
    cairo_destroy(cr);
    EXPECT_EQ(cairo_surface_get_reference_count(s), 1u);  // the old hook was kept
    cairo_surface_destroy(s);
}

TEST_F(BindingVm, UserdataSizeAndPointer) {
    exec(
        "::h := cairo_pattern_create_rgb(0, 0, 0); autodelete(h, \"cairo_pattern_t\");"
        "::q := userdata_ptr(h);");
    // The payload of a handle is just one pointer, which is 8 bytes whatever it points to.
    EXPECT_EQ(integer("userdata_size(h)"), 8);
    ASSERT_TRUE(run("return h;"));
    SQUserPointer payload = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getuserdata(v, -1, &payload, nullptr)));
    // userdata_ptr gives the address of the payload itself, not the pattern pointer stored in it.
    // pointer() clears the stack first, but h is still in the root table, so the address remains
    // valid.
    EXPECT_EQ(pointer("q"), payload);
}

// ---- blocks ------------------------------------------------------------------------------

TEST_F(BindingVm, BlocksFreedOnceWhicheverRouteAndAtClose) {
    const size_t before = liveBlockCount();
    exec("::b := cairo_byteptr_create(10);");
    EXPECT_EQ(integer("cairo_byteptr_size(b)"), 10);
    // Destroying twice is allowed. The second call finds no live block, and the size query
    // afterwards gives 0 for the same reason.
    exec("cairo_byteptr_destroy(b); cairo_byteptr_destroy(b);");
    EXPECT_EQ(integer("cairo_byteptr_size(b)"), 0);
    exec(
        "::d := cairo_doubleptr_create(3); autodelete(d, \"double*\"); cairo_doubleptr_destroy(d);"
        "::m := cairo_matrixptr_create(); autodelete(m, \"cairo_matrix_t\");"
        "::r := pixman_region32_t_create(); autodelete(r, \"pixman_region32_t\");"
        "pixman_region32_add_rectangle(r, 0, 0, 10, 10);"
        "::c := cairo_byteptr_create(4); autodelete(c, \"char*\");");
    // d was destroyed by hand while its hook is still set, so the hook must find nothing to free
    // when the VM closes.
    EXPECT_EQ(integer("cairo_doubleptr_length(d)"), 0);
    // Of the five blocks, b and d are gone and m, r and c are alive until their hooks run.
    EXPECT_EQ(liveBlockCount(), before + 3);
    EXPECT_EQ(integer("cairo_byteptr_create(-1) == null ? 1 : 0"), 0);  // a handle holding null
    EXPECT_EQ(pointer("cairo_byteptr_create(-1)"), nullptr);
    // 0x7fffffff doubles would need far more bytes than a 32-bit size can express, so no block is
    // made and the handle holds null.
    EXPECT_EQ(pointer("cairo_doubleptr_create(0x7fffffff)"), nullptr);
    // A block the editor hands over belongs to the script from then on.
    sq_pushroottable(v);
    sq_pushstring(v, "state", -1);
    // pushOwnedMemoryBlock passes ownership along with the handle. The native side must not free
    // the block after this, and the script needs no autodelete, as the final count after close
    // shows.
    pushOwnedMemoryBlock(v, newMemoryBlock(5));
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    EXPECT_EQ(integer("cairo_byteptr_size(state)"), 5);
    EXPECT_EQ(liveBlockCount(), before + 4);
    sq_settop(v, 0);
    close();
    EXPECT_EQ(liveBlockCount(), before);
}

TEST_F(BindingVm, ImageOverATooSmallBlockIsAnErrorSurface) {
    exec(
        "::px := cairo_byteptr_create(64); autodelete(px, \"byteptr\");"
        "::fits := cairo_image_surface_create_for_data(px, CAIRO_FORMAT_ARGB32, 4, 4, 16);"
        "::short := cairo_image_surface_create_for_data(px, CAIRO_FORMAT_ARGB32, 4, 5, 16);"
        "::backwards := cairo_image_surface_create_for_data(px, CAIRO_FORMAT_ARGB32, 4, 4, -16);");
    // The block has 64 bytes and 4 rows x 16 bytes use all of them. With 5 rows 80 would be
    // needed, and a negative stride would address memory before the block. Both are refused with
    // an error surface.
    EXPECT_EQ(integer("cairo_surface_status(fits)"), 0);
    EXPECT_NE(integer("cairo_surface_status(short)"), 0);
    EXPECT_NE(integer("cairo_surface_status(backwards)"), 0);
    // cairo draws straight into px and makes no copy, so the surfaces go first and the hook on px
    // frees the memory later, when the VM closes.
    exec("foreach (s in [fits, short, backwards]) cairo_surface_destroy(s);");
}

TEST_F(BindingVm, BindingVmsAreCounted) {
    // Read after SetUp, so this VM is already counted.
    const int open = liveBindingVms();
    // Registering again must leave the count unchanged: the old marker being released and the new
    // one being added have to cancel out.
    registerCairoBinding(v);  // a second registration replaces the marker
    EXPECT_EQ(liveBindingVms(), open);
    close();
    EXPECT_EQ(liveBindingVms(), open - 1);
}

// Every native called with null handles, or with one of the binding's own blocks where cairo
// expects its objects, plus awkward numbers: refused or handled, never a crash. Objects made
// along the way are not tracked, so the child leaves without the exit-time leak check.
class BindingVmSweep : public BindingVm {
protected:
    // Runs only in the child of a death test and leaves by _Exit: 0 when every call returned, 2
    // when a script failed. A crash ends the child in another way, so the parent can tell the
    // cases apart.
    [[noreturn]] void sweep() {
        struct Round {
            const char* handle;
            const char* number;
            const char* enumeration;
        };
        // Each round names the variable used for handles and the text used for numbers and for
        // enumerations. The large value 100000 asks for counts and sizes beyond what the array of
        // eight doubles can hold.
        const Round rounds[] = {{"nul", "0", "0"},
                                {"nul", "-1", "999"},
                                {"arr", "0", "0"},
                                {"arr", "-1", "-1"},
                                {"arr", "100000", "999"}};
        sq_pushroottable(v);
        sq_pushstring(v, "nul", -1);
        pushScriptHandle(v, nullptr);
        sq_newslot(v, -3, SQFalse);
        sq_pop(v, 1);
        for (const Round& r : rounds) {
            for (const auto& [name, want] : catalogue().natives) {
                const std::string& mask = want.second;
                std::string args;
                // Starts at 1 because the first mask letter belongs to this and has no argument in
                // the call.
                for (size_t i = 1; i < mask.size(); ++i) {
                    if (i > 1) args += ",";
                    args += mask[i] == 'u'   ? r.handle
                            : mask[i] == 's' ? "\"\""
                            : mask[i] == 'i' ? r.enumeration
                                             : r.number;
                }
                // The array is made anew before each call, since some natives free or overwrite
                // the block they are given. A script error counts as a failure too: bad values
                // that pass the mask have to be turned into a harmless result, not an exception.
                if (!run("::arr := cairo_doubleptr_create(8); " + name + "(" + args + ");")) {
                    std::fprintf(stderr, "%s(%s): %s\n", name.c_str(), args.c_str(), error.c_str());
                    std::_Exit(2);
                }
            }
        }
        // _Exit skips static destructors and exit handlers, so objects left over from the calls
        // are not examined.
        std::_Exit(0);
    }
};

TEST_F(BindingVmSweep, EveryNativeSurvivesNullHandlesAndForeignBlocks) {
    // In the threadsafe style the child starts the program again and runs this test from its
    // beginning, so it has a VM of its own from SetUp.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(sweep(), ::testing::ExitedWithCode(0), "");
}

// Enumerations that cairo stores unchecked and asserts on when it draws: a script value
// outside cairo's range must be refused, not abort the process at the next paint.
class BindingVmEnums : public BindingVm {
protected:
    [[noreturn]] void drawWithBadEnumerations() {
        // The operator is read back right after the two refused calls, before the group calls can
        // change the state of the context. The recording surface gets the null returned by
        // cairo_get_user_data as its extents, which cairo takes as unbounded. Each bad value is
        // followed by drawing, because that is when cairo would assert.
        const char* script =
            "::s := cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8); ::cr := cairo_create(s);"
            "cairo_set_operator(cr, 999); cairo_set_operator(cr, -1);"
            "::op := cairo_get_operator(cr);"
            "cairo_rectangle(cr, 0, 0, 4, 4); cairo_fill(cr); cairo_paint(cr);"
            "cairo_push_group_with_content(cr, 999); cairo_paint(cr);"
            "cairo_pattern_destroy(cairo_pop_group(cr));"
            "::rec := cairo_recording_surface_create(12345, cairo_get_user_data(cr, s));"
            "::rc := cairo_create(rec); cairo_paint(rc); cairo_destroy(rc);"
            "cairo_set_source_surface(cr, rec, 0, 0); cairo_paint(cr);";
        if (!run(script)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::_Exit(2);
        }
        // A new context starts with CAIRO_OPERATOR_OVER, so a refused value must leave exactly
        // that. Exit code 3 separates this from a script error, which is 2.
        if (integer("op") != integer("CAIRO_OPERATOR_OVER")) std::_Exit(3);
        std::_Exit(0);
    }
};

TEST_F(BindingVmEnums, OutOfRangeOperatorsAndContentsAreRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(drawWithBadEnumerations(), ::testing::ExitedWithCode(0), "");
    // Values in range still reach cairo.
    exec(
        "::s := cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8); ::cr := cairo_create(s);"
        "cairo_set_operator(cr, CAIRO_OPERATOR_HSL_LUMINOSITY);"
        "cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);"
        "::g := cairo_surface_get_content(cairo_get_group_target(cr));");
    // HSL_LUMINOSITY is the last operator cairo defines, so a range check that stops one short
    // would show here. The group begins with a copy of the saved state and so still has this
    // operator.
    EXPECT_EQ(integer("cairo_get_operator(cr)"), integer("CAIRO_OPERATOR_HSL_LUMINOSITY"));
    EXPECT_EQ(integer("g"), integer("CAIRO_CONTENT_ALPHA"));
    exec("cairo_pattern_destroy(cairo_pop_group(cr)); cairo_destroy(cr); cairo_surface_destroy(s);");
}

// Non-finite numbers make cairo loop for ever (an arc of infinite radius or sweep) or crash
// (a NaN tolerance); such a call to cairo is refused. The script's own storage keeps them.
class BindingVmNonFinite : public BindingVm {
protected:
    [[noreturn]] void drawWithNonFiniteNumbers() {
        alarm(60);  // a hang fails the child instead of the whole run
        // Script floats are single precision with a maximum near 3.4e38. Four factors of 1e9 make
        // 1e36, which still fits, and the fifth overflows to infinity. Subtracting infinity from
        // itself then gives NaN.
        const char* script =
            "var inf = 1000000000.0 * 1000000000.0 * 1000000000.0 * 1000000000.0 * 1000000000.0;"
            "var nan = inf - inf;"
            "::s := cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8); ::cr := cairo_create(s);"
            "cairo_arc(cr, 4, 4, inf, 0, 6); cairo_arc(cr, 4, 4, 3, 0, inf);"
            "cairo_arc_negative(cr, 4, 4, 3, -inf, 0); cairo_fill(cr);"
            "cairo_set_tolerance(cr, nan); cairo_arc(cr, 4, 4, 3, 0, 6); cairo_fill(cr);"
            "::tol := cairo_get_tolerance(cr);"
            "::d := cairo_doubleptr_create(1); cairo_doubleptr_set_value(d, 0, inf);"
            "::kept := cairo_doubleptr_get_value(d, 0) == inf;";
        if (!run(script)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::_Exit(2);
        }
        // 0.1 is cairo's default tolerance, so reading it back shows that the NaN never arrived.
        if (number("tol") != 0.1f) std::_Exit(3);
        // The comparison with inf was made inside the script and stored as a bool. Its type is
        // checked first, so exit code 4 means no bool and 5 means that the array did not keep the
        // infinity.
        if (!run("return kept;") || sq_gettype(v, -1) != OT_BOOL) std::_Exit(4);
        SQBool kept = SQFalse;
        sq_getbool(v, -1, &kept);
        std::_Exit(kept ? 0 : 5);
    }
};

TEST_F(BindingVmNonFinite, CairoCallsWithInfiniteOrNanNumbersAreRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(drawWithNonFiniteNumbers(), ::testing::ExitedWithCode(0), "");
}

// ---- drawing paths that must agree -------------------------------------------------------

TEST_F(BindingVm, TeeTargetsAndGroupsAgreeWithDirectDrawing) {
    // One function draws the same scene in three ways: directly, through a group, and through a
    // tee into two images. All targets start transparent, so painting the finished group over an
    // empty image has to reproduce it without any blending differences.
    const char* scene =
        "function scene(cr) {"
        "  cairo_set_source_rgba_gamma1(cr, 0.8, 0.4, 0.2, 0.7, 0.1, 1.0, 0.1); cairo_paint(cr);"
        "  var g = cairo_pattern_create_linear(0, 0, 32, 0);"
        "  cairo_pattern_add_color_stop_rgb_gamma1(g, 0, 1, 1, 1, 0.1, 1.0, 0.1);"
        "  cairo_pattern_add_color_stop_rgba_gamma1(g, 1, 0, 0, 1, 0.5, 0.1, 1.0, 0.1);"
        "  cairo_set_source(cr, g); cairo_arc(cr, 16, 16, 10, 0, 6.283); cairo_fill(cr);"
        "  cairo_pattern_destroy(g);"
        "  cairo_set_source_rgb(cr, 0, 0, 0); cairo_rectangle(cr, 2, 2, 4, 4); cairo_fill(cr);"
        "}"
        "::direct := cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);"
        "::c := cairo_create(direct); scene(c); cairo_destroy(c);"
        "::grouped := cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);"
        "c = cairo_create(grouped); cairo_push_group(c); scene(c); cairo_pop_group_to_source(c);"
        "cairo_paint(c); cairo_destroy(c);"
        "::a := cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);"
        "::b := cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);"
        "::tee := cairo_tee_surface_create(a); cairo_tee_surface_add(tee, b);"
        "c = cairo_create(tee); scene(c); cairo_destroy(c); cairo_surface_flush(tee);";
    exec(scene);
    auto bytesOf = [&](const char* name) {
        auto* s = static_cast<cairo_surface_t*>(pointer(name));
        // Pending drawing has to be written to the pixels before they are copied out.
        cairo_surface_flush(s);
        const unsigned char* d = cairo_image_surface_get_data(s);
        // Copies whole rows, 32 times the stride, so the comparison is exact and allows no
        // tolerance per pixel.
        return std::vector<unsigned char>(d, d + 32 * cairo_image_surface_get_stride(s));
    };
    const auto direct = bytesOf("direct");
    EXPECT_EQ(bytesOf("grouped"), direct);
    EXPECT_EQ(bytesOf("a"), direct);
    EXPECT_EQ(bytesOf("b"), direct);
    // Index 1 is the surface added with cairo_tee_surface_add, as the one the tee was created from
    // comes first. The handles differ, so the pointers are compared.
    EXPECT_EQ(pointer("cairo_tee_surface_index(tee, 1)"), pointer("b"));
    // The pixel-aligned opaque black square is exact.
    EXPECT_EQ(static_cast<uint32_t>(integer("cairo_image_get_pixel(direct, 3, 3)")), 0xFF000000u);
    exec("foreach (s in [direct, grouped, a, b, tee]) cairo_surface_destroy(s);");
}

}  // namespace
