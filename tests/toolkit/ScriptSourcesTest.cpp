// The GUI script's source handling: the dialect lint and the include joiner with its line
// directives and the parts of units, checked through the engine's compiler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "ScriptSources.h"
#include "squirrel.h"

namespace {

using guipack::SourceProblem;

// Tests the steps that turn script files into one unit: lintSource reports dialect problems with
// their positions, and joinSources merges a file with its includes and parts. The lint runs on
// short strings and on the toolkit's own files. The Join tests write small source trees to a
// temporary directory, then compile and run the joined text, so that names and lines come from the
// engine itself. Joining lints as well, so a lint problem in an included file fails the join.
TEST(ScriptLint, FindsTheDialectTraps) {
    struct Case {
        const char* source;
        int problems;
        // Both count from 1: in "x <- 1;" the arrow starts at column 3. The zeros of the clean
        // cases are not compared.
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
        {"#part \"toolkitx/base\"\n", 0, 0, 0},
        {"#part toolkitx", 1, 1, 1},
        {"#partx \"a\"", 1, 1, 1},
        {"#include \"a\" x", 1, 1, 1},
    };
    for (const Case& c : cases) {
        const std::vector<SourceProblem> problems = guipack::lintSource(c.source, "t.nut");
        // Fatal on a wrong count, since the checks below index the first problem.
        ASSERT_EQ(static_cast<int>(problems.size()), c.problems) << c.source;
        if (c.problems > 0) {
            EXPECT_EQ(problems[0].line, c.line) << c.source;
            EXPECT_EQ(problems[0].column, c.column) << c.source;
        }
    }
}

TEST(ScriptLint, TheToolkitSourcesAreClean) {
    // The build lints what it joins too; this names the offending line when one slips in, in
    // units and parts alike.
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(VEXO_TOOLKIT_DIR)) {
        if (entry.path().extension() != ".nut") continue;
        files++;
        const std::string file = entry.path().string();
        std::ifstream in(file);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that could not be read would give an empty text and pass the lint unnoticed.
        ASSERT_FALSE(text.empty()) << file;
        for (const SourceProblem& p : guipack::lintSource(text, file)) {
            // Does not stop the loop, so one run lists the problems of all the files.
            ADD_FAILURE() << file << ":" << p.line << ":" << p.column << ": " << p.message;
        }
    }
    // Keeps the test from passing on a directory that holds few or no scripts.
    EXPECT_GE(files, 5);
}

// Gives each test an empty directory of its own, removed afterwards, in which write builds a
// source tree for joinSources to read.
class Join : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/guipack-join-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    void write(const std::string& name, const std::string& text) {
        // ofstream creates no directories, so the parent, such as lib/u for lib/u/one.nut, is made
        // first.
        std::system(("mkdir -p \"$(dirname '" + dir + "/" + name + "')\"").c_str());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the join reads it.
        std::ofstream(dir + "/" + name) << text;
    }
    // Compiles the joined unit and runs it: the root then holds what the sources define.
    std::string run(const guipack::JoinedSource& unit, const std::string& probe) {
        // A bare VM without extra libraries is enough, as the probes use only the engine's
        // built-in functions. Any failure on the way gives an empty result, which no expected
        // value matches.
        HSQUIRRELVM v = sq_open(256);
        std::string result;
        // The line break keeps the probe apart from a last line that has no line end, for instance
        // one closing with a comment.
        const std::string source = unit.text + "\n" + probe;
        if (SQ_SUCCEEDED(sq_compilebuffer(v, source.data(), SQInteger(source.size()),
                                          unit.files[0].name.c_str(), SQFalse))) {
            sq_pushroottable(v);
            // The one argument is the root table as this, so slots the sources make land there and
            // result can be looked up afterwards.
            if (SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse))) {
                sq_pushroottable(v);
                sq_pushstring(v, "result", -1);
                const SQChar* s = nullptr;
                // The string belongs to the VM, so it is copied before sq_close frees it.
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
    std::vector<std::string> names;
    for (const guipack::SourceFile& f : unit.files) names.push_back(f.name);
    // Files are listed in the order they are met, under the name written in the include line.
    EXPECT_EQ(names, (std::vector<std::string>{"script", "../lib/a", "b"}));
    // An include is resolved from the directory of the file that names it: ../lib/a in product
    // leads to lib/a.nut.
    EXPECT_EQ(unit.files[1].path, dir + "/lib/a.nut");
    const std::string result =
        run(unit,
            "result := top.getinfos().src + \"|\" + fa.getinfos().src + \"|\" + afterA.getinfos().src +"
            "\"|\" + fb.getinfos().src + \"|\" + last.getinfos().src + \"|\" + fa() + \"|\" + last();");
    EXPECT_EQ(result, "script|../lib/a|script|b|script|3|5");
}

