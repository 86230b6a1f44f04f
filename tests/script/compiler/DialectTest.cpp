// Dialect edge cases: #line directives and source names, embed, `var local`, and numbers under
// a decimal-comma process locale.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "CompilerFixture.h"
#include "ScriptRunner.h"
#include "sqclocale.h"
#include "sqobject.h"
#include "sqstdio.h"
#include "sqstring.h"
#include "squserdata.h"

namespace {

namespace fs = std::filesystem;

// Giving the directive text a type of its own lets the test framework find the PrintTo overload
// below, so each parameterised case is labelled with its directive.
struct LineCase {
    const char* directive;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << CaseLabel(c.directive); }

class LineDirective : public CompilerTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineDirective, ErrorsReportTheJoinedFilesLine) {
    std::string src = std::string("a = 1\nb = 2\n") + GetParam().directive + "\nc = 3\nx = ;\n";
    Proto p = CompileText(src, "joined.nut");
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error, "expression expected");
    EXPECT_EQ(report().line, 101);
    EXPECT_EQ(report().source, "a.nut");
}

// All these spellings must act alike: no word before the number, no space after the word, a
// shortened word, extra blanks with trailing text, and an escape in the name, where \x2e is the
// dot of a.nut.
INSTANTIATE_TEST_SUITE_P(Forms, LineDirective,
                         ::testing::Values(LineCase{"#line 100 \"a.nut\""}, LineCase{"#100 \"a.nut\""},
                                           LineCase{"#line100 \"a.nut\""}, LineCase{"#li 100 \"a.nut\""},
                                           LineCase{"#line  100   \"a.nut\" and the rest"},
                                           LineCase{"#line 100 \"a\\x2enut\""}));

TEST_F(CompilerTest, FunctionsBegunAfterADirectiveCarryItsSourceName) {
    Proto p = CompileText(
        "function f() {}\n"
        "#line 10 \"b.nut\"\n"
        "function g() {\n"
        "  return 1\n"
        "}\n",
        "main.nut");
    ASSERT_TRUE(p) << p.error;
    EXPECT_STREQ(_stringval(p.f->_sourcename), "main.nut");
    // Stops here on a wrong count, because the next lines index both entries.
    ASSERT_EQ(p.f->_nfunctions, 2);
    const SQFunctionProto* f = _funcproto(p.f->_functions[0]);
    const SQFunctionProto* g = _funcproto(p.f->_functions[1]);
    EXPECT_STREQ(_stringval(f->_sourcename), "main.nut");
    EXPECT_STREQ(_stringval(g->_sourcename), "b.nut");
    ASSERT_GE(g->_nlineinfos, 2);
    // The directive's number applies to the header of g, so its body starts one line later, on 11.
    EXPECT_EQ(g->_lineinfos[0]._line, 10);
    EXPECT_EQ(g->_lineinfos[1]._line, 11);
    // the closing record takes the line the lexer stands on after the body: past the final newline
    EXPECT_EQ(g->_lineinfos[g->_nlineinfos - 1]._line, 13);
    // a directive before the first token does not rename the main function
    Proto q = CompileText("#line 1 \"other.nut\"\nfunction h() {}", "given.nut");
    ASSERT_TRUE(q);
    // The main function keeps the name passed to the compile call, while h, begun after the
    // directive, takes the new one.
    EXPECT_STREQ(_stringval(q.f->_sourcename), "given.nut");
    EXPECT_STREQ(_stringval(_funcproto(q.f->_functions[0])->_sourcename), "other.nut");
}

TEST_F(CompilerTest, MalformedDirectives) {
    // The file name follows string literal rules: a line break inside it, the end of the source
    // inside it and an unknown escape each have their own message.
    EXPECT_EQ(ErrorOf("#line 5 \"abc\nx = 1"), "newline in a constant");
    EXPECT_EQ(ErrorOf("#line 5 \"abc"), "unfinished string");
    EXPECT_EQ(ErrorOf("#line 5 \"\\q\""), "unrecognised escaper char");
    // a directive cut short by the end of the source ends the source
    EXPECT_EQ(ErrorOf("x = 1\n#line"), "");
    // The cut may come after the word, after the number or after the name. None of them is an
    // error, and ErrorOf then gives an empty string.
    EXPECT_EQ(ErrorOf("x = 1\n#line 7"), "");
    EXPECT_EQ(ErrorOf("x = 1\n#line 7 \"a.nut\""), "");
    // '#' no longer starts a comment
    EXPECT_NE(ErrorOf("# just words\nx = 1"), "");
    // line numbers taken from the source wrap instead of overflowing
    EXPECT_EQ(ErrorOf("#line 2147483647 \"w.nut\"\n\n\nx = 1"), "");
}

