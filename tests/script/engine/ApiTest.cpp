// API behaviour the editor and the binding rely on, and the engine's defined results for
// scripts that stock would crash on.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>

#include "EngineFixture.h"
#include "squirrel.h"
#include "sqstdaux.h"

namespace {

using enginetest::Engine;
using enginetest::g_out;

// ---- stack balance -------------------------------------------------------------

TEST_F(Engine, CallsLeaveTheStackAsTheyFoundIt) {
    const char* src = "return function(a, b) { if (a == 0) throw \"bad\"; return a + b; }";
    ASSERT_TRUE(vexo::test::ScriptRunner(v, "t").push(src));  // the function alone on top
    SQInteger base = sq_gettop(v);
    struct Case {
        SQInteger a;
        SQBool retval;
        bool ok;
        SQInteger grow;
    } cases[] = {{1, SQTrue, true, 1}, {1, SQFalse, true, 0}, {0, SQTrue, false, 0}, {0, SQFalse, false, 0}};
    for (const Case& c : cases) {
        sq_push(v, -1);
        sq_pushroottable(v);
        sq_pushinteger(v, c.a);
        sq_pushinteger(v, 2);
        EXPECT_EQ(c.ok, SQ_SUCCEEDED(sq_call(v, 3, c.retval, SQFalse)));
        // The callee stays on the stack; the arguments are gone; the result is pushed on request.
        EXPECT_EQ(base + 1 + c.grow, sq_gettop(v));
        if (c.grow) {
            SQInteger r = 0;
            EXPECT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, -1, &r)));
            EXPECT_EQ(3, r);
        }
        sq_settop(v, base);
    }
    // Calls through a native leave the native's frame balanced too.
    EXPECT_EQ("5", Run("var f = function(x) { return x + 1; }\nprint(f.call(this, 4));"));
}

// ---- release hooks -------------------------------------------------------------

int g_released = 0;
SQInteger CountRelease(SQUserPointer, SQInteger) {
    g_released++;
    return 0;
}

HSQUIRRELVM g_hookvm = nullptr;
void* g_hookforeign = nullptr;
SQInteger ForeignRelease(SQUserPointer, SQInteger) {
    g_hookforeign = sq_getforeignptr(g_hookvm);
    return 0;
}

// Pushes a table that refers to itself and holds a userdata with `hook`: only the
// collector (or the close) can free them.
void PushHookedCycle(HSQUIRRELVM v, SQInteger udsize, SQRELEASEHOOK hook) {
    sq_newtable(v);
    sq_pushstring(v, "self", -1);
    sq_push(v, -2);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, "ud", -1);
    sq_newuserdata(v, udsize);
    sq_setreleasehook(v, -1, hook);
    sq_newslot(v, -3, SQFalse);
}

// The engine takes no locks, so while one VM is open no other thread may open or run one.
TEST(EngineThreads, DebugBuildsRefuseAVmOnASecondThread) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is an assertion of debug builds";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HSQUIRRELVM ui = sq_open(64);
    EXPECT_DEATH(std::thread([] { sq_close(sq_open(64)); }).join(), "one UI thread");
    EXPECT_DEATH(std::thread([ui] { sq_collectgarbage(ui); }).join(), "one UI thread");
    sq_close(ui);
    // With every VM closed, another thread may become the UI thread.
    std::thread([] { sq_close(sq_open(64)); }).join();
#endif
}

TEST(EngineClose, ReleaseHooksRunAtTheLatestAtClose) {
    g_released = 0;
    HSQUIRRELVM v = sq_open(1024);
    // A userdata held in a reference cycle (the table refers to itself).
    sq_pushroottable(v);
    sq_pushstring(v, "cyc", -1);
    PushHookedCycle(v, 16, CountRelease);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    // An instance and a class with hooks, also referenced from a cycle.
    const char* src = "class C { me = null; } ::keep := C(); ::keep.me = ::keep; return ::keep;";
    ASSERT_TRUE(vexo::test::ScriptRunner(v, "t").push(src));
    sq_setreleasehook(v, -1, CountRelease);
    sq_getclass(v, -1);
    sq_setreleasehook(v, -1, CountRelease);
    sq_settop(v, 0);
    EXPECT_EQ(0, g_released);
    sq_close(v);
    EXPECT_EQ(3, g_released);
}

TEST(EngineClose, HooksRunningAtCloseCanStillAskTheVmForItsForeignPointer) {
    int owner = 0;
    HSQUIRRELVM v = sq_open(1024);
    g_hookvm = v;
    g_hookforeign = nullptr;
    sq_setforeignptr(v, &owner);
    // In a cycle, so that it is freed only by the final collection at close.
    sq_pushroottable(v);
    sq_pushstring(v, "cyc", -1);
    PushHookedCycle(v, 8, ForeignRelease);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    sq_close(v);
    EXPECT_EQ(&owner, g_hookforeign);
}

