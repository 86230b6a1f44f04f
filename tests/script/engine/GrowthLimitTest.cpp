// Growth of arrays, tables, classes and the engine's vectors stops at the allocation limit with
// "not enough memory". The limit is lowered here so that no test needs gigabytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>

#include "EngineFixture.h"
#include "squirrel.h"
#include "sqstdstring.h"

#include "sqpcheader.h"
#include "sqobject.h"
#include "sqstate.h"
#include "sqvm.h"

namespace {

constexpr SQUnsignedInteger kLimit = 1u << 20;

// The engine fixture on a VM made under the lowered limit, with the string library.
class GrowthLimit : public enginetest::Engine {
protected:
    void SetUp() override {
        sq_setalloclimit(kLimit);
        Engine::SetUp();
        sq_pushroottable(v);
        sqstd_register_stringlib(v);
        sq_pop(v, 1);
    }
    void TearDown() override {
        Engine::TearDown();
        sq_setalloclimit(0);
    }
};

TEST_F(GrowthLimit, GrowingContainersStopWithTheMemoryError) {
    // The first case is the reported one: appending forever used to wrap the vector's byte size
    // once it doubled past 2 GiB and write past a tiny block.
    const char* scripts[] = {
        "var a = []; while (true) a.append(1);",
        "var a = []; while (true) a.push(a);",
        "var a = [0]; while (true) a.insert(a.len(), 1);",
        "var a = [0]; while (true) a.extend(a);",
        "var a = [0]; var n = 1; while (true) { n *= 2; a.resize(n); }",
        "return array(1 << 20);",
        "var t = {}\nvar i = 0; while (true) t[i++] := i;",
        "var t = {}\nvar i = 0; while (true) t.rawset(i++, i);",
        "class C {}\nvar i = 0; while (true) C[i++] := i;",
        "var s = \"a,\"; while (s.len() < (1 << 19)) s += s; return split(s, \",\").len();",
    };
    for (const char* src : scripts) EXPECT_EQ(Run(src), "ERR:not enough memory") << src;
    // The VM is still usable, and containers below the limit grow as before.
    EXPECT_EQ(Run("var a = []; for (var i = 0; i < 1000; i++) a.append(i); print(a.len());"), "1000");
    EXPECT_EQ(Run("var t = {}\nfor (var i = 0; i < 1000; i++) t[i] := i; print(t.len());"), "1000");
}

TEST_F(GrowthLimit, AFullTableStillTakesExistingKeys) {
    EXPECT_EQ(Run("var t = {}\nvar i = 0; try { while (true) t[i++] := 0; } catch (e) {}\n"
                  "t[0] = 5; t[1] := 6; print(t[0] + t[1]);"),
              "11");
}

TEST_F(GrowthLimit, ApiCallsReportTheLimit) {
    const SQInteger top = sq_gettop(v);
    sq_newarray(v, 0);
    SQRESULT r = SQ_OK;
    for (int i = 0; SQ_SUCCEEDED(r) && i < (int)(kLimit / 8); i++) {
        sq_pushinteger(v, i);
        r = sq_arrayappend(v, -2);
    }
    EXPECT_TRUE(SQ_FAILED(r));
    EXPECT_EQ(LastError(), "not enough memory");
    EXPECT_TRUE(SQ_FAILED(sq_arrayresize(v, top + 1, (SQInteger)kLimit)));
    sq_settop(v, top);

    // A table grows until it is refused; key and value are popped either way.
    sq_newtable(v);
    r = SQ_OK;
    for (int i = 0; SQ_SUCCEEDED(r) && i < (int)(kLimit / 8); i++) {
        sq_pushinteger(v, i);
        sq_pushinteger(v, i);
        r = sq_newslot(v, -3, SQFalse);
        ASSERT_EQ(sq_gettop(v), top + 1);
    }
    EXPECT_TRUE(SQ_FAILED(r));
    EXPECT_EQ(LastError(), "not enough memory");
    sq_pushinteger(v, -1);
    sq_pushinteger(v, 0);
    EXPECT_TRUE(SQ_FAILED(sq_rawset(v, -3)));
    EXPECT_EQ(sq_gettop(v), top + 1);
    sq_settop(v, top);

    // A block that cannot be allocated is null, never a smaller one.
    EXPECT_EQ(sq_newuserdata(v, kLimit + 1), nullptr);
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
    EXPECT_NE(sq_newuserdata(v, 64), nullptr);
    sq_settop(v, top);
}

TEST(StringTable, KeepsInterningOnceItsBucketsCannotGrow) {
    // 1024 buckets at most: the 4000 strings share chains, and equal texts stay one string.
    sq_setalloclimit(8192);
    HSQUIRRELVM v = sq_open(1024);
    const std::string src =
        "var keep = []\n"
        "for (var i = 0; i < 40; i++) { var a = []; for (var j = 0; j < 100; j++) a.append(\"s\" + i + \"_\" "
        "+ j);"
        " keep.append(a); }\n"
        "var same = 0; for (var i = 0; i < 40; i++) for (var j = 0; j < 100; j++)"
        " if (keep[i][j] == \"s\" + i + \"_\" + j) same++;\n"
        "return same;";
    ASSERT_TRUE(vexo::test::ScriptRunner(v, "t").push(src));
    SQInteger same = 0;
    sq_getinteger(v, -1, &same);
    EXPECT_EQ(same, 4000);
    EXPECT_EQ(_ss(v)->_stringtable->Buckets(), 1024u);
    sq_close(v);
    sq_setalloclimit(0);
}

TEST(VectorSize, GrowthStopsAtTheLimitInsteadOfWrapping) {
    sq_setalloclimit(4096);
    {
        sqvector<uint64_t> vec;
        ASSERT_EQ(vec.max_size(), 4096u / 8);
        for (SQUnsignedInteger i = 0; i < vec.max_size(); i++) vec.push_back(i);
        // The last doubling stopped at the limit, not past it.
        EXPECT_EQ(vec.capacity(), vec.max_size());
        EXPECT_FALSE(vec.can_grow(1));
        EXPECT_THROW(vec.push_back(0), std::bad_alloc);
        EXPECT_THROW(vec.resize(vec.max_size() + 1), std::bad_alloc);
        EXPECT_EQ(vec.size(), vec.max_size());
        EXPECT_EQ(vec.back(), vec.max_size() - 1);
    }
    // By default every size the vector may reach fits the allocator's 32-bit size.
    sq_setalloclimit(0);
    EXPECT_LE((uint64_t)sqvector<SQObjectPtr>::max_size() * sizeof(SQObjectPtr), 0x7FFFFFFFu);
    EXPECT_LE((uint64_t)sqvector<char>::max_size(), 0x7FFFFFFFu);
}

}  // namespace
