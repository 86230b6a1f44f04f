// The GUI script's source handling: the dialect lint and the include joiner with its line
// directives, checked through the engine's compiler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "ScriptSources.h"
#include "squirrel.h"

namespace {

using guipack::SourceProblem;

TEST(ScriptLint, FindsTheDialectTraps) {
    struct Case {
        const char* source;
        int problems;
        int line, column;  // of the first problem
    } cases[] = {
        {"x <- 1;", 1, 1, 3},
        {"t.k<-5;", 1, 1, 4},
        {"var a = 1;\nlocal b = 2;", 1, 2, 1},
        {"function f(local) {}", 1, 1, 12},
        {"x = 1; # not a comment", 1, 1, 8},
        {"#line 3 \"x\"", 1, 1, 1},
        {"x = \"open", 1, 1, 5},
        {"/* open", 1, 1, 1},
        {"x <- 1; local y;", 2, 1, 3},
        // Fine: strings, comments, near-misses and the include line.
        {"x < -1; y := 2;", 0, 0, 0},
        {"// x <- 1 local #\n/* local <- # */ s := \"a <- local # \\\" <- \";", 0, 0, 0},
        {"v := @\"line <- one\nlocal \"\" # two\";", 0, 0, 0},
        {"c := '<'; d := '\\'';", 0, 0, 0},
        {"locals := 1; t.local_ := 2; xlocal := 3; n := 0x1e - 1;", 0, 0, 0},
        {"  #include \"widgets\"  ", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<SourceProblem> problems = guipack::lintSource(c.source, "t.nut");
        ASSERT_EQ(static_cast<int>(problems.size()), c.problems) << c.source;
        if (c.problems > 0) {
            EXPECT_EQ(problems[0].line, c.line) << c.source;
            EXPECT_EQ(problems[0].column, c.column) << c.source;
        }
    }
}

TEST(ScriptLint, TheToolkitSourcesAreClean) {
    // The build lints them too; this names the offending line when one slips in.
    for (const char* file : {"scripts/cairo.nut", "scripts/toolkitx.nut", "product/widgetdlg.nut",
                             "product/widgets.nut", "product/script.nut"}) {
        std::ifstream in(std::string(VEXO_TOOLKIT_DIR) + "/" + file);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty()) << file;
        for (const SourceProblem& p : guipack::lintSource(text, file)) {
            ADD_FAILURE() << file << ":" << p.line << ":" << p.column << ": " << p.message;
        }
    }
}

class Join : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/guipack-join-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    void write(const std::string& name, const std::string& text) {
        std::system(("mkdir -p \"$(dirname '" + dir + "/" + name + "')\"").c_str());
        std::ofstream(dir + "/" + name) << text;
    }
    // Compiles the joined unit and runs it: the root then holds what the sources define.
    std::string run(const guipack::JoinedSource& unit, const std::string& probe) {
        HSQUIRRELVM v = sq_open(256);
        std::string result;
        const std::string source = unit.text + "\n" + probe;
        if (SQ_SUCCEEDED(sq_compilebuffer(v, source.data(), SQInteger(source.size()), unit.names[0].c_str(),
                                          SQFalse))) {
            sq_pushroottable(v);
            if (SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse))) {
                sq_pushroottable(v);
                sq_pushstring(v, "result", -1);
                const SQChar* s = nullptr;
                if (SQ_SUCCEEDED(sq_get(v, -2)) && SQ_SUCCEEDED(sq_getstring(v, -1, &s))) result = s;
            }
        }
        sq_close(v);
        return result;
    }
    std::string dir;
};

TEST_F(Join, IncludedFilesKeepTheirNamesAndLines) {
    write("product/script.nut",
          "function top() {}\n#include \"../lib/a\"\nfunction afterA() {}\n"
          "#include \"b\"\nfunction last() { return getstackinfos(1).line; }\n");
    write("lib/a.nut", "\n\nfunction fa() { return getstackinfos(1).line; }\n");
    write("product/b.nut", "function fb() {}\n");
    guipack::JoinedSource unit;
    std::vector<SourceProblem> problems;
    ASSERT_TRUE(guipack::joinSources(dir + "/product/script.nut", unit, problems));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(unit.names, (std::vector<std::string>{"script", "../lib/a", "b"}));
    const std::string result =
        run(unit,
            "result := top.getinfos().src + \"|\" + fa.getinfos().src + \"|\" + afterA.getinfos().src +"
            "\"|\" + fb.getinfos().src + \"|\" + last.getinfos().src + \"|\" + fa() + \"|\" + last();");
    EXPECT_EQ(result, "script|../lib/a|script|b|script|3|5");
}

TEST_F(Join, ProblemsFailTheJoin) {
    write("missing.nut", "#include \"nowhere\"\n");
    write("loop.nut", "#include \"loop2\"\n");
    write("loop2.nut", "#include \"loop\"\n");
    write("lint.nut", "#include \"bad\"\n");
    write("bad.nut", "\nx <- 1;\n");
    struct Case {
        const char* main;
        const char* file;  // where the problem is
        int line;
        const char* message;
    } cases[] = {
        {"missing.nut", "nowhere.nut", 0, "cannot read the file"},
        {"loop.nut", "loop.nut", 0, "include cycle"},
        {"lint.nut", "bad.nut", 2,
         "'<-' is no operator here (it compiles as '< -'): make new slots with ':='"},
    };
    for (const Case& c : cases) {
        guipack::JoinedSource unit;
        std::vector<SourceProblem> problems;
        EXPECT_FALSE(guipack::joinSources(dir + "/" + c.main, unit, problems)) << c.main;
        ASSERT_EQ(problems.size(), 1u) << c.main;
        EXPECT_EQ(problems[0].file, dir + "/" + c.file) << c.main;
        EXPECT_EQ(problems[0].line, c.line) << c.main;
        EXPECT_EQ(problems[0].message, c.message) << c.main;
    }
}

}  // namespace
