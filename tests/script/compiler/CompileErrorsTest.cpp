// Compile errors, statement-separator quirks and error positions, matching the reference outputs.
#include <string>

#include "CompilerFixture.h"

namespace {

// Feeds short Squirrel sources to the compiler and checks the exact error text, the reported
// position or the compiled instructions. Table rows flow through the parameterized test, one test
// per row, into ErrorOf, which returns the compiler's message or an empty string on success. The
// other tests use the base fixture directly: one reads the report filled by the error handler, one
// compiles twice on the same VM, and one feeds generated, very deep sources. The snippets are
// compiled and not run, so a row such as "return x" style code needs no defined variables.
struct ErrorCase {
    // Read as a zero-terminated string, so a row may hold a raw control byte such as \x01 but not
    // a zero byte. Line breaks inside it matter, since several rows differ only in whether a
    // newline or a semicolon separates statements.
    const char* source;
    // Compared in full, not as a prefix: "expression expected" and "expression expected, found
    // ')'" are different results.
    const char* message;  // "" = compiles
};

// The sources of compile_errors.nut with the messages the reference engine reports.
const ErrorCase kErrors[] = {
    {"return 1 +", "expression expected"},
    {"x = ;", "expression expected"},
    {"if (1 { }", "expected ')'"},
    {"while 1 { }", "expected '('"},
    {"break", "'break' has to be in a loop block"},
    {"continue", "'continue' has to be in a loop block"},
    {"if (1) break", "'break' has to be in a loop block"},
    {"1 = 2", "can't assign expression"},
    {"f() = 3", "can't assign expression"},
    {"return 1..2", ""},
    {"return \"abc", "unfinished string"},
    {"return \"a\nb\"", "newline in a constant"},
    {"return ''", "empty constant"},
    {"return 'ab'", "constant too long"},
    {"return 018", "invalid octal number"},
    {"return 0x123456789", "too many digits for an Hex number"},
    {"return 1e5", "invalid numeric format"},
    {"return 1.5e", "exponent expected"},
    {"return 1.5e+", "exponent expected"},
    {"return \"\\q\"", "unrecognised escaper char"},
    {"return \"\\x\"", "hexadecimal number expected"},
    {"return @abc", "string expected"},
    {"/* never closed", "missing \"*/\" in comment"},
    {"return \x01", "unexpected character(control)"},
    {"delete 5", "can't delete an expression"},
    {"function f(a) { delete a; }", "cannot delete a local"},
    {"return f(1,)", "expression expected, found ')'"},
    {"x.parent = 1", "parent cannot be set"},
    {"function f(a) { class a {} }", "cannot create a class in a local with the syntax(class <local>)"},
    {"class 5 {}", "invalid class name"},
    {"return [1, 2]\n[0]", "cannot brake deref/or comma needed after [exp]=exp slot declaration"},
    {"{", "expression expected"},
    {"function (a b) {}", "expected 'IDENTIFIER'"},
    {"function 5() {}", "expected 'IDENTIFIER'"},
    {"return a ? b", "expected ':'"},
    {"try { }", "expected 'catch'"},
    {"try { } catch e { }", "expected '('"},
    {"return 1 2", "end of statement expected (; or lf)"},
    {"return ::", "expected 'IDENTIFIER'"},
    {"return `", "expression expected"},
    {"foreach (a b c) {}", "expected 'in'"},
    {"foreach (a, b, c in x) {}", "expected 'in'"},
    {"switch (1) { default: case 2: }", "expected '}'"},
    {"class A { x = 1 + }", "expression expected"},
    {"class A { 5 }", "expected 'IDENTIFIER'"},
    {"return { a = }", "expression expected"},
    {"return [1, 2,]", ""},
    {"function f(a) { a++ = 2; }", ""},
    {"return function() : (a { }", "expected ')' or ','"},
    {"this = 1", ""},
    {"return typeof", "expression expected"},
    {"return ;", ""},
    {"x.y.z +=", "expression expected"},
    {"return { constructor = 1 }", "expected '('"},
    {"return )", "expression expected"},
    // statement separators (compile_quirks.nut); the compiling ones must compile
    {"::t = {a = 1}; return 1", "end of statement expected (; or lf)"},
    {"if (1) {}; return 2", "end of statement expected (; or lf)"},
    {"if (1) {};; return 3", ""},
    {"if (1) {} return 4", "end of statement expected (; or lf)"},
    {"{ if (1) {} return 4 }", "end of statement expected (; or lf)"},
    {"while (0) {} return 4", ""},
    {"function qf() {} return 4", ""},
    {"{} return 4", ""},
    {"{ if (1) {}; return 5 }", ""},
    {"return (function() { if (1) {}; return 6 })()", ""},
    {"; return 7", "end of statement expected (; or lf)"},
    {"::q2 = 1;; return 8", "end of statement expected (; or lf)"},
    {"const QA = 1; const QB = 2", "end of statement expected (; or lf)"},
    {"const QC = 1\nconst QD = 2\nreturn QC + QD", ""},
    {"enum QE { A } ; return 9", "end of statement expected (; or lf)"},
    {"enum QF { A } return 10", ""},
    {"::q3 = 1; return 11", ""},
    {"class QG {}; return 12", "end of statement expected (; or lf)"},
    {"::q4 = 1\n::q4 += 1\nreturn ::q4", ""},
    {"::q5 = 1 ::q5 += 1", "end of statement expected (; or lf)"},
    {"::pv = 0; do ::pv++; while (::pv < 3); return ::pv", "expected 'while'"},
    {"::pv = 0; do ::pv++\nwhile (::pv < 3); return ::pv", ""},
    {"::pv = 0; do { ::pv++; } while (::pv < 3); return ::pv", ""},
    {"::idf = function(x) { return x * 2 }\nreturn ::idf\n(21)", ""},
    {"::arr = [1, 2]\nreturn ::arr\n[1]",
     "cannot brake deref/or comma needed after [exp]=exp slot declaration"},
    {"::pw = 5\n::pw\n++::pw\nreturn ::pw", ""},
    {"return [1 2 3].len()", ""},
    {"return {a = 1 b = 2}.b", ""},
    {"::qa = 1; ::qb = 2; return ::qa</::qb", "end of statement expected (; or lf)"},
    {"::qa = 1; ::qb = 2; return ::qa < ::qb", ""},
    {"return 3.5.9 * 2", ""},
    {"", ""},
    {"// nothing\n/* still nothing */", ""},
    {"::cs = \"\"; for (::ci = 0, ::cj = 10; ::ci < 3; ::ci++, ::cj--) ::cs += ::ci; return ::cs", ""},
    // further stock rules
    {"local function f() {}", "end of statement expected (; or lf)"},
    {"var function f() {}", "expected 'IDENTIFIER'"},
    {"function f(a = 1, b) {}", "expected '='"},
    {"function f(a = 1, ...) {}",
     "function with default parameters cannot have variable number of parameters"},
    {"function f(..., a) {}", "expected ')'"},
    {"function f(a b) {}", "expected ')' or ','"},
    {"function f() : (a) { a = 1 }", "free variables cannot be modified"},
    {"var a = 1; a := 2", "can't 'create' a local slot"},
    {"const C = x", "scalar expected : integer,float or string"},
    {"const C = -\"s\"", "scalar expected : integer,float"},
    {"enum E { A }\nreturn E", "expected '.'"},
    {"enum E { A }\nreturn E.B", "invalid constant [E.B]"},
    {"return 1 .. 2", "invalid token '..'"},
    {"return \"x", "unfinished string"},
    {"return \"", "error parsing the string"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ErrorCase. Without it a failing row would be shown as the raw bytes of two pointers. The row "x
// = ;" prints as x____.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << CaseLabel(c.source); }

// Each row gets its own VM from SetUp. That matters because constants outlive a compilation:
// several rows declare enum E, and one row's declaration must not be visible to the next.
class CompileErrors : public CompilerTest, public ::testing::WithParamInterface<ErrorCase> {};

// A row with an empty message passes only if the source compiles, so the table checks accepted
// syntax as well as rejected syntax.
TEST_P(CompileErrors, MessageMatchesReference) {
    const ErrorCase& c = GetParam();
    EXPECT_EQ(ErrorOf(c.source), c.message) << "source: " << c.source;
}

// With no name generator given, tests are numbered by row index from 0. Inserting a row in the
// middle therefore renumbers the later ones, which affects filters that name a row by number.
INSTANTIATE_TEST_SUITE_P(Reference, CompileErrors, ::testing::ValuesIn(kErrors));

// Checks that the error arrives by two routes, the string returned with the Proto and the callback
// registered in SetUp, and that both carry the same message.
TEST_F(CompilerTest, ErrorHandlerGetsSourceLineAndColumn) {
    // compile_error_syntax.nut: the error is on line 7, column 22
    const char* src =
        "// A compile error anywhere stops the whole script before anything runs;\n"
        "// the host prints \"<source> line = (N) column = (M) : error <message>\" and \"Error [...]\".\n"
        "print(\"this never runs\\n\");\n"
        "function helper(a) { return a * 2; }\n"
        "var value = helper(21);\n"
        "if (value == 42) print(\"ok\\n\");\n"
        "result := (value + 1;\n"
        "print(\"nor this\\n\");\n";
    // The explicit name replaces the default "test.nut", so the source check below proves that the
    // caller's name reaches the handler.
    Proto p = CompileText(src, "compile_error_syntax.nut");
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error, "expected ')'");
    // One callback is expected although more source follows the bad line: compilation stops at the
    // first error.
    EXPECT_EQ(report().calls, 1);
    EXPECT_EQ(report().message, "expected ')'");
    EXPECT_EQ(report().source, "compile_error_syntax.nut");
    EXPECT_EQ(report().line, 7);
    // The semicolon found in place of ')' is the 21st character of its line, counting from 1; the
    // expected column is one past it.
    EXPECT_EQ(report().column, 22);
}

TEST_F(CompilerTest, ConstantsPersistAcrossCompilations) {
    // The Proto is a temporary, released at the end of this statement. The constants used next
    // must therefore live in the VM, not in the first prototype.
    ASSERT_TRUE(CompileText("const K = 7\nenum Colors { Red, Green = 5, Blue }"));
    // Both names are resolved while compiling: the expected dump loads the plain integers 7 and 1,
    // with no lookup by name.
    Proto p = CompileText("return K + Colors.Blue");
    ASSERT_TRUE(p);
    // Blue takes the running counter, which skips explicit values: 1
    EXPECT_EQ(SqDumpInstructions(p.f),
              "LOADINT 1 7 0 0\nLOADINT 2 1 0 0\nARITH 1 2 1 43\nRETURN 1 1 0 0\nRETURN 255 0 0 0\n");
}

// Nesting that would otherwise recurse as deep as the input is long.
TEST_F(CompilerTest, DeepNestingIsACompileErrorNotACrash) {
    const int n = 100000;
    // Each entry nests a different construct, so that every recursive path listed here has to hit
    // a limit.
    const std::string cases[] = {
        "return " + std::string(n, '(') + "1" + std::string(n, ')'),
        "return " + std::string(n, '[') + std::string(n, ']'),
        "return " + std::string(n, '-') + "1",
        "return " + std::string(n, '!') + "1",
        std::string(n, '{') + std::string(n, '}'),
        [] {
            // No brackets are nested here, yet the operator chain is expected to fail like the
            // others, unlike the comma list at the end.
            std::string s = "var a = 1; return a";
            for (int i = 0; i < 100000; i++) s += " || a";
            return s;
        }(),
        [] {
            std::string s;
            // The bodies are never closed, so the limit has to trigger before the end of input;
            // otherwise a different message would fail the check.
            for (int i = 0; i < 20000; i++) s += "function f() {";
            return s;
        }(),
        [] {
            std::string s = "x";
            // Assignment nests to the right: the value of each one is the next assignment.
            for (int i = 0; i < 100000; i++) s += " = x";
            return s;
        }(),
        [] {
            std::string s = "return ";
            // Left unclosed as well, each table being the value of slot a in the one around it.
            for (int i = 0; i < 50000; i++) s += "{a = ";
            return s;
        }(),
    };
    // All sources share one VM, so each compilation after the first also shows that the VM still
    // works after a failed one.
    for (const std::string& src : cases) {
        // chains that take a register per level run out of registers first
        std::string e = ErrorOf(src);
        // Either limit is accepted, but no ordinary syntax error. The printed source is cut to 40
        // characters because the inputs are huge.
        EXPECT_TRUE(e == "script too deeply nested" || e == "internal compiler error: too many locals")
            << src.substr(0, 40) << ": " << e;
    }
    // a long flat comma list is iterative and compiles
    std::string flat = "var a = 0; a";
    // Uses the same count as the parenthesis case, which shows that depth is limited rather than
    // length.
    for (int i = 0; i < 100000; i++) flat += ", a";
    EXPECT_EQ(ErrorOf(flat), "");
}

}  // namespace