TEST(EngineClose, CollectorFreesUnreachableCyclesAndRunsHooks) {
    g_released = 0;
    HSQUIRRELVM v = sq_open(1024);
    PushHookedCycle(v, 4, CountRelease);
    sq_pop(v, 1);
    EXPECT_EQ(0, g_released);
    EXPECT_EQ(2, sq_collectgarbage(v));
    EXPECT_EQ(1, g_released);
    sq_close(v);
    EXPECT_EQ(1, g_released);
}

// ---- foreign pointer -------------------------------------------------------------

TEST_F(Engine, ForeignPointerIsPerVm) {
    int owner = 0, other = 0;
    EXPECT_EQ(nullptr, sq_getforeignptr(v));
    sq_setforeignptr(v, &owner);
    EXPECT_EQ(&owner, sq_getforeignptr(v));
    HSQUIRRELVM t = sq_newthread(v, 64);
    EXPECT_EQ(nullptr, sq_getforeignptr(t));
    sq_setforeignptr(t, &other);
    EXPECT_EQ(&owner, sq_getforeignptr(v));
    EXPECT_EQ(&other, sq_getforeignptr(t));
    sq_pop(v, 1);
}

// ---- natives: parameter checks and results ----------------------------------------

SQInteger NativeSum(HSQUIRRELVM v) {
    SQInteger a = 0, b = 0;
    sq_getinteger(v, 2, &a);
    sq_getinteger(v, 3, &b);
    sq_pushinteger(v, a + b);
    return 1;
}
SQInteger NativeNothing(HSQUIRRELVM) { return 0; }
SQInteger NativeClaimsResult(HSQUIRRELVM) { return 1; }  // says it pushed, but did not
SQInteger NativeFails(HSQUIRRELVM v) { return sq_throwerror(v, "native failure"); }

TEST_F(Engine, ParameterMasksAndTheirErrorTexts) {
    Register("sum", NativeSum, 3, ".nn");
    Register("anyof", NativeNothing, -2, ".s|t");
    Register("exact", NativeNothing, SQ_MATCHTYPEMASKSTRING, ".ib");
    struct Case {
        const char* src;
        const char* expected;
    } cases[] = {
        {"print(sum(1, 2))", "3"},
        {"print(sum(1.5, 2))", "3"},
        {"sum(1)", "ERR:wrong number of parameters"},
        {"sum(1, \"x\")", "ERR:parameter 2 has an invalid type 'string' ; expected: 'integer|float'"},
        {"anyof({})", ""},
        {"anyof(\"s\", 5, 6)", ""},
        {"anyof(5)", "ERR:parameter 1 has an invalid type 'integer' ; expected: 'string|table'"},
        {"anyof()", "ERR:wrong number of parameters"},
        {"exact(1, true)", ""},
        {"exact(1)", "ERR:wrong number of parameters"},
        {"exact(1, 2)", "ERR:parameter 2 has an invalid type 'integer' ; expected: 'bool'"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Run(c.src)) << c.src;

    sq_newclosure(v, NativeNothing, 0);
    EXPECT_TRUE(SQ_FAILED(sq_setparamscheck(v, 2, "xz")));
    EXPECT_EQ("invalid typemask", LastError());
    EXPECT_TRUE(SQ_FAILED(sq_setparamscheck(v, 2, "x|")));
    EXPECT_EQ("invalid typemask", LastError());
    sq_pop(v, 1);
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sq_setparamscheck(v, 1, "x")));
    EXPECT_EQ("native closure expected", LastError());
    sq_pop(v, 1);
}

TEST_F(Engine, NativeResults) {
    Register("nothing", NativeNothing, 0, nullptr);
    Register("claims", NativeClaimsResult, 0, nullptr);
    Register("fails", NativeFails, 0, nullptr);
    // Returning 0 gives null; returning 1 without pushing gives the top of the frame, the
    // last argument (stock behaviour), and never reads outside the frame.
    EXPECT_EQ("true", Run("print(nothing(1, 2) == null)"));
    EXPECT_EQ("7", Run("print(claims(5, 7))"));
    EXPECT_EQ("true", Run("print(claims() == this)"));
    EXPECT_EQ("ERR:native failure", Run("fails()"));
    EXPECT_EQ("caught native failure", Run("try { fails(); } catch (e) { print(\"caught \" + e); }"));
}

// ---- defined results where stock has undefined behaviour ---------------------------

