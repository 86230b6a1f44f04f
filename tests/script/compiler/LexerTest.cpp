// Tokens of the dialect: keyword table, `:=` versus `<-`, operators and literal values.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sqcompiler.h"
#include "sqlexer.h"

namespace {

// Serves as both user pointers of a lexer: ReadSource advances pos through text, and RecordError
// stores the message in error.
struct Source {
    explicit Source(std::string t) : text(std::move(t)) {}
    std::string text;
    size_t pos = 0;
    std::string error;
};

SQInteger ReadSource(SQUserPointer up) {
    Source* s = (Source*)up;
    // Zero means the end of the input, so a zero byte inside text would end it as well.
    if (s->pos >= s->text.size()) return 0;
    // Without the unsigned cast, a byte such as 0xC3 could arrive as -61 instead of 195 where char
    // is signed.
    return (SQInteger)(unsigned char)s->text[s->pos++];
}

void RecordError(void* ud, const SQChar* msg) { ((Source*)ud)->error = msg; }

// All tokens of text up to the end; an error ends the list with -1.
std::vector<SQInteger> Tokens(const std::string& text, SQLexer* lexer = nullptr) {
    // Lives only for this call. A lexer passed in by the caller still points at it afterwards, so
    // the caller may read its fields but must not lex further.
    Source src(text);
    SQLexer local;
    SQLexer& lex = lexer ? *lexer : local;
    std::vector<SQInteger> out;
    try {
        // Inside the try because Init already reads a character and can abort before the first
        // Lex.
        lex.Init(nullptr, ReadSource, &src, RecordError, &src);
        // Token 0 marks the end and is not stored, so empty text gives an empty list.
        for (SQInteger t = lex.Lex(); t != 0; t = lex.Lex()) out.push_back(t);
    } catch (SQCompileAbort&) {
        out.push_back(-1);
    }
    return out;
}

using V = std::vector<SQInteger>;

// The numbers are written out instead of using the TK_ names, so that renumbering a token fails
// here.
TEST(Lexer, KeywordTableOfTheDialect) {
    const std::pair<const char*, SQInteger> keywords[] = {
        {"while", 274},      {"do", 277},      {"if", 272},     {"else", 273},     {"break", 275},
        {"continue", 291},   {"return", 286},  {"null", 278},   {"function", 285}, {"var", 283},
        {"for", 276},        {"foreach", 279}, {"in", 280},     {"typeof", 287},   {"delegate", 262},
        {"delete", 263},     {"try", 293},     {"catch", 294},  {"throw", 295},    {"clone", 284},
        {"yield", 292},      {"resume", 298},  {"switch", 268}, {"case", 300},     {"default", 301},
        {"this", 302},       {"parent", 305},  {"class", 307},  {"extends", 308},  {"constructor", 310},
        {"instanceof", 311}, {"vargc", 313},   {"vargv", 314},  {"true", 315},     {"false", 316},
        {"static", 322},     {"enum", 323},    {"const", 324}};
    // The braces make a list with one element; parentheses would make a vector of that many zeros.
    for (const auto& k : keywords) EXPECT_EQ(Tokens(k.first), V{k.second}) << k.first;
    // `local` is an ordinary name now; so are near misses of keywords
    EXPECT_EQ(Tokens("local Var vars embedded _var"),
              (V{TK_IDENTIFIER, TK_IDENTIFIER, TK_IDENTIFIER, TK_IDENTIFIER, TK_IDENTIFIER}));
    SQLexer lex;
    // The token keeps its name TK_LOCAL while its spelling is `var`.
    EXPECT_STREQ(lex.Tok2Str(TK_LOCAL), "var");
    EXPECT_STREQ(lex.Tok2Str(TK_EMBED), "embed");
    // `:=` is no keyword, so it has no entry and the lookup gives null, which callers must expect.
    EXPECT_EQ(lex.Tok2Str(TK_NEWSLOT), nullptr);
}

TEST(Lexer, NewSlotIsColonEquals) {
    EXPECT_EQ(Tokens("a := b"), (V{TK_IDENTIFIER, TK_NEWSLOT, TK_IDENTIFIER}));
    EXPECT_EQ(Tokens("a:=b"), (V{TK_IDENTIFIER, TK_NEWSLOT, TK_IDENTIFIER}));
    EXPECT_EQ(Tokens("a <- b"), (V{TK_IDENTIFIER, '<', '-', TK_IDENTIFIER}));
    EXPECT_EQ(Tokens("a : = b"), (V{TK_IDENTIFIER, ':', '=', TK_IDENTIFIER}));
    // The lexer takes the longest match from the left: `:::=` is `::` followed by `:=`, not `:`
    // followed by `::` and `=`.
    EXPECT_EQ(Tokens(":: : :::="), (V{TK_DOUBLE_COLON, ':', TK_DOUBLE_COLON, TK_NEWSLOT}));
    EXPECT_EQ(Tokens("<= << </ /> <"), (V{TK_LE, TK_SHIFTL, TK_ATTR_OPEN, TK_ATTR_CLOSE, '<'}));
}

TEST(Lexer, OperatorsKeepTheirStockNumbers) {
    // Tokens of one character are their own character code, as `>` and `.` show next to their
    // longer relatives.
    EXPECT_EQ(Tokens("== != >= > >> >>> && || ++ -- += -= *= /= %= ... ."),
              (V{TK_EQ, TK_NE, TK_GE, '>', TK_SHIFTR, TK_USHIFTR, TK_AND, TK_OR, TK_PLUSPLUS, TK_MINUSMINUS,
                 TK_PLUSEQ, TK_MINUSEQ, TK_MULEQ, TK_DIVEQ, TK_MODEQ, TK_VARPARAMS, '.'}));
    EXPECT_EQ(Tokens("{ } ( ) [ ] ; , ? ^ ~ & | ! * % + - / ="),
              (V{'{', '}', '(', ')', '[', ']', ';', ',', '?', '^',
                 '~', '&', '|', '!', '*', '%', '+', '-', '/', '='}));
    // characters the language does not use come through as themselves
    EXPECT_EQ(Tokens("` $ \xC3"), (V{'`', '$', 0xC3}));
}

TEST(Lexer, LiteralValues) {
    struct Case {
        const char* text;
        SQInteger token;
        SQInteger ivalue;
    };
    // A leading zero means octal only when octal digits follow: 017 is 8 + 7 = 15, but 09 is 9.
    // Values keep their low 32 bits, so 4294967297, which is 2^32 + 1, becomes 1 and 0xFFFFFFFF
    // becomes -1. A character literal is signed, so '\xFF' is -1 too.
    const Case ints[] = {{"0", TK_INTEGER, 0},           {"09", TK_INTEGER, 9},
                         {"017", TK_INTEGER, 15},        {"0x7fffffff", TK_INTEGER, 0x7fffffff},
                         {"0xFFFFFFFF", TK_INTEGER, -1}, {"4294967297", TK_INTEGER, 1},
                         {"'a'", TK_INTEGER, 'a'},       {"'\\xFF'", TK_INTEGER, -1},
                         {"'\\n'", TK_INTEGER, '\n'},    {"0x", TK_INTEGER, 0}};
    for (const Case& c : ints) {
        Source src(c.text);
        SQLexer lex;
        lex.Init(nullptr, ReadSource, &src, RecordError, &src);
        EXPECT_EQ(lex.Lex(), c.token) << c.text;
        EXPECT_EQ(lex._nvalue, c.ivalue) << c.text;
    }
    // A second dot does not make the token fail: `1..2` gives 1.0 and `3.5.9` gives 3.5.
    const std::pair<const char*, float> floats[] = {
        {"1.5", 1.5f}, {"1..2", 1.0f}, {"3.5.9", 3.5f}, {"2.5e2", 250.0f}, {"1.5E-1", 0.15f}};
    for (const auto& f : floats) {
        Source src(f.first);
        SQLexer lex;
        lex.Init(nullptr, ReadSource, &src, RecordError, &src);
        EXPECT_EQ(lex.Lex(), TK_FLOAT) << f.first;
        // An exact comparison, so parsing must round to the same float as the C++ literal.
        EXPECT_EQ(lex._fvalue, f.second) << f.first;
    }
    // The first literal resolves its escapes, including a zero byte. The second is verbatim: the
    // backslash stays as it is and a doubled quote stands for one quote.
    Source src("\"a\\x41\\0b\" @\"x\\\"\"y\"");
    SQLexer lex;
    lex.Init(nullptr, ReadSource, &src, RecordError, &src);
    ASSERT_EQ(lex.Lex(), TK_STRING_LITERAL);
    // _longstr also counts the terminator, hence the minus one. The explicit length carries the
    // comparison past the zero byte.
    EXPECT_EQ(std::string(lex._svalue, lex._longstr.size() - 1), std::string("aA\0b", 4));
    ASSERT_EQ(lex.Lex(), TK_STRING_LITERAL);
    EXPECT_EQ(std::string(lex._svalue, lex._longstr.size() - 1), "x\\\"y");
}

TEST(Lexer, LinesColumnsAndNewlineMarker) {
    SQLexer lex;
    EXPECT_EQ(Tokens("a\n  b /* x\n y */ c // z\nd", &lex),
              (V{TK_IDENTIFIER, TK_IDENTIFIER, TK_IDENTIFIER, TK_IDENTIFIER}));
    // Three newlines are passed, one of them inside the block comment, so counting from 1 ends at
    // 4.
    EXPECT_EQ(lex._currentline, 4);
    Source src("a\nb");
    SQLexer l2;
    l2.Init(nullptr, ReadSource, &src, RecordError, &src);
    l2.Lex();
    EXPECT_EQ(l2.Lex(), TK_IDENTIFIER);
    // The newline is not returned as a token, but it is left in _prevtoken, where a parser can see
    // that a line ended before `b`.
    EXPECT_EQ(l2._prevtoken, '\n');
    // Read after `b`, the single character of its line, has been consumed.
    EXPECT_EQ(l2._currentcolumn, 2);
}

TEST(Lexer, CharactersAbove255AreInvalid) {
    Source src("a");
    SQLexer lex;
    bool aborted = false;
    try {
        // The reader returns 300 on its first call, so the abort comes out of Init itself and Lex
        // is not needed.
        lex.Init(
            nullptr, [](SQUserPointer) -> SQInteger { return 300; }, &src, RecordError, &src);
    } catch (SQCompileAbort&) {
        aborted = true;
    }
    EXPECT_TRUE(aborted);
    // The message reaches the error callback as well as ending the lexing by exception.
    EXPECT_EQ(src.error, "Invalid character");
}

}  // namespace
