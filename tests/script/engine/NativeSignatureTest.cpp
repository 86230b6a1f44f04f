// Natives derived from C++ signatures: counts and masks, argument reading, result boxing and
// the engine's refusals before a native runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ScriptRunner.h"
#include "squirrel.h"
#include "vexo/NativeSignature.h"

namespace {

using vexo::script::Handle;
using vexo::script::Signature;

// Registers small C++ functions as script natives and checks how their argument and result types
// are carried across. The static_asserts fix the parameter count and type mask derived from a
// signature at compile time. At run time a fresh VM per test gets every native, and Run evaluates
// one expression and returns its result or error as text. Natives that see handles report through
// the globals g_seen and g_pointer, so each test sets those before it reads them.
enum class Shade : int32_t { Dark = 0, Light = 7 };

int32_t everyKind(int32_t, float, const char*, bool, void*, Handle, Shade) { return 0; }
void nothing() {}

// Seven C++ parameters plus the receiver give 8. In the mask the receiver is the leading dot,
// int32_t and float both become n, and the enum becomes the stricter i.
static_assert(Signature<decltype(&everyKind)>::paramCount == 8);
static_assert(std::string_view(Signature<decltype(&everyKind)>::mask) == ".nnsbuui");
static_assert(Signature<decltype(&nothing)>::paramCount == 1);
static_assert(std::string_view(Signature<decltype(&nothing)>::mask) == ".");

// Natives whose results show what they were given.
std::string g_seen;
void* g_pointer = nullptr;

int32_t truncated(int32_t i) { return i; }
double widened(float f) { return f; }
// Returning nullptr covers the null string result, which the case table expects to read back as
// empty text.
const char* echo(const char* s) { return std::strcmp(s, "null") == 0 ? nullptr : s; }
bool negate(bool b) { return !b; }
int64_t wide() { return (int64_t{1} << 32) + 5; }  // only the low 32 bits reach the script
Shade shade(Shade s) { return s; }
void* handle() { return g_pointer; }
// Takes the same kind of script value in two ways, as a bare pointer and as a Handle, and leaves
// both readings in g_seen.
void record(void* p, Handle h) {
    g_seen =
        (p == g_pointer ? "ptr " : "other ") + std::to_string(h.size) + (h.pointer() ? " held" : " empty");
}

class NativeSignature : public ::testing::Test {
protected:
    void SetUp() override {
        v_ = sq_open(1024);
        using vexo::script::registerNative;
        registerNative<&truncated>(v_, "truncated");
        registerNative<&widened>(v_, "widened");
        registerNative<&echo>(v_, "echo");
        registerNative<&negate>(v_, "negate");
        registerNative<&wide>(v_, "wide");
        registerNative<&shade>(v_, "shade");
        registerNative<&handle>(v_, "handle");
        registerNative<&record>(v_, "record");
    }
    void TearDown() override { sq_close(v_); }

    // The script's result as text, or "error: <message>".
    std::string Run(const std::string& body) {
        return vexo::test::ScriptRunner(v_, "t").run("return " + body);
    }

    HSQUIRRELVM v_ = nullptr;
};

TEST_F(NativeSignature, ArgumentsAndResultsConvertAsTheirTypesSay) {
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"truncated(-2.9)", "-2"},
        {"widened(3)", "3"},
        {"echo(\"abc\")", "abc"},
        {"echo(\"null\")", ""},
        {"negate(false)", "true"},
        {"wide()", "5"},
        {"shade(7)", "7"},
        {"typeof handle()", "userdata"},
        {"typeof record(handle(), handle())", "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.call), c.result) << c.call;
}

TEST_F(NativeSignature, PointersComeFromTheHandlesFirstBytes) {
    int target = 0;
    g_pointer = &target;
    Run("record(handle(), handle())");
    // The userdata is 8 bytes long and holds the pointer itself. With a null g_pointer it is still
    // 8 bytes, but its content reads as empty.
    EXPECT_EQ(g_seen, "ptr 8 held");
    g_pointer = nullptr;
    Run("record(handle(), handle())");
    EXPECT_EQ(g_seen, "ptr 8 empty");
    // Every returned pointer is its own userdata.
    EXPECT_EQ(Run("handle() == handle()"), "false");
}

TEST_F(NativeSignature, TheEngineRefusesCountsAndTypesBeforeTheNativeRuns) {
    // A marker that record would overwrite, so finding it intact at the end shows that the refused
    // calls never entered the native.
    g_seen = "untouched";
    EXPECT_EQ(Run("record(handle())"), "error: wrong number of parameters");
    // Messages number the arguments without the receiver, so the second script argument is
    // parameter 2.
    EXPECT_EQ(Run("record(handle(), 1)"),
              "error: parameter 2 has an invalid type 'integer' ; expected: 'userdata'");
    EXPECT_EQ(Run("negate(1)"), "error: parameter 1 has an invalid type 'integer' ; expected: 'bool'");
    // An enum takes integers only, while truncated(-2.9) above is accepted because int32_t also
    // takes floats.
    EXPECT_EQ(Run("shade(1.5)"), "error: parameter 1 has an invalid type 'float' ; expected: 'integer'");
    EXPECT_EQ(Run("truncated(\"1\")"),
              "error: parameter 1 has an invalid type 'string' ; expected: 'integer|float'");
    EXPECT_EQ(g_seen, "untouched");
}

}  // namespace