TEST_F(CompilerTest, VarDeclaresLocalsAndLocalIsAName) {
    Proto p = CompileText("var local = 41\nlocal += 1\nreturn local");
    ASSERT_TRUE(p) << p.error;
    // The chunk works on registers alone: 41 goes into register 1, the addend into register 2, and
    // the result returns from 1. A field access here would mean that `local` was not declared as a
    // variable.
    EXPECT_EQ(SqDumpInstructions(p.f),
              "LOADINT 1 41 0 0\nLOADINT 2 1 0 0\nCOMPARITHL 1 1 2 43\nRETURN 1 1 0 0\nRETURN 255 0 0 0\n");
    bool found = false;
    for (SQInteger i = 0; i < p.f->_nlocalvarinfos; i++)
        found |= std::strcmp(_stringval(p.f->_localvarinfos[i]._name), "local") == 0;
    EXPECT_TRUE(found);
    // without `var`, local is a field of this
    Proto q = CompileText("return local");
    ASSERT_TRUE(q);
    // GETK fetches by a literal key, so the name is looked up when the code runs instead of being
    // read from a register.
    EXPECT_EQ(SqDumpInstructions(q.f), "GETK 1 0 0 0\nRETURN 1 1 0 0\nRETURN 255 0 0 0\n");
}

// Runs source text as a main chunk and returns its result as text ("error: ..." on failure).
std::string RunToString(HSQUIRRELVM v, const std::string& src) {
    return vexo::test::ScriptRunner(v, "run.nut", true).run(src);
}

// With `<-` split into two operators, `t.k <- 5` reads as t.k < -5. For k = -7 that is true, for k
// = 1 it is false, and the table is left unchanged.
TEST_F(CompilerTest, ColonEqualsCreatesSlotsAndLessMinusCompares) {
    EXPECT_EQ(RunToString(vm_, "var t = {}\nt.k := 5\nreturn t.k"), "5");
    EXPECT_EQ(RunToString(vm_, "var t = {k = -7}\nreturn t.k <- 5"), "true");
    EXPECT_EQ(RunToString(vm_, "var t = {k = 1}\nreturn t.k <-5"), "false");
    EXPECT_EQ(RunToString(vm_, "var local = 41\nlocal += 1\nreturn local"), "42");
}