TEST_F(Join, PartsJoinUnderTheUnitsNameInBlocksOfLines) {
    write("product/script.nut", "#include \"../lib/u\"\nfunction top() { return getstackinfos(1).line; }\n");
    write("lib/u.nut",
          "// a unit of two parts\n#part \"u/one\"\nfunction afterOne() { return getstackinfos(1).line; }\n"
          "#part \"u/two\"\nfunction last() { return getstackinfos(1).line; }\n");
    write("lib/u/one.nut", "\nfunction inOne() { return getstackinfos(1).line; }\n");
    // A part may include a unit of its own, next to the part.
    write("lib/u/two.nut",
          "function inTwo() { return getstackinfos(1).line; }\n#include \"../w\"\n"
          "function afterW() { return getstackinfos(1).line; }\n");
    write("lib/w.nut", "function inW() { return getstackinfos(1).line; }\n");
    guipack::JoinedSource unit;
    std::vector<SourceProblem> problems;
    ASSERT_TRUE(guipack::joinSources(dir + "/product/script.nut", unit, problems));
    EXPECT_TRUE(problems.empty());
    std::string probe = "result := \"\"";
    for (const char* f : {"top", "inOne", "afterOne", "inTwo", "inW", "afterW", "last"})
        probe += std::string(" + \"|\" + ") + f + ".getinfos().src + \":\" + " + f + "()";
    probe += ";";
    EXPECT_EQ(run(unit, probe),
              "|script:2|../lib/u:1002|../lib/u:3|../lib/u:2001|../w:1|../lib/u:2003|../lib/u:5");

    // A script error's source name and line lead back to the file and its own line.
    struct Where {
        const char* name;
        int line;
        const char* path;  // null: no file
        int fileLine;
    } places[] = {
        {"../lib/u", 3, "lib/u.nut", 3},        {"../lib/u", 1002, "lib/u/one.nut", 2},
        {"../lib/u", 2003, "lib/u/two.nut", 3}, {"../w", 1, "lib/w.nut", 1},
        {"../lib/u", 1500, nullptr, 0},         {"script", 2003, nullptr, 0},
    };
    for (const Where& w : places) {
        const guipack::SourceFile* f = unit.locate(w.name, w.line);
        if (w.path == nullptr) {
            EXPECT_EQ(f, nullptr) << w.name << ":" << w.line;
            continue;
        }
        ASSERT_NE(f, nullptr) << w.name << ":" << w.line;
        EXPECT_EQ(f->path, dir + "/" + w.path);
        EXPECT_EQ(w.line - f->firstLine + 1, w.fileLine) << w.name << ":" << w.line;
    }
}

TEST_F(Join, ProblemsFailTheJoin) {
    write("missing.nut", "#include \"nowhere\"\n");
    write("loop.nut", "#include \"loop2\"\n");
    write("loop2.nut", "#include \"loop\"\n");
    write("lint.nut", "#include \"bad\"\n");
    write("bad.nut", "\nx <- 1;\n");
    write("lintpart.nut", "#part \"bad\"\n");
    write("nested.nut", "#part \"nested/p\"\n");
    write("nested/p.nut", "x := 1;\n#part \"q\"\n");
    write("longpart.nut", "#part \"longpart/p\"\n");
    // 1000 line ends are just over the limit. The unit below reaches the same count with its part
    // line and 999 more.
    write("longpart/p.nut", std::string(1000, '\n'));
    write("longunit.nut", "#part \"small\"\n" + std::string(999, '\n'));
    write("small.nut", "x := 1;\n");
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
        {"lintpart.nut", "bad.nut", 2,
         "'<-' is no operator here (it compiles as '< -'): make new slots with ':='"},
        {"nested.nut", "nested/p.nut", 2, "a part holds no parts: name it in its unit"},
        {"longpart.nut", "longpart/p.nut", 0,
         "a part stays under 1000 lines (its line numbers are a block of the unit's): split it"},
        {"longunit.nut", "longunit.nut", 0,
         "a unit with parts stays under 1000 lines (its own line numbers would run into its first "
         "part's)"},
    };
    for (const Case& c : cases) {
        guipack::JoinedSource unit;
        std::vector<SourceProblem> problems;
        EXPECT_FALSE(guipack::joinSources(dir + "/" + c.main, unit, problems)) << c.main;
        // Exactly one problem is expected, so an error deep in an include must not be reported
        // again by the files above it.
        ASSERT_EQ(problems.size(), 1u) << c.main;
        EXPECT_EQ(problems[0].file, dir + "/" + c.file) << c.main;
        EXPECT_EQ(problems[0].line, c.line) << c.main;
        EXPECT_EQ(problems[0].message, c.message) << c.main;
    }
}

}  // namespace