TEST_F(Engine, ScriptsThatWouldCrashStockGiveDefinedResults) {
    struct Case {
        const char* src;
        const char* expected;
    } cases[] = {
        // Unbounded recursion: a script error, not a C stack overflow.
        {"function f(n) { return 1 + f(n + 1); } f(0);", "ERR:stack overflow"},
        {"function f(n) { return [1, 2].sort(function(a, b) : (n) { return f(n + 1); }); } f(0);",
         "ERR:Native stack overflow"},
        {"class D { function _get(k) { return this[k + \"x\"]; } } try { D().a; } catch (e) { print(e); }",
         "the index 'a' does not exist"},
        {"function g() { return newthread(g).call(); } g();", "ERR:Native stack overflow"},
        // Growing the stack inside a metamethod works.
        {"function deep(n) { return n == 0 ? 0 : 1 + deep(n - 1); }"
         "class M { function _add(o) { return deep(30000) + o; } } print(M() + 1);",
         "30001"},
        // Integer division edge cases.
        {"print(1 / 0)", "ERR:division by zero"},
        {"print(1 % 0)", "ERR:modulo by zero"},
        {"var m = -2147483647 - 1; print(m / -1 + \" \" + m % -1)", "-2147483648 0"},
        {"var m = -2147483647 - 1; print(-m + \" \" + (m - 1) + \" \" + (m * -1))",
         "-2147483648 2147483647 -2147483648"},
        // Shift counts use their low five bits.
        {"print((1 << 33) + \" \" + (1 << -1) + \" \" + (-8 >> 65) + \" \" + (-1 >>> 36))",
         "2 -2147483648 -4 268435455"},
        // Float to integer conversions saturate; NaN gives 0.
        {"print((1.0e30).tointeger() + \" \" + (-1.0e30).tointeger() + \" \" + (0.0/0.0).tointeger())",
         "2147483647 -2147483648 0"},
        {"var a = [1, 2, 3]; print(a[1.0e30] == null)", "ERR:the index '1.0000000150475e+30' does not exist"},
        // Negative string indices and slices stay inside the string.
        {"var s = \"abc\"; print(s[-1] + \" \" + s[-3])", "99 97"},
        {"var s = \"abc\"; print(s[-4])", "ERR:the index '-4' does not exist"},
        {"print(\"abc\".slice(-2))", "bc"},
        {"print(\"abc\".slice(-5, 2))", "ERR:slice out of range"},
        {"print([1, 2].slice(-3).len())", "3"},
        // Script text is never used as a format.
        {"print(\"%s%n%d\")", "%s%n%d"},
        {"throw \"%s%s%s%n\"", "ERR:%s%s%s%n"},
        {"var t = {}\nt[\"%s%n\"]", "ERR:the index '%s%n' does not exist"},
        // Strings stop growing at the length bound (the scratch buffer must never shrink below
        // a large request).
        {"var s = \"\"\nfor (var i = 0; i < 40; i++) s += s + \" \"", "ERR:string too long"},
        // Oversized requests are refused.
        {"array(-1)", "ERR:negative size"},
        {"[1].resize(-1)", "ERR:negative size"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Run(c.src)) << c.src;
}

TEST_F(Engine, CycleCollectorCountsAndFreesUnreachableObjects) {
    struct Case {
        const char* src;
        const char* expected;
    } cases[] = {
        {"var a = {}\na.self := a\nvar w = a.weakref()\na = null\nprint(collectgarbage() + \" \" + (w.ref() "
         "== null))",
         "1 true"},
        {"var a = [], b = [a]\na.append(b)\na = null\nb = null\nprint(collectgarbage())", "2"},
        {"class N { next = null; } var x = N(), y = N()\nx.next = y\ny.next = x\nx = null\ny = null\n"
         "print(collectgarbage())",
         "2"},
        {"var keep = {}\nkeep.self := keep\nprint(collectgarbage() + \" \" + keep.self.len())", "0 1"},
        // Objects reached only from a suspended thread survive.
        {"var t = newthread(function() { var c = {}; c.me := c; suspend(c); return c.len(); })\n"
         "t.call()\ncollectgarbage()\nprint(t.wakeup())",
         "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Run(c.src)) << c.src;
}

TEST_F(Engine, LongChainsAreReleasedAndWalkedWithoutDeepRecursion) {
    // A linked list of a million tables: dropping it must not recurse a million times.
    EXPECT_EQ("done", Run("var head = null; for (var i = 0; i < 1000000; i++) head = { next = head };\n"
                          "head = null; print(\"done\");"));
    // Long delegate chains are followed to a bounded depth only.
    EXPECT_EQ("1 the index 'x' does not exist",
              Run("var t = { x = 1 }\nfor (var i = 0; i < 100; i++) t = delegate t : {};\n"
                  "print(t.x + \" \")\nfor (var i = 0; i < 5000; i++) t = delegate t : {};\n"
                  "try { t.x; } catch (e) { print(e); }"));
    EXPECT_EQ("ok", Run("var c = class {}\nfor (var i = 0; i < 100000; i++) c = class extends c {};\n"
                        "c(); c = null; print(\"ok\");"));
}

}  // namespace