// Gives each test a private folder with an empty file and a three-byte file, plus a VM that can
// load them.
class Embed : public CompilerTest {
protected:
    void SetUp() override {
        CompilerTest::SetUp();
        // The library registers into the table on top of the stack, so the root table is pushed
        // for it and popped afterwards to keep the stack balanced.
        sq_pushroottable(vm_);
        sqstd_register_iolib(vm_);  // installs the file-based embed loader
        sq_pop(vm_, 1);
        // The process id keeps test processes that run side by side out of each other's folder.
        dir_ = fs::temp_directory_path() / ("sqembed_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        std::ofstream(dir_ / "empty.bin", std::ios::binary).close();
        std::ofstream three(dir_ / "three.bin", std::ios::binary);
        // The length is explicit because the zero byte would end a C string after `a`. The
        // stream's destructor flushes the bytes when SetUp returns, before a test reads them.
        three.write("a\0z", 3);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing, so the base TearDown
        // still runs.
        fs::remove_all(dir_, ec);
        CompilerTest::TearDown();
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(Embed, FileContentsBecomeAUserdataLiteral) {
    // One name is a plain string and the other a verbatim one; embed must accept both forms.
    Proto p = CompileText("var e = embed \"" + Path("empty.bin") + "\"\nreturn embed @\"" +
                          Path("three.bin") + "\"");
    ASSERT_TRUE(p) << p.error;
    ASSERT_EQ(p.f->_nliterals, 2);
    ASSERT_EQ(sq_type(p.f->_literals[0]), OT_USERDATA);
    // An empty file still yields a userdata, of size 0, and not null or an error.
    EXPECT_EQ(_userdata(p.f->_literals[0])->_size, 0);
    ASSERT_EQ(sq_type(p.f->_literals[1]), OT_USERDATA);
    const SQUserData* ud = _userdata(p.f->_literals[1]);
    ASSERT_EQ(ud->_size, 3);
    EXPECT_EQ(std::memcmp(ud->_val, "a\0z", 3), 0);
    EXPECT_EQ(ud->_typetag, nullptr);
    // Each embed is a plain load of its literal, 0 into register 1 and 1 into register 2; the file
    // is not opened when the code runs.
    EXPECT_EQ(SqDumpInstructions(p.f), "LOAD 1 0 0 0\nLOAD 2 1 0 0\nRETURN 1 2 0 0\nRETURN 255 0 0 0\n");
}

TEST_F(Embed, EveryEmbedIsItsOwnObject) {
    std::string e = "embed \"" + Path("three.bin") + "\"";
    Proto p = CompileText("var a = " + e + ", b = " + e);
    ASSERT_TRUE(p) << p.error;
    ASSERT_EQ(p.f->_nliterals, 2);
    // Compares addresses: both literals hold the same three bytes but must not be merged into one
    // object.
    EXPECT_NE(_userdata(p.f->_literals[0]), _userdata(p.f->_literals[1]));
}

TEST_F(Embed, Errors) {
    EXPECT_EQ(ErrorOf("return embed 5"), "expected file name after embed");
    EXPECT_EQ(ErrorOf("return embed"), "expected file name after embed");
    EXPECT_EQ(ErrorOf("return embed embed \"" + Path("three.bin") + "\""), "expected file name after embed");
    EXPECT_EQ(ErrorOf("return embed \"" + Path("missing.bin") + "\""), "embed: file not found");
    // A folder exists but cannot be embedded, and gives the same message as a missing file.
    EXPECT_EQ(ErrorOf("return embed \"" + dir_.string() + "\""), "embed: file not found");
    // The file exists, so this error comes from the kind of value: a constant takes scalars only.
    EXPECT_EQ(ErrorOf("const C = embed \"" + Path("three.bin") + "\""),
              "scalar expected : integer,float or string");
}

// The engine itself reads no files: a VM without a loader fails every embed, one with its own
// loader gets that loader's bytes for the name as written.
TEST_F(CompilerTest, EmbedReadsOnlyThroughTheInstalledLoader) {
    // This fixture registers no io library, so the VM has no loader and the name makes no
    // difference.
    EXPECT_EQ(ErrorOf("return embed \"" + fs::temp_directory_path().string() + "\""),
              "embed: file not found");

    // Static because a lambda converts to a plain function pointer only when it captures nothing.
    static std::string asked;
    auto memoryLoader = [](SQUserPointer up, const SQChar* name, SQUserPointer* data,
                           SQInteger* size) -> SQRESULT {
        asked = name;
        // Failing leaves data and size unset; the compiler turns the failure into its
        // file-not-found error.
        if (std::strcmp(name, "logo.png") != 0) return SQ_ERROR;
        const char* bytes = static_cast<const char*>(up);
        *size = 4;
        *data = sq_malloc(4);
        std::memcpy(*data, bytes, 4);
        return SQ_OK;
    };
    // Static storage keeps the bytes valid as long as the VM holds the pointer, which is past the
    // end of this test body.
    static const char kBytes[4] = {'P', 'N', '\0', 'G'};
    sq_setembedloader(vm_, memoryLoader, const_cast<char*>(kBytes));
    Proto p = CompileText("return embed \"logo.png\"");
    ASSERT_TRUE(p) << p.error;
    EXPECT_EQ(asked, "logo.png");
    ASSERT_EQ(sq_type(p.f->_literals[0]), OT_USERDATA);
    ASSERT_EQ(_userdata(p.f->_literals[0])->_size, 4);
    EXPECT_EQ(std::memcmp(_userdata(p.f->_literals[0])->_val, kBytes, 4), 0);
    EXPECT_EQ(ErrorOf("return embed \"other.png\""), "embed: file not found");
}

TEST_F(Embed, SameExpressionYieldsTheSameObjectAtRunTime) {
    std::string e = "embed \"" + Path("three.bin") + "\"";
    // The script returns an array of three results. Both calls of f load one literal and compare
    // equal; the two embeds written side by side are two literals and compare unequal.
    std::string src =
        "function f() { return " + e + " }\nreturn [f() == f(), " + e + " == " + e + ", typeof f()]";
    std::string error;
    ASSERT_TRUE(vexo::test::ScriptRunner(vm_, "embed.nut", true).push(src, &error)) << error;
    // Both flags start at the opposite of the expected value, so a read that does nothing fails
    // the test.
    SQBool same = SQFalse, distinct = SQTrue;
    const SQChar* tname = nullptr;
    sq_pushinteger(vm_, 0);
    // The key is on top, so the array is at -2. sq_get replaces the key with the element, and the
    // pop after each read brings the array back to the top.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(vm_, -2)));
    sq_getbool(vm_, -1, &same);
    sq_pop(vm_, 1);
    sq_pushinteger(vm_, 1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(vm_, -2)));
    sq_getbool(vm_, -1, &distinct);
    sq_pop(vm_, 1);
    sq_pushinteger(vm_, 2);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(vm_, -2)));
    // The string stays on the stack while tname is used, because the pointer refers to the
    // engine's own copy.
    sq_getstring(vm_, -1, &tname);
    EXPECT_TRUE(same);
    EXPECT_FALSE(distinct);
    ASSERT_NE(tname, nullptr);
    EXPECT_STREQ(tname, "userdata");
}

// Builds a decimal-comma locale into the build folder once; empty when that is impossible.
std::string DecimalCommaLocale() {
    const std::string dir = std::string(VEXO_TEST_BINARY_DIR) + "/locale";
    const std::string name = "de_DE.UTF-8";
    if (!fs::exists(dir + "/" + name)) {
        fs::create_directories(dir);
        std::string cmd = "localedef -i de_DE -f UTF-8 " + dir + "/" + name + " >/dev/null 2>&1";
        int rc = std::system(cmd.c_str());
        // Success is judged by the file that must exist, not by the exit status.
        if (!fs::exists(dir + "/" + name + "/LC_NUMERIC")) return std::string();
        (void)rc;  // localedef warns with a nonzero status even when it wrote the locale
    }
    // The C library searches LOCPATH when setlocale runs, so it must be set first.
    setenv("LOCPATH", dir.c_str(), 1);
    // Changes the locale of the whole process, and it stays changed on return; the caller has to
    // set it back.
    if (!std::setlocale(LC_ALL, name.c_str())) return std::string();
    return name;
}

TEST_F(CompilerTest, NumbersIgnoreADecimalCommaProcessLocale) {
    if (DecimalCommaLocale().empty()) GTEST_SKIP() << "cannot build or load a de_DE locale";
    char native[32];
    std::snprintf(native, sizeof(native), "%g", 1.5);
    EXPECT_STREQ(native, "1,5");  // the process really formats with a comma now

    char buf[32];
    EXPECT_EQ(cl_sprintf(buf, sizeof(buf), "%g", 1.5), 3);
    EXPECT_STREQ(buf, "1.5");
    char* end = nullptr;
    const char* text = "2.25";
    EXPECT_EQ(cl_strtod(text, &end), 2.25);
    // All four characters are consumed. Parsing by the process locale would stop at the dot.
    EXPECT_EQ(end, text + 4);
    // bounded: never writes past the buffer
    char small[4] = {'x', 'x', 'x', 'x'};
    // Returns the full length of `123.5`, which is 5, although three bytes hold only two
    // characters and the terminator.
    EXPECT_EQ(cl_sprintf(small, 3, "%g", 123.5), 5);
    EXPECT_STREQ(small, "12");

    Proto p = CompileText("return 2.25");
    ASSERT_TRUE(p);
    // 1074790400 is 0x40100000, the bit pattern of 2.25 as a 32-bit float.
    EXPECT_EQ(SqDumpInstructions(p.f),
              "LOADFLOAT 1 1074790400 0 0 ; 2.25\nRETURN 1 1 0 0\nRETURN 255 0 0 0\n");

    // Covers both directions at run time, formatting through tostring and parsing through tofloat.
    const char* src = "var f = 1.5; return f.tostring() + \"|\" + (\"2.25\".tofloat() == 2.25)";
    const std::string result = vexo::test::ScriptRunner(vm_, "locale.nut", true).run(src);
    // Restored before the check, once the script has run, so that later tests see the plain
    // locale.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(result, "1.5|true");
}

}  // namespace
